#include "lxawbpanel.h"

LxAWBPanel::LxAWBPanel(QWidget* parent)
    : LxWBPanel(parent)
{
    initPanel();
}
