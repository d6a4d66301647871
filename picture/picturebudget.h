// The memory a picture being opened may take: its decoded samples and what
// showing it needs, together. A file that declares more is refused before
// anything of it is decoded.
#ifndef KELVRIX_PICTUREBUDGET_H
#define KELVRIX_PICTUREBUDGET_H

#include <cstdint>

// 1 GiB, or a quarter of the machine's memory when that is less.
int64_t pictureMemoryBudget();

#endif
