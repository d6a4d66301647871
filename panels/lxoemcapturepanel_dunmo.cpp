#include "lxoemcapturepanel_dunmo.h"

LxOemCapturePanel_DUNMO::LxOemCapturePanel_DUNMO(QWidget* parent)
    : LxCapturePanel(parent)
{
    initPanel();
}
