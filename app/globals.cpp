#include "globals.h"

int g_langcnt = 0;
int g_zoomcnt = 0;
int g_zoom[12] = {10, 20, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400};
int TOOLBARSIZE = 22;
int ICONBUTTONHEIGHT = 60;

int DpiScale(int size)
{
    // Qt scales for high-density screens itself; the size stays as it is.
    return size;
}
