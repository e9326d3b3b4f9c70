/*
 * Checks the rules that turn scanned rows into what the user sees: last activity, kind, location,
 * the Big, Forgotten and Both views, filters, ordering, the limits on selecting everything, and
 * the space a removal frees. The helpers row, cloud and view build candidates and queries, and
 * shown runs Rules::project and returns the paths in display order. Time is fixed through kNow and
 * kCutoff, so results do not depend on the day of the run. By default a row is old enough to be
 * forgotten, and tests override just the field they are about.
 */
#include "bigforgotten/rules/Rules.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <random>

namespace {

using namespace BigForgotten;
using std::nullopt;

constexpr double kDay = 86'400;
const QString kAnn = QStringLiteral("/Users/ann");

// A leap day at noon UTC; twelve calendar months earlier is 28 February.
const double kNow = double(QDateTime(QDate(2028, 2, 29), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
const double kCutoff = double(QDateTime(QDate(2027, 2, 28), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());

// The defaults pass the forgotten test on time: activity one day before the cutoff, and a
// modification 30 days ago, beyond the one-week grace. The id comes from the path's hash, so equal
// paths give equal ids.
Candidate row(const QString& path, qint64 bytes, double activity = kCutoff - kDay, bool indexed = true)
{
    Candidate c;
    c.id = {1, quint64(qHash(path))};
    c.primaryPath = path;
    c.storage = Storage::allocated(bytes);
    c.modified = kNow - 30 * kDay;
    c.activity = LastActivity{activity, ActivitySource::opened, indexed};
    return c;
}

// Cloud-only rows take no space on disk and carry a protected verdict, which is how the tests
// check that they are shown without being selectable.
Candidate cloud(const QString& path)
{
    Candidate c = row(path, 0);
    c.storage = Storage::cloudOnly();
    c.verdict = Selectability::protectedBy(ProtectedReason::cloudOnly());
    return c;
}

// Order is part of the result, so comparing with a list also checks the sorting.
QStringList shown(const QList<Candidate>& rows, const Query& query, const QTimeZone& zone = QTimeZone::utc())
{
    QStringList paths;
    for (const Candidate& c : Rules::project(rows, query, kNow, zone, kAnn))
        paths << c.primaryPath;
    return paths;
}

Query view(ViewMode mode)
{
    Query q;
    q.view = mode;
    return q;
}

TEST(RulesTest, LastActivity)
{
    const double m = 1000, c = 500;
    // The newest date wins, and a tie goes to "opened" before "modified" and to "modified" before
    // "added". In the last row the record's added date, 200, takes the place of the creation date,
    // 5000; the newest left is then the modification at 1000. The final flag says whether there
    // was a record at all.
    const struct {
        std::optional<SpotlightRecord> record;
        double modified, created;
        LastActivity expected;
    } cases[] = {
        {nullopt, m, c, {m, ActivitySource::modified, false}},
        {nullopt, m, m, {m, ActivitySource::modified, false}},       // a tie keeps the modification
        {nullopt, c, m, {m, ActivitySource::added, false}},          // created after the last change
        {SpotlightRecord{}, m, c, {m, ActivitySource::modified, true}}, // a record without dates still indexes
        {SpotlightRecord{2000, nullopt}, m, c, {2000, ActivitySource::opened, true}},
        {SpotlightRecord{m, nullopt}, m, c, {m, ActivitySource::opened, true}}, // a tie keeps "opened"
        {SpotlightRecord{100, 3000}, m, c, {3000, ActivitySource::added, true}},
        {SpotlightRecord{100, 200}, m, 5000, {m, ActivitySource::modified, true}}, // date added replaces creation
    };
    for (const auto& t : cases)
        EXPECT_EQ(Rules::lastActivity(t.record, t.modified, t.created), t.expected);
}

TEST(RulesTest, KindByExtension)
{
    // The last extension decides and its case does not matter. A leading dot does not start an
    // extension, so ".mov" is other, as is a name that ends in a dot. "stream.ts" counts as video,
    // not as source code.
    const QList<std::pair<Kind, QStringList>> table = {
        {Kind::video, {"Clip.mov", "CLIP.MP4", "a.mkv", "stream.ts", "old.avi", "x.m2ts", "phone.3gp"}},
        {Kind::audio, {"song.mp3", "take.WAV", "a.flac", "b.m4a", "c.aiff", "d.ogg"}},
        {Kind::image, {"photo.jpg", "scan.TIFF", "a.heic", "b.png", "c.psd", "raw.cr2", "d.webp"}},
        {Kind::archive, {"a.zip", "b.tar.gz", "c.tgz", "d.dmg", "e.iso", "f.7z", "g.rar", "h.xz", "i.pkg"}},
        {Kind::app, {"Tool.app", "x.framework", "y.plugin"}},
        {Kind::developer, {"main.cpp", "a.swift", "b.py", "c.rs", "d.go", "e.h", "f.java", "g.sh"}},
        {Kind::document, {"a.pdf", "b.txt", "c.rtf", "d.csv", "e.docx", "f.xlsx", "g.pptx", "h.md", "i.json"}},
        {Kind::other, {"noext", ".mov", "trailing.", "a.unknownext", "core", "x.bin", "y.\xf0\x9f\x8e\xac"}},
    };
    for (const auto& [kind, names] : table) {
        for (const QString& name : names) {
            Candidate c = row(kAnn + "/x/" + name, 1);
            EXPECT_EQ(Rules::kind(c), kind) << qPrintable(name);
        }
    }
    // A package folder is an application whatever its extension.
    Candidate package = row(kAnn + "/Lib.photoslibrary", 1);
    package.shape = ItemShape::package;
    EXPECT_EQ(Rules::kind(package), Kind::app);
    package.primaryPath = kAnn + "/Notes.rtfd";
    EXPECT_EQ(Rules::kind(package), Kind::app);
}

TEST(RulesTest, LocationBuckets)
{
    // The bucket comes from the first folder below the home, after ".." is resolved. The home
    // itself is other, and "/Users/annie" shows that the home must match as a whole component.
    const struct {
        const char* path;
        LocationBucket bucket;
    } cases[] = {
        {"/Users/ann", LocationBucket::other},
        {"/Users/ann/", LocationBucket::other},
        {"/Users/ann/Downloads/x", LocationBucket::downloads},
        {"/Users/ann/downloads/x", LocationBucket::other}, // names compare exactly
        {"/Users/ann/Downloads", LocationBucket::downloads},
        {"/Users/ann/Desktop/a/b", LocationBucket::desktop},
        {"/Users/ann/Documents/x", LocationBucket::documents},
        {"/Users/ann/Movies/x", LocationBucket::movies},
        {"/Users/ann/Library/Caches/x", LocationBucket::library},
        {"/Users/ann/Music/x", LocationBucket::other},
        {"/Users/annie/Downloads/x", LocationBucket::other},
        {"/Users/ann/Movies/../Downloads/x", LocationBucket::downloads},
        {"/Volumes/Ext/Downloads/x", LocationBucket::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::location(QString::fromUtf8(c.path), kAnn), c.bucket) << c.path;
    // A trailing slash on the home makes no difference.
    EXPECT_EQ(Rules::location("/Users/ann/Downloads/x", "/Users/ann/"), LocationBucket::downloads);
}

TEST(RulesTest, ForgottenCutoffAndGrace)
{
    QList<Candidate> rows;
    rows << row("/Users/ann/a-at-cutoff", 50'000'000, kCutoff);           // equal: not forgotten
    rows << row("/Users/ann/b-before-cutoff", 50'000'000, kCutoff - 0.5);
    // The size limit is inclusive: 10'000'000 bytes qualify and 9'999'999 do not.
    rows << row("/Users/ann/c-exact-size", 10'000'000);
    rows << row("/Users/ann/d-too-small", 9'999'999);
    Candidate fresh = row("/Users/ann/e-changed-this-week", 50'000'000);
    // One second short of a week, 7 * 86'400 = 604'800. A file changed this recently is held back
    // although its last activity is old; at exactly 604'800 seconds the grace is over.
    fresh.modified = kNow - 604'799;
    rows << fresh;
    Candidate week = row("/Users/ann/f-changed-a-week-ago", 50'000'000);
    week.modified = kNow - 604'800;
    rows << week;
    Candidate unknown = row("/Users/ann/g-no-activity", 50'000'000);
    // Without a known activity a row cannot be called forgotten, whatever its size.
    unknown.activity.reset();
    rows << unknown;
    // 365 days before the leap day is 1 March 2027, after the calendar cutoff.
    rows << row("/Users/ann/h-365-days", 50'000'000, kNow - 365 * kDay);

    // The two 50'000'000-byte rows come first, in path order, then the smaller one.
    EXPECT_EQ(shown(rows, view(ViewMode::forgotten)),
              (QStringList{"/Users/ann/b-before-cutoff", "/Users/ann/f-changed-a-week-ago", "/Users/ann/c-exact-size"}));
    // In a zone an hour east the calendar arithmetic runs on local dates and lands on the same moment.
    EXPECT_EQ(shown(rows, view(ViewMode::forgotten), QTimeZone(3600)).size(), 3);
    // No calendar: nothing is forgotten.
    EXPECT_TRUE(shown(rows, view(ViewMode::forgotten), QTimeZone()).isEmpty());
}

TEST(RulesTest, ViewsAndCloudOnlyRows)
{
    QList<Candidate> rows;
    // Each row fails a different test: this one is big but used yesterday, the next is old but
    // small, and the third passes both.
    rows << row("/Users/ann/big-recent", 200'000'000, kNow - kDay);
    rows << row("/Users/ann/small-old", 20'000'000);
    rows << row("/Users/ann/big-old", 150'000'000);
    rows << cloud("/Users/ann/cloud");

    EXPECT_EQ(shown(rows, view(ViewMode::big)), (QStringList{"/Users/ann/big-recent", "/Users/ann/big-old"}));
    EXPECT_EQ(shown(rows, view(ViewMode::forgotten)), (QStringList{"/Users/ann/big-old", "/Users/ann/small-old"}));
    EXPECT_EQ(shown(rows, view(ViewMode::both)), QStringList{"/Users/ann/big-old"});
    // A cloud row has 0 bytes and could not meet a size limit, yet once asked for it appears in
    // each view, after the files on disk.
    for (ViewMode mode : allViewModes()) {
        Query q = view(mode);
        q.showCloudOnly = true;
        EXPECT_EQ(shown(rows, q).last(), "/Users/ann/cloud") << qPrintable(title(mode));
    }
    Query lower = view(ViewMode::big);
    // Inclusive again: the row of exactly 20'000'000 bytes joins the two larger ones, and the
    // cloud row stays hidden without showCloudOnly.
    lower.thresholds.bytes = 20'000'000;
    EXPECT_EQ(shown(rows, lower).size(), 3);
}

TEST(RulesTest, Filters)
{
    QList<Candidate> rows;
    // An accent written as a separate mark, set against the single-character one in the search
    // below.
    rows << row("/Users/ann/Downloads/Cafe\u0301 Trip.MOV", 300'000'000);
    rows << row("/Users/ann/Documents/R\u00c9SUM\u00c9.pdf", 200'000'000);
    rows << row("/Users/ann/Library/Caches/cafe.zip", 150'000'000, kCutoff - kDay, false);
    Candidate undated = row("/Users/ann/Movies/caf\u00e9-undated.mov", 120'000'000);
    undated.activity.reset();
    rows << undated;

    Query q = view(ViewMode::big);
    // Search ignores case, accents and the way an accent is encoded: this finds the decomposed
    // "Cafe", the plain "cafe" and the composed one.
    q.nameContains = QStringLiteral("CAF\u00c9");
    EXPECT_EQ(shown(rows, q).size(), 3);
    q.nameContains = QStringLiteral("resume");
    EXPECT_EQ(shown(rows, q), QStringList{"/Users/ann/Documents/R\u00c9SUM\u00c9.pdf"});
    q.nameContains = QStringLiteral("Caches"); // the folder's name does not count
    EXPECT_TRUE(shown(rows, q).isEmpty());

    // Starts from a new query, so the name filter does not carry over into the kind and location
    // checks.
    q = view(ViewMode::big);
    q.kind = Kind::video;
    EXPECT_EQ(shown(rows, q), (QStringList{"/Users/ann/Downloads/Cafe\u0301 Trip.MOV",
                                           "/Users/ann/Movies/caf\u00e9-undated.mov"}));
    q.kind = Kind::any;
    q.location = LocationBucket::library;
    EXPECT_EQ(shown(rows, q), QStringList{"/Users/ann/Library/Caches/cafe.zip"});
    q.location = LocationBucket::any;
    q.hideUnindexed = true; // a row never indexed goes; one not yet dated stays
    EXPECT_EQ(shown(rows, q).size(), 3);
    EXPECT_FALSE(shown(rows, q).contains("/Users/ann/Library/Caches/cafe.zip"));
}

TEST(RulesTest, EqualSizesOrderByScalarsOfTheComposedPath)
{
    const QStringList expected = {
        "/Users/ann/A", "/Users/ann/a", "/Users/ann/\u00e9a", "/Users/ann/e\u0301b", // composed: é then a, é then b
        "/Users/ann/\uFFFD", "/Users/ann/\U0001F600", // U+FFFD before a scalar beyond the BMP
    };
    QList<Candidate> rows;
    for (const QString& path : expected)
        rows << row(path, 500'000'000);
    rows << row("/Users/ann/zz-larger", 600'000'000);
    // A fixed seed repeats the same shuffles in each run, so a failure can be reproduced.
    std::mt19937 shuffle(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(rows.begin(), rows.end(), shuffle);
        const QStringList paths = shown(rows, view(ViewMode::big));
        // Size outranks the path: the name that would come late alphabetically leads the list.
        EXPECT_EQ(paths.first(), "/Users/ann/zz-larger");
        EXPECT_EQ(paths.mid(1), expected);
    }
}

TEST(RulesTest, EmptyListsAndTheViewAfterAScan)
{
    using Counts = QHash<ViewMode, int>;
    // The suggested view is the first other one with files, in the order Big, Forgotten, Both, not
    // the fullest: with 1 big and 2 forgotten files it is Big. A count of zero is treated like a
    // missing one, and with no counts there is no suggestion.
    const struct {
        ViewMode selected;
        Counts counts;
        EmptyList expected;
    } cases[] = {
        {ViewMode::big, {}, {"No big files", "Lower the size or age, or choose another scope.", nullopt}},
        {ViewMode::forgotten, {{ViewMode::big, 3}}, {"No forgotten files", "Big has files.", ViewMode::big}},
        {ViewMode::both, {{ViewMode::big, 1}, {ViewMode::forgotten, 2}},
         {"No files are both big and forgotten", "Big and Forgotten have files.", ViewMode::big}},
        {ViewMode::big, {{ViewMode::big, 0}, {ViewMode::forgotten, 0}, {ViewMode::both, 4}},
         {"No big files", "Both has files.", ViewMode::both}},
        {ViewMode::big, {{ViewMode::forgotten, 2}, {ViewMode::both, 1}},
         {"No big files", "Forgotten and Both have files.", ViewMode::forgotten}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::emptyList(c.selected, c.counts), c.expected) << qPrintable(c.expected.hint);

    // With no earlier view and no files the result is Both; otherwise a view with files is picked.
    // A view handed in is kept, even when the counts have nothing for it.
    EXPECT_EQ(Rules::viewAfterScan({}, nullopt), ViewMode::both);
    EXPECT_EQ(Rules::viewAfterScan({{ViewMode::big, 0}, {ViewMode::forgotten, 5}}, nullopt), ViewMode::forgotten);
    EXPECT_EQ(Rules::viewAfterScan({{ViewMode::big, 2}}, ViewMode::both), ViewMode::both);
}

TEST(RulesTest, SelectAllLimits)
{
    QList<Candidate> rows;
    // Lands exactly on both limits, 500 rows and 500 * 400'000'000 = 200'000'000'000 bytes, and
    // must still be allowed.
    for (int i = 0; i < 500; ++i)
        rows << row(QStringLiteral("/Users/ann/f%1").arg(i), 400'000'000);
    const SelectAll all = Rules::selectAll(rows);
    const auto ready = std::get_if<SelectAll::Ready>(&all.value);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->ids.size(), 500);
    EXPECT_EQ(ready->bytes, 200'000'000'000);

    QList<Candidate> tooMany = rows;
    // The added row could not be selected, but it counts towards the row limit and makes 501.
    tooMany << cloud("/Users/ann/cloud");
    EXPECT_EQ(Rules::selectAll(tooMany), (SelectAll{SelectAllBlock{SelectAllBlock::TooManyRows{501}}}));

    QList<Candidate> tooLarge = rows;
    // One byte more on a single row brings the sum to 200'000'000'001, just past the limit.
    tooLarge.last().storage = Storage::allocated(400'000'001);
    tooLarge.last().verdict = Selectability::protectedBy(ProtectedReason::systemLibrary()); // still counted
    EXPECT_EQ(Rules::selectAll(tooLarge),
              (SelectAll{SelectAllBlock{SelectAllBlock::TooLarge{200'000'000'001}}}));

    // Rows with a caution are not picked up in bulk, so a list of one cloud row and one caution
    // has nothing to select.
    QList<Candidate> none{cloud("/Users/ann/c"), row("/Users/ann/x", 50)};
    none.last().verdict = Selectability::caution(Caution::appData);
    EXPECT_EQ(Rules::selectAll(none), (SelectAll{SelectAllBlock{SelectAllBlock::NothingSelectable{}}}));

    // Of the three rows only "b" is selectable; its id and its 20 bytes are the whole result.
    QList<Candidate> mixed{row("/Users/ann/a", 10), row("/Users/ann/b", 20), cloud("/Users/ann/c")};
    mixed[0].verdict = Selectability::caution(Caution::appData);
    EXPECT_EQ(Rules::selectAll(mixed), (SelectAll{SelectAll::Ready{{mixed[1].id}, 20}}));
}

TEST(RulesTest, ReclaimCountsOnlyItemsMovedWithEveryLink)
{
    Candidate linked = row("/Users/ann/a", 100);
    linked.otherLinks = {"/Users/ann/b"};
    // Space is freed only when the last link goes. The first item moves both names and counts 100,
    // the second leaves one behind and counts 0, the plain file adds 7 and the cloud row nothing:
    // 107.
    const QList<SelectedItem> items = {
        {linked, {"/Users/ann/a", "/Users/ann/b"}},
        {linked, {"/Users/ann/a"}},
        {row("/Users/ann/c", 7), {"/Users/ann/c"}},
        {cloud("/Users/ann/d"), {"/Users/ann/d"}},
    };
    EXPECT_EQ(Rules::reclaim(items), 107);
    EXPECT_EQ(Rules::reclaim({}), 0);
}

TEST(RulesTest, QueriesScopeMemoryAndNames)
{
    EXPECT_FALSE(Query{}.narrows());
    // View, thresholds and cloud-only rows can differ from the defaults without the query counting
    // as narrowed.
    Query q;
    q.showCloudOnly = true;
    q.view = ViewMode::big;
    q.thresholds = {1, 1};
    EXPECT_FALSE(q.narrows());
    // The unary plus turns each lambda into a plain function pointer; lambdas have distinct types
    // and could not share one list otherwise.
    for (auto change : {+[](Query& x) { x.nameContains = "a"; }, +[](Query& x) { x.kind = Kind::other; },
                        +[](Query& x) { x.location = LocationBucket::movies; },
                        +[](Query& x) { x.hideUnindexed = true; }}) {
        // A new query each time, so that a single change has to be enough by itself.
        Query narrowed;
        change(narrowed);
        EXPECT_TRUE(narrowed.narrows());
    }

    ScopeMemory memory;
    memory.saved.insert("/Users/ann", q);
    // Scopes are looked up by their exact text. The same folder with a trailing slash is not found
    // and gives a default query.
    EXPECT_EQ(memory.restored("/Users/ann"), q);
    EXPECT_EQ(memory.restored("/Users/ann/"), Query{});
    EXPECT_EQ(memory.restored("/"), Query{});

    // Each name must lead back to its own value, and parsing is strict: "Video" with a capital and
    // an unknown word give nothing.
    for (Kind kind : allKinds())
        EXPECT_EQ(kindFromString(toString(kind)), kind);
    EXPECT_EQ(kindFromString("Video"), nullopt);
    for (LocationBucket bucket : allLocationBuckets())
        EXPECT_EQ(locationBucketFromString(toString(bucket)), bucket);
    EXPECT_EQ(locationBucketFromString("trash"), nullopt);
    EXPECT_EQ(title(ViewMode::forgotten), "Forgotten");
}

} // namespace
