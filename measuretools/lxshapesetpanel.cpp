/*
 * Edits the default pen of each shape type in a tree that holds one top-level item per type, each
 * with a single child carrying a PropTreeItem of three pen editors. setProps and the defaults
 * button show pens with the row's signal disconnected, so only user edits reach onTreeItemChanged.
 * That slot finds the sending row by its position and writes its pen into the matching entry of
 * m_props. The position of a top-level item is the shape type, for both reading and writing.
 */
#include "lxshapesetpanel.h"

#include "base/maploader.h"
#include "base/shapenames.h"
#include "base/itemtype.h"
#include "measuretools/lxmeasureitem.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Number of top-level rows; row i stands for eShapeType i.
const int kShapeTypes = 25;

}  // namespace

PropTreeItem::PropTreeItem(int width, QColor colour, ePenStyle style, QWidget* parent)
    : QWidget(parent)
    , m_widthItem(new LxMeasureItem(ITEM_LINEWIDTH, this))
    , m_colorItem(new LxMeasureItem(ITEM_LINECOLOR, this))
    , m_styleItem(new LxMeasureItem(ITEM_LINESTYLE, this))
{
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(0);
    grid->setContentsMargins(5, 5, 5, 5);
    const char* labels[] = {"ids_linewidth", "ids_linecolor", "ids_linestyle"};
    LxMeasureItem* editors[] = {m_widthItem, m_colorItem, m_styleItem};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(g_ml->value(labels[i]), group), i, 0);
        grid->addWidget(editors[i], i, 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    // The pen is shown before the connections below exist, so the initial values emit no
    // treeItemChanged.
    setPen(width, colour, style);
    for (LxMeasureItem* editor : editors)
        connect(editor, &LxMeasureItem::contentChanged, this, &PropTreeItem::treeItemChanged);
}

void PropTreeItem::setPen(int width, const QColor& colour, ePenStyle style)
{
    m_widthItem->setContent(width);
    m_colorItem->setContent(colour);
    m_styleItem->setContent(style);
}

int PropTreeItem::getWidth() const
{
    // Stays 0 if the editor is not a width editor, since getContent then leaves it alone.
    int width = 0;
    m_widthItem->getContent(&width);
    return width;
}

QColor PropTreeItem::getColor() const
{
    QColor colour;
    m_colorItem->getContent(&colour);
    return colour;
}

int PropTreeItem::getStyle() const
{
    ePenStyle style = PENSTYLE_SOLID;
    m_styleItem->getContent(&style);
    return style;
}

LxShapeSetPanel::LxShapeSetPanel(QWidget* parent)
    : QWidget(parent)
    , m_shapeTree(new QTreeWidget(this))
{
    m_shapeTree->setHeaderHidden(true);
    m_shapeTree->setSelectionMode(QAbstractItemView::NoSelection);
    for (int type = 0; type < kShapeTypes; ++type) {
        auto* top = new QTreeWidgetItem(m_shapeTree, {typeToStringFull(static_cast<eShapeType>(type))});
        auto* child = new QTreeWidgetItem(top);
        // The editors are placed into the child item with setItemWidget rather than as a tree
        // column value.
        auto* editors = new PropTreeItem(0, QColor("red"), PENSTYLE_SOLID, m_shapeTree);
        m_shapeTree->setItemWidget(child, 0, editors);
        connect(editors, &PropTreeItem::treeItemChanged, this, &LxShapeSetPanel::onTreeItemChanged);
    }
    // Expanding every type makes each row's editors visible without a click.
    m_shapeTree->expandAll();

    auto* defaults = new QPushButton(g_ml->value("ids_default"), this);
    connect(defaults, &QPushButton::clicked, this, &LxShapeSetPanel::onDefBtnClicked);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(g_ml->value("IDD_PROP.set"), this));
    header->addWidget(defaults);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addLayout(header);
    layout->addWidget(m_shapeTree);
}

void LxShapeSetPanel::setProps(const QList<tagShapeProperty>& props)
{
    // The check lets setProps(m_props) redraw the page's own list without copying it onto itself.
    if (&props != &m_props)
        m_props = props;
    // A shorter list leaves the remaining rows as they were; entries past the last type are
    // ignored.
    for (int type = 0; type < kShapeTypes && type < m_props.size(); ++type) {
        const tagShapeProperty& pen = m_props.at(type);
        showQuietly(type, pen.lineWidth, pen.lineColor, static_cast<ePenStyle>(pen.lineStyle));
    }
}

void LxShapeSetPanel::onDefBtnClicked()
{
    // The list is rebuilt from fresh records; only type and colour are set, and every other field
    // keeps tagShapeProperty's own default.
    m_props.clear();
    for (int type = 0; type < kShapeTypes; ++type) {
        const QColor colour = getDefColor(static_cast<eShapeType>(type));
        showQuietly(type, 0, colour, PENSTYLE_SOLID);
        tagShapeProperty pen;
        pen.type = type;
        pen.lineColor = colour;
        m_props.append(pen);
    }
}

void LxShapeSetPanel::onTreeItemChanged()
{
    // The row whose editors sent it; its place among the top-level items is
    // the shape type.
    for (int type = 0; type < kShapeTypes; ++type) {
        PropTreeItem* editors = row(type);
        if (editors != sender())
            continue;
        // A row with no entry in a shorter list is shown but never stored.
        if (type < m_props.size()) {
            tagShapeProperty& pen = m_props[type];
            pen.lineWidth = editors->getWidth();
            pen.lineStyle = editors->getStyle();
            pen.lineColor = editors->getColor();
        }
        return;
    }
}

PropTreeItem* LxShapeSetPanel::row(int type) const
{
    // type must lie between 0 and kShapeTypes - 1, or topLevelItem gives no item to take a child
    // from.
    return static_cast<PropTreeItem*>(m_shapeTree->itemWidget(m_shapeTree->topLevelItem(type)->child(0), 0));
}

void LxShapeSetPanel::showQuietly(int type, int width, const QColor& colour, ePenStyle style)
{
    PropTreeItem* editors = row(type);
    // Without the disconnect, the editors' change signals would copy the half-set pen back into
    // m_props while setProps is still walking that list.
    disconnect(editors, &PropTreeItem::treeItemChanged, this, &LxShapeSetPanel::onTreeItemChanged);
    editors->setPen(width, colour, style);
    connect(editors, &PropTreeItem::treeItemChanged, this, &LxShapeSetPanel::onTreeItemChanged);
}
