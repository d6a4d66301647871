// The icons compiled into the program. They live in a static library, whose
// resource initialiser the linker would otherwise drop.
#ifndef KELVRIX_RESOURCES_H
#define KELVRIX_RESOURCES_H

// Registers the icons once; later calls do nothing.
void initResources();

#endif
