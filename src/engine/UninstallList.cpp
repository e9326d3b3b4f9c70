/*
 * Turns two streams of loosely shaped text into application rows, a notice or a failure line. Each
 * stream is first scanned for complete JSON values, and a cut-off array is repaired if those give
 * no rows; then both are read as a column table, and last of all one line is picked to show. The
 * scanners only find where a value begins and ends, and Qt's reader decides whether it is valid
 * JSON. Rows are deduplicated by ZiveApp::id() before they leave parse.
 */
#include "engine/UninstallList.h"

#include "design/formats/ByteFormat.h"
#include "engine/BrandCopy.h"
#include "engine/EngineText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextBoundaryFinder>

#include <vector>

namespace UninstallList {

namespace {

const QString& noListSentence()
{
    static const QString text = QStringLiteral("The application list didn’t come back.");
    return text;
}

// The text as user-perceived characters: a character made of one code unit
// keeps it as its kind, any longer one (a letter with a combining mark, a
// surrogate pair, CR LF) is neutral, so a quote or bracket with a mark on it
// is not structure.
struct Characters {
    QString text;
    // Holds one entry more than kinds, so starts[i + 1] is valid for every character i.
    std::vector<qsizetype> starts; // one per character, plus the end
    std::vector<char16_t> kinds;

    explicit Characters(const QString& source) : text(source)
    {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype previous = 0;
        starts.push_back(0);
        for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
            // Zero matches none of the structural characters tested below, so a longer character
            // is passed over like ordinary text.
            kinds.push_back(next - previous == 1 ? text.at(previous).unicode() : char16_t(0));
            starts.push_back(next);
            previous = next;
        }
        if (starts.back() != text.size()) { // no boundaries found for some reason
            // Falls back to one character per code unit, which makes the last start equal the text
            // size again.
            starts.assign({0});
            kinds.clear();
            for (qsizetype i = 0; i < text.size(); ++i) {
                kinds.push_back(text.at(i).unicode());
                starts.push_back(i + 1);
            }
        }
    }
    qsizetype size() const { return qsizetype(kinds.size()); }
    // Needs first <= last, both valid character indexes.
    QByteArray utf8(qsizetype first, qsizetype last) const // both included
    {
        return text.mid(starts[size_t(first)], starts[size_t(last) + 1] - starts[size_t(first)]).toUtf8();
    }
};

// Cut-off output full of openers would make the rescans below quadratic;
// past this many character steps per reading we keep what was found.
constexpr qint64 kScanBudget = 50'000'000;

struct Scan {
    qsizetype closer = -1;   // where the value completed, or -1
    qsizetype lastCut = -1;  // the last "}" that brought the depth back to 1
    bool outOfBudget = false;
};

// From an opener: a depth counter over "{[" and "]}" together, strings with
// their escapes skipped.
Scan scanValue(const Characters& chars, qsizetype start, qint64& budget)
{
    // The caller passes an opener as start, so depth is 1 after the first step and the scan
    // returns before it could drop to 0. Bracket kinds are not paired: "[1}" counts as complete
    // here and is turned down later by the JSON reader in apps.
    Scan scan;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = start; i < chars.size(); ++i) {
        // The budget belongs to the caller and is shared by all its scans, so the limit holds for
        // the whole reading and not for each opener.
        if (--budget < 0) {
            scan.outOfBudget = true;
            return scan;
        }
        const char16_t c = chars.kinds[size_t(i)];
        // Tested first so that the character after a backslash is consumed whatever it is;
        // otherwise an escaped quote would end the string and brackets in the text would be
        // counted.
        if (escaped) {
            escaped = false;
        } else if (inString) {
            if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'{' || c == u'[') {
            ++depth;
        } else if (c == u'}' || c == u']') {
            if (depth == 1) {
                scan.closer = i;
                return scan;
            }
            --depth;
            if (c == u'}' && depth == 1)
                scan.lastCut = i;
        }
    }
    return scan;
}

bool isOpener(char16_t c)
{
    return c == u'{' || c == u'[';
}

