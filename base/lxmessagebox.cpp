/*
 * Builds a fixed-size modal box with a word-wrapped text above a separator and a right-aligned row
 * of buttons, one for each flag set, in a fixed order, each button carrying its flag. A click
 * stores that flag as the result and accepts the dialog. display() either runs the dialog or,
 * while a process-wide answer function is set, returns that function's answer without showing
 * anything; on both paths an answer of 0 becomes MSG_CANCEL.
 */
#include "lxmessagebox.h"

#include "base/buildconfig.h"
#include "base/maploader.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A function-local static, so every box shares one answer function, and it stays empty until
// setAnswerFunction fills it.
LxMessageBox::AnswerFunction& answerFunction()
{
    static LxMessageBox::AnswerFunction answer;
    return answer;
}

}  // namespace

LxMessageButton::LxMessageButton(unsigned flag, QWidget* parent)
    : QPushButton(parent)
    , m_flag(flag)
{
    setMinimumWidth(80);
}

LxMessageBox::LxMessageBox(QWidget* parent, const QString& text, unsigned buttons, unsigned defaultButton)
    : QDialog(parent)
    , m_text(text)
    , m_buttons(buttons)
    , m_defaultButton(defaultButton)
{
    setWindowTitle(QString::fromUtf8(get__APP_NAME()));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint & ~Qt::WindowContextHelpButtonHint);

    auto* label = new QLabel(text, this);
    label->setMinimumWidth(320);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignJustify);
    label->setContentsMargins(4, 0, 4, 4);
    label->setIndent(2);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(label);

    m_btnLayout = new QHBoxLayout;
    m_btnLayout->setContentsMargins(0, 0, 0, 0);
    m_btnLayout->addStretch();
    initHandleBtns(buttons);

    auto* line = new QFrame(this);
    line->setContentsMargins(4, 4, 4, 4);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 4);
    main->setSpacing(4);
    main->addLayout(textRow);
    main->addStretch();
    main->addWidget(line);
    main->addLayout(m_btnLayout);

    // Sized only after the text and buttons are in place, so the fixed size fits them all.
    setFixedSize(sizeHint());
}

unsigned LxMessageBox::display()
{
    if (answerFunction()) {
        m_result = answerFunction()(m_text, m_buttons, m_defaultButton);
        if (m_result == 0)
            m_result = MSG_CANCEL;
        return m_result;
    }
    // Reset before each run, so a second display() of the same box cannot return the previous
    // click.
    m_result = 0;
    exec();
    // Escape or the title-bar close button pressed no button.
    if (m_result == 0)
        m_result = MSG_CANCEL;
    return m_result;
}

void LxMessageBox::setAnswerFunction(AnswerFunction answer)
{
    answerFunction() = std::move(answer);
}

void LxMessageBox::initHandleBtns(unsigned buttons)
{
    // The table's order, not the flag values, sets the buttons from left to right: buttons 0xC0
    // give Cancel, then OK. A text id missing from g_ml gives a button with an empty label.
    static const struct {
        unsigned flag;
        const char* textId;
    } kOrder[] = {
        {MSG_YES, "ids_yes"},           {MSG_NO, "ids_no"},
        {MSG_YESTOALL, "IDD_PROMTSAVE.yes"}, {MSG_NOTOALL, "IDD_PROMTSAVE.no"},
        {MSG_KEEP, "IDD_SFT.con"},      {MSG_CANCEL, "ids_cancel"},
        {MSG_OK, "ids_ok"},             {MSG_RESET, "IDD_SFT.res"},
    };
    for (const auto& b : kOrder) {
        if (buttons & b.flag)
            addHandleBtns(b.flag, g_ml->value(b.textId));
    }
}

void LxMessageBox::addHandleBtns(unsigned flag, const QString& text)
{
    auto* button = new LxMessageButton(flag, this);
    button->setText(text);
    // Only the button whose flag equals the default is auto-default; a default that names no added
    // button leaves none of them auto-default.
    button->setAutoDefault(flag == m_defaultButton);
    connect(button, &QPushButton::clicked, this, &LxMessageBox::messageBtnClicked);
    m_btnLayout->addWidget(button);
}

void LxMessageBox::messageBtnClicked()
{
    // Any other sender leaves m_result at 0, which display() turns into MSG_CANCEL.
    if (auto* button = qobject_cast<LxMessageButton*>(sender()))
        m_result = button->flag();
    accept();
}
