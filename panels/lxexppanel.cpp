/*
 * Builds and drives the exposure controls that the panel variants share. createBody makes the
 * automatic-exposure box, the exposure-time slider with its value button, the gain slider with its
 * label and the defaults button, wires them to the panel's signals and returns the grid so a
 * variant can add its own row. While the automatic-exposure box is checked, the enable calls keep
 * the time and gain sliders disabled whatever the host asks. Slider changes reach the camera only
 * without automatic exposure.
 */
#include "lxexppanel.h"

#include "base/maploader.h"
#include "panels/expcontrols.h"
#include "panels/exptimetext.h"
#include "panels/slidersetter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

LxExpPanel::LxExpPanel(QWidget* barParent)
    : m_barParent(barParent)
{
}

void LxExpPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/exposure.png"), "ids_expandgain");
}

QGridLayout* LxExpPanel::createBody()
{
    m_autoExpBox = new QCheckBox(g_ml->value("ids_autoe"));
    m_expTimeSlider = newExpSlider();
    m_expTimeBtn = newExpValueButton();
    m_gainSlider = newExpSlider();
    m_gainLabel = new QLabel(QStringLiteral("1.00"));
    m_defaultsBtn = new QPushButton(g_ml->value("ids_defaults"));

    connect(m_autoExpBox, &QCheckBox::stateChanged, this, &LxExpPanel::stateAEChanged);
    // Created before the valueChanged connection below, because onExpTimeValueChanged dereferences
    // it on every change of the slider.
    m_expTimeMoves = new UserMoves(m_expTimeSlider);
    connect(m_expTimeSlider, &QSlider::valueChanged, this, &LxExpPanel::onExpTimeValueChanged);
    // The signal is chained straight to expTimeSliderReleased, so the end of a drag is reported
    // without passing through a slot.
    connect(m_expTimeSlider, &QSlider::sliderReleased, this, &LxExpPanel::expTimeSliderReleased);
    connect(m_expTimeBtn, &QPushButton::clicked, this, &LxExpPanel::valueExpTimeEdit);
    connect(m_gainSlider, &QSlider::valueChanged, this, &LxExpPanel::onGainValueChanged);
    connect(m_defaultsBtn, &QPushButton::clicked, this, &LxExpPanel::clickedExpDft);
    // Both sliders also report presses and releases on the panel-wide pair, in addition to the
    // exposure-only release above.
    forwardPressAndRelease(m_expTimeSlider);
    forwardPressAndRelease(m_gainSlider);

    auto* grid = new QGridLayout;
    grid->addWidget(m_autoExpBox, 0, 0, 1, 8, Qt::AlignLeft);
    // Row 0 holds the box and rows 4 to 7 the sliders, which leaves rows 1 to 3 free for the
    // variant.
    addSliderRows(grid, 4, "ids_expti", m_expTimeBtn, m_expTimeSlider);
    addSliderRows(grid, 6, "ids_gain", m_gainLabel, m_gainSlider);
    auto* body = new QVBoxLayout;
    body->addLayout(grid);
    body->addWidget(m_defaultsBtn);
    // The widgets were created without a parent; setting the layout makes the group box the parent
    // of every widget in the grid and the body.
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
    // The grid is returned rather than the outer layout because the variant adds its row to the
    // grid.
    return grid;
}

void LxExpPanel::forwardPressAndRelease(QSlider* slider)
{
    connect(slider, &QSlider::sliderPressed, this, &LxExpPanel::sliderPressed);
    connect(slider, &QSlider::sliderReleased, this, &LxExpPanel::sliderReleased);
}

void LxExpPanel::enableExpTime(bool on)
{
    // Example: with the box checked, enableExpTime(true) still disables both controls; the button
    // also needs m_expTimeEditable.
    const bool enabled = on && !isAutoExp();
    m_expTimeSlider->setEnabled(enabled);
    m_expTimeBtn->setEnabled(enabled && m_expTimeEditable);
}

void LxExpPanel::enableGain(bool on)
{
    m_gainSlider->setEnabled(on && !isAutoExp());
}

void LxExpPanel::enableAE(bool on)
{
    m_autoExpBox->setEnabled(on);
}

void LxExpPanel::enableDefBtn(bool on)
{
    m_defaultsBtn->setEnabled(on);
}

void LxExpPanel::setAutoExp(bool on)
{
    // The box is set first because enableExpTime and enableGain read it through isAutoExp.
    m_autoExpBox->setChecked(on);
    enableExpTime(!on);
    enableGain(!on);
    // enableTarget does nothing in this class; only a variant that overrides it shows a target
    // control.
    enableTarget(on);
}

bool LxExpPanel::isAutoExp() const
{
    return m_autoExpBox->isChecked();
}

void LxExpPanel::setGainValue(int value, int minimum, int maximum)
{
    setSliderValue(m_gainSlider, value, minimum, maximum);
}

void LxExpPanel::setExpTimeValue(int position, int minimum, int maximum)
{
    moveExpTimeSlider(m_expTimeSlider, position, minimum, maximum);
}

int LxExpPanel::getExpSliderPos() const
{
    return m_expTimeSlider->value();
}

int LxExpPanel::getGainSliderPos() const
{
    return m_gainSlider->value();
}

void LxExpPanel::setExpTimeLabel(unsigned int micros)
{
    m_expTimeBtn->setText(expTimeText(micros));
}

// Every move of the user reaches the camera, the host's moves do not. The
// host applies the final position on a release, and a move other than a
// drag is its own release.
void LxExpPanel::onExpTimeValueChanged(int position)
{
    // The kind of move is fetched first, on every change, including changes that are then dropped.
    const UserMoves::Move move = m_expTimeMoves->take();
    if (move == UserMoves::Setter || isAutoExp())
        return;
    emit valueExpTimeChanged(position);
    if (move == UserMoves::Step)
        emit expTimeSliderReleased();
}

void LxExpPanel::onGainValueChanged(int value)
{
    // Gain reaches the camera only without automatic exposure, but the label follows the slider in
    // both cases; setGainLabel does nothing here unless a variant overrides it.
    if (!isAutoExp())
        emit valueExpGainChanged(value);
    setGainLabel(value);
}
