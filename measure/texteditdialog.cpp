/*
 * Builds the text dialog: an edit that does not wrap, in a group box above Cancel and OK buttons,
 * sized once to its hint. exec either runs the dialog modally or, when a test answer is set, hands
 * the dialog to that answer and returns whatever result it left. One answer, held in a
 * function-local static, serves every dialog.
 */
#include "texteditdialog.h"

#include "base/maploader.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

TextEditDialog::AnswerFunction& answerFunction()
{
    static TextEditDialog::AnswerFunction answer;
    return answer;
}

}  // namespace

TextEditDialog::TextEditDialog(QString text, QWidget* parent)
    : QDialog(parent)
    , m_textEdit(new QTextEdit(this))
{
    setWindowTitle(g_ml->value("ids_text"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint & ~Qt::WindowContextHelpButtonHint);

    m_textEdit->setLineWrapMode(QTextEdit::NoWrap);
    m_textEdit->setMaximumHeight(80);
    m_textEdit->setMinimumWidth(120);
    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_textEdit);

    auto* cancel = new QPushButton(g_ml->value("ids_cancel"), this);
    // Cancel is kept from becoming the default button, so OK stays the one that can take the
    // default role.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(g_ml->value("ids_ok"), this);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    connect(ok, &QPushButton::released, this, &TextEditDialog::onAccept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(buttons);

    setTextString(text);
    // The size is fixed only after the text is set, so the hint already covers the initial
    // contents and the user cannot resize the dialog.
    setFixedSize(sizeHint());
    // A group box without a check box hands its focus to the edit.
    group->setFocus();
}

void TextEditDialog::setTextString(const QString& text)
{
    m_textEdit->setText(text);
}

QString TextEditDialog::getTextString() const
{
    return m_textEdit->toPlainText();
}

int TextEditDialog::exec()
{
    if (!answerFunction())
        return QDialog::exec();
    // The result is reset first because an earlier run may have left Accepted behind.
    setResult(Rejected);
    answerFunction()(*this);
    return result();
}

void TextEditDialog::setAnswerFunction(AnswerFunction answer)
{
    answerFunction() = std::move(answer);
}

void TextEditDialog::onAccept()
{
    if (getTextString().isEmpty())
        reject();
    else
        accept();
}
