/*
 * One horizontal slider of four levels with low and high captions above it and a wrapped
 * explanation below it, in the panel's group box.
 */
#include "lxframepanel.h"

#include "base/maploader.h"
#include "panels/slidersetter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

LxFramePanel::LxFramePanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxFramePanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/speed.png"), "ids_framerate");
}

void LxFramePanel::initGroupBox()
{
    m_speedSlider = new QSlider(Qt::Horizontal);
    // With range 0 to 3 and a tick at every step, the four levels are the four positions, unless
    // setFrameSpeedValue gives another range.
    m_speedSlider->setRange(0, 3);
    m_speedSlider->setTickInterval(1);
    m_speedSlider->setTickPosition(QSlider::TicksAbove);
    // Connected straight to the signal, so every value change of the slider is forwarded, whatever
    // its source.
    connect(m_speedSlider, &QSlider::valueChanged, this, &LxFramePanel::valueFrameSpeedChanged);

    auto* comment = new QLabel(g_ml->value("IDD_CAMERASPEED.com"));
    comment->setWordWrap(true);

    auto* grid = new QGridLayout;
    // The captions sit in columns 0 and 7, and the slider spans all eight columns, so the slider's
    // ends lie under them.
    grid->addWidget(new QLabel(g_ml->value("IDD_CAMERASPEED.low")), 0, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel(g_ml->value("IDD_CAMERASPEED.high")), 0, 7, Qt::AlignRight);
    grid->addWidget(m_speedSlider, 1, 0, 1, 8);
    grid->addWidget(comment, 2, 0, 1, 8);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(grid);
}

void LxFramePanel::setFrameSpeedValue(int value, int minimum, int maximum)
{
    setSliderValue(m_speedSlider, value, minimum, maximum);
}

int LxFramePanel::getFrameSpeedSliderPos() const
{
    return m_speedSlider->value();
}
