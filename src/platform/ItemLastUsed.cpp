/*
 * Answers when an item was last opened through an installed look-up function, or with nothing when
 * there is none.
 */
#include "platform/ItemLastUsed.h"

#include <memory>
#include <mutex>

namespace ItemLastUsed {

namespace {
std::mutex lookupMutex; // guards installedLookup only
std::shared_ptr<const Lookup> installedLookup;
} // namespace

std::optional<QDateTime> lastUsedDate(const QString& path)
{
    std::shared_ptr<const Lookup> lookup;
    {
        std::lock_guard lock(lookupMutex);
        // Copying the pointer lets the function run outside the lock and outlive a replacement
        // made meanwhile.
        lookup = installedLookup;
    }
    if (lookup && *lookup)
        return (*lookup)(path);
    return std::nullopt;
}

void setLookupForTesting(Lookup lookup)
{
    auto shared = lookup ? std::make_shared<const Lookup>(std::move(lookup)) : nullptr;
    std::lock_guard lock(lookupMutex);
    installedLookup = std::move(shared);
}

} // namespace ItemLastUsed
