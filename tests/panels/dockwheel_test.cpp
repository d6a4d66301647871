// The mouse wheel over the camera dock: it scrolls the dock, and reaches a
// slider, spin box or combo box only once that control has the focus.
#include "hostfixture.h"

#include "panels/lxcapturepanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxpanel.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>

namespace {

class DockWheel : public HostTest {
protected:
    // One notch of the wheel turned towards the user over the control's middle.
    static void turnWheel(QWidget* control)
    {
        const QPointF at = QRectF(control->rect()).center();
        QWheelEvent wheel(at, control->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control, &wheel);
    }

    // The first shown, enabled control of that kind in the panel.
    template <typename Control>
    static Control* controlIn(QWidget* panel)
    {
        for (Control* c : panel->findChildren<Control*>()) {
            if (c->isVisibleTo(panel) && c->isEnabled())
                return c;
        }
        return nullptr;
    }
};

TEST_F(DockWheel, TheWheelScrollsTheDockUntilAControlHasTheFocus)
{
    ASSERT_NE(openModel("SC1080C"), nullptr);
    LxPanel* exposure = host()->expPanel();
    if (exposure->isCollapse())
        exposure->changePanelStatus();
    // A short dock, so that its column scrolls.
    host()->resize(360, 240);
    host()->show();
    QApplication::setActiveWindow(host());
    QApplication::processEvents();
    QScrollBar* column = host()->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(column->maximum(), 0);

    struct Case {
        const char* what;
        QWidget* control;
        std::function<int()> value;
    };
    auto* slider = controlIn<QSlider>(exposure);
    auto* combo = controlIn<QComboBox>(host()->capturePanel());
    ASSERT_TRUE(slider && combo);
    ASSERT_GT(combo->count(), 1);
    combo->setCurrentIndex(0);
    slider->setValue((slider->minimum() + slider->maximum()) / 2);
    const Case cases[] = {
        {"slider", slider, [slider] { return slider->value(); }},
        {"combo box", combo, [combo] { return combo->currentIndex(); }},
    };
    for (const Case& c : cases) {
        host()->setFocus();
        column->setValue(0);
        const int before = c.value();
        clearCalls();
        turnWheel(c.control);
        EXPECT_EQ(c.value(), before) << c.what;
        EXPECT_TRUE(calls().isEmpty()) << c.what << ": " << calls().join('\n').toStdString();
        EXPECT_GT(column->value(), 0) << c.what << ": the dock scrolled";
        EXPECT_FALSE(c.control->hasFocus()) << c.what << ": the wheel gives no focus";

        // Focused, by a click or Tab, the control takes the wheel again.
        c.control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(c.control->hasFocus()) << c.what;
        const int scrolled = column->value();
        turnWheel(c.control);
        EXPECT_NE(c.value(), before) << c.what;
        EXPECT_EQ(column->value(), scrolled) << c.what;
    }
    // A spin box made in the dock later is guarded too.
    auto* late = new QSpinBox(exposure);
    late->setRange(0, 10);
    late->show();
    QApplication::processEvents();
    EXPECT_EQ(late->focusPolicy(), Qt::StrongFocus);
    host()->setFocus();
    turnWheel(late);
    EXPECT_EQ(late->value(), 0);
}

}  // namespace