// Gives the first key that holds non-blank text. A null, a number or blanks under an earlier key
// do not stop the search: a name of " " with a displayName of "Notes" gives "Notes".
QString field(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            continue;
        const QString text = value.toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString sizeField(const QJsonObject& object)
{
    for (const char* key : {"size", "size_display", "sizeDisplay"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString()) {
            const QString text = value.toString().trimmed();
            if (!text.isEmpty())
                return text;
        } else if (value.isDouble()) {
            // A number ends the search at once, even 0, while blank text lets the next key be
            // tried.
            return ByteFormat::string(value.toDouble());
        }
    }
    return {};
}

std::optional<ZiveApp> app(const QJsonValue& element)
{
    if (!element.isObject())
        return std::nullopt;
    const QJsonObject object = element.toObject();
    ZiveApp row;
    row.name = field(object, {"name", "display_name", "displayName"});
    row.bundleId = field(object, {"bundle_id", "bundleId", "bundle_identifier", "bundleIdentifier", "bundleID"});
    row.source = field(object, {"source", "install_source", "installSource"});
    if (row.source.isEmpty())
        row.source = QStringLiteral("App");
    row.uninstallName = field(object, {"uninstall_name", "uninstallName", "token", "cask"});
    row.path = field(object, {"path", "app_path", "appPath", "bundle_path", "bundlePath"});
    row.size = sizeField(object);
    // These three fields are what id() is built from, so a row with none of them would have no
    // identity of its own. An uninstall name or a size alone is not enough.
    if (row.name.isEmpty() && row.path.isEmpty() && row.bundleId.isEmpty())
        return std::nullopt;
    return row;
}

struct JSONRead {
    // In the order found in the text. An empty inner list is kept on purpose: it records that an
    // empty array was read, which parse tells apart from finding no list.
    QList<QList<ZiveApp>> lists;
    bool repaired = false;
};

JSONRead readJSON(const QString& text)
{
    JSONRead read;
    bool anyApp = false;
    for (const QByteArray& value : jsonValues(text)) {
        if (std::optional<QList<ZiveApp>> list = apps(value)) {
            anyApp = anyApp || !list->isEmpty();
            read.lists.append(*std::move(list));
        }
    }
    if (anyApp)
        return read;
    // Reached when no complete value gave a row. With [{"name":"A"},{"name" the scan steps inside
    // the open array and finds {"name":"A"}, but apps refuses it because it holds no list, so the
    // repaired array is what yields the row.
    if (const std::optional<QByteArray> bytes = recoveredArray(text)) {
        std::optional<QList<ZiveApp>> list = apps(*bytes);
        if (list && !list->isEmpty()) {
            read.lists.append(*std::move(list));
            read.repaired = true;
        }
    }
    return read;
}

// Keeps the first row of each id and the order of the rest.
QList<ZiveApp> deduped(const QList<ZiveApp>& rows)
{
    QSet<QString> seen;
    QList<ZiveApp> kept;
    for (const ZiveApp& row : rows) {
        const QString id = row.id();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        kept.append(row);
    }
    return kept;
}

} // namespace

// Progress text may contain brackets too: "Scan [1/3] {"apps":[]}" gives both "[1/3]" and the
// object, and apps drops the first as invalid JSON. Values nested in a complete one are not listed
// separately, because the search resumes after its closer.
QList<QByteArray> jsonValues(const QString& text)
{
    const Characters chars(text);
    qint64 budget = kScanBudget;
    QList<QByteArray> values;
    qsizetype i = 0;
    while (i < chars.size()) {
        if (!isOpener(chars.kinds[size_t(i)])) {
            ++i;
            continue;
        }
        const Scan scan = scanValue(chars, i, budget);
        if (scan.outOfBudget)
            break;
        if (scan.closer >= 0) {
            values.append(chars.utf8(i, scan.closer));
            i = scan.closer + 1;
        } else {
            ++i; // cut off: look for values inside it
        }
    }
    return values;
}

// Looks for the first unclosed array that directly contains a complete object, and closes it after
// the last such object: [{"a":1},{"b" becomes [{"a":1}]. An unclosed wrapper object is stepped
// into, so the array under its "apps" key is found as well. Running out of budget gives nothing,
// where jsonValues keeps what it has.
std::optional<QByteArray> recoveredArray(const QString& text)
{
    const Characters chars(text);
    qint64 budget = kScanBudget;
    qsizetype i = 0;
    while (i < chars.size()) {
        const char16_t c = chars.kinds[size_t(i)];
        if (!isOpener(c)) {
            ++i;
            continue;
        }
        const Scan scan = scanValue(chars, i, budget);
        if (scan.outOfBudget)
            return std::nullopt;
        if (scan.closer >= 0) {
            i = scan.closer + 1;
            continue;
        }
        // An array that never closes: keep it up to its last complete object.
        if (c == u'[' && scan.lastCut >= 0)
            return chars.utf8(i, scan.lastCut) + ']';
        ++i;
    }
    return std::nullopt;
}

