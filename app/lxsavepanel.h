// The page that shows and edits the save rules of pictures and videos written
// without a file dialog; the names themselves come from its rules.
#ifndef KELVRIX_LXSAVEPANEL_H
#define KELVRIX_LXSAVEPANEL_H

#include "base/records.h"
#include "base/saverules.h"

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
    // The same, counter included: the example then names the file that the
    // next name those rules make will take.
    void setRules(const SaveRules& rules);
    SSParam getParams() const { return m_rules.params(); }
    // The rules as edited, which make the names. Their counter lives as long
    // as the page.
    SaveRules& rules() { return m_rules; }

    // For a dialog that takes the size of its contents: the folder field grows
    // to show the whole folder, and the field and the example grow to at
    // most two thirds of the screen's width.
    void setFolderFits(bool fits);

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
    // Changes the rules of the shown kind and refreshes the example.
    void editShownRules(const std::function<void(SaveRules::Kind&)>& change);
    bool videoShown() const;
    void fillTypeList(bool video);
    void showFolder(const QString& folder);

    bool m_showKind;
    bool m_folderFits = false;
    SaveRules m_rules;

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
