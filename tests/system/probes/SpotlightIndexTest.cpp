/*
 * Checks how hits and dates are read from a file index, using a fake one whose results, speed and
 * hanging each test sets. A test shares a FakeIndex with the reader it passes in; the reader
 * records the request and starts a Query, which answers by the time passed since its creation.
 * When time runs out, hits keep what can be read so far, while dates give nothing. A query can
 * outlive the call that started it, so tests with slow or stuck queries wait for `queriesEnded`
 * before they finish. The time bounds use the real clock and leave wide margins.
 */
#include "system/probes/SpotlightIndex.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using MetadataProbe::Hit;
using SpotlightIndex::IndexedDates;
using Clock = std::chrono::steady_clock;

namespace {

// The default arguments stand here and may not be repeated at the definition below. A QString path
// picks this overload as the exact match, a QVariant one the next.
QVariantMap item(const QString& path, const QVariant& size = {}, const QVariant& lastUsed = {},
                 const QVariant& added = {});

// An invalid value leaves its key out, so an item can lack an attribute as well as hold one of the
// wrong type.
QVariantMap item(const QVariant& path, const QVariant& size = {}, const QVariant& lastUsed = {},
                 const QVariant& added = {})
{
    QVariantMap map;
    if (path.isValid())
        map.insert(FileIndex::kPath, path);
    if (size.isValid())
        map.insert(FileIndex::kSize, size);
    if (lastUsed.isValid())
        map.insert(FileIndex::kLastUsed, lastUsed);
    if (added.isValid())
        map.insert(FileIndex::kDateAdded, added);
    return map;
}

QVariantMap item(const QString& path, const QVariant& size, const QVariant& lastUsed, const QVariant& added)
{
    // The explicit QVariant selects the other overload; passing `path` as it is would call this
    // function again without end.
    return item(QVariant(path), size, lastUsed, added);
}

// A stand-in index. Its gathering finishes after `gatheringTime`; before
// that only the first `visibleEarly` results can be read. With `stuck` its
// waits ignore the slice and hang until released, like an index that hangs.
struct FakeIndex {
    QList<QVariant> results;
    // Counted from the creation of each query, not from that of the index.
    Clock::duration gatheringTime = 0ms;
    qsizetype visibleEarly = 0;
    bool startable = true;
    bool stuck = false;

    // Held while `isReleased` is set and `requests` grows, and by queries waiting on `released`.
    std::mutex mutex;
    std::condition_variable released;
    bool isReleased = false;
    // Atomic because a query may be destroyed on another thread while the test polls the count
    // without the mutex.
    std::atomic_int queriesEnded{0};
    QList<FileIndex::Request> requests;

    void release()
    {
        {
            // Setting the flag under the mutex keeps a waiter from missing the wake-up between its
            // check and its sleep. The flag stays set, so later stuck waits return at once.
            std::lock_guard lock(mutex);
            isReleased = true;
        }
        released.notify_all();
    }

    class Query final : public FileIndex::Query {
    public:
        // The shared pointer keeps the index alive for a query that outlasts its caller.
        explicit Query(std::shared_ptr<FakeIndex> index) : m_index(std::move(index)) {}
        ~Query() override { ++m_index->queriesEnded; }
        bool isGathered() const override { return Clock::now() >= m_start + m_index->gatheringTime; }
        void wait(std::chrono::milliseconds slice) override
        {
            std::unique_lock lock(m_index->mutex);
            // A stuck query sleeps with no time limit. Otherwise it wakes at the end of the slice
            // or of the gathering, whichever is first: 100 ms into a gathering of 120 ms, a slice
            // of 50 ms lasts only 20. The predicate that is false throughout makes it sleep
            // through stray wake-ups.
            if (m_index->stuck)
                m_index->released.wait(lock, [&] { return m_index->isReleased; });
            else
                m_index->released.wait_until(lock, std::min(Clock::now() + slice, m_start + m_index->gatheringTime),
                                             [] { return false; });
        }
        void stop() override { m_stopped = true; }
        QList<QVariant> results() const override
        {
            // QList::first() must not be asked for more than the list holds, hence the smaller of
            // the two counts.
            return isGathered() ? m_index->results : m_index->results.first(std::min(m_index->visibleEarly, m_index->results.size()));
        }

    private:
        std::shared_ptr<FakeIndex> m_index;
        Clock::time_point m_start = Clock::now();
        bool m_stopped = false;
    };

    static FileIndex::Reader reader(const std::shared_ptr<FakeIndex>& index)
    {
        // The request is recorded before the start can fail, so refused queries are counted too. A
        // null query stands for an index that cannot start.
        return [index](const FileIndex::Request& request) -> std::unique_ptr<FileIndex::Query> {
            {
                std::lock_guard lock(index->mutex);
                index->requests.append(request);
            }
            if (!index->startable)
                return nullptr;
            return std::make_unique<Query>(index);
        };
    }

