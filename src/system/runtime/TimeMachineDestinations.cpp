/*
 * Asks the backup tool for its destinations and turns the report into a list of mount points.
 * destinations() chains the two steps: readDestinationInfo gathers the whole output as text, and
 * parse, which starts no process, picks out the paths.
 */
#include "system/runtime/TimeMachineDestinations.h"

#include "platform/ChildProcess.h"
#include "system/runtime/LaunchctlRunner.h"

#include <QRegularExpression>

namespace TimeMachineDestinations {

namespace {

constexpr std::chrono::milliseconds kKillGrace{1000};
constexpr std::chrono::milliseconds kOutputDrain{2000};

QString trimBlanksAndTabs(const QString& text)
{
    static const QRegularExpression ends(QStringLiteral("^[ \\t]+|[ \\t]+$"));
    return QString(text).remove(ends);
}

} // namespace

QList<Place> destinations()
{
    const std::optional<QString> output = readDestinationInfo();
    return output ? parse(*output) : QList<Place>{};
}

std::optional<QString> readDestinationInfo(const QString& executable, std::chrono::milliseconds limit)
{
    QByteArray combined; // both streams, in order of arrival, as one pipe would give them
    ChildProcess::Request request;
    request.program = executable;
    request.arguments = {QStringLiteral("destinationinfo")};
    request.timeout = limit;
    request.killGrace = kKillGrace;
    request.finalDrain = kOutputDrain;
    request.onOutput = [&combined](ChildProcess::Stream, const QByteArray& chunk) {
        combined.append(chunk);
    };
    const ChildProcess::Result result = ChildProcess::run(request);
    if (!result.launched || result.timedOut)
        return std::nullopt;
    // Decoded only once complete, because a chunk may end in the middle of a multi-byte character.
    return PipeCollector::strictText(combined);
}

QList<Place> parse(const QString& output)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QList<Place> places;
    // "\r\n" splits into an extra empty part, which SkipEmptyParts drops.
    for (const QString& rawLine : output.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QString line = trimBlanksAndTabs(rawLine);
        if (!line.startsWith(QLatin1String("mount point"), Qt::CaseInsensitive))
            continue;
        const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // "Mount Point : /Volumes/My Disk" gives "/Volumes/My Disk": blanks go at the ends, not
        // inside. An empty value fails the slash test below and is skipped.
        const QString value = trimBlanksAndTabs(line.mid(colon + 1));
        if (!value.startsWith(QLatin1Char('/')))
            continue;
        const Place place{value};
        // A linear search keeps the order of first appearance, which a set would lose.
        if (!places.contains(place))
            places.append(place);
    }
    return places;
}

} // namespace TimeMachineDestinations
