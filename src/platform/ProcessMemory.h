#pragma once

// The process's own memory.
namespace ProcessMemory {

// Hands heap memory that is free again back to the system (after a large,
// short-lived working set such as a disk scan's listings). Any thread.
void releaseFreeHeap();

} // namespace ProcessMemory
