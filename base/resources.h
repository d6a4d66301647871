// The icons and the English texts compiled into the program. They live in a static library, whose
// resource initialiser the linker would otherwise drop.
#ifndef KELVRIX_RESOURCES_H
#define KELVRIX_RESOURCES_H

// Registers them once; later calls do nothing.
void initResources();

#endif
