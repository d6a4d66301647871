/*
 * Builds the RGB white-balance body and relays its controls to the LxWBPanel signals. Each gain is
 * a slider row over -127..127; moving a slider emits the value and then rewrites that row's value
 * label. The enable methods combine the host's request with the mode: with modes, a gain slider
 * enables only while manual is checked and the one-push button only while region is checked;
 * without modes the request passes straight through. Mode clicks are translated from button-group
 * ids to the camera's numbering before wbMode is emitted.
 */
#include "lxrgbwbpanel.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// Button-group ids of the mode buttons.
enum { kGlobalId = 0, kManualId = 1, kRegionId = 2 };
}

LxRGBWBPanel::LxRGBWBPanel(QWidget* parent, bool withModes)
    : LxWBPanel(parent)
    , m_withModes(withModes)
{
    initPanel();
}

void LxRGBWBPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
    m_dftBtn = new QPushButton(g_ml->value("ids_defaults"));
    m_pushBtn = new QPushButton(g_ml->value("ids_whitebalance"));
    m_modeGroup = new QButtonGroup(this);
    m_globalBtn = new QRadioButton(g_ml->value("IDD_CAMERAWB.gl"));
    m_manualBtn = new QRadioButton(g_ml->value("IDD_CAMERAWB.m"));
    m_regionBtn = new QRadioButton(g_ml->value("IDD_CAMERAWB.roi"));
    m_modeGroup->addButton(m_globalBtn, kGlobalId);
    m_modeGroup->addButton(m_manualBtn, kManualId);
    m_modeGroup->addButton(m_regionBtn, kRegionId);
    // Global starts checked, so with modes the gain sliders and the one-push button stay disabled,
    // whatever the host asks, until another mode is checked.
    m_globalBtn->setChecked(true);
    m_red = createSliderRow("ids_red", -127, 127, -101);
    m_green = createSliderRow("ids_green", -127, 127, -112);
    m_blue = createSliderRow("ids_blue", -127, 127, -95);
    for (QRadioButton* button : {m_globalBtn, m_manualBtn, m_regionBtn})
        connect(button, &QRadioButton::clicked, this, &LxRGBWBPanel::onRadioClickedWB);
    connect(m_red.slider, &QSlider::valueChanged, this, &LxRGBWBPanel::onValueChangedWBR);
    connect(m_green.slider, &QSlider::valueChanged, this, &LxRGBWBPanel::onValueChangedWBG);
    connect(m_blue.slider, &QSlider::valueChanged, this, &LxRGBWBPanel::onValueChangedWBB);
    connect(m_dftBtn, &QPushButton::clicked, this, &LxWBPanel::clickedWBDft);
    connect(m_pushBtn, &QPushButton::clicked, this, &LxWBPanel::clickedWB);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    // Controls left out of the layout keep their values and states but never
    // show: the region button and the green gain with modes, every mode
    // button without.
    QVector<QWidget*> unplaced;
    if (m_withModes) {
        grid->addWidget(m_globalBtn, 0, 0, Qt::AlignLeft);
        grid->addWidget(m_manualBtn, 1, 0, Qt::AlignLeft);
        addSliderRow(grid, 2, m_red);
        addSliderRow(grid, 4, m_blue);
        // The region button is left out of the layout but stays in m_modeGroup; setWBMode(2) can
        // still check it, and that is the only way the one-push button can be enabled with modes.
        unplaced = {m_regionBtn, m_green.caption, m_green.slider, m_green.value};
    } else {
        addSliderRow(grid, 0, m_red);
        addSliderRow(grid, 2, m_green);
        addSliderRow(grid, 4, m_blue);
        unplaced = {m_globalBtn, m_manualBtn, m_regionBtn};
    }
    for (QWidget* widget : unplaced) {
        // Reparenting gives the unplaced controls an owner that deletes them with the body; hide
        // keeps them out of view, since no layout positions them.
        widget->setParent(m_groupBox);
        widget->hide();
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pushBtn);
    buttons->addWidget(m_dftBtn);
    auto* body = new QVBoxLayout;
    body->addLayout(grid);
    body->addLayout(buttons);
    m_groupBox->setLayout(body);
}

