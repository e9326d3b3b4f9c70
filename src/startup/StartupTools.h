#pragma once

#include "system/LaunchctlRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the Startup readers of system tools share: the runner they go
// through (LaunchctlRunner::run unless a test hands in its own), the time
// each tool gets, and the trimming their output rules ask for.
namespace StartupTools {

using Runner = std::function<LaunchctlRunner::Result(const QString& executable, const QStringList& arguments,
                                                     std::optional<double> timeoutSeconds)>;

inline constexpr double kTimeoutSeconds = 5.0;

// The text without spaces and tabs at either end (other blanks stay).
inline QString trimSpacesAndTabs(const QString& text)
{
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace StartupTools
