/*
 * Works out the picture memory budget once, on the first call: a build's own figure when defined,
 * else a quarter of physical memory capped at 1 GiB.
 */
#include "picturebudget.h"

#include <algorithm>
#include <unistd.h>

int64_t pictureMemoryBudget()
{
    static const int64_t budget = [] {
#ifdef KELVRIX_PICTURE_BUDGET
        return static_cast<int64_t>(KELVRIX_PICTURE_BUDGET);  // a build that fuzzes the readers
#endif
        constexpr int64_t ceiling = int64_t(1) << 30;
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        // When sysconf cannot tell, the ceiling stands.
        if (pages <= 0 || pageSize <= 0)
            return ceiling;
        return std::min(ceiling, static_cast<int64_t>(pages) * pageSize / 4);
    }();
    return budget;
}
