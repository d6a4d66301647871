/*
 * Puts two number cells between "(", "," and ")" labels and keeps m_point as the value they show.
 * An edit in either cell arrives in onBaseContentChanged. That slot builds a point from both
 * cells' numbers, shows it again through setPoint, and emits pointChannged unless the point is (0,
 * 0).
 */
#include "infopointitem.h"

#include "measuretools/infobaseitem.h"

#include <QHBoxLayout>
#include <QLabel>

bool isNoPoint(const QPointF& point)
{
    // An exact comparison; -0.0 == 0 holds, so negative zeros count as no point.
    return point.x() == 0 && point.y() == 0;
}

InfoPointItem::InfoPointItem(QWidget* parent)
    : QWidget(parent)
    , m_xItem(new InfoBaseItem(ITEM_NUMBER, this))
    , m_yItem(new InfoBaseItem(ITEM_NUMBER, this))
    , m_open(new QLabel(QStringLiteral("("), this))
    , m_comma(new QLabel(QStringLiteral(","), this))
    , m_close(new QLabel(QStringLiteral(")"), this))
{
    m_open->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_close->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->addWidget(m_open, 1);
    layout->addWidget(m_xItem, 4);
    layout->addWidget(m_comma, 0);
    layout->addWidget(m_yItem, 4);
    // The stretches 1:4:0:4:1 give the two coordinates most of the width.
    layout->addWidget(m_close, 1);
    connect(m_xItem, &InfoBaseItem::contentDidChange, this, &InfoPointItem::onBaseContentChanged);
    connect(m_yItem, &InfoBaseItem::contentDidChange, this, &InfoPointItem::onBaseContentChanged);
    // m_point starts as (0, 0), so a new cell shows only "--".
    setPoint(m_point);
}

void InfoPointItem::setPoint(const QPointF& point)
{
    m_point = point;
    const bool none = isNoPoint(point);
    for (QWidget* part : {static_cast<QWidget*>(m_open), static_cast<QWidget*>(m_comma),
                          static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_yItem)})
        part->setHidden(none);
    // For no point, x gets -1, which setNumber shows as "--"; y keeps its old number while hidden.
    m_xItem->setNumber(none ? -1.0 : point.x());
    if (!none)
        m_yItem->setNumber(point.y());
}

void InfoPointItem::beginEdit(bool x)
{
    (x ? m_xItem : m_yItem)->setEditState(true);
}

void InfoPointItem::setEditable(bool editable)
{
    m_xItem->setEditable(editable);
    m_yItem->setEditable(editable);
}

void InfoPointItem::setLocked(bool locked)
{
    m_xItem->setLocked(locked);
    m_yItem->setLocked(locked);
}

void InfoPointItem::onBaseContentChanged()
{
    const QPointF candidate(m_xItem->number(), m_yItem->number());
    // (0, 0) would mean "no point": the cell goes back to the point it has.
    setPoint(isNoPoint(candidate) ? m_point : candidate);
    if (isNoPoint(candidate))
        return;
    emit pointChannged();
}