    void waitForQueriesToEnd(int count)
    {
        TestEnvironment::pollUntil([&] { return queriesEnded >= count; });
    }
};

QList<Hit> hitsOf(const std::shared_ptr<FakeIndex>& index, const QString& scope, qint64 minimum,
                  std::chrono::milliseconds timeout)
{
    auto future = SpotlightIndex::hits(scope, minimum, timeout, FakeIndex::reader(index));
    future.waitForFinished();
    return future.result();
}

// Fixed in UTC, so the comparisons do not depend on the machine's time zone.
const QDateTime kOpened = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);
const QDateTime kAdded = QDateTime(QDate(2023, 1, 15), QTime(8, 30), Qt::UTC);

} // namespace

TEST(SpotlightIndex, HitsKeepTheIndexOrderAndReadSizesLeniently)
{
    auto index = std::make_shared<FakeIndex>();
    index->results = {
        item(QStringLiteral("/v/a.iso"), qint64(5'000'000'000)),
        QVariant(QStringLiteral("not an item")),
        item(QVariant(42), 10),                                 // path is not text
        item(QStringLiteral("/v/b.mov"), QStringLiteral("9e9")), // size is not a number
        item(QStringLiteral("/v/c.dmg")),                        // no size at all
        item(QStringLiteral("/v/d.zip"), 1.5e8),
        item(QStringLiteral("/v/e.bin"), 10'000'000),           // exactly the minimum
    };
    // Entries without a text path are dropped. An unreadable or absent size becomes 0 and the hit
    // stays, although 0 is below the minimum asked for.
    const QList<Hit> expected = {
        {QStringLiteral("/v/a.iso"), 5'000'000'000},
        {QStringLiteral("/v/b.mov"), 0},
        {QStringLiteral("/v/c.dmg"), 0},
        {QStringLiteral("/v/d.zip"), 150'000'000},
        {QStringLiteral("/v/e.bin"), 10'000'000},
    };
    EXPECT_EQ(hitsOf(index, QStringLiteral("/v/"), 10'000'000, 800ms), expected);
    ASSERT_EQ(index->requests.size(), 1);
    // The trailing slash of "/v/" is gone from the request, and hits name no attributes.
    EXPECT_EQ(index->requests.first(), (FileIndex::Request{QStringLiteral("/v"), 10'000'000, {}}));

    index->startable = false;
    EXPECT_TRUE(hitsOf(index, QStringLiteral("/v"), 1, 800ms).isEmpty());
}

TEST(SpotlightIndex, TimeLimitsGivePartialHitsButNoDates)
{
    auto index = std::make_shared<FakeIndex>();
    index->results = {
        item(QStringLiteral("/v/early"), 20, kOpened),
        item(QStringLiteral("/v/late"), 30, kOpened),
    };
    // Far longer than the 150 ms limits below, so only the limit can end those calls.
    index->gatheringTime = 10s;
    index->visibleEarly = 1;

    auto started = Clock::now();
    EXPECT_EQ(hitsOf(index, QStringLiteral("/v"), 1, 150ms), (QList<Hit>{{QStringLiteral("/v/early"), 20}}));
    EXPECT_LT(Clock::now() - started, 2s);

    started = Clock::now();
    // Empty even though one dated item could already be read at this point.
    EXPECT_TRUE(SpotlightIndex::dates(QStringLiteral("/v"), 1, 150ms, FakeIndex::reader(index)).isEmpty());
    EXPECT_LT(Clock::now() - started, 2s);

    // Gathering that finishes within the limit is waited for, not cut short.
    index->gatheringTime = 120ms;
    started = Clock::now();
    EXPECT_EQ(hitsOf(index, QStringLiteral("/v"), 1, 2s).size(), 2);
    EXPECT_EQ(SpotlightIndex::dates(QStringLiteral("/v"), 1, 2s, FakeIndex::reader(index)).size(), 2);
    // Both calls need about 120 ms each. Staying under 1.5 s shows that they return when gathering
    // ends and do not sit out their limit of 2 s.
    EXPECT_LT(Clock::now() - started, 1500ms);
    // Two calls for hits and two for dates were made, so four queries have to end.
    index->waitForQueriesToEnd(4);
}

TEST(SpotlightIndex, DatesNeverKeepTheCallerBeyondTheLimitAndASecond)
{
    auto index = std::make_shared<FakeIndex>();
    index->results = {item(QStringLiteral("/v/a"), 1, kOpened)};
    index->gatheringTime = 1h;
    index->stuck = true;

    const auto started = Clock::now();
    EXPECT_TRUE(SpotlightIndex::dates(QStringLiteral("/v"), 1, 100ms, FakeIndex::reader(index)).isEmpty());
    const auto waited = Clock::now() - started;
    // The limit of 100 ms and the extra second make about 1.1 s. The lower bound shows that the
    // stuck query was given that second, the upper one leaves room for a busy machine.
    EXPECT_GE(waited, 1000ms);
    EXPECT_LT(waited, 2500ms);

    index->release(); // the abandoned thread now finishes into a box nobody reads
    // The query's destructor is the sign that the abandoned thread is done; without the release
    // before it, the query would stay in its wait.
    index->waitForQueriesToEnd(1);
    EXPECT_EQ(index->queriesEnded, 1);
}

TEST(SpotlightIndex, DatesSkipUndatedItemsAndAnswerUnderBothSpellingsOfALinkedScope)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString real = dir.path() + QStringLiteral("/real");
    const QString link = dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));
    // The temporary folder may itself lie behind a link, so the fully resolved path is used for
    // the items.
    const QString realPath = QFileInfo(real).canonicalFilePath();

    auto index = std::make_shared<FakeIndex>();
    index->results = {
        item(realPath + QStringLiteral("/movie.mov"), 1, kOpened, kAdded),
        item(realPath + QStringLiteral("/never.bin"), 1, QVariant(), QVariant()),         // no dates: absent
        item(realPath + QStringLiteral("/text-date.bin"), 1, QStringLiteral("2024-01-01")), // not a date
        item(realPath + QStringLiteral("/added.pkg"), 1, QVariant(), kAdded),
        item(QStringLiteral("/elsewhere/x"), 1, kOpened),
    };
    const auto dates = SpotlightIndex::dates(link + QLatin1Char('/'), 10'000'000, 1s, FakeIndex::reader(index));

    // The last use comes first, the date added second; either may be missing.
    const IndexedDates both{kOpened, kAdded};
    const IndexedDates addedOnly{std::nullopt, kAdded};
    QHash<QString, IndexedDates> expected;
    // Each dated item inside the scope is entered under the real and the linked path, the one
    // outside only under its own: five entries in all.
    expected.insert(realPath + QStringLiteral("/movie.mov"), both);
    expected.insert(link + QStringLiteral("/movie.mov"), both);
    expected.insert(realPath + QStringLiteral("/added.pkg"), addedOnly);
    expected.insert(link + QStringLiteral("/added.pkg"), addedOnly);
    expected.insert(QStringLiteral("/elsewhere/x"), IndexedDates{kOpened, std::nullopt});
    EXPECT_EQ(dates, expected);

    ASSERT_EQ(index->requests.size(), 1);
    // The index is asked with the caller's spelling of the folder, not the resolved one.
    EXPECT_EQ(index->requests.first(),
              (FileIndex::Request{link, 10'000'000, {FileIndex::kPath, FileIndex::kLastUsed, FileIndex::kDateAdded}}));

    // An empty folder asks nothing at all.
    EXPECT_TRUE(SpotlightIndex::dates(QString(), 1, 1s, FakeIndex::reader(index)).isEmpty());
    EXPECT_EQ(index->requests.size(), 1);
}

