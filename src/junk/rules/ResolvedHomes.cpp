// The two replaceable homes of System Junk's own files, side by side so that
// they stay alike.
#include "junk/rules/JunkWhitelistHome.h"
#include "junk/rules/ReplaceableHome.h"
#include "junk/rules/SystemJunkHistoryHome.h"

namespace {
ReplaceableHome& historyHome()
{
    static ReplaceableHome instance;
    return instance;
}

ReplaceableHome& whitelistHome()
{
    static ReplaceableHome instance;
    return instance;
}
} // namespace

QString SystemJunkHistory::resolvedHome()
{
    return historyHome().resolve();
}

void SystemJunkHistory::setResolvedHome(std::function<QString()> source)
{
    historyHome().replace(std::move(source));
}

QString JunkWhitelist::resolvedHome()
{
    return whitelistHome().resolve();
}

void JunkWhitelist::setResolvedHome(std::function<QString()> source)
{
    whitelistHome().replace(std::move(source));
}
