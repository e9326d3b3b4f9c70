#include "system/protection/ListingProtection.h"

#include "junk/rules/RunningAppProbe.h"
#include "system/protection/SafetyPolicy.h"
#include "system/protection/SpaceMapProtection.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <memory>
#include <optional>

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
    auto facts = std::make_shared<std::optional<Facts>>();
    return [facts, home](const QString& path) {
        if (!*facts)
            *facts = Facts::read(home);
        return !keepsInPlace(path, **facts);
    };
}

} // namespace ListingProtection
