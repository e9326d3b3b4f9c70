#include "system/protection/ListingProtection.h"

#include "junk/rules/RunningAppProbe.h"
#include "platform/ProcessTable.h"
#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace ListingProtection {

Facts Facts::read(const QString& home)
{
    return Facts{home, RunningAppProbe::current().bundlePaths};
}

bool keepsInPlace(const QString& path, const Facts& facts)
{
    // Judged within the folder that holds the item, as that folder really
    // is: a folder reached through a link is judged where it lies, and an
    // item mounted over one of its entries is another volume.
    const QString holder = SpaceMapProtection::resolve(QFileInfo(path).absolutePath());
    std::optional<std::int32_t> holderDevice;
    struct stat st {};
    if (::stat(QFile::encodeName(holder).constData(), &st) == 0)
        holderDevice = static_cast<std::int32_t>(st.st_dev);
    return SpaceMapProtection::refusal(path, holder, facts.home, holderDevice, facts.runningBundles, std::nullopt,
                                       false)
           || SafetyPolicy::canSelect(path, facts.home);
}

std::function<bool(const QString& path)> mayMove(const QString& home)
{
    struct Reading {
        std::mutex mutex; // guards this reading only
        std::optional<Facts> facts;
        std::vector<pid_t> processes; // every process the table listed as it was read, ascending
        std::chrono::steady_clock::time_point at;
    };
    auto reading = std::make_shared<Reading>();
    return [reading, home](const QString& path) {
        std::lock_guard lock(reading->mutex);
        const auto now = std::chrono::steady_clock::now();
        std::vector<pid_t> listed = ProcessTable::processes().value_or(std::vector<pid_t>{});
        const bool started = !std::includes(reading->processes.begin(), reading->processes.end(), listed.begin(),
                                            listed.end());
        if (!reading->facts || started || now - reading->at >= programsFreshFor) {
            // Listed before the programs are read: a process that starts in
            // between is new to the next item's listing, which reads again.
            reading->at = now;
            reading->processes = std::move(listed);
            reading->facts = Facts{home, RunningAppProbe::programPaths()};
        }
        return !keepsInPlace(path, *reading->facts);
    };
}

} // namespace ListingProtection
