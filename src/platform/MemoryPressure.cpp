/*
 * Turns the ten-second averages in the kernel's memory stall report into one of three levels. A
 * bounded part of the file is read, the some and full lines are picked out, and their figures are
 * compared with the thresholds in the header.
 */
#include "platform/MemoryPressure.h"

#include <QFile>
#include <QList>

#include <charconv>
#include <cmath>

namespace MemoryPressure {

namespace {

// The avg10 figure of one line such as
// "some avg10=1.25 avg60=0.40 avg300=0.10 total=123456".
std::optional<double> avg10(const QByteArray& line)
{
    for (const QByteArray& field : line.split(' ')) {
        if (!field.startsWith("avg10="))
            continue;
        const QByteArray digits = field.mid(6);
        double value = 0;
        const auto [end, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
        // The whole field must be a number: 1.25x stops early and is rejected. from_chars also
        // accepts inf and nan, which isfinite turns away.
        if (ec != std::errc() || end != digits.constData() + digits.size() || !std::isfinite(value)
            || value < 0 || digits.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int32_t> levelFromStallInfo(const QByteArray& text)
{
    std::optional<double> some;
    std::optional<double> full;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("some "))
            some = avg10(line);
        else if (line.startsWith("full "))
            full = avg10(line);
    }
    if (!some)
        return std::nullopt;
    // The graver level is tested first: some at 30 with full at 25 is critical, though it passes
    // the warning mark too. A missing full line only rules out critical.
    if (full && *full >= criticalFullAvg10)
        return critical;
    if (*some >= warnSomeAvg10)
        return warn;
    return normal;
}

std::optional<std::int32_t> kernelLevel()
{
    return kernelLevelFrom(QStringLiteral("/proc/pressure/memory"));
}

std::optional<std::int32_t> kernelLevelFrom(const QString& pressureFile)
{
    QFile file(pressureFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Kernel files report size 0; read a bounded amount instead of trusting it.
    return levelFromStallInfo(file.read(4096));
}

} // namespace MemoryPressure
