#include "junk/JunkWhitelist.h"

#include "engine/EngineText.h"
#include "system/files/JunkFile.h"
#include "junk/rules/SystemJunkClassifier.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace JunkWhitelist {

namespace {

using EngineText::isLineBreak;

constexpr QChar kByteOrderMark(0xFEFF);

// The text split at line breaks, each line with the break that ended it
// (empty for the last). A Windows line end is one break, so that an edit
// keeps it; to the rules it makes no difference.
struct Line {
    QString text;
    QString ending;
};

QList<Line> splitLines(const QString& text)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text.at(i)))
            continue;
        qsizetype breakLength = 1;
        if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            breakLength = 2;
        lines.append({text.mid(start, i - start), text.mid(i, breakLength)});
        i += breakLength - 1;
        start = i + 1;
    }
    lines.append({text.mid(start), QString()});
    return lines;
}

// Only blanks and tabs: other spaces may be part of a path.
QString trimBlanks(const QString& text)
{
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The rule a line carries, or empty for comments and rules that normalise
// to nothing.
QString ruleOfLine(const QString& line, const QString& home)
{
    const QString trimmed = trimBlanks(line);
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype note = trimmed.indexOf(QLatin1String(" # "));
    const QString ruleText = trimBlanks(note < 0 ? trimmed : trimmed.left(note));
    return SystemJunkClassifier::normalize(ruleText, home);
}

// A leading byte-order mark belongs to the file, not to its first rule.
QString withoutByteOrderMark(const QString& text)
{
    return text.startsWith(kByteOrderMark) ? text.mid(1) : text;
}

// The path itself or a path below it: "/" covers "/" alone, since no
// normalised path starts with "//".
bool covers(const QString& rule, const QString& path)
{
    if (rule.isEmpty())
        return false;
    return path == rule || (path.startsWith(rule) && path.size() > rule.size() && path.at(rule.size()) == QLatin1Char('/'));
}

bool holdsControlCharacter(const QString& text)
{
    for (QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

JunkWhitelistError failure(JunkWhitelistError::Kind kind, const QString& detail = {})
{
    return {kind, detail};
}

} // namespace

QString fileURL(const QString& home)
{
    return QDir::cleanPath(home) + QStringLiteral("/.config/zive/whitelist");
}

Expected<QString, JunkWhitelistError> read(const QString& url)
{
    const auto bytes = JunkFile::readIfPresent(url);
    if (!bytes)
        return unexpected(failure(JunkWhitelistError::Kind::unreadable, bytes.error().detail));
    if (!*bytes)
        return QString();
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(**bytes);
    if (decoder.hasError())
        return unexpected(failure(JunkWhitelistError::Kind::notUtf8));
    return text;
}

QStringList rules(const QString& url, const QString& home)
{
    const auto text = read(url);
    return text ? parse(*text, home) : QStringList();
}

QStringList parse(const QString& text, const QString& home)
{
    QStringList result;
    for (const Line& line : splitLines(withoutByteOrderMark(text))) {
        QString rule = ruleOfLine(line.text, home);
        if (!rule.isEmpty())
            result.append(std::move(rule));
    }
    return result;
}

bool matches(const QString& path, const QStringList& rules)
{
    for (const QString& rule : rules) {
        if (covers(rule, path))
            return true;
    }
    return false;
}

QString matchingRule(const QString& path, const QStringList& rules)
{
    if (!path.isEmpty() && rules.contains(path))
        return path;
    QString best;
    for (const QString& rule : rules) {
        if (rule.size() > best.size() && covers(rule, path))
            best = rule;
    }
    return best;
}

Expected<QString, JunkWhitelistError> adding(const QString& path, const QString& text, const QString& home)
{
    const QString rule = SystemJunkClassifier::normalize(path, home);
    if (holdsControlCharacter(rule))
        return unexpected(failure(JunkWhitelistError::Kind::unsafePath));
    // Read back, the line would end at " # " and name another path.
    if (rule.contains(QLatin1String(" # ")))
        return unexpected(failure(JunkWhitelistError::Kind::noteMark));
    if (rule.isEmpty() || matches(rule, parse(text, home)))
        return text;
    QString result = text;
    if (!result.isEmpty() && !isLineBreak(result.back()))
        result += QLatin1Char('\n');
    return QString(result + rule + QLatin1Char('\n'));
}

QString removing(const QString& rule, const QString& text, const QString& home)
{
    const QString target = SystemJunkClassifier::normalize(rule, home);
    const bool hasMark = text.startsWith(kByteOrderMark);
    const QList<Line> lines = splitLines(hasMark ? text.mid(1) : text);

    // Kept lines are joined by the break that followed each of them, so that
    // a kept line's own ending survives; a dropped last line takes the break
    // before it along, as a plain join would.
    QString result;
    QString pendingBreak;
    bool first = true;
    for (const Line& line : lines) {
        const QString lineRule = ruleOfLine(line.text, home);
        if (!lineRule.isEmpty() && lineRule == target)
            continue;
        if (!first)
            result += pendingBreak;
        result += line.text;
        pendingBreak = line.ending.isEmpty() ? QStringLiteral("\n") : line.ending;
        first = false;
    }
    const QString& lastBreak = lines.size() > 1 ? lines.at(lines.size() - 2).ending : QString();
    const bool endedWithBreak = lines.size() > 1 && lines.last().text.isEmpty();
    if (endedWithBreak && (result.isEmpty() || !isLineBreak(result.back())))
        result += lastBreak;
    return hasMark ? kByteOrderMark + result : result;
}

Expected<Done, JunkWhitelistError> write(const QString& text, const QString& url)
{
    // The skip list is the engine's file in the user's own configuration,
    // which people often keep in a folder elsewhere and link to. The edit
    // goes where the links lead, written there as any other file is: the
    // place it reaches must be a regular file or nothing yet, and a dangling
    // link is refused rather than followed into a new file.
    const QFileInfo info(url);
    QString target = url;
    if (info.isSymLink()) {
        target = info.canonicalFilePath();
        if (target.isEmpty())
            return unexpected(failure(JunkWhitelistError::Kind::write, url));
    } else {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (!folder.isEmpty())
            target = folder + QLatin1Char('/') + info.fileName();
    }
    const auto written = JunkFile::replace(text.toUtf8(), target);
    if (!written) {
        const bool folder = written.error().stage == JunkFile::Failure::Stage::createFolder;
        return unexpected(failure(folder ? JunkWhitelistError::Kind::createFolder : JunkWhitelistError::Kind::write,
                                  written.error().detail));
    }
    return Done{};
}

} // namespace JunkWhitelist

QString JunkWhitelistError::description() const
{
    return QStringLiteral("Couldn\u2019t update the skip list.");
}

QString JunkWhitelistError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::unreadable:
    case Kind::notUtf8:
        return QStringLiteral("The skip list file couldn\u2019t be read, so it was left as it is.");
    case Kind::unsafePath:
        return QStringLiteral("The path holds a line break or another control character, "
                              "which the skip list can\u2019t hold.");
    case Kind::noteMark:
        return QStringLiteral("The path holds \u201c # \u201d, which the skip list reads as the start of a note, "
                              "so the rule would protect another path.");
    case Kind::createFolder:
    case Kind::write:
        return QStringLiteral("Check that your home folder can be written to, then try again.");
    }
    return {};
}
