// The message box's buttons, their order and default, its answers, and the
// status-bar item.
#include "base/lxmessagebox.h"
#include "app/lxstatusbaritem.h"
#include "tests/base/idtexts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Every text id that the order cases name is listed in texts, so each button label the tests
// compare against has an entry.
class MessageBoxTest : public ::testing::Test {
protected:
    IdTexts texts{{"ids_yes", "ids_no", "IDD_PROMTSAVE.yes", "IDD_PROMTSAVE.no", "IDD_SFT.con",
                   "ids_cancel", "ids_ok", "IDD_SFT.res"}};

    static std::vector<LxMessageButton*> buttons(const LxMessageBox& box)
    {
        // ShowsButtonsInTableOrder reads the order of this list as the buttons' left-to-right
        // order.
        const auto list = box.findChildren<LxMessageButton*>();
        return {list.begin(), list.end()};
    }

    // Runs the box and acts on it once its event loop is running.
    static unsigned runWith(LxMessageBox& box, std::function<void()> action)
    {
        // A zero-delay single shot runs only once display() has entered its event loop, so the
        // action reaches a box that is already showing. With the box as context, the action is
        // dropped if the box is gone first.
        QTimer::singleShot(0, &box, action);
        return box.display();
    }

    static void sendKey(QWidget* target, int key)
    {
        // Only a press is sent, with no release, and sendEvent delivers it at once, without the
        // event queue.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
};

// One row of the button table: the mask and default button passed to the box, then what must be
// shown.
struct OrderCase {
    unsigned mask;
    unsigned defaultButton;
    std::vector<unsigned> flags;  // left to right
    std::vector<const char*> textIds;
    // The flag of the one button that must be auto-default; with 0, no button may be.
    unsigned autoDefault;         // 0: none
};

// Names each instantiated case by its mask in hex in the test output, instead of a byte dump.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << "mask 0x" << std::hex << c.mask;
}

class MessageBoxOrder : public MessageBoxTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(MessageBoxOrder, ShowsButtonsInTableOrder)
{
    const OrderCase& c = GetParam();
    LxMessageBox box(nullptr, QStringLiteral("text"), c.mask, c.defaultButton);
    const auto shown = buttons(box);
    ASSERT_EQ(shown.size(), c.flags.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->flag(), c.flags[i]) << i;
        EXPECT_EQ(shown[i]->text(), IdTexts::of(c.textIds[i])) << i;
        // Exactly the button whose flag equals autoDefault is auto-default. For mask 0x03 with
        // default 0x80, no shown button has that flag, so none is.
        EXPECT_EQ(shown[i]->autoDefault(), shown[i]->flag() == c.autoDefault) << i;
        EXPECT_GE(shown[i]->minimumWidth(), 80);
    }
}

// The cases cover a cancel button placed between others (0x70 gives 0x10, 0x40, 0x20), bits above
// 0x80 that show nothing more (0xFFFFFF80 shows OK alone), and a mask of 0 with no buttons at all.
INSTANTIATE_TEST_SUITE_P(
    Masks, MessageBoxOrder,
    ::testing::Values(
        OrderCase{0x43, 0x02, {0x02, 0x01, 0x40}, {"ids_yes", "ids_no", "ids_cancel"}, 0x02},
        OrderCase{0x4F, 0x02, {0x02, 0x01, 0x08, 0x04, 0x40},
                  {"ids_yes", "ids_no", "IDD_PROMTSAVE.yes", "IDD_PROMTSAVE.no", "ids_cancel"}, 0x02},
        OrderCase{0x70, 0x10, {0x10, 0x40, 0x20}, {"IDD_SFT.con", "ids_cancel", "IDD_SFT.res"}, 0x10},
        OrderCase{0xC0, 0x80, {0x40, 0x80}, {"ids_cancel", "ids_ok"}, 0x80},
        OrderCase{0x03, 0x80, {0x02, 0x01}, {"ids_yes", "ids_no"}, 0},
        OrderCase{0xFFFFFF80, 0x80, {0x80}, {"ids_ok"}, 0x80},
        OrderCase{0, 0x80, {}, {}, 0}));

