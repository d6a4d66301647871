// The main window between the measurement tool bar, the result table and the
// measurement manager of the current view: tools, keyboard moves and
// deletes, units, magnifications and calibrations, the layer mode, and the
// rows of the result table.
#include "mainwindow.h"

#include "app/applog.h"
#include "base/baselog.h"

#include "base/columns.h"
#include "base/csvrow.h"
#include "base/filedialog.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/wholefile.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"
#include "measuretools/lxmeasurebar.h"
#include "measuretools/lxmeasureinfo.h"
#include "picture/imagefile.h"
#include "views/lxview.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>

namespace {

// The measure mode of each drawing tool, by eActType.
const eMMode kToolModes[] = {
    MODE_SELECT,     MODE_POINT,  MODE_ANGLE,    MODE_ANGLE4PT,      MODE_ARROW,     MODE_LINE,
    MODE_HLINE,      MODE_VLINE,  MODE_PARALLEL, MODE_TWOPARALLELS,  MODE_VERTICAL,  MODE_VERTICAL4PT,
    MODE_ARC,        MODE_CURVE,  MODE_RECT,     MODE_ELLIPSE,       MODE_CIRCLE,    MODE_CIRCLE2PT,
    MODE_CIRCLE3PT,  MODE_TWOCIRCLES, MODE_TWOCIRCLES3PT, MODE_ANNULUS, MODE_POLYGON, MODE_TEXT,
};

}  // namespace

LxMeasureManager* MainWindow::curManager() const
{
    // This is null both when no tab holds a page and when the page has no measurement manager; the
    // slots below check it before use.
    return m_curView ? m_curView->getMManager() : nullptr;
}

void MainWindow::onShapeClicked(eActType type)
{
    LxMeasureManager* manager = curManager();
    if (!manager)
        return;
    // A drawing tool's eActType value indexes kToolModes directly, so the enum from ACT_SELECT to
    // ACT_TEXT must keep the order of the table's 24 entries.
    if (type >= ACT_SELECT && type <= ACT_TEXT) {
        manager->setMeasureMode(kToolModes[type]);
    } else if (type >= ACT_MOVE_LEFT && type <= ACT_MOVE_DOWN) {
        // The four move actions must run in the same order as the directions: the second move
        // action gives DIRECTION_LEFT + 1. Each press moves the selection by one step.
        manager->move(static_cast<eDirection>(DIRECTION_LEFT + (type - ACT_MOVE_LEFT)), 1);
    } else if (type == ACT_DELETE) {
        // The selected shape is removed only when the box is answered OK; Cancel leaves it.
        if (LxMessageBox(this, g_ml->value("ids_deleteitem"), MSG_OK | MSG_CANCEL, MSG_OK).display() == MSG_OK)
            manager->rmShape();
    }
}

void MainWindow::onDeleteAllClicked()
{
    LxMeasureManager* manager = curManager();
    if (manager && LxMessageBox(this, g_ml->value("ids_deleteallitem"), MSG_OK | MSG_CANCEL, MSG_OK).display() == MSG_OK)
        manager->rmAllShapes();
}

void MainWindow::setWithLayer(bool withLayer)
{
    // onSaveImage reads this flag when it saves the current page.
    m_withLayer = withLayer;
}

void MainWindow::onUnitIndexChanged(int)
{
    if (LxMeasureManager* manager = curManager())
        manager->updateAll();
}

void MainWindow::onMagnifyIndexChanged(int index)
{
    // Entry 0 of the magnification list is "NA", and entry n is m_calibrations[n - 1]. For
    // example, index 2 selects the second calibration's unit in the unit list.
    if (index >= 1 && index <= m_calibrations.size())
        m_measureBar->setUnitIndex(m_calibrations.at(index - 1).unit);
    if (LxMeasureManager* manager = curManager())
        manager->updateAll();
}

Calibration MainWindow::getCurCalibration() const
{
    // Before the measurement bar exists, the entry counts as 0 ("NA") and gives a default
    // Calibration.
    const int entry = m_measureBar ? m_measureBar->magnifyBox()->currentIndex() : 0;
    return entry >= 1 && entry <= m_calibrations.size() ? m_calibrations.at(entry - 1) : Calibration();
}

double MainWindow::getResolution() const
{
    // Live pages always follow the chosen calibration. Stills and composition results keep their
    // own resolution in their manager, even when it is 0.
    if (m_curView && m_curView->type() != VIEW_VIDEO && m_curView->getMManager())
        return m_curView->getMManager()->resolution();
    return getCurCalibration().resolution;
}

int MainWindow::getUnit() const
{
    // A resolution of 0 means uncalibrated, so measures are in pixels whatever the unit list
    // shows.
    return getResolution() > 0 ? m_measureBar->unitBox()->currentIndex() : UNIT_PIXEL;
}

void MainWindow::addCalibration(const Calibration& calibration)
{
    m_calibrations.append(calibration);
    m_measureBar->magnifyBox()->addItem(calibration.name);
    // The new entry is last both in the list and in m_calibrations, which keeps entry n matching
    // m_calibrations[n - 1].
    m_measureBar->setMagnifyIndex(m_measureBar->magnifyBox()->count() - 1);
    m_measureBar->setUnitIndex(calibration.unit);
}

void MainWindow::onNotifyProfile()
{
    if (m_curView && m_curView->type() == VIEW_VIDEO)
        m_curView->getMManager()->updateProfile();
}

