// The table of user-interface texts, looked up by id. Filled once at start-up
// from the language files in the folder "i18n" beside the program, and from
// the English texts built into the program for every id those files leave
// out (a language file that is missing or does not parse whole counts for
// nothing, and the log names it).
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

    // The longest text kept; a longer one is cut there and logged.
    static constexpr int kMaxTextLength = 4096;
    // The built-in English file.
    static const QString kBuiltInEnglish;

    // Loads the file of the language code, then lets "en.xml" and the
    // built-in English texts fill the ids that language lacks. A code that is
    // none of the program's languages (isOfferedLanguage) loads English, and
    // the log says so.
    void init(const QString& language);
    // The same with the program folder given; tests use their own folders.
    void init(const QString& language, const QString& programDir);

    // Reads one language file; an unreadable or malformed file, or one that
    // is no regular file (never opened), changes nothing and gives false, a
    // missing one silently.
    bool loadXML(const QString& path, bool keepExisting);
    void insert(const QString& id, const QString& text, bool keepExisting);

    // The text for an id, or an empty text for an id the files lack. The
    // reference stays valid: the table does not change after init.
    const QString& value(const char* id) const;

private:
    QMap<QString, QString> m_map;
};

extern MapLoader* g_ml;

#endif
