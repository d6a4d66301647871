#include "lxtriggerpanel.h"

LxTriggerPanel::LxTriggerPanel(QWidget* parent)
    : LxCapturePanel(parent)
{
    initPanel();
}
