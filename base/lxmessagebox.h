// The program's only message box: a fixed-size modal dialog with one text and
// a row of buttons chosen by flags.
#ifndef KELVRIX_LXMESSAGEBOX_H
#define KELVRIX_LXMESSAGEBOX_H

#include <QDialog>
#include <QPushButton>

#include <functional>

class QHBoxLayout;

// Button flags; the buttons always stand in the order Yes, No, Yes to all,
// No to all, keep the choice, Cancel, OK, choose again.
enum : unsigned {
    MSG_NO = 0x01,
    MSG_YES = 0x02,
    MSG_NOTOALL = 0x04,
    MSG_YESTOALL = 0x08,
    MSG_KEEP = 0x10,
    MSG_RESET = 0x20,
    MSG_CANCEL = 0x40,
    MSG_OK = 0x80,
};

class LxMessageButton : public QPushButton {
    Q_OBJECT
public:
    LxMessageButton(unsigned flag, QWidget* parent = nullptr);
    unsigned flag() const { return m_flag; }

private:
    unsigned m_flag;
};

class LxMessageBox : public QDialog {
    Q_OBJECT
public:
    LxMessageBox(QWidget* parent, const QString& text, unsigned buttons, unsigned defaultButton);

    // Runs the box; the flag of the pressed button, or 0x40 when the box was
    // closed without one.
    unsigned display();

    // Test seam: while an answer function is set, display() shows nothing and
    // returns the function's answer for (text, buttons, default button); an
    // answer of 0 stands for a box closed without a button.
    using AnswerFunction = std::function<unsigned(const QString&, unsigned, unsigned)>;
    static void setAnswerFunction(AnswerFunction answer);

private slots:
    void messageBtnClicked();

private:
    void initHandleBtns(unsigned buttons);
    void addHandleBtns(unsigned flag, const QString& text);

    QString m_text;
    unsigned m_buttons;
    QHBoxLayout* m_btnLayout = nullptr;
    unsigned m_result = 0;
    unsigned m_defaultButton;
};

#endif
