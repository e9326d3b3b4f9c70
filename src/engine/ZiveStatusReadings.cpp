// The questions screens ask of a status snapshot. Pure, any thread; only the
// kernel pressure calls out, through the reader it is given.
#include "engine/ZiveStatus.h"

#include <QStringList>

#include <array>

// Picks the disk and the network interface to feature from a snapshot's lists, puts its memory
// pressure into words, and reduces a health message to one finding. The two pickers scan in list
// order and fall back step by step, so they return nothing only for an empty list. Results are
// copies, and the snapshot itself is left unchanged. applyingMeasuredPressure decides whether a
// kernel reading is wanted and leaves the work to applyingKernelPressure, whose word pressureLabel
// can then turn into display text.
std::optional<ZiveStatus::Disk> ZiveStatus::bootDisk() const
{
    if (disks.isEmpty())
        return std::nullopt;
    // Whichever of the root and the data volume is listed first; the engine
    // reports either depending on the system's volume layout.
    for (const Disk& disk : disks) {
        if (disk.mount == QLatin1String("/") || disk.mount == QLatin1String("/System/Volumes/Data"))
            return disk;
    }
    // Reached only when neither system mount is listed; an external disk is then passed over as
    // long as an internal one follows.
    for (const Disk& disk : disks) {
        if (!disk.external)
            return disk;
    }
    return disks.first();
}

std::optional<ZiveStatus::Network> ZiveStatus::primaryInterface() const
{
    if (network.isEmpty())
        return std::nullopt;
    // Traffic in either direction is enough, and list order beats speed: with rates 0/0, 0/0.2 and
    // 5/1 the second interface is chosen.
    for (const Network& interface : network) {
        if (interface.rxRateMbs > 0 || interface.txRateMbs > 0)
            return interface;
    }
    return network.first();
}

QString ZiveStatus::Memory::pressureLabel() const
{
    const QString lower = pressure.toLower();
    if (lower == QLatin1String("normal"))
        return QStringLiteral("Normal");
    if (lower == QLatin1String("warn") || lower == QLatin1String("warning"))
        return QStringLiteral("Warning");
    if (lower == QLatin1String("critical"))
        return QStringLiteral("Critical");
    if (lower == QLatin1String("unknown"))
        return QStringLiteral("Unknown");
    // An unlisted word keeps its own spelling after the first character, so "elevated" becomes
    // "Elevated".
    const QString word = pressure.trimmed();
    if (word.isEmpty())
        return QStringLiteral("Unknown");
    // The first character, which may be a surrogate pair, in upper case.
    const qsizetype firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    return word.left(firstLength).toUpper() + word.mid(firstLength);
}

ZiveStatus ZiveStatus::applyingKernelPressure(const MemoryPressureReader& read) const
{
    // Calling an empty std::function throws, so a missing reader is treated like a failed reading.
    const std::optional<std::int32_t> level = read ? read() : std::nullopt;
    ZiveStatus copy = *this;
    // No reading becomes 0 and shares the default with unlisted levels such as 3: the earlier word
    // is overwritten with "unknown", not kept.
    switch (level.value_or(0)) {
    case 1:
        copy.memory.pressure = QStringLiteral("normal");
        break;
    case 2:
        copy.memory.pressure = QStringLiteral("warn");
        break;
    case 4:
        copy.memory.pressure = QStringLiteral("critical");
        break;
    default:
        copy.memory.pressure = QStringLiteral("unknown");
        break;
    }
    return copy;
}

ZiveStatus ZiveStatus::applyingMeasuredPressure(const std::optional<QString>& fixtureHome,
                                                const MemoryPressureReader& read) const
{
    if (fixtureHome)
        return *this;
    return applyingKernelPressure(read);
}

std::optional<QString> ZiveStatus::worstFinding(const QString& message)
{
    // Most severe first; a finding not listed here ranks ahead of all of them.
    static const std::array<QString, 10> severity{
        QStringLiteral("Disk SMART Failing"), QStringLiteral("High CPU"),
        QStringLiteral("High Memory"),        QStringLiteral("Disk Almost Full"),
        QStringLiteral("Overheating"),        QStringLiteral("Critical Memory"),
        QStringLiteral("Heavy Disk IO"),      QStringLiteral("Memory Pressure"),
        QStringLiteral("Battery Service Soon"), QStringLiteral("Restart Recommended"),
    };

    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return trimmed;

    QStringList findings;
    for (const QString& piece : trimmed.mid(colon + 1).split(QLatin1Char(','))) {
        const QString finding = piece.trimmed();
        if (!finding.isEmpty())
            findings.append(finding);
    }
    // Nothing usable after the colon: "Fair: ," falls back to "Fair", and a lone ":" gives none.
    if (findings.isEmpty()) {
        const QString headline = trimmed.left(colon).trimmed();
        if (headline.isEmpty())
            return std::nullopt;
        return headline;
    }

    auto rank = [](const QString& finding) -> int {
        for (std::size_t i = 0; i < severity.size(); ++i) {
            if (severity[i] == finding)
                return static_cast<int>(i);
        }
        return -1;
    };
    // The lowest rank wins, and the strict comparison keeps the earlier finding on a tie. "Fair:
    // High Memory, High CPU" has ranks 2 and 1 and gives "High CPU"; an unlisted finding ranks -1
    // and beats both.
    qsizetype worst = 0;
    int worstRank = rank(findings.first());
    for (qsizetype i = 1; i < findings.size(); ++i) {
        const int r = rank(findings.at(i));
        if (r < worstRank) {
            worst = i;
            worstRank = r;
        }
    }
    return findings.at(worst);
}
