// The table of user-interface texts, looked up by id.
#ifndef KELVRIX_MAPLOADER_H
#define KELVRIX_MAPLOADER_H

#include <QHash>
#include <QString>

class MapLoader {
public:
    MapLoader();
    // The text for an id, or an empty text for an id the language files lack.
    QString value(const QString& id) const;

private:
    QHash<QString, QString> m_map;
};

extern MapLoader* g_ml;

#endif
