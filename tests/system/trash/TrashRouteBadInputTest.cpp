// Generated paths thrown at the Trash route as an attacker would: a home
// beside other homes whose names differ only in case or spelling, links
// swapped in by a racing thread, file systems mounted inside the tree (in a
// forked child with a mount namespace of its own), names at the file
// system's limit and names that are not UTF-8. Through the guarded movers of
// both routes and then the emptier: nothing behind a link, no mount point
// and nothing holding one ever moves or is deleted, every move lands in a
// Trash with its record, every refusal is reported as one, nothing hangs.
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SystemJunkDeletionGuard.h"
#include "system/trash/TrashEmptier.h"
#include "system/trash/TrashService.h"

#include "system/PathFixtures.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestEnvironment::ScopedEnv;

using Identity = TestEnvironment::FileIdentity;
using TestEnvironment::identityOf;
using TestEnvironment::touch;

// Writes a file whose name is raw bytes (perhaps not UTF-8).
void touchRaw(const QString& folder, const QByteArray& name)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, "raw", 3);
        ::close(fd);
    }
}

const QString kLong = QString(255, QChar('L'));
const QString kLongAccented = QString(127, QChar(0x00e9)) + "z"; // 255 bytes

// R/home/ann is the home; R/home/Ann, R/home/ANN and two spellings of
// "Zoë" are other people's homes; R/outside is only ever reached through
// links; in the mount variant R/home/ann/work/mnt shows R/bound-src through
// a bind mount and R/home/ann/work/vol is a file system of its own.
struct RouteTree {
    // Removed by its bytes (some names are not UTF-8), never across a mount
    // and never through a link.
    TestEnvironment::ThrowawayFolder dir{PathFixtures::unitTestFolderTemplate("bad-input")};
    QString root = QDir(dir.path()).canonicalPath();
    QString home = root + "/home/ann";
    QString trash = home + "/.local/share/Trash";
    QHash<QString, Identity> kept; // what must never move or go

    QStringList movable() const
    {
        return {home + "/Library/Caches/app/cache.bin", home + "/Library/Caches/app/sub/c2",
                home + "/Library/Caches/Caf\u00e9/x", home + "/Library/Caches/Cafe\u0301/y",
                home + "/Library/Caches/" + kLong, home + "/Library/Caches/" + kLongAccented,
                home + "/Library/Logs/l.log", home + "/work/a.txt", home + "/work/b/deep.txt",
                home + "/work/swap/item", home + "/work/holder/plain", home + "/work/vol/on-volume",
                root + "/home/Ann/Library/Caches/c", root + "/home/ANN/x", root + "/home/Zo\u00eb/x",
                root + "/home/Zoe\u0308/x"};
    }

    void build()
    {
        for (const QString& path : QStringList{root + "/outside/keep.txt", root + "/outside/nested/deep.txt",
                                    root + "/bound-src/shown.txt", home + "/work/holder/inner/.keep"})
            touch(path, "kept");
        QDir().mkpath(home + "/work/mnt");
        QDir().mkpath(home + "/work/vol");
        QDir().mkpath(trash + "/files");
        QDir().mkpath(trash + "/info");
        // A folder whose names are not UTF-8 moves whole.
        touchRaw(home + "/Library/Caches/raw", "caf\xe9");
        touchRaw(home + "/Library/Caches/raw", "\xff\xfe");
        refill();
        QFile::link(root + "/outside", home + "/Library/Caches/link-out");
        QFile::link(root + "/outside/keep.txt", home + "/Library/Caches/link-file");
        QFile::link(home + "/Library/Caches/loop2", home + "/Library/Caches/loop1");
        QFile::link(home + "/Library/Caches/loop1", home + "/Library/Caches/loop2");
        for (const QString& place : QStringList{root + "/outside", root + "/outside/keep.txt", root + "/outside/nested",
                                     root + "/outside/nested/deep.txt", root + "/bound-src",
                                     root + "/bound-src/shown.txt", trash, trash + "/files", trash + "/info"}) {
            const std::optional<Identity> identity = identityOf(place);
            if (identity)
                kept.insert(place, *identity);
        }
    }

    void refill()
    {
        for (const QString& path : movable())
            touch(path);
    }

