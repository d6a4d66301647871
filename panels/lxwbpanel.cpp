/*
 * Builds the pieces the white-balance panels share: the navigation-bar entry, slider rows whose
 * presses and releases reach the panel's own signals, and the placing and labelling of those rows.
 */
#include "lxwbpanel.h"

#include "panels/sliderrow.h"

#include "base/maploader.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

LxWBPanel::LxWBPanel(QWidget* barParent)
    : m_barParent(barParent)
{
}

void LxWBPanel::initNavBar()
{
    // The bar's parent is the widget kept by the constructor, not the panel itself.
    createNavBar(m_barParent, QStringLiteral(":/images/wb.png"), "ids_whitebalance");
}

LxWBPanel::SliderRow LxWBPanel::createSliderRow(const char* captionId, int minimum, int maximum, int position)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setMaximumHeight(16);
    slider->setRange(minimum, maximum);
    slider->setValue(position);
    connect(slider, &QSlider::sliderPressed, this, &LxWBPanel::sliderPressed);
    connect(slider, &QSlider::sliderReleased, this, &LxWBPanel::sliderReleased);
    return {new QLabel(g_ml->value(captionId)), slider, new QLabel(QString::number(position))};
}

void LxWBPanel::addSliderRow(QGridLayout* grid, int row, const SliderRow& controls)
{
    // The member struct orders its fields caption, slider, value, but placeSliderRow takes
    // caption, value, slider, so each field is passed by name.
    placeSliderRow(grid, row, controls.caption, controls.value, controls.slider);
}

void LxWBPanel::setValueLabel(QLabel* label, int value)
{
    label->setText(QString::number(value));
}
