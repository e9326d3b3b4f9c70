#include "platform/ProcessMemory.h"

#include <malloc.h>

namespace ProcessMemory {

void releaseFreeHeap()
{
    // Also returns free pages in the middle of every thread's heap, which
    // the allocator otherwise keeps resident.
    ::malloc_trim(0);
}

} // namespace ProcessMemory
