#include "lxtwbpanel.h"

LxTWBPanel::LxTWBPanel(QWidget* parent)
    : LxWBPanel(parent)
{
    initPanel();
}
