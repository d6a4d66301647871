// The small modal dialog that asks for a multi-line text. OK with an empty
// text closes it as cancelled, so an accepted dialog always has a text.
#ifndef KELVRIX_TEXTEDITDIALOG_H
#define KELVRIX_TEXTEDITDIALOG_H

#include <QDialog>

#include <functional>

class QTextEdit;

class TextEditDialog : public QDialog {
    Q_OBJECT
public:
    // The text may hold markup, which the edit interprets.
    TextEditDialog(QString text, QWidget* parent);

    void setTextString(const QString& text);
    // The plain text of the edit.
    QString getTextString() const;

    // Runs the dialog modally, or, while a test answer is set, hands the
    // dialog to the answer instead of showing it; the result is the
    // dialog's result either way (rejected when the answer did nothing).
    int exec() override;

    // Test seam: the answer fills the dialog and presses a button (onAccept
    // or reject); an empty function shows the dialog again.
    using AnswerFunction = std::function<void(TextEditDialog&)>;
    static void setAnswerFunction(AnswerFunction answer);

public slots:
    void onAccept();

private:
    QTextEdit* m_textEdit;
};

#endif
