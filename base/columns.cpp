/*
 * Builds the result-table column lists from fixed tables, each entry pairing a translation id with
 * a settings key. Each call chooses between the translated text, looked up through g_ml, and the
 * untranslated key. getInfoList places the measurement list between the identity columns and the
 * pen columns. getExportHeader reuses the measurement list after type and name. itemType works the
 * other way, matching a translated column text against the ids in its own table.
 */
#include "columns.h"

#include "base/maploader.h"

namespace {

struct Column {
    const char* id;
    const char* key;
};

const Column kVisible = {"ids_layer0", "Visible"};
const Column kLock = {"ids_lock", "Lock"};
const Column kType = {"ids_type", "Type"};
const Column kName = {"ids_name", "Name"};

const Column kMeasures[] = {
    {"ids_label", "Label"},
    {"ids_text", "Text"},
    {"ids_sheet2", "Center"},
    {"ids_sheet7", "Start"},
    {"ids_sheet8", "End"},
    {"ids_sheet3", "Diameter"},
    {"ids_perimeter", "Perimeter"},
    {"ids_sheet4", "Area"},
    {"ids_sheet5", "Length"},
    {"ids_angle", "Angle"},
    {"ids_sheet9", "Distance"},
    {"ids_width", "Width"},
};

const Column kPen[] = {
    {"ids_linewidth", "LineWidth"},
    {"ids_linecolor", "LineColor"},
    {"ids_linestyle", "LineStyle"},
};

// g_ml is read on every call, so the lists follow whatever language is loaded when they are asked
// for.
QString textOf(const Column& c, bool translated)
{
    return translated ? g_ml->value(c.id) : QString::fromLatin1(c.key);
}

}  // namespace

QStringList getMeasureList(bool translated)
{
    QStringList list;
    for (const Column& c : kMeasures)
        list << textOf(c, translated);
    return list;
}

QStringList getInfoList(bool translated)
{
    QStringList list;
    list << textOf(kVisible, translated) << textOf(kLock, translated) << textOf(kType, translated)
         << textOf(kName, translated) << getMeasureList(translated);
    for (const Column& c : kPen)
        list << textOf(c, translated);
    return list;
}

QStringList getExportHeader(bool translated)
{
    return QStringList() << textOf(kType, translated) << textOf(kName, translated)
                         << getMeasureList(translated);
}

eItemType itemType(const QString& column)
{
    // The first equal text wins, in this order.
    static const struct {
        const char* id;
        eItemType type;
    } kOrder[] = {
        {"ids_layer0", ITEM_VISIBLE}, {"ids_lock", ITEM_LOCK}, {"ids_label", ITEM_LABEL},
        {"ids_linewidth", ITEM_LINEWIDTH}, {"ids_linecolor", ITEM_LINECOLOR},
        {"ids_linestyle", ITEM_LINESTYLE}, {"ids_text", ITEM_TEXT}, {"ids_type", ITEM_STRING},
        {"ids_name", ITEM_STRING}, {"ids_sheet2", ITEM_POINT}, {"ids_sheet7", ITEM_POINT},
        {"ids_sheet8", ITEM_POINT},
    };
    // Each id is translated afresh and compared exactly; ids_type and ids_name both give
    // ITEM_STRING.
    for (const auto& entry : kOrder) {
        if (column == g_ml->value(entry.id))
            return entry.type;
    }
    // For example, the translated Area or Diameter column falls through to here, as does any text
    // matching no entry.
    return ITEM_NUMBER;
}
