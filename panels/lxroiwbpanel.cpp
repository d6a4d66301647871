#include "lxroiwbpanel.h"

LxROIWBPanel::LxROIWBPanel(QWidget* parent)
    : LxWBPanel(parent)
{
    initPanel();
}
