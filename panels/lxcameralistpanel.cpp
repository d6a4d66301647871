/*
 * Lists cameras as LxLabel lines between separators. A clickable line emits its position, which
 * the panel maps back to the stored entry and emits as camClicked. Entries and labels are appended
 * together, so a label's position indexes m_entries until clearCamList empties both.
 */
#include "lxcameralistpanel.h"

#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QVBoxLayout>

LxLabel::LxLabel(const QString& text, int type, int position, QWidget* parent)
    : QLabel(text, parent)
    , m_type(type)
    , m_position(position)
{
}

void LxLabel::mousePressEvent(QMouseEvent* event)
{
    // Placeholder lines (type 0) ignore clicks, and only the left button counts.
    if (m_type != 0 && event->button() == Qt::LeftButton)
        emit onCamClicked(m_position);
}

void LxLabel::enterEvent(QEvent*)
{
    if (m_type == 0)
        return;
    setStyleSheet(QStringLiteral("QLabel{color:rgb(0, 100, 255); text-decoration: underline}"));
    setCursor(Qt::PointingHandCursor);
}

void LxLabel::leaveEvent(QEvent*)
{
    if (m_type == 0)
        return;
    // Leaving sets a fixed grey text rule instead of clearing the style sheet.
    setStyleSheet(QStringLiteral("color:rgb(38, 38, 38);"));
    setCursor(Qt::ArrowCursor);
}

LxCamListPanel::LxCamListPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxCamListPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/camera.png"), "ids_cameralist");
}

void LxCamListPanel::initGroupBox()
{
    m_listLayout = new QVBoxLayout;
    addSeparator();
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(m_listLayout);
}

void LxCamListPanel::addSeparator()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_listLayout->addWidget(line);
}

void LxCamListPanel::addCam(const QString& name, int type, int index)
{
    // Duplicates are matched on type and name only, so a repeated name with a new host index is
    // dropped.
    for (const LXCamList& entry : m_entries) {
        if (entry.type == type && entry.name == name)
            return;
    }
    m_entries.append({type, name, index});
    // The label carries its index in m_entries, not the host's index; onCamClicked maps it back to
    // the entry.
    auto* label = new LxLabel(name, type, m_entries.size() - 1);
    m_listLayout->addWidget(label);
    addSeparator();
    connect(label, &LxLabel::onCamClicked, this, &LxCamListPanel::onCamClicked);
}

void LxCamListPanel::onCamClicked(int position)
{
    // Ignores positions outside the present list.
    if (position >= 0 && position < m_entries.size())
        emit camClicked(m_entries.at(position));
}

namespace {

void clearLayout(QLayout* layout)
{
    // takeAt(0) until nothing is left removes every item: nested layouts are emptied first, then
    // each widget and item is deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item->widget();
        delete item;
    }
}

}  // namespace

void LxCamListPanel::clearCamList()
{
    clearLayout(m_listLayout);
    // Leaves a single separator, as at construction, so the next added line again sits between two
    // lines.
    addSeparator();
    m_entries.clear();
}
