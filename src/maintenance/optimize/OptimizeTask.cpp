/*
 * Turns a task's status into text and back, and decides whether its tick may change. toString and
 * optimizeTaskStatusFromString share one name table, so what one writes the other reads, while the
 * badge text is worded separately.
 */
#include "maintenance/optimize/OptimizeTask.h"

#include <array>
#include <utility>

namespace {

using Status = OptimizeTask::Status;

// These names are persisted, so renaming one makes stored text unreadable. A new status needs a
// row here, or toString answers an empty string.
constexpr std::array<std::pair<Status, const char*>, 8> kNames{{
    {Status::needsAttention, "needsAttention"},
    {Status::applied, "applied"},
    {Status::healthy, "healthy"},
    {Status::skipped, "skipped"},
    {Status::failed, "failed"},
    {Status::whitelisted, "whitelisted"},
    {Status::unavailable, "unavailable"},
    {Status::unknown, "unknown"},
}};

} // namespace

bool OptimizeTask::canChoose() const
{
    // An opt-in task can be chosen whatever its status, provided it is runnable. Accepting
    // whitelisted lets the user tick an excluded task by hand.
    return runnable && (optIn || status == Status::needsAttention || status == Status::whitelisted);
}

QString OptimizeTask::statusLabel() const
{
    switch (status) {
    case Status::needsAttention: return QStringLiteral("Needs attention");
    case Status::applied: return QStringLiteral("Applied");
    case Status::healthy: return QStringLiteral("Healthy");
    case Status::skipped: return QStringLiteral("Skipped");
    case Status::failed: return QStringLiteral("Failed");
    case Status::whitelisted: return QStringLiteral("Whitelisted");
    case Status::unavailable:
        // The note's wording picks the badge: any mention of "macOS", in any case, changes it.
        return note.contains(QLatin1String("macos"), Qt::CaseInsensitive) ? QStringLiteral("Not on this macOS")
                                                                          : QStringLiteral("Unavailable");
    case Status::unknown: return optIn ? QStringLiteral("Optional") : QStringLiteral("Not checked");
    }
    return {};
}

QString toString(OptimizeTask::Status status)
{
    for (const auto& [value, name] : kNames) {
        if (value == status)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<OptimizeTask::Status> optimizeTaskStatusFromString(const QString& text)
{
    for (const auto& [value, name] : kNames) {
        if (text == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}
