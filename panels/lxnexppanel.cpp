#include "lxnexppanel.h"

LxNExpPanel::LxNExpPanel(QWidget* parent)
    : LxExpPanel(parent)
{
    initPanel();
}
