// The table of user-interface texts, looked up by id. Filled once at start-up
// from the language files in the folder "i18n" beside the program.
#ifndef KELVRIX_MAPLOADER_H
#define KELVRIX_MAPLOADER_H

#include <QMap>
#include <QString>

class MapLoader {
public:
    MapLoader();
    ~MapLoader();
    MapLoader(const MapLoader&) = delete;
    MapLoader& operator=(const MapLoader&) = delete;

    // Loads the file of the language code, then lets "en.xml" fill the ids
    // that language lacks.
    void init(const QString& language);
    // The same with the program folder given; tests use their own folders.
    void init(const QString& language, const QString& programDir);

    // Reads one language file; an unreadable or malformed file changes nothing.
    void loadXML(const QString& path, bool keepExisting);
    void insert(const QString& id, const QString& text, bool keepExisting);

    // The text for an id, or an empty text for an id the files lack. The
    // reference stays valid: the table does not change after init.
    const QString& value(const char* id) const;

private:
    QMap<QString, QString> m_map;
};

extern MapLoader* g_ml;

#endif
