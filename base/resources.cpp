/*
 * Registers the images and texts resources once, through a static initialiser.
 */
#include "resources.h"

#include <QtGlobal>

void initResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        Q_INIT_RESOURCE(texts);
        return true;
    }();
    Q_UNUSED(registered);
}