TEST(SpotlightIndex, PathKeysCoverBothSpellingsOfTheScope)
{
    // `scope` is one spelling of the folder and `folded` the other. The path as given is the first
    // key; the second has the prefix swapped: "/private/tmp/x/a" leaves "/a", which after "/tmp/x"
    // gives "/tmp/x/a".
    struct Case {
        const char* path;
        const char* scope;
        const char* folded;
        QStringList keys;
    };
    // Equal spellings give one key, not a duplicate. "/tmp/xa" starts with the text "/tmp/x" but
    // is not inside that folder, so it gets no second key.
    const Case cases[] = {
        {"/tmp/x/a", "/tmp/x", "/tmp/x", {"/tmp/x/a"}},
        {"/private/tmp/x/a", "/tmp/x", "/private/tmp/x", {"/private/tmp/x/a", "/tmp/x/a"}},
        {"/private/tmp/x", "/tmp/x", "/private/tmp/x", {"/private/tmp/x", "/tmp/x"}},
        {"/tmp/x/a/b", "/tmp/x", "/private/tmp/x", {"/tmp/x/a/b", "/private/tmp/x/a/b"}},
        {"/tmp/xa", "/tmp/x", "/private/tmp/x", {"/tmp/xa"}},
        {"/private/tmp/xa", "/tmp/x", "/private/tmp/x", {"/private/tmp/xa"}},
        {"/other/a", "/tmp/x", "/private/tmp/x", {"/other/a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpotlightIndex::pathKeys(QString::fromUtf8(c.path), QString::fromUtf8(c.scope),
                                           QString::fromUtf8(c.folded)),
                  c.keys)
            << c.path;
}

TEST(SpotlightIndex, TheSystemReaderAnswersNothingAtOnce)
{
    const auto started = Clock::now();
    // With no reader passed, the default one is used. Both calls together must take under 500 ms,
    // so neither limit, 800 ms or 30 s, may be waited out.
    auto future = SpotlightIndex::hits(QDir::homePath(), 1, 800ms);
    future.waitForFinished();
    EXPECT_TRUE(future.result().isEmpty());
    EXPECT_TRUE(SpotlightIndex::dates(QDir::homePath(), 10'000'000, 30s).isEmpty());
    EXPECT_LT(Clock::now() - started, 500ms);
}
