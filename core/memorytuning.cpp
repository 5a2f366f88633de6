#include "core/memorytuning.h"

#include <cstdlib>  // says which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tallow {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Blocks below 32 MiB come from the heap and return to it; up to 128 MiB of free space
    // at its end stays there rather than going back to the system. (Setting either also
    // stops the library from moving these limits on its own.)
    constexpr int kMapFrom = 32 << 20;
    constexpr int kKeepFree = 128 << 20;
    mallopt(M_MMAP_THRESHOLD, kMapFrom);
    mallopt(M_TRIM_THRESHOLD, kKeepFree);
#endif
}

}  // namespace tallow
