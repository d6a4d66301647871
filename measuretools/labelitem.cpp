/*
 * Fills a combo box with "None", "All support" and one entry per supported label bit in kEntries
 * order, and keeps m_supported and m_shown in step with the current entry. The entry index maps to
 * bits both ways. indexOfShown turns bits into an index for setCurrentIndex. onCurrentIndexChanged
 * turns a picked index back into bits before emitting labelStatesDidChange. Until setShapeLabel
 * has run, only "None" exists.
 */
#include "labelitem.h"

#include "base/maploader.h"

#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {

// The label bits in entry order, with their texts.
const struct {
    int bit;
    const char* id;
} kEntries[] = {
    {LABELBIT_LENGTHWIDTH, nullptr},      {LABELBIT_DIAMETER, "ids_sheet3"}, {LABELBIT_DISTANCE, "ids_sheet9"},
    {LABELBIT_ANGLE, "ids_angle"},        {LABELBIT_POSITION, "ids_position"}, {LABELBIT_LENGTH, "ids_sheet5"},
    {LABELBIT_AXES, "ids_labelaxis"},     {LABELBIT_AREA, "ids_sheet4"},     {LABELBIT_PERIMETER, "ids_perimeter"},
};

QString entryText(int bit, const char* id)
{
    // Length and width share one entry whose text joins two strings.
    if (bit == LABELBIT_LENGTHWIDTH)
        return g_ml->value("ids_sheet5") + QStringLiteral(" & ") + g_ml->value("ids_width");
    return g_ml->value(id);
}

}  // namespace

LabelItem::LabelItem(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    addItem(QStringLiteral("None"));
    // QOverload picks the int form of currentIndexChanged.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LabelItem::onCurrentIndexChanged);
}

// Measured as the list box measures its own entries for its size hint.
int LabelItem::widthForEveryEntry() const
{
    const QFontMetrics metrics = fontMetrics();
    // Two entry texts that kEntries does not hold.
    QStringList texts{QStringLiteral("None"), QStringLiteral("All support")};
    for (const auto& entry : kEntries)
        texts << entryText(entry.bit, entry.id);
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.boundingRect(text).width());
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style adds the frame and drop-down arrow to the widest text.
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), this).width();
}

QList<int> LabelItem::supportedBits() const
{
    QList<int> bits;
    for (const auto& entry : kEntries) {
        if (m_supported & entry.bit)
            bits.append(entry.bit);
    }
    return bits;
}

void LabelItem::setShapeLabel(const tagShapeLabel& label)
{
    // An unchanged or empty supported set keeps the current entries.
    if (label.supported == 0 || label.supported == m_supported)
        return;
    // Rebuilding moves the current entry; that is no choice of the user's.
    const QSignalBlocker blocker(this);
    // Entry 0, "None", is kept; everything after it is rebuilt.
    while (count() > 1)
        removeItem(count() - 1);
    addItem(QStringLiteral("All support"));
    m_supported = label.supported;
    for (const auto& entry : kEntries) {
        if (m_supported & entry.bit)
            addItem(entryText(entry.bit, entry.id));
    }
    // For example, with the diameter and area bits supported and the area bit shown, the entries
    // are None, All support, diameter and area, and index 3 is selected.
    setCurrentIndex(indexOfShown(m_shown));
}

int LabelItem::indexOfShown(int shown) const
{
    if (shown == 0)
        return 0;
    if (shown == m_supported)
        return 1;
    int index = 2;
    for (int bit : supportedBits()) {
        // The first supported bit found in shown decides the entry, so several shown bits select
        // the entry of the earliest one.
        if (shown & bit)
            break;
        ++index;
    }
    return index;
}

void LabelItem::setShowLabel(const tagShapeLabel& label)
{
    if (label.shown == m_shown)
        return;
    m_shown = label.shown;
    setCurrentIndex(indexOfShown(m_shown));
}

void LabelItem::onCurrentIndexChanged(int index)
{
    if (index == 0) {
        m_shown = 0;
    } else if (index == 1) {
        m_shown = m_supported;
    } else if (index >= 2) {
        const QList<int> bits = supportedBits();
        // Index -1 of an emptied box falls through every branch and changes nothing, but the
        // signal still fires.
        if (index - 2 < bits.size())
            m_shown = bits.at(index - 2);
    }
    emit labelStatesDidChange();
}
