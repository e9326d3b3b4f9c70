/*
 * Turns what a cleaning dry run left behind into sections of items that may be offered for
 * removal. scan() notes the time, runs the engine and passes the result to fromRun(), which uses
 * the preview file only if its modification date fits that run. parse() reads the text line by
 * line, adds items to the section opened last and sorts by size at the end.
 * keepingDeletableItems() then drops paths that must not be offered; parse() alone returns them
 * unfiltered.
 */
#include "engine/CleanPlan.h"

#include "design/formats/ByteFormat.h"
#include "engine/EngineText.h"
#include "engine/ZiveCLI.h"
#include "junk/rules/SystemJunkClassifier.h"
#include "platform/RegularFile.h"
#include "platform/TildeExpansion.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>

using EngineText::trimBlanks;

namespace {

// Two spaces are required before the mark, so a path may itself contain " #". The line "/a/b #1  #
// 12 MB" splits into "/a/b #1" and "12 MB".
const QString kNoteSeparator = QStringLiteral("  # ");

QString otherSectionName()
{
    return QStringLiteral("Other");
}

// The stamp may stand anywhere in the comment. The pattern checks digits only, so a month of 13
// matches it and is then refused by the calendar check.
std::optional<QDateTime> timeStamp(const QString& comment)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"));
    const QRegularExpressionMatch match = pattern.match(comment);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime stamp = QDateTime::fromString(match.captured(0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!stamp.isValid())
        return std::nullopt;
    return stamp;
}

// Strips equals signs and spaces from both ends only: "=== a=b ===" gives "a=b". A header made of
// nothing else, such as "======", falls back to the default name.
QString sectionTitle(const QString& header)
{
    qsizetype begin = 0;
    qsizetype end = header.size();
    auto isFrame = [](QChar c) { return c == QLatin1Char('=') || c == QLatin1Char(' '); };
    while (begin < end && isFrame(header.at(begin)))
        ++begin;
    while (end > begin && isFrame(header.at(end - 1)))
        --end;
    const QString title = trimBlanks(header.mid(begin, end - begin));
    return title.isEmpty() ? otherSectionName() : title;
}

// Joins the ASCII digits wherever they stand, so "1 234 items" gives 1234. No digits, a number too
// large for qint64 and zero all give 1, which keeps the count at its minimum.
qint64 fileCount(const QString& note)
{
    QByteArray digits;
    for (QChar c : note) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(char(c.unicode()));
    }
    qint64 count = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), count);
    if (digits.isEmpty() || error != std::errc() || end != digits.constData() + digits.size())
        return 1;
    return std::max<qint64>(count, 1);
}

// The first matching test wins, so "counted under unknown files" is treated as counted elsewhere
// and not as a size remark. A note that matches nothing leaves the item as it was.
void applyNote(const QString& rawNote, CleanPlan::Item& item)
{
    const QString note = trimBlanks(rawNote);
    const QString lower = note.toLower();
    if (note.endsWith(QLatin1String("items")) || note.endsWith(QLatin1String("item"))) {
        item.count = fileCount(note);
    } else if (lower.startsWith(QLatin1String("counted under"))) {
        // The bytes are already part of another entry, so adding them here would count them twice.
        item.isSelected = false;
        item.countsInTotal = false;
    } else if (lower.contains(QLatin1String("unknown"))) {
        item.sizeKnown = false;
    } else if (const std::optional<double> bytes = ByteFormat::parse(note)) {
        item.bytes = *bytes;
        item.sizeKnown = true;
    }
}

