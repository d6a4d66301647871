// What the manager tests share: a manager on a 1000 x 800 image, a window
// stand-in that answers the property dialog and shows a view, a spy on the
// manager's messages, and synthetic mouse input.
#ifndef KELVRIX_TESTS_MANAGERFIXTURE_H
#define KELVRIX_TESTS_MANAGERFIXTURE_H

#include "measure/lxmeasuremanager.h"
#include "measure/multikeys.h"
#include "measure/texteditdialog.h"
#include "shapefixture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QUndoStack>

#include <functional>
#include <ostream>
#include <vector>

// One postMeasureMsg.
struct Msg {
    int msg;
    int a;
    int b;
    bool operator==(const Msg& o) const { return msg == o.msg && a == o.a && b == o.b; }
};

inline void PrintTo(const Msg& m, std::ostream* os)
{
    *os << "{" << m.msg << ", " << m.a << ", " << m.b << "}";
}

class ManagerContext : public TestShapeContext {
public:
    bool visibleImagePart(QPointF* centre, double* width) const override
    {
        if (visibleWidth <= 0)
            return false;
        *centre = visibleCentre;
        *width = visibleWidth;
        return true;
    }
    bool editShapeInfo(tagShapeItem* item) const override
    {
        ++editorCalls;
        return editor ? editor(item) : false;
    }

    QPointF visibleCentre;
    double visibleWidth = 0;  // no view
    std::function<bool(tagShapeItem*)> editor;  // none: cancelled
    mutable int editorCalls = 0;
};

class ManagerTest : public ShapeTest {
protected:
    ManagerTest()
        : spy(&manager, &LxMeasureManager::postMeasureMsg)
    {
        LxShapeContext::install(&window);
        g_iMulti = 0;
        // No test may ever block on the text dialog: unanswered, it is cancelled.
        TextEditDialog::setAnswerFunction([](TextEditDialog&) {});
    }
    ~ManagerTest() override
    {
        TextEditDialog::setAnswerFunction(nullptr);
        g_iMulti = 0;
    }

    // The messages since the last call, cursor messages left out unless asked.
    std::vector<Msg> take(bool cursors = false)
    {
        std::vector<Msg> out;
        for (const QList<QVariant>& args : spy) {
            const Msg m{args.at(0).value<eMMsg>(), args.at(1).toInt(), args.at(2).toInt()};
            if (cursors || m.msg != MMSG_CURSOR)
                out.push_back(m);
        }
        spy.clear();
        return out;
    }
    static Msg msg(int code, int a = -1, int b = -1) { return Msg{code, a, b}; }

    // Returns whether the manager took the event.
    bool press(const QPointF& pt, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, pt, button, button, Qt::NoModifier);
        event.ignore();
        manager.mousePress(&event, pt);
        return event.isAccepted();
    }
    bool release(const QPointF& pt, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, pt, button, Qt::NoButton, Qt::NoModifier);
        event.ignore();
        manager.mouseRelease(&event, pt);
        return event.isAccepted();
    }
    bool doubleClick(const QPointF& pt)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, pt, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        return manager.mouseDoubleClick(&event, pt);
    }
    void moveTo(const QPointF& pt) { manager.mouseMove(pt); }
    // A click as a user makes it: the pointer arrives, presses, lets go.
    void click(const QPointF& pt)
    {
        moveTo(pt);
        press(pt);
        release(pt);
    }
    void drag(const QPointF& from, const QPointF& to)
    {
        moveTo(from);
        press(from);
        moveTo((from + to) / 2);
        moveTo(to);
        release(to);
    }
    void draw(eMMode mode, std::initializer_list<QPointF> pts)
    {
        manager.setMeasureMode(mode);
        for (const QPointF& p : pts)
            click(p);
    }
    // Painting builds the handles that resize presses test.
    void paint()
    {
        QImage image(1000, 800, QImage::Format_RGB32);
        QPainter painter(&image);
        manager.paint(painter);
    }

    LxShape* at(int i) const { return manager.getShapeListRef().value(i, nullptr); }
    int count() const { return manager.getShapeListRef().size(); }
    QUndoStack& stack() const { return *manager.undoStack(); }

    ManagerContext window;
    LxMeasureManager manager;
    QSignalSpy spy;
};

#endif
