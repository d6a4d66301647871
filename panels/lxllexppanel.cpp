#include "lxllexppanel.h"

LxLLExpPanel::LxLLExpPanel(QWidget* parent)
    : LxExpPanel(parent)
{
    initPanel();
}
