/*
 * Names, filters, orders and sums up the scanned rows, working from the arguments alone apart from
 * one constant extension table. projectIndices is the core: it prepares the cutoff, name needle
 * and home path once, tests each row in turn and sorts what it keeps into positions, which project
 * turns into copied rows. The counts per view that emptyList and viewAfterScan take come from
 * their caller. selectAll and reclaim then deal with ticking rows and with the space their removal
 * gives back.
 */
#include "bigforgotten/rules/Rules.h"

#include "bigforgotten/rules/Extract.h"
#include "system/protection/SpaceMapProtection.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <vector>

namespace BigForgotten {

// The order matters beyond display: viewAfterScan opens the first view here that has rows, and
// emptyList offers its alternatives in this order.
QList<ViewMode> allViewModes()
{
    return {ViewMode::big, ViewMode::forgotten, ViewMode::both};
}

QString title(ViewMode view)
{
    switch (view) {
    case ViewMode::big:
        return QStringLiteral("Big");
    case ViewMode::forgotten:
        return QStringLiteral("Forgotten");
    case ViewMode::both:
        break;
    }
    return QStringLiteral("Both");
}

namespace {

// Inverts toString by trying each value, so the names are kept in one table. The match is exact
// and case-sensitive: "video" is found, "Video" gives nullopt.
template <typename E>
std::optional<E> fromName(const QString& text, const QList<E>& all)
{
    for (E value : all)
        if (toString(value) == text)
            return value;
    return std::nullopt;
}

} // namespace

QList<Kind> allKinds()
{
    return {Kind::any,  Kind::video,    Kind::audio,     Kind::image, Kind::archive,
            Kind::app,  Kind::document, Kind::developer, Kind::other};
}

QString toString(Kind kind)
{
    // Indexed by the enumerator's number, so the order must follow the enum: Kind::archive is 4
    // and names[4] is "archive". A new kind needs its name at the same position, and an entry in
    // allKinds to be readable back.
    static const char* const names[] = {"any", "video", "audio", "image", "archive",
                                        "app", "document", "developer", "other"};
    return QLatin1String(names[static_cast<int>(kind)]);
}

std::optional<Kind> kindFromString(const QString& text)
{
    return fromName(text, allKinds());
}

QList<LocationBucket> allLocationBuckets()
{
    return {LocationBucket::any,    LocationBucket::downloads, LocationBucket::desktop, LocationBucket::documents,
            LocationBucket::movies, LocationBucket::library,   LocationBucket::other};
}

QString toString(LocationBucket bucket)
{
    // Same order as the enum: LocationBucket::movies is 4 and names[4] is "movies".
    static const char* const names[] = {"any", "downloads", "desktop", "documents", "movies", "library", "other"};
    return QLatin1String(names[static_cast<int>(bucket)]);
}

std::optional<LocationBucket> locationBucketFromString(const QString& text)
{
    return fromName(text, allLocationBuckets());
}

bool Query::narrows() const
{
    // The view, the thresholds and showCloudOnly are left out on purpose of the test: a list
    // emptied by those alone does not count as narrowed.
    return !nameContains.isEmpty() || kind != Kind::any || location != LocationBucket::any || hideUnindexed;
}

Query ScopeMemory::restored(const QString& scope) const
{
    return saved.value(scope, Query{});
}

namespace Rules {

namespace {

// Extensions by the kind of content their type conforms to: applications and
// bundles, movies, audio, images, archives and disk images, source code, and
// documents (PDF, text, rich text, spreadsheets, presentations).
const QHash<QString, Kind>& extensionKinds()
{
    // Built on the first call and constant afterwards; initialisation of a function's static is
    // thread-safe, so the rules can run on any thread.
    static const QHash<QString, Kind> table = [] {
        QHash<QString, Kind> kinds;
        // Keys must be lower case, as lookups are exact. An insert replaces an earlier one, so an
        // extension listed under two kinds would take the later.
        const auto add = [&kinds](Kind kind, std::initializer_list<const char*> extensions) {
            for (const char* extension : extensions)
                kinds.insert(QLatin1String(extension), kind);
        };
        add(Kind::app, {"app", "bundle", "framework", "plugin", "prefpane", "appex", "xpc", "kext", "saver",
                        "qlgenerator", "mdimporter", "wdgt", "component"});
        add(Kind::video, {"mov", "qt", "mp4", "m4v", "avi", "mkv", "webm", "mpg", "mpeg", "mpe", "m1v", "m2v",
                          "m2ts", "mts", "ts", "3gp", "3g2", "wmv", "flv", "f4v", "ogv", "vob", "dv", "asf", "rm",
                          "rmvb", "divx", "mxf"});
        add(Kind::audio, {"mp3", "m4a", "m4b", "m4p", "m4r", "aac", "wav", "wave", "aif", "aiff", "aifc", "caf",
                          "flac", "ogg", "oga", "opus", "wma", "mid", "midi", "amr", "ac3", "au", "snd", "ra",
                          "ape", "mka"});
        add(Kind::image, {"jpg", "jpeg", "jpe", "png", "gif", "tif", "tiff", "heic", "heif", "bmp", "webp", "psd",
                          "raw", "cr2", "cr3", "nef", "arw", "dng", "orf", "raf", "rw2", "srw", "svg", "ico",
                          "icns", "jp2", "exr", "hdr", "tga", "pict", "pct", "avif", "jxl"});
        add(Kind::archive, {"zip", "gz", "gzip", "tgz", "tar", "bz2", "tbz", "tbz2", "xz", "txz", "7z", "rar",
                            "lz", "lzma", "z", "zst", "cpio", "xar", "sit", "sitx", "jar", "dmg", "iso", "img",
                            "sparseimage", "sparsebundle", "cdr", "toast", "pkg", "mpkg", "deb", "rpm"});
        add(Kind::developer, {"c", "h", "cc", "cp", "cpp", "cxx", "c++", "hh", "hpp", "hxx", "m", "mm", "swift",
                              "java", "kt", "scala", "py", "rb", "pl", "pm", "sh", "bash", "zsh", "csh", "js",
                              "mjs", "jsx", "tsx", "go", "rs", "php", "cs", "lua", "r", "sql", "s", "asm", "f",
                              "f90", "pas", "hs", "el", "lisp", "clj", "erl", "ex", "exs", "dart", "vue"});
        add(Kind::document, {"pdf", "txt", "text", "rtf", "md", "markdown", "csv", "tsv", "json", "xml", "yaml",
                             "yml", "html", "htm", "css", "log", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "key",
                             "numbers", "pages", "odt", "ods", "odp", "epub"});
        return kinds;
    }();
    return table;
}

QStringView lastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. The result is a view
    // into `path` and must not outlive it.
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The extension as written (not yet lower-cased): the memo of one projection
// keys on it, so a row costs no allocation.
QStringView rawExtension(const QString& path)
{
    const QStringView name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 marks a hidden name, not an extension: ".profile" has none, while
    // "a.tar.gz" gives "gz".
    return dot <= 0 ? QStringView() : name.mid(dot + 1);
}

LocationBucket locationOfLexical(const QString& path, const QString& home)
{
    // The character after the home prefix must be a slash, or a sibling would pass: with home
    // "/h/u", "/h/user/x" has an "s" at position 4 and is `other`.
    if (path != home && !(path.startsWith(home) && path.size() > home.size() && path.at(home.size()) == u'/'))
        return LocationBucket::other;
    // "/" as the home leaves every path's first folder as the component.
    QStringView rest = QStringView(path).mid(home.size());
    while (rest.startsWith(u'/'))
        rest = rest.mid(1);
    // For "/h/u/Downloads/a.zip" this is "Downloads". The home folder itself leaves an empty
    // component, which falls through to `other`; the comparisons below are case-sensitive.
    const QStringView first = rest.left(rest.indexOf(u'/') < 0 ? rest.size() : rest.indexOf(u'/'));
    if (first == u"Downloads")
        return LocationBucket::downloads;
    if (first == u"Desktop")
        return LocationBucket::desktop;
    if (first == u"Documents")
        return LocationBucket::documents;
    if (first == u"Movies")
        return LocationBucket::movies;
    if (first == u"Library")
        return LocationBucket::library;
    return LocationBucket::other;
}

// Decomposed, marks dropped, case-folded: how a name is matched.
QString matchingForm(QStringView text)
{
    QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    // Works only after the decomposition above, which splits the accent off: "É" becomes "E" plus
    // U+0301, loses the mark and folds to "e". Needle and name both take this form, so either may
    // carry the accent.
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return decomposed.toCaseFolded();
}

bool isAscii(const QString& text)
{
    // ASCII text is unchanged by composition, which lets projectIndices use such a path as its own
    // sort key.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// UTF-16 code units ordered as the Unicode scalars they encode: surrogates
// (the scalars above the BMP) sort after every other unit.
inline char16_t scalarOrder(char16_t unit)
{
    // Swaps the two top ranges: E000–FFFF moves down to D800–F7FF and the surrogates D800–DFFF
    // move up to F800–FFFF. So U+FF5E maps to F75E and sorts before an emoji's lead unit D83D,
    // which maps to F83D.
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

// Finds the first differing unit four at a time (paths in one folder share
// long beginnings) and orders the two by the scalars they encode.
int compareScalars(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t wx, wy;
        // memcpy reads the eight bytes without alignment or aliasing trouble. The words are tested
        // for equality alone, so the machine's byte order cannot affect the result.
        std::memcpy(&wx, x + i, sizeof wx);
        std::memcpy(&wy, y + i, sizeof wy);
        if (wx != wy)
            break;
    }
    // Starts at the block that differed, or at the last units that do not fill a block of four,
    // and finds the exact unit.
    for (; i < n; ++i)
        if (x[i] != y[i])
            return scalarOrder(x[i]) < scalarOrder(y[i]) ? -1 : 1;
    // One text begins with the other here, so the shorter sorts first: a folder comes before what
    // lies in it.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::optional<double> cutoffOf(double now, int months, const QTimeZone& zone)
{
    if (!zone.isValid())
        return std::nullopt;
    // Goes through a calendar date because months differ in length. addMonths settles on the last
    // day of a shorter month: 31 March less one month is the end of February.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(now * 1000.0), zone);
    const QDateTime cutoff = moment.addMonths(-months);
    if (!cutoff.isValid())
        return std::nullopt;
    return double(cutoff.toMSecsSinceEpoch()) / 1000.0;
}

bool isForgotten(const Candidate& row, qint64 bytes, double now, const std::optional<double>& cutoff)
{
    // The size floor holds whatever threshold the query sets. The week of grace includes its last
    // second, while the activity must lie strictly before the cutoff. A row without activity, or a
    // call without a cutoff, is not forgotten.
    return bytes >= Extract::kMinimumBytes && now >= row.modified + kForgottenGraceSeconds && row.activity
        && cutoff && row.activity->date < *cutoff;
}

} // namespace

LastActivity lastActivity(const std::optional<SpotlightRecord>& record, double modified, double created)
{
    // In order of precedence; a later entry wins only when strictly later.
    LastActivity best{modified, ActivitySource::modified, record.has_value()};
    // Replaces the starting value outright, even when the opening is older than the modification;
    // the next test then lets a later modification win back. With opened 100, modified 100 and
    // added 120, the result is 120 from `added`.
    if (record && record->lastOpened)
        best.date = *record->lastOpened, best.source = ActivitySource::opened;
    if (modified > best.date)
        best.date = modified, best.source = ActivitySource::modified;
    // The creation date stands in when the index has no date added, and is still reported as
    // `added`.
    const double added = record && record->dateAdded ? *record->dateAdded : created;
    if (added > best.date)
        best.date = added, best.source = ActivitySource::added;
    return best;
}

Kind kindOfExtension(const QString& extension)
{
    // An extension that is not in the table, the empty one included, is `other`. Callers pass it
    // in lower case.
    return extensionKinds().value(extension, Kind::other);
}

Kind kind(const Candidate& row)
{
    if (row.shape == ItemShape::package)
        return Kind::app;
    return kindOfExtension(Extract::extension(lastComponent(row.primaryPath).toString()));
}

LocationBucket location(const QString& path, const QString& home)
{
    // Both sides take the same lexical form, since the prefix test compares them character by
    // character.
    return locationOfLexical(SpaceMapProtection::lexical(path), SpaceMapProtection::lexical(home));
}

QList<qsizetype> projectIndices(const QList<Candidate>& rows, const Query& query, double now, const QTimeZone& zone,
                               const QString& home)
{
    // The cutoff, needle and home are the same for every row, so they are worked out once, before
    // the loop.
    const std::optional<double> cutoff = cutoffOf(now, query.thresholds.months, zone);
    const QString needle = query.nameContains.isEmpty() ? QString() : matchingForm(query.nameContains);
    const QString homeLexical = query.location == LocationBucket::any ? QString() : SpaceMapProtection::lexical(home);
    // The keys are views into the paths in `rows`, which stay put for the whole call. "JPG" and
    // "jpg" take separate entries with the same kind.
    QHash<QStringView, Kind> kinds; // per call: each distinct extension looked up once
    // Kept::key points into these strings. Growing the vector moves the QString objects but not
    // their characters, so earlier keys stay valid; the strings must not be edited before the sort
    // is done.
    std::vector<QString> composed;  // the sort keys of paths that are not plain ASCII

    // One sort key a row, made as the row is kept: the path's composed form,
    // read in place when it is plain ASCII (composed already).
    struct Kept {
        qint64 bytes;
        const QChar* key;
        qsizetype length;
        qsizetype index;
    };
    std::vector<Kept> kept;
    // Takes the size to sort by from the caller, as a cloud-only row goes in as 0. Composing the
    // path makes the two spellings of an accented name sort alike.
    const auto keep = [&](qint64 bytes, qsizetype index) {
        const QString& path = rows.at(index).primaryPath;
        if (isAscii(path)) {
            kept.push_back({bytes, path.constData(), path.size(), index});
            return;
        }
        composed.push_back(path.normalized(QString::NormalizationForm_C));
        kept.push_back({bytes, composed.back().constData(), composed.back().size(), index});
    };

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Candidate& row = rows.at(i);
        // Only the last component is searched, so a match in a parent folder's name does not keep
        // a row.
        if (!needle.isEmpty() && !matchingForm(lastComponent(row.primaryPath)).contains(needle))
            continue;
        if (query.kind != Kind::any) {
            // Any shape but a plain file counts as an application, so just files need the
            // extension lookup.
            Kind rowKind = Kind::app;
            if (row.shape == ItemShape::file) {
                const QStringView extension = rawExtension(row.primaryPath);
                auto found = kinds.constFind(extension);
                if (found == kinds.constEnd())
                    found = kinds.insert(extension, kindOfExtension(extension.toString().toLower()));
                rowKind = *found;
            }
            if (rowKind != query.kind)
                continue;
        }
        if (query.location != LocationBucket::any
            && locationOfLexical(SpaceMapProtection::lexical(row.primaryPath), homeLexical) != query.location)
            continue;
        // A row with no activity passes this filter; it takes a known activity without an index
        // record to drop it.
        if (query.hideUnindexed && row.activity && !row.activity->indexed)
            continue;
        // Decided before the size and age tests, so showCloudOnly brings these rows into every
        // view whatever the thresholds. With 0 bytes they sort below every larger row.
        if (row.storage.isCloudOnly()) {
            if (query.showCloudOnly)
                keep(0, i);
            continue;
        }
        const qint64 bytes = row.storage.bytes();
        const bool big = bytes >= query.thresholds.bytes;
        // The big view skips the age test, as its result would not be used.
        const bool forgotten = query.view != ViewMode::big && isForgotten(row, bytes, now, cutoff);
        // The forgotten view ignores the query's size threshold and relies on the floor in
        // isForgotten; `both` demands the threshold and the age together.
        const bool shown = query.view == ViewMode::big ? big
                         : query.view == ViewMode::forgotten ? forgotten
                                                              : big && forgotten;
        if (shown)
            keep(bytes, i);
    }

    // Stable, so rows with one path keep their input order; a merge also
    // reads the keys in runs, which a large list's cache rewards.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        // Larger sizes first; the path decides only between equal sizes.
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return compareScalars(QStringView(a.key, a.length), QStringView(b.key, b.length)) < 0;
    });
    QList<qsizetype> order;
    order.reserve(qsizetype(kept.size()));
    for (const Kept& k : kept)
        order.append(k.index);
    return order;
}

QList<Candidate> project(const QList<Candidate>& rows, const Query& query, double now, const QTimeZone& zone,
                         const QString& home)
{
    QList<Candidate> shown;
    // Filtering and sorting work on positions, so just the rows that are shown get copied, once
    // each.
    const QList<qsizetype> order = projectIndices(rows, query, now, zone, home);
    shown.reserve(order.size());
    for (qsizetype index : order)
        shown.append(rows.at(index));
    return shown;
}

EmptyList emptyList(ViewMode selected, const QHash<ViewMode, int>& counts)
{
    EmptyList empty;
    empty.title = selected == ViewMode::big         ? QStringLiteral("No big files")
                : selected == ViewMode::forgotten ? QStringLiteral("No forgotten files")
                                                  : QStringLiteral("No files are both big and forgotten");
    QList<ViewMode> others;
    // Collects the other views that have rows; a view missing from `counts` is taken as 0. With
    // three views and the selected one left out, there are at most two.
    for (ViewMode view : allViewModes())
        if (view != selected && counts.value(view, 0) > 0)
            others.append(view);
    // With nothing to switch to, switchTo stays unset and the hint speaks of the filters instead.
    if (others.isEmpty()) {
        empty.hint = QStringLiteral("Lower the size or age, or choose another scope.");
    } else if (others.size() == 1) {
        empty.hint = title(others.first()) + QStringLiteral(" has files.");
        empty.switchTo = others.first();
    } else {
        // Both names appear but switchTo holds one view, the first: for an empty `both` the hint
        // reads "Big and Forgotten have files." and the switch leads to `big`.
        empty.hint = title(others.at(0)) + QStringLiteral(" and ") + title(others.at(1)) + QStringLiteral(" have files.");
        empty.switchTo = others.first();
    }
    return empty;
}

ViewMode viewAfterScan(const QHash<ViewMode, int>& counts, std::optional<ViewMode> pickedDuringScan)
{
    // A view picked while the scan ran is kept even when it turned out empty.
    if (pickedDuringScan)
        return *pickedDuringScan;
    for (ViewMode view : allViewModes())
        if (counts.value(view, 0) > 0)
            return view;
    return ViewMode::both;
}

SelectAll selectAll(const QList<Candidate>& rows)
{
    // Both limits are measured over every listed row, including those that cannot be ticked: 501
    // rows are refused even if a few are selectable. Exactly 500 rows, or exactly the byte limit,
    // still pass.
    if (rows.size() > kSelectAllRows)
        return {SelectAllBlock{SelectAllBlock::TooManyRows{int(rows.size())}}};
    qint64 total = 0;
    for (const Candidate& row : rows)
        total += row.storage.bytes();
    if (total > kSelectAllBytes)
        return {SelectAllBlock{SelectAllBlock::TooLarge{total}}};
    SelectAll::Ready ready;
    // Protected and cloud-only rows are passed over without blocking the rest, so ready.bytes can
    // be smaller than `total`.
    for (const Candidate& row : rows) {
        if (!row.verdict.isSelectable() || row.storage.isCloudOnly())
            continue;
        ready.ids.insert(row.id);
        ready.bytes += row.storage.bytes();
    }
    // Also the answer for an empty list, which passes both limits.
    if (ready.ids.isEmpty())
        return {SelectAllBlock{SelectAllBlock::NothingSelectable{}}};
    return {ready};
}

qint64 reclaim(const QList<SelectedItem>& items)
{
    qint64 freed = 0;
    for (const SelectedItem& selected : items) {
        const Candidate& item = selected.item;
        // A hard-linked file keeps its data on disk until its last link goes. A 5 GB file with
        // links /a and /b counts 0 when just /a is selected and 5 GB when both are. Without other
        // links, all_of is true and the primary path decides.
        const bool everyLink = selected.paths.contains(item.primaryPath)
            && std::all_of(item.otherLinks.cbegin(), item.otherLinks.cend(),
                           [&selected](const QString& link) { return selected.paths.contains(link); });
        if (everyLink)
            freed += item.storage.bytes();
    }
    return freed;
}

} // namespace Rules
} // namespace BigForgotten
