// The save rules of pictures and videos written without a file dialog, and
// the page that edits them. The page also makes the file names from them:
// folder, optional dated sub-folder, prefix, date or counter, suffix.
#ifndef KELVRIX_LXSAVEPANEL_H
#define KELVRIX_LXSAVEPANEL_H

#include "base/clock.h"
#include "base/records.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class LxSavePanel : public QWidget {
    Q_OBJECT
public:
    // With showKind the page offers the choice between the image and the video
    // rules; without it the page edits and uses the image rules only.
    explicit LxSavePanel(bool showKind, QWidget* parent = nullptr);

    // Replaces all rules and shows the kind that is chosen.
    void setParams(SSParam param);
    SSParam getParams() const { return m_param; }

    // Makes the folder and returns a path in it that does not exist yet; an
    // empty text when the folder cannot be made (the counter then stays).
    QString getFileName(bool video);
    // The counter rule starts again from its first number.
    void resetCounter() { m_counter = 0; }

    // The kind's folder followed by its sub-folder for the moment given.
    QString getPath(bool video, const QDateTime& when = currentDateTime()) const;
    // The text that a sub-folder rule appends to the folder.
    static QString getSubPathString(int subPath, const QDateTime& when = currentDateTime());
    // The name part of a date rule (0 to 3), "0001" for every other rule.
    static QString getRuleString(int rule, const QDateTime& when = currentDateTime());
    // The suffix of a file type, with its dot.
    static QString getTypeString(int type, bool video);
    QString appendSuffix(bool video, const QString& text) const;
    // base plus the kind's suffix, or base plus "(n)" plus the suffix for the
    // first n from 1 whose name is free.
    QString fixDuplicate(bool video, const QString& base) const;

    // Fills the fields and lists from the rules of one kind.
    void setImageMode(bool image);
    void updateExampleLabel();

private slots:
    void onBrowsePath();
    void onCurPrefixChanged(const QString& prefix);
    void onCurSubPathChanged(int index);
    void onCurRulesChanged(int index);
    void onCurTypeChanged(int index);
    void onImageClicked(bool checked);
    void onVideoClicked(bool checked);

private:
    // The rules of one kind, copied out of the record.
    struct KindRules {
        QString path;
        int subPath;
        QString prefix;
        int rules;
        int type;
    };
    KindRules rulesOf(bool video) const;
    // Changes the rules of the shown kind and refreshes the example.
    void editShownRules(const std::function<void(KindRules&)>& change);
    bool videoShown() const;
    void fillTypeList(bool video);

    bool m_showKind;
    SSParam m_param;
    int m_counter = 0;  // running number of the counter rule, shared by both kinds

    QPushButton* m_browseBtn = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
    QComboBox* m_subPathCombo = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_rulesCombo = nullptr;
    QLabel* m_exampleLabel = nullptr;
    QRadioButton* m_imageBtn = nullptr;  // null without the kind choice
    QRadioButton* m_videoBtn = nullptr;
};

#endif
