/*
 * Builds the measurement tool bar from a fixed table of tools and reports each choice as a signal.
 * Each table row becomes one LxAction in an exclusive group, with alternative types when the row
 * lists any; the group's first action, select, is checked at start and again by setSelectMode. The
 * unit and magnification lists report their index changes as they are, and the magnification list
 * always starts with "NA", the calibration names after it. The whole bar starts disabled and the
 * owner switches its parts on through enableBtn and setEnable.
 */
#include "lxmeasurebar.h"

#include "base/globals.h"
#include "base/maploader.h"
#include "base/resources.h"
#include "measuretools/unitbox.h"

#include <QActionGroup>
#include <QComboBox>
#include <QIcon>

#include <algorithm>

namespace {

QIcon measureIcon(const char* file)
{
    // The resource folder is joined with the file name, so a wrong name gives an empty icon.
    return QIcon(QStringLiteral(":/images/measure/") + QLatin1String(file));
}

// One tool of the bar; alternatives name their drop-down entries.
struct ToolRow {
    eActType type;
    const char* icon;
    const char* tip;
    QList<QPair<eActType, const char*>> alternatives;
};

const QList<ToolRow>& toolRows()
{
    // Built once on first call and shared. The order here is the group's order, so select must
    // stay first for setSelectMode and the constructor. Each row with alternatives lists its own
    // type first, with its own icon.
    static const QList<ToolRow> rows = {
        {ACT_SELECT, "select.svg", "ids_toolbarselect", {}},
        {ACT_POINT, "point.svg", "ids_point", {}},
        {ACT_ARROW, "arrow.svg", "ids_arrow", {}},
        {ACT_ANGLE, "angle.svg", "ids_angle", {{ACT_ANGLE, "angle1.svg"}, {ACT_ANGLE4PT, "angle2.svg"}}},
        {ACT_LINE, "arbline.svg", "ids_line",
         {{ACT_LINE, "arbline.svg"}, {ACT_HLINE, "hline.svg"}, {ACT_VLINE, "vline.svg"}}},
        {ACT_PARALLEL, "parallel.svg", "ids_parallel",
         {{ACT_PARALLEL, "parallel.svg"}, {ACT_TWOPARALLELS, "twoParallel.svg"}}},
        {ACT_VERTICAL, "vtline.svg", "ids_vertical",
         {{ACT_VERTICAL, "vtline2.svg"}, {ACT_VERTICAL4PT, "vtline1.svg"}}},
        {ACT_ARC, "arc.svg", "ids_arc", {}},
        {ACT_CURVE, "curve.svg", "ids_curve", {}},
        {ACT_RECT, "rectangle.svg", "ids_rect", {}},
        {ACT_ELLIPSE, "ellipse.svg", "ids_ellipse", {}},
        {ACT_CIRCLE, "circle.svg", "ids_circle",
         {{ACT_CIRCLE, "circle1.svg"}, {ACT_CIRCLE2PT, "circle2.svg"}, {ACT_CIRCLE3PT, "circle3.svg"}}},
        {ACT_TWOCIRCLES, "twoCircles.svg", "ids_twocircles",
         {{ACT_TWOCIRCLES, "twoCircles1.svg"}, {ACT_TWOCIRCLES3PT, "twoCircles2.svg"}}},
        {ACT_ANNULUS, "annulus.svg", "ids_annulus", {}},
        {ACT_POLYGON, "polygon.svg", "ids_polygon", {}},
        {ACT_TEXT, "text.svg", "ids_text", {}},
    };
    return rows;
}

// A list that shows its entries but takes no typing.
QComboBox* readOnlyBox(const char* tip, QWidget* parent)
{
    QComboBox* box = readOnlyComboBox(parent);
    box->setToolTip(g_ml->value(tip));
    return box;
}

void clampIndex(QComboBox* box, int index)
{
    // Negative indices go to 0 and large ones to the last entry: with 3 entries, 7 gives 2 and -4
    // gives 0.
    box->setCurrentIndex(std::max(0, std::min(index, box->count() - 1)));
}

}  // namespace