std::optional<QList<ZiveApp>> apps(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;

    QJsonArray array;
    if (document.isArray()) {
        array = document.array();
    } else if (document.isObject()) {
        const QJsonObject object = document.object();
        bool found = false;
        // The first key holding an array wins, even when that array is empty.
        for (const char* key : {"apps", "applications", "items"}) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (value.isArray()) {
                array = value.toArray();
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
    } else {
        return std::nullopt;
    }

    if (array.isEmpty())
        return QList<ZiveApp>{};
    QList<ZiveApp> rows;
    for (const QJsonValue& element : array) {
        if (std::optional<ZiveApp> row = app(element))
            rows.append(*std::move(row));
    }
    // Elements were present but none was readable, so [1,2] gives nothing instead of passing for
    // an empty application list.
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

// Single spaces stay inside a column, so "Disk Tool  com.example.disk  disk-tool" gives three
// columns. Tabs do not separate columns; they are only trimmed from the ends of each.
QStringList columnsSeparatedByGap(const QString& line)
{
    QStringList columns;
    QString current;
    auto finish = [&] {
        const QString column = EngineText::trimBlanks(current);
        if (!column.isEmpty())
            columns.append(column);
        current.clear();
    };
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) == QLatin1Char(' ')) {
            qsizetype run = i;
            while (run < line.size() && line.at(run) == QLatin1Char(' '))
                ++run;
            if (run - i >= 2) {
                finish();
                i = run;
                continue;
            }
        }
        current.append(line.at(i));
        ++i;
    }
    finish();
    return columns;
}

QList<ZiveApp> parseTable(const QString& text)
{
    QList<ZiveApp> rows;
    for (const QString& rawLine : EngineText::nonEmptyLines(text)) {
        const QString line = EngineText::trimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('='))
            || line.contains(QLatin1String("application(s)"), Qt::CaseInsensitive))
            continue;
        const QStringList columns = columnsSeparatedByGap(line);
        if (columns.size() < 3 || columns.first().compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0)
            continue;

        ZiveApp row;
        row.source = QStringLiteral("App");
        if (columns.size() == 3) {
            row.name = columns.at(0);
            row.bundleId = columns.at(1);
            row.uninstallName = columns.at(2);
        } else {
            // Counted from the right, since the name itself may contain wide gaps: "My  App
            // com.example.my  my-app  12 MB" has five columns, and the first two are joined as "My
            // App".
            const qsizetype n = columns.size();
            row.size = columns.at(n - 1);
            row.uninstallName = columns.at(n - 2);
            row.bundleId = columns.at(n - 3);
            row.name = columns.mid(0, n - 3).join(QLatin1Char(' '));
        }
        // Keeps out ordinary sentences that happen to contain wide gaps.
        const bool identifierShaped =
            row.bundleId.contains(QLatin1Char('.')) || row.bundleId == QLatin1String("unknown");
        if (identifierShaped && !row.name.isEmpty())
            rows.append(row);
    }
    return rows;
}

QString presentable(const QString& text)
{
    QStringList kept;
    for (const QString& rawLine : EngineText::nonEmptyLines(text)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (BrandCopy::mentionsEngine(line)) {
            BrandCopy::logHiddenLine(line);
            continue;
        }
        kept.append(line);
    }
    if (kept.isEmpty())
        return noListSentence();
    static const char* const telling[] = {"no applications", "abort", "permission", "error", "fail"};
    // Searched from the bottom, so the latest telling line wins; the order of the words does not
    // matter. They match as substrings, so "fail" also finds "Failed".
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        for (const char* word : telling) {
            if (kept.at(i).contains(QLatin1String(word), Qt::CaseInsensitive))
                return kept.at(i);
        }
    }
    return kept.last();
}

Outcome parse(const QString& standardOutput, const QString& standardError, qint32 exitCode)
{
    const JSONRead out = readJSON(standardOutput);
    const JSONRead err = readJSON(standardError);
    // Standard error goes last and the loop below runs backwards, so the last non-empty list wins
    // and one on standard error beats any on standard output. Lists are not merged.
    const QList<QList<ZiveApp>> lists = out.lists + err.lists;

    for (qsizetype i = lists.size() - 1; i >= 0; --i) {
        if (!lists.at(i).isEmpty())
            return Rows{deduped(lists.at(i)), exitCode != 0 || out.repaired || err.repaired};
    }

    const QList<ZiveApp> tableRows = deduped(parseTable(standardOutput) + parseTable(standardError));
    if (!tableRows.isEmpty())
        return Rows{tableRows, exitCode != 0};

    // Some list was read and all were empty. With a non-zero exit code this is not taken as an
    // answer, and the output's own line is shown instead.
    if (!lists.isEmpty() && exitCode == 0) {
        return Notice{QStringLiteral(
            "The scan finished without any applications. It reads /Applications and the Applications folder in "
            "your home folder. System applications and Setapp appear only when that scan reports them.")};
    }

    const QString line = presentable(standardError.isEmpty() ? standardOutput : standardError);
    const QLatin1String none("no applications");
    // Searches both whole streams, not just the chosen line, to decide between a notice and a
    // failure.
    if (standardOutput.contains(none, Qt::CaseInsensitive) || standardError.contains(none, Qt::CaseInsensitive))
        return Notice{line};
    return Failure{line};
}

} // namespace UninstallList
