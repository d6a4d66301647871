// The result table inside the main window: the two loops between table and
// measurement manager (row choices become the manager's selection, cell
// edits become undoable edits) and the property dialog a double click on the
// canvas opens.
#include "tests/mainwin/mainwinfixture.h"

#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measure/lxshapefactory.h"
#include "measure/shapecontext.h"
#include "measuretools/infodialog.h"
#include "measuretools/lxmeasureinfo.h"
#include "views/lxview.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QUndoStack>

namespace {

// Each test opens a real picture in the main window and reaches its result table through
// measureInfo().
class ResultWindowTest : public MainWindowTest {
protected:
    // A picture with count rectangles side by side.
    LxMeasureManager* pictureWithRects(int count)
    {
        // build() and open() must come first, so that window->m_curView has a measure manager to
        // add shapes to.
        build();
        open(writeImage(QStringLiteral("measured.png"), QSize(400, 300)));
        LxMeasureManager* manager = window->m_curView->getMManager();
        for (int i = 0; i < count; ++i) {
            LxShape* shape = LxShapeFactory::createShape(SHAPE_RECT);
            // Rectangle i spans x from 10 + 40i to 40 + 40i, so six of them end at 240, inside the
            // 400-pixel width.
            shape->setPt(0, QPointF(10 + 40 * i, 10));
            shape->setPt(1, QPointF(40 + 40 * i, 40));
            manager->addShape(shape);
        }
        return manager;
    }
    // Indices come out in list order, so the tests compare them against ascending lists.
    static QList<int> focused(LxMeasureManager* manager)
    {
        QList<int> list;
        const QList<LxShape*> shapes = manager->getShapeListRef();
        for (int i = 0; i < shapes.size(); ++i)
            if (shapes.at(i)->m_focused)
                list << i;
        return list;
    }
};

TEST_F(ResultWindowTest, RangesChosenInTheTableSelectTheShapesAndNoneClearsThem)
{
    LxMeasureManager* manager = pictureWithRects(6);
    LxMeasureInfo* info = window->measureInfo();
    ASSERT_EQ(info->itemList().size(), 6);

    // The first row sits in the low 16 bits and the last in the high ones: (5 << 16) | 2 chooses
    // rows 2 to 5.
    emit info->postTableMsg(MMSG_RANGE, (5 << 16) | 2);
    EXPECT_EQ(focused(manager), (QList<int>{2, 3, 4, 5}));
    // A current row replaces the whole selection and also becomes the manager's current shape.
    emit info->postTableMsg(MMSG_CURRENT, 1);
    EXPECT_EQ(focused(manager), QList<int>{1});
    EXPECT_EQ(manager->curShape(), manager->getShapeListRef().at(1));
    // An appended row joins the selection and does not drop row 1.
    emit info->postTableMsg(MMSG_APPENDED, 4);
    EXPECT_EQ(focused(manager), (QList<int>{1, 4}));

    // Escape in the table: nothing stays selected, not even the current shape.
    info->cancelChose(false);
    EXPECT_TRUE(focused(manager).isEmpty());
    info->choseAllShapes(false);
    EXPECT_EQ(focused(manager), (QList<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ResultWindowTest, ACellEditBecomesOneUndoableEditOfTheShape)
{
    LxMeasureManager* manager = pictureWithRects(2);
    LxMeasureInfo* info = window->measureInfo();
    LxShape* second = manager->getShapeListRef().at(1);
    const QString before = second->m_name;
    // The count is taken before the edit, so the check below proves exactly one command was
    // pushed.
    const int steps = manager->undoStack()->count();

    // The record is a local copy, and renaming it changes nothing until modifyShapeItem hands it
    // back.
    tagShapeItem edited = info->getShapeItem(1);
    edited.name = QStringLiteral("edge");
    info->modifyShapeItem(edited);
    EXPECT_EQ(second->m_name, QStringLiteral("edge"));
    EXPECT_EQ(info->getShapeItem(1).name, QStringLiteral("edge"));
    EXPECT_EQ(manager->undoStack()->count(), steps + 1);

    manager->undoStack()->undo();
    EXPECT_EQ(second->m_name, before);
}

TEST_F(ResultWindowTest, TheCanvasDoubleClickDialogBelongsToTheWindow)
{
    pictureWithRects(1);
    tagShapeItem item = window->measureInfo()->getShapeItem(0);
    QWidget* parent = nullptr;
    // editShapeInfo runs the dialog modally, so this zero-delay timer fires inside the dialog's
    // own event loop and drives it from there.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<InfoDialog*>(QApplication::activeModalWidget())) {
            parent = dialog->parentWidget();
            dialog->findChild<QLineEdit*>()->setText(QStringLiteral("cell"));
            dialog->onAccepted();
        }
    });
    ASSERT_TRUE(LxShapeContext::current().editShapeInfo(&item));
    // The dialog's parent must be the main window.
    EXPECT_EQ(parent, window.get());
    EXPECT_EQ(item.name, QStringLiteral("cell"));

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<InfoDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_FALSE(LxShapeContext::current().editShapeInfo(&item));
    EXPECT_EQ(item.name, QStringLiteral("cell")) << "a cancelled dialog leaves the record";
}

}  // namespace
