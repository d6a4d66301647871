/*
 * Builds the cooling panel: an on/off pair, a target-temperature spin box with an apply button,
 * and a fan-speed slider, and turns their changes into the status, target and fan-level signals.
 * The parts steer one another: checking on enables the target and drives the fan slider to its
 * top, while a fan level of 0 checks off, which sends the off status before the fan level. The
 * host's setters write the widgets directly, so their changes run through the same handlers.
 */
#include "lxtecpanel.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

// m_barParent is set in the initializer list, before initPanel, so it already holds the parent
// when initNavBar reads it.
LxTecPanel::LxTecPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxTecPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/cooling.png"), "ids_cool");
}

void LxTecPanel::initGroupBox()
{
    m_applyBtn = new QPushButton(g_ml->value("ids_apply"));
    m_onBtn = new QRadioButton(g_ml->value("IDD_CAMERACOOL.on"));
    m_offBtn = new QRadioButton(g_ml->value("IDD_CAMERACOOL.off"));
    m_tempBox = new QSpinBox;
    // This -30 to 30 range stands until setTemp brings a non-zero limit.
    m_tempBox->setRange(-30, 30);
    m_tempBox->setValue(0);
    m_fanSlider = new QSlider(Qt::Horizontal);
    m_fanSlider->setTickPosition(QSlider::TicksAbove);
    m_fanSlider->setTickInterval(1);

    // Both buttons report every toggle: a switch runs the handler twice.
    connect(m_onBtn, &QRadioButton::toggled, this, &LxTecPanel::onTecStatusChanged);
    connect(m_offBtn, &QRadioButton::toggled, this, &LxTecPanel::onTecStatusChanged);
    connect(m_applyBtn, &QPushButton::clicked, this, &LxTecPanel::onTecTempChanged);
    connect(m_fanSlider, &QSlider::valueChanged, this, &LxTecPanel::onFanSpeedLevelChanged);

    auto* tecGrid = new QGridLayout;
    tecGrid->addWidget(m_onBtn, 0, 0, Qt::AlignLeft);
    const QString caption = QStringLiteral("%1(%2):").arg(g_ml->value("ids_ttemp"), g_ml->value("ids_ucelsius"));
    tecGrid->addWidget(new QLabel(caption), 1, 0, 1, 2, Qt::AlignLeft);
    tecGrid->addWidget(m_tempBox, 1, 2, Qt::AlignRight);
    tecGrid->addWidget(m_applyBtn, 1, 3, Qt::AlignRight);
    tecGrid->addWidget(m_offBtn, 2, 0, Qt::AlignLeft);
    auto* tecGroup = new QGroupBox(g_ml->value("ids_tec"));
    tecGroup->setLayout(tecGrid);

    auto* fanGrid = new QGridLayout;
    fanGrid->addWidget(new QLabel(g_ml->value("IDD_CAMERACOOL.off")), 0, 0, Qt::AlignLeft);
    fanGrid->addWidget(new QLabel(g_ml->value("IDD_CAMERACOOL.h")), 0, 7, Qt::AlignRight);
    fanGrid->addWidget(m_fanSlider, 1, 0, 1, 8);
    auto* fanGroup = new QGroupBox(g_ml->value("ids_fan"));
    fanGroup->setLayout(fanGrid);

    auto* body = new QVBoxLayout;
    body->addWidget(tecGroup);
    body->addWidget(fanGroup);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
}

void LxTecPanel::setTemp(int value, int minimum, int maximum)
{
    // Both limits 0 keep the old range. Tenths become whole degrees by integer division toward
    // zero: setTemp(-155, -300, 300) sets -30..30 and shows -15.
    if (minimum != 0 || maximum != 0)
        m_tempBox->setRange(minimum / 10, maximum / 10);
    m_tempBox->setValue(value / 10);
}

void LxTecPanel::setTecOn(bool on)
{
    (on ? m_onBtn : m_offBtn)->setChecked(true);
}

void LxTecPanel::enableTecOn(bool on)
{
    m_onBtn->setEnabled(on);
    m_offBtn->setEnabled(on);
    if (!on) {
        m_tempBox->setEnabled(false);
        m_applyBtn->setEnabled(false);
    }
}

void LxTecPanel::setFanSpeedValue(unsigned int value, unsigned int minimum, unsigned int maximum)
{
    setSliderValue(m_fanSlider, static_cast<int>(value), static_cast<int>(minimum), static_cast<int>(maximum));
}

void LxTecPanel::enableFanSpeedSet(bool on)
{
    m_fanSlider->setEnabled(on);
}

int LxTecPanel::getTempValue() const
{
    return m_tempBox->value();
}

int LxTecPanel::getFanSpeedSliderPos() const
{
    return m_fanSlider->value();
}

void LxTecPanel::onTecStatusChanged()
{
    // The handler reads the buttons, not the toggled argument, so each call acts on their current
    // state; with neither checked, as before the first setTecOn, nothing is sent.
    const bool on = m_onBtn->isChecked();
    m_tempBox->setEnabled(on);
    m_applyBtn->setEnabled(on);
    if (on) {
        // The status goes out before the fan jump, whose valueChanged then sends
        // fanSpeedLevelChanged; a slider already at its maximum sends nothing more.
        emit tecStatusChanged(true, m_tempBox->value());
        // A running cooler needs the fan at full speed.
        m_fanSlider->setValue(m_fanSlider->maximum());
    } else if (m_offBtn->isChecked()) {
        emit tecStatusChanged(false, 0);
    }
}

void LxTecPanel::onTecTempChanged()
{
    emit tecTempChanged(m_tempBox->value());
}

void LxTecPanel::onFanSpeedLevelChanged(int level)
{
    // The cooler cannot run without the fan.
    if (level == 0)
        m_offBtn->setChecked(true);
    emit fanSpeedLevelChanged(level);
}
