#include "lxrgbwbpanel.h"

LxRGBWBPanel::LxRGBWBPanel(QWidget* parent, bool withModes)
    : LxWBPanel(parent)
    , m_withModes(withModes)
{
    initPanel();
}
