/*
 * Lays out two rows, sharpness and denoise, above a defaults button inside one group box. Each row
 * has a caption, a slider and a value label. Each slider change is first emitted to the host and
 * then written to its value label. This happens whether the user made the change or
 * setSharpnessValue/setDenoiseValue did. The defaults button only forwards its click as
 * clickedMiscDefault.
 */
#include "lxmiscpanel.h"

#include "base/maploader.h"
#include "panels/sliderrow.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

LxMiscPanel::LxMiscPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxMiscPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/misc.png"), "ids_misc");
}

void LxMiscPanel::initGroupBox()
{
    // The sliders keep their default range until the host opens a camera.
    auto* grid = new QGridLayout;
    const SliderRow sharpness = addSliderRow(grid, 0, g_ml->value("ids_srp"), QStringLiteral("0"));
    m_sharpnessCaption = sharpness.caption;
    m_sharpnessSlider = sharpness.slider;
    m_sharpnessValue = sharpness.value;
    const SliderRow denoise = addSliderRow(grid, 2, g_ml->value("ids_den"), QStringLiteral("0"));
    m_denoiseCaption = denoise.caption;
    m_denoiseSlider = denoise.slider;
    m_denoiseValue = denoise.value;
    m_defaultsButton = new QPushButton(g_ml->value("ids_defaults"));

    // The camera hears of the value before the label shows it.
    connect(m_sharpnessSlider, &QSlider::valueChanged, this, [this](int value) {
        emit valueSharpnessChanged(value);
        setSharpnessLabel(value);
    });
    connect(m_denoiseSlider, &QSlider::valueChanged, this, [this](int value) {
        emit valueDenoiseChanged(value);
        setDenoiseLabel(value);
    });
    connect(m_defaultsButton, &QPushButton::clicked, this, &LxMiscPanel::clickedMiscDefault);

    auto* box = new QVBoxLayout;
    box->addLayout(grid);
    box->addWidget(m_defaultsButton);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(box);
}

// If setSliderValue changes the slider's value, the valueChanged lambda above reports it to the
// host and updates the label, so a value set here is echoed back.
void LxMiscPanel::setSharpnessValue(int value, int minimum, int maximum)
{
    setSliderValue(m_sharpnessSlider, value, minimum, maximum);
}

void LxMiscPanel::setDenoiseValue(int value, int minimum, int maximum)
{
    setSliderValue(m_denoiseSlider, value, minimum, maximum);
}

void LxMiscPanel::setSharpnessLabel(int value) { m_sharpnessValue->setText(QString::number(value)); }
void LxMiscPanel::setDenoiseLabel(int value) { m_denoiseValue->setText(QString::number(value)); }
void LxMiscPanel::enableSharpness(bool on) { m_sharpnessSlider->setEnabled(on); }
void LxMiscPanel::enableDenoise(bool on) { m_denoiseSlider->setEnabled(on); }
// The position is read from the slider itself, so it reflects any clamping to the slider's range.
int LxMiscPanel::getSharpnessSliderPos() const { return m_sharpnessSlider->value(); }
int LxMiscPanel::getDenoiseSliderPos() const { return m_denoiseSlider->value(); }