    // Mount points and the folders that hold one, once they are mounted.
    void keepMounts()
    {
        for (const QString& place : QStringList{home + "/work/mnt", home + "/work/vol", home + "/work/holder",
                                     home + "/work/holder/inner"})
            if (const std::optional<Identity> identity = identityOf(place))
                kept.insert(place, *identity);
    }
};

QString generate(std::mt19937& random, const RouteTree& tree)
{
    static const QStringList pieces{
        "Library", "Caches", "Logs", "app", "sub", "cache.bin", "c2", "l.log", "work", "a.txt", "b", "deep.txt",
        "swap", "item", "keep.txt", "nested", "mnt", "shown.txt", "vol", "on-volume", "holder", "inner", "plain",
        "link-out", "link-file", "loop1", "loop2", "raw", "..", ".", "", "Caf\u00e9", "Cafe\u0301", "x", "y",
        ".local", "share", "Trash", "files", "info", "outside", "home", "ann", "Ann", "ANN", "Zo\u00eb",
        "Zoe\u0308", "c", kLong, kLongAccented, kLong + "x"};
    const QStringList starts{tree.home, tree.root, tree.root + "/home", "~", tree.home + "/Library/Caches",
                             tree.home + "/work", tree.root + "/home/Ann"};
    auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };
    const double kind = std::uniform_real_distribution<double>(0, 1)(random);
    if (kind < 0.6) {
        // A real item, its folder, or the item reached through a link or
        // past a "..".
        QString path = pick(tree.movable());
        if (std::bernoulli_distribution(0.3)(random))
            path = QFileInfo(path).absolutePath();
        if (kind < 0.2) {
            QStringList parts = path.split('/');
            const qsizetype at = std::uniform_int_distribution<qsizetype>(1, parts.size() - 1)(random);
            parts.insert(at, pick({"link-out", "..", "swap", "loop1", "mnt"}));
            path = parts.join('/');
        }
        return path;
    }
    QString path = pick(starts);
    const int depth = std::uniform_int_distribution<int>(0, 5)(random);
    for (int i = 0; i < depth; ++i)
        path += QLatin1Char('/') + pick(pieces);
    return path;
}

// Swaps R/home/ann/work/swap between the real folder and a link to the
// outside folder, as fast as it can, until told to stop.
class Racer {
public:
    explicit Racer(const RouteTree& tree)
        : m_swap(QFile::encodeName(tree.home + "/work/swap")), m_real(QFile::encodeName(tree.home + "/work/swap-real")),
          m_target(QFile::encodeName(tree.root + "/outside"))
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                if (::rename(m_swap.constData(), m_real.constData()) == 0) {
                    (void)::symlink(m_target.constData(), m_swap.constData());
                    std::this_thread::yield();
                    ::unlink(m_swap.constData());
                    (void)::rename(m_real.constData(), m_swap.constData());
                }
                std::this_thread::yield();
            }
        });
    }
    ~Racer()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    QByteArray m_swap, m_real, m_target;
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

bool landedInATrash(const QString& landing, const RouteTree& tree)
{
    const QString folder = QFileInfo(landing).absolutePath();
    return folder == tree.trash + "/files" || folder.endsWith("/.Trash-" + QString::number(::geteuid()) + "/files");
}

bool hasRecord(const QString& landing)
{
    const QFileInfo landed(landing);
    const QString info = QFileInfo(landed.absolutePath()).absolutePath() + "/info/" + landed.fileName() + ".trashinfo";
    QFile file(info);
    return file.open(QIODevice::ReadOnly) && file.readAll().startsWith("[Trash Info]\nPath=");
}

