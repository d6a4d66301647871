#include "lxproview.h"

LxProView::LxProView(QWidget* parent)
    : LxView(parent)
{
}

bool LxProView::closeView(bool save)
{
    setProcessing(false);
    return !save || saveOnClose();
}
