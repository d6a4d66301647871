/*
 * Defines the program-wide language table, zoom steps and fixed interface sizes, plus an exact
 * lookup of language codes in the table.
 */
#include "globals.h"

#include <algorithm>
#include <iterator>

const LangEntry g_langarr[19] = {
    {"en", "English"},
    {"bg", "Bulgarian (Български)"},
    {"ca", "Catalan (Català)"},
    {"fr", "French (Français)"},
    {"de", "German (Deutsch)"},
    {"id", "Indonesian (Bahasa Indonesia)"},
    {"it", "Italian (Italiano)"},
    {"ja", "Japanese (日本語)"},
    {"ko", "Korean (한국어)"},
    {"pl", "Polish (Polski)"},
    {"pt", "Portuguese (Português)"},
    {"ptbr", "Portuguese Brazil (Português (Brasil))"},
    {"ru", "Russian (Русский)"},
    {"hans", "Simplified Chinese (简体中文)"},
    {"es", "Spanish (Español)"},
    {"th", "Thai (ไทย)"},
    {"hant", "Traditional Chinese (繁體中文)"},
    {"tr", "Turkish (Türkçe)"},
    {"uk", "Ukrainian (Українська)"},
};
// Starts at 0, although the table holds 19 entries.
int g_langcnt = 0;

bool isOfferedLanguage(const QString& code)
{
    // The comparison is byte-exact against the Latin-1 codes, so "ptbr" is offered but "EN" and
    // "pt-br" are not.
    return std::any_of(std::begin(g_langarr), std::end(g_langarr),
                       [&code](const LangEntry& e) { return code == QLatin1String(e.code); });
}

// Starts at 0, while g_zoom holds 12 steps from 10 to 400 percent.
int g_zoomcnt = 0;
int g_zoom[12] = {10, 20, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400};
int TOOLBARSIZE = 22;
int ICONBUTTONHEIGHT = 60;

// DpiScale(22) returns 22.
int DpiScale(int size)
{
    // Qt scales for high-density screens itself; the size stays as it is.
    return size;
}