void MainWindow::resetMeasureStatus()
{
    m_measureInfo->rmShapeItem(-1);
    // The rows are rebuilt from the new current page's shapes. The bar is enabled only for pages
    // that support measures.
    m_measureBar->setEnabled(m_curView && m_curView->supportMeasure());
    LxMeasureManager* manager = curManager();
    if (!manager)
        return;
    // Every page change starts in select mode.
    manager->setMeasureMode(MODE_SELECT);
    QList<tagShapeItem> items;
    manager->getShapeItemList(items);
    for (const tagShapeItem& item : items)
        m_measureInfo->addShapeItem(item);
}

void MainWindow::onRecvCustomMsg(eMMsg msg, int value)
{
    // The rows are the current page's; another page's news would mix them up.
    if (sender() != m_curView)
        return;
    switch (msg) {
    case MMSG_REPAINT:
        // A value of 0 refreshes every row; any other value refreshes only the focused, unlocked
        // and visible shapes (see updateMMInfoItem).
        updateMMInfoItem(value == 0);
        break;
    case MMSG_SELECTMODE:
        m_measureBar->setSelectMode();
        break;
    case MMSG_INSERTED:
        addMMInfoItem(value);
        break;
    case MMSG_REMOVED:
        removeMMInfoItem(value);
        break;
    case MMSG_CURRENT:
        if (LxMeasureManager* manager = curManager())
            m_measureInfo->choseShapeItem(manager->indexOf(manager->curShape()), true);
        break;
    case MMSG_APPENDED:
        m_measureInfo->choseShapeItem(value, false);
        break;
    default:
        break;
    }
}

void MainWindow::onRecvTableMsg(eMMsg msg, int value)
{
    // This is the reverse direction: edits and selections in the result table are passed to the
    // current manager.
    LxMeasureManager* manager = curManager();
    if (!manager)
        return;
    switch (msg) {
    case MMSG_REPAINT:
        manager->updateShapeWithInfo(m_measureInfo->getShapeItem(value));
        break;
    case MMSG_CURRENT:
        manager->choseShape(value, false);
        break;
    case MMSG_APPENDED:
        manager->choseShape(value, true);
        break;
    case MMSG_RANGE:
        // -1 is "no row": split, it would read as rows 65535 and choose the
        // current shape.
        if (value == -1)
            manager->choseShape(-1, -1);
        else
            manager->choseShape(int(value & 0xFFFF), int(unsigned(value) >> 16));
        break;
    default:
        break;
    }
}

void MainWindow::addMMInfoItem(int index)
{
    if (LxMeasureManager* manager = curManager()) {
        const QList<LxShape*> shapes = manager->getShapeListRef();
        // An index outside the list, such as -1, falls back to the manager's current shape;
        // without one, no row is added.
        LxShape* shape = index >= 0 && index < shapes.size() ? shapes.at(index) : manager->curShape();
        if (shape) {
            tagShapeItem item;
            shape->getInfo(index, &item);
            m_measureInfo->addShapeItem(item);
        }
    }
    // The bar's shape-dependent buttons follow whether the table has any rows.
    m_measureBar->setEnable(!m_measureInfo->itemList().isEmpty());
}

void MainWindow::updateMMInfoItem(bool all)
{
    LxMeasureManager* manager = curManager();
    if (!manager)
        return;
    for (LxShape* shape : manager->getShapeListRef()) {
        // For a partial refresh, locked, hidden and unfocused shapes keep their rows as they were.
        if (!all && !(shape->m_focused && !shape->m_locked && shape->m_visible))
            continue;
        tagShapeItem item;
        shape->getInfo(manager->indexOf(shape), &item);
        m_measureInfo->updateShapeItem(item);
    }
}

void MainWindow::removeMMInfoItem(int index)
{
    m_measureInfo->rmShapeItem(index);
    m_measureBar->setEnable(!m_measureInfo->itemList().isEmpty());
}

void MainWindow::onExportClicked()
{
    QStringList header = getExportHeader(true);
    // The export drops the header's third column, so formatShapeItem must produce the same columns
    // without it.
    header.removeAt(2);
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    // Rows hidden in the table are left out of the file.
    for (const tagShapeItem& item : m_measureInfo->itemList())
        if (item.visible)
            text += formatShapeItem(item) + QLatin1Char('\n');
    const QString csv = namedFilter("ids_csvfile", QStringLiteral("*.csv"));
    const QString name = chooseSaveFile(this, m_workDir, csv, csv);
    if (name.isEmpty())
        return;
    // The folder chosen here becomes the start of the next file dialog.
    m_workDir = QFileInfo(name).absolutePath();
    // Written beside the old export and put in its place only when whole: a
    // full disk or a size limit leaves the old one as it was.
    QString failure;
    const bool written = writeWholeFile(
        name,
        [&](const QString& path) {
            QFile file(path);
            // NewOnly makes the open fail when the given path already exists, so nothing is
            // written into an existing file.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly))
                failure = file.errorString();
            else
                failure = writeAllBytes(file, text.toUtf8());
            if (!failure.isEmpty())
                warnNotWritten(lcApp(), name, failure);
            return failure.isEmpty();
        },
        &failure);
    if (!written)
        LxMessageBox(this, frameWriteFailureText(name, failure), MSG_OK, MSG_OK).display();
}