void LxRGBWBPanel::enableGain(QSlider* slider, bool on)
{
    // Example: with modes, on true and global checked gives a disabled slider; with manual checked
    // it gives an enabled one. Without modes the result is just on.
    slider->setEnabled(on && (!m_withModes || m_manualBtn->isChecked()));
}

void LxRGBWBPanel::enableBtns(bool on)
{
    m_dftBtn->setEnabled(on);
    // Goes through enableBtnPush so the region rule also applies here; the defaults button has no
    // mode rule.
    enableBtnPush(on);
}

void LxRGBWBPanel::enableBtnPush(bool on)
{
    m_pushBtn->setEnabled(on && (!m_withModes || m_regionBtn->isChecked()));
}

void LxRGBWBPanel::enableBtnDft(bool on)
{
    m_dftBtn->setEnabled(on);
}

void LxRGBWBPanel::enableWBR(bool on)
{
    enableGain(m_red.slider, on);
}

void LxRGBWBPanel::enableWBG(bool on)
{
    enableGain(m_green.slider, on);
}

void LxRGBWBPanel::enableWBB(bool on)
{
    enableGain(m_blue.slider, on);
}

void LxRGBWBPanel::enableWBMode(bool on)
{
    for (QRadioButton* button : {m_globalBtn, m_manualBtn, m_regionBtn})
        button->setEnabled(on);
}

void LxRGBWBPanel::setWBRValue(int value, int minimum, int maximum)
{
    setSliderValue(m_red.slider, value, minimum, maximum);
}

void LxRGBWBPanel::setWBGValue(int value, int minimum, int maximum)
{
    setSliderValue(m_green.slider, value, minimum, maximum);
}

void LxRGBWBPanel::setWBBValue(int value, int minimum, int maximum)
{
    setSliderValue(m_blue.slider, value, minimum, maximum);
}

bool LxRGBWBPanel::isManual() const
{
    return m_manualBtn->isChecked();
}

void LxRGBWBPanel::setWBMode(int mode)
{
    // Takes the camera's numbering: 0 manual, 1 global, 2 region; any other value leaves the
    // buttons as they are. setChecked emits no clicked, so no wbMode goes back, and the enables
    // are not recomputed until the host calls them again.
    switch (mode) {
    case 0:
        m_manualBtn->setChecked(true);
        break;
    case 1:
        m_globalBtn->setChecked(true);
        break;
    case 2:
        m_regionBtn->setChecked(true);
        break;
    default:
        break;
    }
}

int LxRGBWBPanel::getWBRSliderPos() const
{
    return m_red.slider->value();
}

int LxRGBWBPanel::getWBGSliderPos() const
{
    return m_green.slider->value();
}

int LxRGBWBPanel::getWBBSliderPos() const
{
    return m_blue.slider->value();
}

void LxRGBWBPanel::setWBRLabel(int value)
{
    setValueLabel(m_red.value, value);
}

void LxRGBWBPanel::setWBGLabel(int value)
{
    setValueLabel(m_green.value, value);
}

void LxRGBWBPanel::setWBBLabel(int value)
{
    setValueLabel(m_blue.value, value);
}

void LxRGBWBPanel::onValueChangedWBR(int value)
{
    // The signal goes out first, then the label shows the same value the slider reported.
    emit valueWBRChanged(value);
    setWBRLabel(value);
}

void LxRGBWBPanel::onValueChangedWBG(int value)
{
    emit valueWBGChanged(value);
    setWBGLabel(value);
}

void LxRGBWBPanel::onValueChangedWBB(int value)
{
    emit valueWBBChanged(value);
    setWBBLabel(value);
}

void LxRGBWBPanel::onRadioClickedWB()
{
    // The camera numbers the modes 0 manual, 1 global, 2 region.
    switch (m_modeGroup->checkedId()) {
    case kManualId:
        emit wbMode(0);
        break;
    case kRegionId:
        emit wbMode(2);
        break;
    // This branch also takes the -1 that checkedId gives when no button is checked.
    default:
        emit wbMode(1);
        break;
    }
}
