// The reading of the engine's uninstall dry run: its transcript to preview
// rows. Outside input of any shape; never fails.

#include "uninstall/UninstallStore.h"

#include "design/formats/ByteFormat.h"
#include "platform/TildeExpansion.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The phrases of headers, prompts and counts, tested ignoring case.
const QStringList& skippedPhrases()
{
    // A phrase found anywhere drops the whole line, including any path on it. The trailing space
    // in "Matched " is part of the test.
    static const QStringList phrases = {
        QStringLiteral("[y/N]"),       QStringLiteral("Proceed with"),  QStringLiteral("dry run"),
        QStringLiteral("Matched "),    QStringLiteral("Files to be"),   QStringLiteral("Enter confirm"),
        QStringLiteral("Uninstall dry run"), QStringLiteral("Would refresh"),
    };
    return phrases;
}

bool isLineBreak(QChar c)
{
    // Line feed, vertical tab, form feed, carriage return, next line and the
    // Unicode line and paragraph separators.
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Cuts at each break character, so n breaks give n + 1 pieces. "a\r\nb" yields "a", an empty line
// and "b"; parsePreview discards the empty one.
QStringList lines(const QString& transcript)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < transcript.size(); ++i) {
        if (isLineBreak(transcript.at(i))) {
            // For "ab\ncd" the break is at 2: mid(0, 2) takes "ab" and the next piece starts at 3.
            result.append(transcript.mid(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last break has no terminator of its own and would be lost without this.
    result.append(transcript.mid(start));
    return result;
}

QString trimmedBlanks(const QString& line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(line.at(begin)))
        ++begin;
    // The bound is begin, not 0, so a line of blanks ends with both indexes equal and gives an
    // empty result.
    while (end > begin && blank(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

} // namespace

QString UninstallStore::category(const QString& path)
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("/Library/Caches"), QStringLiteral("Caches")},
        {QStringLiteral("/Library/Application Support"), QStringLiteral("Application Support")},
        {QStringLiteral("/Library/Application Scripts"), QStringLiteral("Application Scripts")},
        {QStringLiteral("/Library/HTTPStorages"), QStringLiteral("HTTP Storage")},
        {QStringLiteral("/Library/Preferences"), QStringLiteral("Preferences")},
        {QStringLiteral("/Library/LaunchAgents"), QStringLiteral("Launch Agents")},
        {QStringLiteral("/Library/LaunchDaemons"), QStringLiteral("Launch Daemons")},
        {QStringLiteral("/Library/Containers"), QStringLiteral("Containers")},
        {QStringLiteral("/Library/Group Containers"), QStringLiteral("Group Containers")},
        {QStringLiteral("/Library/Saved Application State"), QStringLiteral("Saved State")},
        {QStringLiteral("/Library/WebKit"), QStringLiteral("WebKit storage")},
        {QStringLiteral("/Library/Cookies"), QStringLiteral("Cookies")},
        {QStringLiteral("/Library/Logs"), QStringLiteral("Logs")},
        {QStringLiteral("/Applications"), QStringLiteral("Application")},
    };
    // The first pattern contained anywhere in the path wins, with case respected, so home and
    // system Library folders share a label. "/Applications" stands last:
    // "/Applications/Foo.app/Contents/Library/LaunchDaemons/x" is labelled Launch Daemons, not
    // Application.
    for (const auto& [pattern, name] : table) {
        if (path.contains(pattern))
            return name;
    }
    return QStringLiteral("Other");
}

// Each line gives at most one row, from the first path on it; lines without a path are passed over
// silently. An empty transcript gives a preview with only appPath set.
UninstallPreview UninstallStore::parsePreview(const QString& transcript, const QString& appPath)
{
    // A path is "~/" and a run without blanks or commas, or one of eight
    // top-level folders and its components; case matters.
    static const QRegularExpression pathPattern(
        QStringLiteral(R"((~\/[^\s,]+|\/(?:Applications|Library|Users|opt|private|System|Volumes|usr)(?:\/[^\s,]*)*))"),
        QRegularExpression::UseUnicodePropertiesOption);
    // Matches a number, at most one blank and a unit, as in "12KB" or "1.5 GB". The closing \b
    // rejects a longer word, so "12 Bytes" is no size.
    static const QRegularExpression sizePattern(QStringLiteral(R"(([0-9]+(?:\.[0-9]+)?\s?[KMGT]?B)\b)"),
                                                QRegularExpression::UseUnicodePropertiesOption);

    UninstallPreview preview;
    preview.appPath = appPath;
    QSet<QString> taken;
    for (const QString& raw : lines(transcript)) {
        const QString line = trimmedBlanks(raw);
        // Tested after trimming, so indented lines that begin with "=" are dropped as well.
        if (line.isEmpty() || line.startsWith(QLatin1Char('=')))
            continue;
        const bool skipped = std::any_of(skippedPhrases().cbegin(), skippedPhrases().cend(), [&](const QString& phrase) {
            return line.contains(phrase, Qt::CaseInsensitive);
        });
        if (skipped)
            continue;
        const QRegularExpressionMatch pathMatch = pathPattern.match(line);
        if (!pathMatch.hasMatch())
            continue;
        QString path = pathMatch.captured(1);
        // Expansion comes before the duplicate check, so that the set compares expanded paths
        // rather than the "~" spelling.
        if (path.startsWith(QLatin1Char('~')))
            path = TildeExpansion::expand(path);
        // The first mention of a path keeps its row and size; a later line with another size
        // changes nothing.
        if (taken.contains(path))
            continue;
        taken.insert(path);

        double bytes = 0;
        const QRegularExpressionMatch sizeMatch = sizePattern.match(line);
        // A line without a size, or with one ByteFormat cannot parse, still gives a row, with 0
        // bytes.
        if (sizeMatch.hasMatch())
            bytes = ByteFormat::parse(sizeMatch.captured(1)).value_or(0);

        UninstallPreview::Leftover leftover;
        leftover.path = path;
        leftover.bytes = bytes;
        leftover.category = category(path);
        // Only a path that itself ends in ".app" is flagged; a file inside the bundle is not.
        leftover.isApplication = path.endsWith(QLatin1String(".app"));
        preview.leftovers.append(leftover);
    }
    // Sorting waits until all rows are collected, so the transcript's order decides which
    // duplicate is kept but not the final arrangement.
    UninstallPreview::sortBySize(preview.leftovers);
    return preview;
}
