/*
 * Wraps glibc's malloc_trim; on other C libraries giveBack does nothing.
 */
#include "util/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace freedmemory {

void giveBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace freedmemory
