/*
 * Looks texts up by id; the most recently constructed loader becomes g_ml.
 */
#include "maploader.h"

MapLoader* g_ml = nullptr;

MapLoader::MapLoader()
{
    g_ml = this;
}

QString MapLoader::value(const QString& id) const
{
    return m_map.value(id);
}
