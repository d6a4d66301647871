/*
 * Places the inset in a zero-margin QHBoxLayout and moves it between corners by changing its
 * alignment there. While the inset is dragged, its zone signal is kept in m_highlight. After the
 * base paint, that zone is shaded in translucent grey. On release the shading is cleared and the
 * inset is aligned to the reported corner.
 */
#include "lxedfwidget.h"

#include "base/globals.h"
#include "views/lxadditionwidget.h"
#include "measure/lxmeasuremanager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUndoStack>

LxEdfWidget::LxEdfWidget(QWidget* parent, ePOS corner)
    : LxPresentWidget(false, parent)
    , m_insetLayout(new QHBoxLayout(this))
    , m_inset(new LxAdditionWidget(this, corner))
{
    // Only the width is fixed here; presentAddtionWidget sets the height from each frame's shape.
    m_inset->setFixedWidth(DpiScale(300));
    m_insetLayout->setContentsMargins(0, 0, 0, 0);
    m_insetLayout->addWidget(m_inset);
    setAdditionPos(corner);
    connect(m_inset, &LxAdditionWidget::regionWillChange, this, &LxEdfWidget::onAdditionRegionWillChange);
    connect(m_inset, &LxAdditionWidget::regionDidChange, this, &LxEdfWidget::onAdditionRegionDidChange);
}

LxEdfWidget::~LxEdfWidget()
{
    delete m_inset;
}

void LxEdfWidget::setAdditionPos(const ePOS& corner)
{
    Qt::Alignment align;
    switch (corner) {
    case POS_TOPLEFT: align = Qt::AlignLeft | Qt::AlignTop; break;
    case POS_TOPRIGHT: align = Qt::AlignRight | Qt::AlignTop; break;
    case POS_BOTTOMRIGHT: align = Qt::AlignRight | Qt::AlignBottom; break;
    default: align = Qt::AlignLeft | Qt::AlignBottom; break;
    }
    m_insetLayout->setAlignment(m_inset, align);
}

void LxEdfWidget::presentAddtionWidget(const void* data, int width, int height)
{
    if (width <= 0)
        return;
    // The height is the frame height times the inset width over the frame width, in 64-bit: a
    // 1920x1080 frame in a 300-wide inset gives 168.
    m_inset->setFixedHeight(static_cast<int>(static_cast<long long>(height) * m_inset->width() / width));
    m_inset->present(data, width, height);
}

void LxEdfWidget::setProcessing(const bool& on)
{
    m_inset->setVisible(on);
    // The history is cleared both when processing starts and when it stops.
    m_pMManager->undoStack()->clear();
}

void LxEdfWidget::onAdditionRegionWillChange(QRect zone)
{
    m_highlight = zone;
    update();
}

void LxEdfWidget::onAdditionRegionDidChange(ePOS corner)
{
    m_highlight = QRect();
    update();
    setAdditionPos(corner);
}

void LxEdfWidget::paintEvent(QPaintEvent* event)
{
    LxPresentWidget::paintEvent(event);
    // A null zone, as sent over no corner or after a release, means no shading.
    if (!m_highlight.isValid())
        return;
    QPainter painter(this);
    // An alpha of 120 leaves the picture visible under the shaded zone.
    painter.fillRect(m_highlight, QColor(102, 102, 102, 120));
}
