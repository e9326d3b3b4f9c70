/*
 * Works out the space a duplicate group can free, keeping the product within 64 bits.
 */
#include "duplicates/rules/DuplicateGroup.h"

#include <limits>

std::int64_t reclaimableBytes(const DuplicateGroup& group)
{
    // Also keeps the count below from becoming -1 for an empty group.
    if (group.members.size() < 2 || group.byteSize <= 0)
        return 0;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(group.byteSize, std::int64_t(group.members.size() - 1), &bytes))
        return std::numeric_limits<std::int64_t>::max();
    return bytes;
}
