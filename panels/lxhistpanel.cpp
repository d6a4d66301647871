#include "lxhistpanel.h"

#include <QGroupBox>

#include <algorithm>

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
    m_groupBox = new QGroupBox;
}

void LxHistPanel::setHistogram(const float (*histograms)[256])
{
    std::copy(&histograms[0][0], &histograms[0][0] + m_histogram.size(), m_histogram.begin());
}
