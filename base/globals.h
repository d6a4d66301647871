// Program-wide values set once at start-up and only read afterwards.
#ifndef KELVRIX_GLOBALS_H
#define KELVRIX_GLOBALS_H

#include <QString>

// One supported language: the code names its language file and is the
// value of the language setting; the name is shown as it stands.
struct LangEntry {
    const char* code;
    const char* name;
};
extern const LangEntry g_langarr[19];  // the supported languages, in the order shown
extern int g_langcnt;   // entries of the language table
// Whether code is one of the supported languages' codes, exactly (letter case
// counts): only these name language files.
bool isOfferedLanguage(const QString& code);
extern int g_zoomcnt;   // entries of g_zoom
extern int g_zoom[12];  // zoom steps of the views, in percent
extern int TOOLBARSIZE;       // icon size of the tool bars
extern int ICONBUTTONHEIGHT;  // height of the large capture buttons

// Scales a length in pixels for the screen. Every fixed pixel size of the
// user interface passes through here so that a scaling rule has one place.
int DpiScale(int size);

#endif
