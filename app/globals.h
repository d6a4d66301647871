// Program-wide values set once at start-up and only read afterwards.
#ifndef KELVRIX_GLOBALS_H
#define KELVRIX_GLOBALS_H

extern int g_langcnt;   // entries of the language table
extern int g_zoomcnt;   // entries of g_zoom
extern int g_zoom[12];  // zoom steps of the views, in percent
extern int TOOLBARSIZE;       // icon size of the tool bars
extern int ICONBUTTONHEIGHT;  // height of the large capture buttons

// Scales a length in pixels for the screen. Every fixed pixel size of the
// user interface passes through here so that a scaling rule has one place.
int DpiScale(int size);

#endif
