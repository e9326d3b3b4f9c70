#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The mount points of the backup destinations that are mounted now, read from
// the backup tool's "destinationinfo" report. Reads the real system in every
// mode; every failure (tool missing, hanging, output not UTF-8) gives fewer
// places or none.
namespace TimeMachineDestinations {

struct Place {
    QString mountPoint; // absolute
    bool operator==(const Place&) const = default;
};

inline constexpr const char* kTool = "/usr/bin/tmutil";

// Runs the tool and parses its output. Blocks for up to about 4 seconds.
QList<Place> destinations();

// The tool's standard output and standard error together, or nullopt when it
// could not start, ran past `limit` (it is then terminated) or wrote invalid
// UTF-8. The exit status is not examined.
std::optional<QString> readDestinationInfo(const QString& executable = QString::fromLatin1(kTool),
                                           std::chrono::milliseconds limit = std::chrono::seconds(2));

// The "Mount Point : /path" lines of the report, in order of first appearance,
// without repeats.
QList<Place> parse(const QString& output);

} // namespace TimeMachineDestinations
