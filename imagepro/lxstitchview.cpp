/*
 * Constructs the stitching page, passing only its parent to the base view.
 */
#include "lxstitchview.h"

LxStitchView::LxStitchView(QWidget* parent)
    : LxProView(parent)
{
}
