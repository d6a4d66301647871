/*
 * Holds the modifier mask for multiple choice; it starts with no key held.
 */
#include "multikeys.h"

int32_t g_iMulti = 0;
