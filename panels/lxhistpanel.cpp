/*
 * Wraps a LxHistWidget with a channel box and defaults and auto buttons in the panel's group box.
 * Histograms, levels and the channel from the host pass straight to the widget, while the box and
 * the buttons only emit signals. setHistMode refills the box for a colour or a monochrome camera.
 */
#include "lxhistpanel.h"

#include "base/maploader.h"
#include "panels/lxhistwidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

LxHistPanel::LxHistPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxHistPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/histogram.png"), "ids_histogram");
}

void LxHistPanel::initGroupBox()
{
    m_histWidget = new LxHistWidget;
    m_histWidget->setFixedHeight(120);
    // The widget starts on the RGB view, which matches the box's initial selection.
    m_histWidget->setHistogramChannel(LxHistWidget::Rgb);
    m_channelBox = new QComboBox;
    // The first selection is the panel's own, not the user's: it is made
    // before the box reports its changes.
    addColourChannels();
    m_dftBtn = new QPushButton(g_ml->value("ids_defaults"));
    m_autoBtn = new QPushButton(g_ml->value("ids_auto"));
    connect(m_histWidget, &LxHistWidget::levelChanged, this, &LxHistPanel::levelChanged);
    connect(m_channelBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxHistPanel::currentIndexChanged);
    connect(m_dftBtn, &QPushButton::clicked, this, &LxHistPanel::clickedHisDft);
    connect(m_autoBtn, &QPushButton::clicked, this, &LxHistPanel::clickedHisAuto);

    auto* grid = new QGridLayout;
    // The histogram fills rows 0 to 6 across eight columns; row 7 splits 2, 3, 3 between the box
    // and the two buttons.
    grid->addWidget(m_histWidget, 0, 0, 7, 8);
    grid->addWidget(m_channelBox, 7, 0, 1, 2);
    grid->addWidget(m_dftBtn, 7, 2, 1, 3);
    grid->addWidget(m_autoBtn, 7, 5, 1, 3);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(grid);
}

void LxHistPanel::addColourChannels()
{
    for (const char* id : {"ids_red", "ids_green", "ids_blue", "ids_rgb"})
        m_channelBox->addItem(g_ml->value(id));
    // LxHistWidget::Rgb is used as a box index, so the item order here must follow the widget's
    // channel numbering.
    m_channelBox->setCurrentIndex(LxHistWidget::Rgb);
}

void LxHistPanel::setHistogram(const float (*histograms)[256])
{
    m_histWidget->setHistogram(histograms);
}

void LxHistPanel::setHistogramChannel(unsigned char channel)
{
    m_histWidget->setHistogramChannel(channel);
}

void LxHistPanel::setLevel(const unsigned short* low, const unsigned short* high)
{
    m_histWidget->setLevel(low, high);
}

void LxHistPanel::setHistMode(int mode)
{
    // The box stays connected while it is cleared and refilled, so any index change this causes
    // also reaches the host.
    m_channelBox->clear();
    if (mode == 0) {
        addColourChannels();
        // A mode change sets the widget's channel directly, unlike a choice made in the box.
        m_histWidget->setHistogramChannel(LxHistWidget::Rgb);
    } else if (mode == 1) {
        m_channelBox->addItem(g_ml->value("ids_gray"));
        m_histWidget->setHistogramChannel(LxHistWidget::Grey);
    }
}

void LxHistPanel::enableHist(bool on)
{
    // The casts give the initializer list a single element type.
    for (QWidget* widget : {static_cast<QWidget*>(m_histWidget), static_cast<QWidget*>(m_channelBox),
                            static_cast<QWidget*>(m_dftBtn), static_cast<QWidget*>(m_autoBtn)})
        widget->setEnabled(on);
}