// A C0 control character or DEL inside a path would be cut or misread by
// the file system calls that later act on it, so such a path is never
// offered.
bool hasControlCharacter(const QString& path)
{
    return std::any_of(path.cbegin(), path.cend(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// No date means that no file was read. A date with empty text means that the file was empty or not
// valid UTF-8; fromRun() treats both cases as no preview.
struct PreviewRead {
    std::optional<QDateTime> modified;
    QString text;
};

// The modification date and the content come from one open file, so both
// describe the same file even when the engine replaces it meanwhile. Only a
// regular file within the cap is read: a pipe in its place would block, a
// link could hand over another file, and an endless one would fill memory.
PreviewRead readPreview(const QString& path)
{
    PreviewRead read;
    Expected<RegularFile::Stamped, RegularFile::ReadError> file = RegularFile::readStamped(path, CleanPlan::previewCap);
    if (!file)
        return read;
    read.modified = file->modified;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder runs when its result is converted to QString, so hasError() says something only
    // after this line. Declaring the variable with auto would postpone the decoding past the
    // check.
    QString text = decoder(file->bytes);
    if (!decoder.hasError())
        read.text = std::move(text);
    return read;
}

} // namespace

// Items without a known size add their default of 0. With items of 300 and 200 bytes and one of
// 100 counted elsewhere, the total is 500.
double CleanPlan::Category::countedTotal() const
{
    double total = 0;
    for (const Item& item : items) {
        if (item.countsInTotal)
            total += item.bytes;
    }
    return total;
}

QString CleanPlan::defaultPreviewPath()
{
    return QDir::cleanPath(QDir::homePath()) + QStringLiteral("/.config/zive/clean-list.txt");
}

// Only a line starting with a slash or tilde is an item. The text after the first separator is
// split at commas and each part applied in turn, so size and count can come in either order; text
// after a second separator is ignored.
std::optional<CleanPlan::Item> CleanPlan::parseItemLine(const QString& line)
{
    const QStringList pieces = line.split(kNoteSeparator);
    const QString pathText = trimBlanks(pieces.first());
    if (!pathText.startsWith(QLatin1Char('/')) && !pathText.startsWith(QLatin1Char('~')))
        return std::nullopt;

    Item item;
    if (pieces.size() > 1) {
        for (const QString& note : pieces.at(1).split(QLatin1Char(',')))
            applyNote(note, item);
    }
    item.id = QUuid::createUuid();
    item.path = TildeExpansion::expand(pathText);
    return item;
}

// The open section is held in current and stored when the next header arrives or the text ends.
// Headers with equal names stay separate sections, and a header without items still yields an
// empty one.
CleanPlan CleanPlan::parse(const QString& previewFile, const QString& transcript)
{
    CleanPlan plan;
    plan.transcript = transcript;
    std::optional<Category> current;

    for (const QString& rawLine : EngineText::nonEmptyLines(previewFile)) {
        const QString line = trimBlanks(rawLine);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            // The first comment with a valid stamp sets the date; later ones do not replace it.
            if (!plan.generatedAt)
                plan.generatedAt = timeStamp(line);
            continue;
        }
        if (line.startsWith(QLatin1String("===")) && line.endsWith(QLatin1String("==="))) {
            if (current)
                plan.categories.append(*std::move(current));
            current = Category{QUuid::createUuid(), sectionTitle(line), {}};
            continue;
        }
        std::optional<Item> item = parseItemLine(line);
        if (!item)
            continue;
        // Items that come before the first header still need a section, so one with the default
        // name is opened for them.
        if (!current)
            current = Category{QUuid::createUuid(), otherSectionName(), {}};
        current->items.append(*std::move(item));
    }
    if (current)
        plan.categories.append(*std::move(current));

    // Sorting waits until the sections are complete, because their totals depend on their items.
    // The sorts are stable, so equal sizes keep the order of the file.
    std::stable_sort(plan.categories.begin(), plan.categories.end(),
                     [](const Category& a, const Category& b) { return a.countedTotal() > b.countedTotal(); });
    for (Category& category : plan.categories) {
        std::stable_sort(category.items.begin(), category.items.end(),
                         [](const Item& a, const Item& b) { return a.bytes > b.bytes; });
    }
    return plan;
}

// Starts from a full copy, so transcript, dates, preview path and the identifiers of the kept
// items carry over. The home folder is prepared once and reused for each comparison.
CleanPlan CleanPlan::keepingDeletableItems(const QString& home) const
{
    CleanPlan narrowed = *this;
    narrowed.categories.clear();
    const ComparableHome comparableHome(home);
    for (const Category& category : categories) {
        Category kept{category.id, category.name, {}};
        for (const Item& item : category.items) {
            if (hasControlCharacter(item.path))
                continue;
            const ComparablePath at(item.path, comparableHome);
            // Both tests are needed: a protected root is refused even if it lies in a location
            // where deleting is otherwise allowed.
            if (SystemJunkClassifier::isProtectedRoot(at) || !SystemJunkClassifier::isDeletableLocation(at))
                continue;
            kept.items.append(item);
        }
        if (!kept.items.isEmpty())
            narrowed.categories.append(std::move(kept));
    }
    return narrowed;
}

QString CleanPlan::transcriptOf(const CommandResult& run)
{
    if (run.standardError.isEmpty())
        return run.standardOutput;
    return run.standardOutput + QLatin1Char('\n') + run.standardError;
}

CleanPlan CleanPlan::fromRun(const CommandResult& run, const QDateTime& runStart, const QString& previewPath,
                             const QString& home)
{
    const QString transcript = transcriptOf(run);
    const PreviewRead preview = readPreview(previewPath);
    // msecsTo() is negative when the file is older than the start. A file 1.5 seconds older gives
    // -1500 and is accepted; one 3 seconds older gives -3000 and is refused. The margin allows for
    // file systems that store coarser times than the clock gives.
    const bool writtenByThisRun = preview.modified && runStart.msecsTo(*preview.modified) >= -2000;
    if (writtenByThisRun && !preview.text.isEmpty()) {
        CleanPlan plan = parse(preview.text, transcript);
        plan.previewPath = previewPath;
        return plan.keepingDeletableItems(home);
    }
    CleanPlan empty;
    empty.transcript = transcript;
    empty.previewPath = previewPath;
    return empty;
}

Expected<CleanPlan, ZiveCLIError> CleanPlan::scan()
{
    return scan(ZiveCLI::shared(), defaultPreviewPath(), QDir::cleanPath(QDir::homePath()));
}

Expected<CleanPlan, ZiveCLIError> CleanPlan::scan(ZiveCLI& engine, const QString& previewPath, const QString& home)
{
    using namespace std::chrono_literals;
    // Taken before the engine starts. Taken afterwards, it could make a preview written early in a
    // long run look older than the run.
    const QDateTime start = QDateTime::currentDateTime();
    Expected<CommandResult, ZiveCLIError> run =
        engine.run({QStringLiteral("clean"), QStringLiteral("--dry-run")}, std::nullopt, 600s);
    if (!run)
        return unexpected(run.error());
    return fromRun(*run, start, previewPath, home);
}