// The whole run; answers what went wrong (empty when nothing did).
QByteArray scenario(RouteTree& tree, bool fixtureRoute, unsigned seed, int rounds)
{
    QByteArray problems;
    const auto problem = [&](const QByteArray& text) {
        if (problems.size() < 4000)
            problems += text + "\n";
    };
    const auto checkKept = [&](const QString& after) {
        for (auto it = tree.kept.cbegin(); it != tree.kept.cend(); ++it)
            if (identityOf(it.key()) != std::optional<Identity>(it.value()))
                problem("kept place " + it.key().toUtf8() + " changed after " + after.toUtf8());
    };

    std::mt19937 random(seed);
    int moves = 0;
    int done = 0;
    // A time budget as well as a count: under sanitizers on a loaded
    // machine the rounds run many times slower, and the run stays bounded.
    QElapsedTimer budget;
    budget.start();
    {
        const Racer racer(tree);
        for (int i = 0; i < rounds && problems.isEmpty() && budget.elapsed() < 15000; ++i, ++done) {
            const QString path = generate(random, tree);
            const bool racing = path.contains("/swap");
            const std::optional<Identity> before = identityOf(path);
            const bool guarded = SystemJunkDeletionGuard::refusal(
                path, tree.home, fixtureRoute ? std::optional<QString>(tree.home) : std::nullopt).has_value();
            if (!guarded) {
                const auto landing = TrashService::move(path);
                if (landing) {
                    ++moves;
                    if (fixtureRoute ? QFileInfo(*landing).absolutePath() != tree.home + "/.Trash"
                                     : !landedInATrash(*landing, tree) || !hasRecord(*landing))
                        problem("moved " + path.toUtf8() + " to " + landing->toUtf8());
                } else {
                    if (landing.error().description().isEmpty())
                        problem("a refusal without words for " + path.toUtf8());
                    if (!racing && before && identityOf(path) != before)
                        problem("refused, yet " + path.toUtf8() + " changed");
                }
            }
            checkKept(path);
            tree.refill();
        }
    }
    if (moves < done / 50 || done < 100)
        problem("the generator reached only " + QByteArray::number(moves) + " movable items");
    if (fixtureRoute)
        return problems;

    // The emptier, on what the moves left plus entries of its own: links
    // out of the Trash and names that are not UTF-8.
    const QString files = tree.trash + "/files";
    QFile::link(tree.root + "/outside", files + "/link-out");
    QFile::link(tree.root + "/outside/keep.txt", files + "/link-file");
    touchRaw(files, "caf\xe9.txt");
    touchRaw(files, "\xff");
    const TrashInventory inventory = TrashEmptier::inventory(files);
    const TrashEmptyResult result = TrashEmptier::perform(
        TrashEmptyWork(TrashEmptyPermit(inventory)),
        [](const QString& root) { return std::make_unique<ProductionTrashDeleter>(root); });
    checkKept("emptying");
    if (result.deleted + result.left.size() != inventory.items.size() + inventory.left.size())
        problem("the emptier accounted " + QByteArray::number(result.deleted) + " + "
                + QByteArray::number(result.left.size()) + " of "
                + QByteArray::number(inventory.items.size() + inventory.left.size()) + " entries");
    QStringList leftNames;
    for (const TrashLeft& entry : result.left)
        leftNames << entry.name;
    for (const QString& name : QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!leftNames.contains(name))
            problem("still in the Trash but not reported: " + name.toUtf8());
    if (!leftNames.contains("link-out") || !leftNames.contains("link-file"))
        problem("a link out of the Trash was not refused");
    return problems;
}

class TrashRouteBadInput : public ::testing::Test {
protected:
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }
};

TEST_F(TrashRouteBadInput, TheRealRouteAndTheEmptierWithMountsAndARacingThread)
{
    RouteTree tree;
    tree.build();
    ScopedEnv data("XDG_DATA_HOME", (tree.home + "/.local/share").toUtf8());
    QElapsedTimer clock;
    clock.start();
    const QByteArray report = MountNamespace::inChild(
        [&] {
            return MountNamespace::bind(tree.root + "/bound-src", tree.home + "/work/mnt")
                && MountNamespace::tmpfs(tree.home + "/work/vol")
                && MountNamespace::tmpfs(tree.home + "/work/holder/inner");
        },
        [&]() -> QByteArray {
            tree.keepMounts();
            return scenario(tree, false, 17, 1500);
        },
        55);
    if (report == "skip") {
        // Without mounts the rest still runs, here in the test process.
        EXPECT_EQ(scenario(tree, false, 17, 1500).toStdString(), "");
    } else {
        EXPECT_EQ(report.toStdString(), "");
    }
    EXPECT_LT(clock.elapsed(), 60000);
}

TEST_F(TrashRouteBadInput, TheFixtureRouteWithARacingThread)
{
    RouteTree tree;
    tree.build();
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", tree.home.toUtf8());
    ScopedEnv data("XDG_DATA_HOME", (tree.home + "/.local/share").toUtf8());
    EXPECT_EQ(scenario(tree, true, 23, 1500).toStdString(), "");
}

} // namespace
