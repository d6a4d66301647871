/*
 * Constructs the plain capture panel by running the base class's initPanel.
 */
#include "lxncapturepanel.h"

LxNCapturePanel::LxNCapturePanel(QWidget* parent)
    : LxCapturePanel(parent)
{
    initPanel();
}
