// The language page of the options dialog: one radio button per supported
// language. The chosen language takes effect at the next start.
#ifndef KELVRIX_LXLANGPANEL_H
#define KELVRIX_LXLANGPANEL_H

#include <QList>
#include <QWidget>

class QRadioButton;

class LxLangPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxLangPanel(QWidget* parent = nullptr);

    // Checks the language whose code equals this one exactly (letter case
    // counts); an unknown code changes nothing.
    void setLanguage(const QString& code);
    // The code of the checked language, or an empty text when none is.
    QString getLanguage() const;

private:
    QList<QRadioButton*> m_buttons;  // in the order of the language table
};

#endif