TEST_F(MessageBoxTest, HasAFixedSizeAndTheProgramName)
{
    // A 2000-character text must still leave the minimum and maximum sizes equal.
    LxMessageBox box(nullptr, QString(2000, QLatin1Char('w')), 0x80, 0x80);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Kelvrix"));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(MessageBoxTest, ReturnPressesTheDefaultButton)
{
    const struct {
        unsigned mask, defaultButton;
    } cases[] = {{0x43, 0x02}, {0x43, 0x01}, {0xC0, 0x80}, {0x70, 0x10}};
    for (const auto& c : cases) {
        LxMessageBox box(nullptr, QStringLiteral("Save?"), c.mask, c.defaultButton);
        EXPECT_EQ(runWith(box, [&] { sendKey(&box, Qt::Key_Return); }), c.defaultButton) << c.mask;
    }
}

TEST_F(MessageBoxTest, ClickingAButtonReturnsItsFlag)
{
    LxMessageBox box(nullptr, QStringLiteral("Unsupported type"), 0x70, 0x10);
    // For mask 0x70, the last button is 0x20, after cancel.
    EXPECT_EQ(runWith(box, [&] { buttons(box).back()->click(); }), 0x20u);
}

TEST_F(MessageBoxTest, DismissingReturnsCancelEvenWithoutACancelButton)
{
    // Mask 0x80 has no cancel button and mask 0 has no buttons, yet Escape and close() both answer
    // 0x40.
    for (unsigned mask : {0x80u, 0x0u, 0x43u}) {
        LxMessageBox escaped(nullptr, QStringLiteral("Error"), mask, 0x80);
        EXPECT_EQ(runWith(escaped, [&] { sendKey(&escaped, Qt::Key_Escape); }), 0x40u) << mask;
        LxMessageBox closed(nullptr, QStringLiteral("Error"), mask, 0x80);
        EXPECT_EQ(runWith(closed, [&] { closed.close(); }), 0x40u) << mask;
    }
}

TEST_F(MessageBoxTest, AnswerFunctionAnswersWithoutShowing)
{
    QString askedText;
    unsigned askedButtons = 0;
    unsigned askedDefault = 0;
    LxMessageBox::setAnswerFunction([&](const QString& text, unsigned mask, unsigned def) {
        askedText = text;
        askedButtons = mask;
        askedDefault = def;
        // Any mask other than 0x43 answers 0, which the second box below turns into 0x40.
        return mask == 0x43 ? 0x01u : 0u;
    });
    LxMessageBox prompt(nullptr, QStringLiteral("Save?"), 0x43, 0x02);
    EXPECT_EQ(prompt.display(), 0x01u);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(askedText, QStringLiteral("Save?"));
    EXPECT_EQ(askedButtons, 0x43u);
    EXPECT_EQ(askedDefault, 0x02u);
    // An answer of 0 is a box closed without a button.
    LxMessageBox notice(nullptr, QStringLiteral("Done"), 0x80, 0x80);
    EXPECT_EQ(notice.display(), 0x40u);
    // Clears the answer function, so later tests show real boxes.
    LxMessageBox::setAnswerFunction(nullptr);
}

TEST(StatusBarItem, HidesWhileEmptyAndReportsDoubleClicks)
{
    QWidget bar;
    // The item starts hidden when given an empty text, and setContent switches it back and forth.
    LxStatusBarItem item(QString{}, &bar);
    EXPECT_TRUE(item.isHidden());
    item.setContent(QStringLiteral("30.0 fps"));
    EXPECT_FALSE(item.isHidden());
    EXPECT_EQ(item.text(), QStringLiteral("30.0 fps"));
    item.setContent(QString());
    EXPECT_TRUE(item.isHidden());
    item.setContent(QStringLiteral("again"));
    EXPECT_FALSE(item.isHidden());

    LxStatusBarItem shown(QStringLiteral("Resolution"), &bar);
    EXPECT_FALSE(shown.isHidden());
    int doubleClicks = 0;
    QObject::connect(&shown, &LxStatusBarItem::itemDoubleClicked, [&] { ++doubleClicks; });
    // A single double-click event at (1, 1) must emit itemDoubleClicked exactly once.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shown, &click);
    EXPECT_EQ(doubleClicks, 1);
}

}  // namespace
