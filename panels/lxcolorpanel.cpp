/*
 * Builds five slider rows (hue, saturation, brightness, contrast and gamma) from one table, plus a
 * defaults button. Each slider move emits its own value signal and then updates its label. Every
 * slider also forwards presses and releases through the shared sliderPressed and sliderReleased.
 * The host moves the sliders with the set...Value methods and reads them back with
 * get...SliderPos.
 */
#include "lxcolorpanel.h"

#include "base/maploader.h"
#include "panels/sliderrow.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

LxColorPanel::LxColorPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxColorPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/color.png"), "ids_coloradjust");
}

void LxColorPanel::initGroupBox()
{
    using Setter = void (LxColorPanel::*)(int);
    using Signal = void (LxColorPanel::*)(int);
    // One table entry holds the caption key, the range and start, where to store the created
    // slider and label, and member pointers to the signal and the label setter that each move
    // calls.
    struct Row {
        const char* captionId;
        int minimum, maximum, start;
        QSlider** slider;
        QLabel** value;
        Signal changed;
        Setter label;
    };
    // Saturation starts at 128 of 0 to 255 and gamma at 100 of 20 to 180; the centred rows start
    // at 0.
    const Row rows[] = {
        {"ids_hue", -180, 180, 0, &m_hueSlider, &m_hueValue, &LxColorPanel::valueHueChanged, &LxColorPanel::SetHueLabel},
        {"ids_sat", 0, 255, 128, &m_satSlider, &m_satValue, &LxColorPanel::valueSatChanged, &LxColorPanel::SetSatLabel},
        {"ids_bri", -64, 64, 0, &m_briSlider, &m_briValue, &LxColorPanel::valueBriChanged, &LxColorPanel::SetBriLabel},
        {"ids_con", -100, 100, 0, &m_contSlider, &m_contValue, &LxColorPanel::valueConChanged,
         &LxColorPanel::SetContLabel},
        {"ids_gamma", 20, 180, 100, &m_gammaSlider, &m_gammaValue, &LxColorPanel::valueGamChanged,
         &LxColorPanel::SetGammaLabel},
    };

    m_defaultsButton = new QPushButton(g_ml->value("ids_defaults"));
    auto* grid = new QGridLayout;
    int gridRow = 0;
    for (const Row& row : rows) {
        // Each slider row takes two grid rows, so the rows step by two: hue at 0, saturation at 2,
        // gamma at 8.
        const SliderRow r = addSliderRow(grid, gridRow, g_ml->value(row.captionId), QString::number(row.start));
        gridRow += 2;
        r.slider->setMaximumHeight(16);
        r.slider->setRange(row.minimum, row.maximum);
        // The range must come first: with the slider's default range of 0 to 99, the starts 128
        // and 100 would clamp to 99. No signal reaches anyone here, because the connections are
        // made below.
        r.slider->setValue(row.start);
        *row.slider = r.slider;
        *row.value = r.value;
        // The camera hears of the value before the label shows it.
        const Signal changed = row.changed;
        // The member pointers are copied into the lambda because the table lives only while this
        // function runs.
        const Setter label = row.label;
        connect(r.slider, &QSlider::valueChanged, this, [this, changed, label](int value) {
            emit(this->*changed)(value);
            (this->*label)(value);
        });
        connect(r.slider, &QSlider::sliderPressed, this, &LxColorPanel::sliderPressed);
        connect(r.slider, &QSlider::sliderReleased, this, &LxColorPanel::sliderReleased);
    }
    // The defaults button only emits clickedColorDft; it moves no slider itself.
    connect(m_defaultsButton, &QPushButton::clicked, this, &LxColorPanel::clickedColorDft);

    auto* box = new QVBoxLayout;
    box->addLayout(grid);
    box->addWidget(m_defaultsButton);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(box);
}

// Enabling touches only the slider; the value label stays as it is.
void LxColorPanel::enableHue(bool on) { m_hueSlider->setEnabled(on); }
void LxColorPanel::enableSat(bool on) { m_satSlider->setEnabled(on); }
void LxColorPanel::enableBri(bool on) { m_briSlider->setEnabled(on); }
void LxColorPanel::enableCont(bool on) { m_contSlider->setEnabled(on); }
void LxColorPanel::enableGamma(bool on) { m_gammaSlider->setEnabled(on); }
void LxColorPanel::enableDefBtn(bool on) { m_defaultsButton->setEnabled(on); }

void LxColorPanel::setHueValue(int value, int minimum, int maximum)
{
    setSliderValue(m_hueSlider, value, minimum, maximum);
}

void LxColorPanel::setSatValue(int value, int minimum, int maximum)
{
    setSliderValue(m_satSlider, value, minimum, maximum);
}

void LxColorPanel::setBriValue(int value, int minimum, int maximum)
{
    setSliderValue(m_briSlider, value, minimum, maximum);
}

void LxColorPanel::setContValue(int value, int minimum, int maximum)
{
    setSliderValue(m_contSlider, value, minimum, maximum);
}

void LxColorPanel::setGammaValue(int value, int minimum, int maximum)
{
    setSliderValue(m_gammaSlider, value, minimum, maximum);
}

// Labels show the raw slider integer with no scaling.
void LxColorPanel::SetHueLabel(int value) { m_hueValue->setText(QString::number(value)); }
void LxColorPanel::SetSatLabel(int value) { m_satValue->setText(QString::number(value)); }
void LxColorPanel::SetBriLabel(int value) { m_briValue->setText(QString::number(value)); }
void LxColorPanel::SetContLabel(int value) { m_contValue->setText(QString::number(value)); }
void LxColorPanel::SetGammaLabel(int value) { m_gammaValue->setText(QString::number(value)); }

// Positions are raw slider values within the range the host last set.
int LxColorPanel::getHueSliderPos() const { return m_hueSlider->value(); }
int LxColorPanel::getSatSliderPos() const { return m_satSlider->value(); }
int LxColorPanel::getBriSliderPos() const { return m_briSlider->value(); }
int LxColorPanel::getContSliderPos() const { return m_contSlider->value(); }
int LxColorPanel::getGammaSliderPos() const { return m_gammaSlider->value(); }