LxMeasureBar::LxMeasureBar(QWidget* parent)
    : QToolBar(parent)
{
    initResources();
    m_scaleBarAct = new QAction(measureIcon("scalebar.svg"), g_ml->value("ids_scalebar"), this);
    m_deleteAllAct = new QAction(measureIcon("delete.svg"), g_ml->value("IDD_LAYER_DELETE.tl"), this);
    // Export and delete-all stay off even after the bar is enabled, until setEnable turns them on.
    m_deleteAllAct->setEnabled(false);
    m_layerAct = new QAction(measureIcon("layernorm.svg"), QStringLiteral("Layer Mode"), this);
    m_calibrateAct = new QAction(measureIcon("calibration.svg"), g_ml->value("ids_calibrate"), this);
    m_exportAct = new QAction(measureIcon("export.svg"), g_ml->value("ids_exportcsv"), this);
    m_exportAct->setEnabled(false);

    m_toolGroup = new QActionGroup(this);
    // Exclusive, so checking one tool unchecks the one checked before.
    m_toolGroup->setExclusive(true);
    for (const ToolRow& row : toolRows()) {
        LxAction* action;
        if (row.alternatives.isEmpty()) {
            action = new LxAction(row.type, m_toolGroup);
        } else {
            QList<eActType> types;
            QList<QIcon> icons;
            for (const auto& alternative : row.alternatives) {
                types << alternative.first;
                icons << measureIcon(alternative.second);
            }
            // The types and their icons are passed in the same order, so the two lists pair by
            // position.
            action = new LxAction(row.type, types, icons, m_toolGroup);
        }
        action->setIcon(measureIcon(row.icon));
        action->setToolTip(g_ml->value(row.tip));
        m_toolGroup->addAction(action);
    }
    // Checking in code does not trigger the group, so no clicked signal is sent at start.
    m_toolGroup->actions().first()->setChecked(true);

    m_unitBox = readOnlyBox("ids_unit", this);
    m_unitBox->addItem(g_ml->value("ids_pixel"));
    // Index 0 is pixels; the length units follow from index 1.
    m_unitBox->addItems(lengthUnitEntries(false));
    m_magnifyBox = readOnlyBox("ids_beilv", this);
    m_magnifyBox->setFixedWidth(DpiScale(90));
    resetMagnifyItem();

    addWidget(m_unitBox);
    addWidget(m_magnifyBox);
    addSeparator();
    // Select stands alone between separators; the other tools follow in table order, then the
    // scale bar.
    const QList<QAction*> tools = m_toolGroup->actions();
    addAction(tools.first());
    addSeparator();
    for (int i = 1; i < tools.size(); ++i)
        addAction(tools.at(i));
    addAction(m_scaleBarAct);
    addSeparator();
    addAction(m_calibrateAct);
    addSeparator();
    addAction(m_layerAct);
    addAction(m_exportAct);
    addSeparator();
    setAllowedAreas(Qt::TopToolBarArea);
    setFloatable(false);
    setIconSize(QSize(TOOLBARSIZE, TOOLBARSIZE));

    connect(m_unitBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LxMeasureBar::curUnitChanged);
    connect(m_magnifyBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxMeasureBar::curMagnifyChanged);
    connect(m_toolGroup, &QActionGroup::triggered, this, &LxMeasureBar::onActionClicked);
    connect(m_layerAct, &QAction::triggered, this, &LxMeasureBar::onLayerClicked);
    connect(m_scaleBarAct, &QAction::triggered, this, &LxMeasureBar::scaleBarClicked);
    connect(m_calibrateAct, &QAction::triggered, this, &LxMeasureBar::calibrationClicked);
    connect(m_deleteAllAct, &QAction::triggered, this, &LxMeasureBar::deleteAllClicked);
    connect(m_exportAct, &QAction::triggered, this, &LxMeasureBar::exportClicked);

    // Disabling the bar greys every child until the owner enables it, whatever the actions' own
    // states are.
    setEnabled(false);
}

QList<QAction*> LxMeasureBar::toolActions() const
{
    return m_toolGroup->actions();
}

void LxMeasureBar::enableBtn(bool on)
{
    for (QAction* action : m_toolGroup->actions())
        action->setEnabled(on);
    m_scaleBarAct->setEnabled(on);
    m_calibrateAct->setEnabled(on);
    m_unitBox->setEnabled(on);
    m_magnifyBox->setEnabled(on);
}

void LxMeasureBar::setEnable(bool on)
{
    m_exportAct->setEnabled(on);
    m_deleteAllAct->setEnabled(on);
    m_layerAct->setEnabled(on);
}

void LxMeasureBar::setSelectMode()
{
    m_toolGroup->actions().first()->setChecked(true);
}

void LxMeasureBar::setMagnifyIndex(const int& index)
{
    clampIndex(m_magnifyBox, index);
}

void LxMeasureBar::setUnitIndex(const int& index)
{
    clampIndex(m_unitBox, index);
}

void LxMeasureBar::addCalibrations(const QList<Calibration>& calibrations)
{
    // A box with no choice counts as index 0.
    const int remembered = std::max(0, m_magnifyBox->currentIndex());
    resetMagnifyItem();
    for (const Calibration& calibration : calibrations) {
        m_magnifyBox->addItem(calibration.name);
        // Setting the index after each addition lets the choice climb toward the remembered one:
        // remembered 2 with three names gives index 1 after the first name and 2 after the second,
        // where it stays; with one name it ends on 1, the last entry. With no names only "NA"
        // remains, chosen. Each move, and the clearing in resetMagnifyItem, sends
        // curMagnifyChanged.
        m_magnifyBox->setCurrentIndex(std::min(remembered, m_magnifyBox->count() - 1));
    }
}

void LxMeasureBar::resetMagnifyItem()
{
    m_magnifyBox->clear();
    m_magnifyBox->addItem(QStringLiteral("NA"));
}

void LxMeasureBar::setWithLayer(const bool& withLayer)
{
    m_withLayer = withLayer;
    showLayerMode();
}

void LxMeasureBar::onActionClicked(QAction* action)
{
    // Only LxActions carry a type; any other action in the group is ignored.
    if (auto* tool = qobject_cast<LxAction*>(action))
        emit clicked(tool->type());
}

void LxMeasureBar::onLayerClicked()
{
    // Toggle, show, then report, so the owner is told the mode already shown.
    m_withLayer = !m_withLayer;
    showLayerMode();
    emit saveWithLayer(m_withLayer);
}

void LxMeasureBar::showLayerMode()
{
    if (m_withLayer) {
        m_layerAct->setIcon(measureIcon("layernorm.svg"));
        m_layerAct->setToolTip(QStringLiteral("Layer Mode"));
    } else {
        m_layerAct->setIcon(measureIcon("layerburn.svg"));
        m_layerAct->setToolTip(QStringLiteral("Burn Mode"));
    }
}
