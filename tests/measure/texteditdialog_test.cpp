// The text dialog: its buttons, the refusal of an empty text, markup in
// the initial text, and the test seam.
#include "measure/texteditdialog.h"
#include "tests/base/idtexts.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Installs texts for the title and both button ids, so the helper below can find each button by
// its shown caption.
class TextEditDialogTest : public ::testing::Test {
protected:
    TextEditDialogTest()
        : texts({"ids_text", "ids_ok", "ids_cancel"})
    {
    }
    // Clears the static answer function, so one set by a test cannot answer dialogs opened by
    // later tests.
    ~TextEditDialogTest() override { TextEditDialog::setAnswerFunction(nullptr); }

    // Compares each child button's caption with the installed text of the id. Returns null when
    // none matches, which the tests assert against before clicking.
    static QPushButton* button(TextEditDialog& dialog, const char* id)
    {
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->text() == IdTexts::of(id))
                return b;
        }
        return nullptr;
    }

    IdTexts texts;
};

TEST_F(TextEditDialogTest, OkAcceptsOnlyATextAndCancelRejects)
{
    TextEditDialog dialog(QStringLiteral("<b>bold</b> text"), nullptr);
    EXPECT_EQ(dialog.windowTitle(), IdTexts::of("ids_text"));
    // The markup in the initial text is gone when read back: "<b>bold</b> text" gives "bold text".
    EXPECT_EQ(dialog.getTextString(), "bold text");
    QPushButton* ok = button(dialog, "ids_ok");
    QPushButton* cancel = button(dialog, "ids_cancel");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->autoDefault());

    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // After the text is emptied, OK must not accept: the result stays Rejected from the cancel
    // click before.
    dialog.setTextString(QString());
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(TextEditDialogTest, TheSeamAnswersInsteadOfTheUser)
{
    TextEditDialog::setAnswerFunction([](TextEditDialog& d) {
        d.setTextString("typed");
        d.onAccept();
    });
    TextEditDialog dialog(QString(), nullptr);
    // With an answer function set, exec returns at once with whatever that function made of the
    // dialog; no user input is awaited.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.getTextString(), "typed");

    // An answer that presses nothing is a cancel.
    TextEditDialog::setAnswerFunction([](TextEditDialog&) {});
    TextEditDialog again(QStringLiteral("kept"), nullptr);
    EXPECT_EQ(again.exec(), QDialog::Rejected);
}

}  // namespace
