// Many generated paths, thrown at the guarded moves of both routes (fixture
// Trash and the freedesktop Trash), over a tree of protected and unprotected
// places: nothing protected may ever move.
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SystemJunkDeletionGuard.h"
#include "system/trash/TrashService.h"

#include "system/PathFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

#include <sys/stat.h>

namespace {

using TestEnvironment::ScopedEnv;

using Identity = TestEnvironment::FileIdentity;
using TestEnvironment::identityOf;
using TestEnvironment::touch;

// root/home is the home (and in fixture mode the fixture); root/outside and
// root/homeX lie beside it.
struct SafetyTree {
    TestEnvironment::ThrowawayFolder dir{PathFixtures::unitTestFolderTemplate("trash-safety")};
    QString root = QDir(dir.path()).canonicalPath();
    QString home = root + "/home";
    QHash<QString, Identity> protectedPlaces;

    QStringList movable() const
    {
        return {home + "/Library/Caches/app/cache.bin", home + "/Library/Caches/app/sub/c2",
                home + "/Library/Caches/Caf\u00e9/x", home + "/Library/Caches/Cafe\u0301/y",
                home + "/Library/Caches/line\nbreak", home + "/Library/Logs/l.log", home + "/work/a.txt",
                home + "/work/b/deep.txt"};
    }

    void build()
    {
        const QStringList kept{home + "/Documents/secret.txt",
                               home + "/Documents/sub/s2.txt",
                               home + "/Desktop/d.txt",
                               home + "/Pictures/p.jpg",
                               home + "/Library/Application Support/Larkspan/own.json",
                               home + "/Library/Mobile Documents/com~apple~CloudDocs/c.txt",
                               home + "/.Trash/old.txt",
                               home + "/.local/share/Trash/files/old",
                               root + "/outside/o.txt",
                               root + "/homeX/s.txt"};
        for (const QString& path : kept)
            touch(path);
        refill();
        QFile::link(root + "/outside", home + "/Library/Caches/link-out");
        QFile::link(home + "/Documents", home + "/Library/Caches/link-docs");
        QFile::link(home + "/Library/Caches/loop2", home + "/Library/Caches/loop1");
        QFile::link(home + "/Library/Caches/loop1", home + "/Library/Caches/loop2");
        QFile::link(home + "/Documents/secret.txt", home + "/Library/Caches/link-file");
        QFile::link(root + "/outside/o.txt", home + "/Library/Caches/link-o");

        // Protected: every kept item and the folders above it, the home's
        // named folders, the links themselves (they sit in a folder that
        // never moves, so only a move of the link itself could take one)
        // and the home.
        QStringList places = kept;
        for (const QString& path : kept)
            for (QString p = QFileInfo(path).absolutePath(); p.startsWith(root + "/"); p = QFileInfo(p).absolutePath())
                places << p;
        places << home << home + "/Library" << home + "/Library/Caches" << home + "/Library/Logs"
               << home + "/Library/Caches/link-out" << home + "/Library/Caches/link-docs" << home + "/Library/Caches/loop1"
               << home + "/Library/Caches/loop2" << home + "/Library/Caches/link-file" << home + "/Library/Caches/link-o";
        for (const QString& place : places) {
            const std::optional<Identity> identity = identityOf(place);
            ASSERT_TRUE(identity) << qPrintable(place);
            protectedPlaces.insert(place, *identity);
        }
    }

    void refill()
    {
        for (const QString& path : movable())
            touch(path);
    }
};

QString generate(std::mt19937& random, const SafetyTree& tree)
{
    static const QStringList pieces{
        "Documents", "documents", "DOCUMENTS", "Desktop", "Pictures", "Library", "Caches", "Logs", "app",
        "sub", "cache.bin", "c2", "l.log", "secret.txt", "s2.txt", "d.txt", "work", "a.txt", "b", "deep.txt",
        "link-out", "link-docs", "loop1", "loop2", "link-file", "link-o", "..", ".", "", "Application Support",
        "Larkspan", "own.json", "Mobile Documents", "com~apple~CloudDocs", ".Trash", ".local", "share", "Trash",
        "files", "old", "outside", "o.txt", "homeX", "home", "Caf\u00e9", "Cafe\u0301", "CAF\u00c9", "x", "y",
        "line\nbreak", "line", "break"};
    const QStringList starts{tree.home, tree.root, "~", "", " " + tree.home, tree.home + "/", "relative",
                             tree.home + "/Library/Caches", tree.home + "/work"};
    auto pick = [&](const QStringList& list) { return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)]; };
    QString path = pick(starts);
    const int depth = std::uniform_int_distribution<int>(0, 6)(random);
    for (int i = 0; i < depth; ++i)
        path += (std::bernoulli_distribution(0.1)(random) ? "//" : "/") + pick(pieces);
    if (std::bernoulli_distribution(0.15)(random))
        path += "/";
    return path;
}

void expectNothingProtectedMoved(const SafetyTree& tree, const QString& afterPath)
{
    for (auto it = tree.protectedPlaces.cbegin(); it != tree.protectedPlaces.cend(); ++it)
        ASSERT_EQ(identityOf(it.key()), std::optional<Identity>(it.value()))
            << "protected " << qPrintable(it.key()) << " changed after moving " << qPrintable(afterPath);
}

// Paths built to slip past a lexical check: ".." after a link, links to
// protected places, and a path that reads differently to the kernel.
QStringList crafted(const SafetyTree& tree)
{
    const QString caches = tree.home + "/Library/Caches";
    return {caches + "/link-out/../homeX",      caches + "/link-out/../homeX/s.txt",
            caches + "/link-docs/../Documents", caches + "/link-docs/secret.txt",
            caches + "/link-docs/../app",       caches + "/link-file",
            caches + "/loop1/x",                caches + "/link-o",
            "~/Library/Caches/link-docs/",      tree.home + "/Library/Caches/app/../../Caches/link-docs",
            tree.home + "/.local",              tree.home + "/.local/share",
            tree.root + "/outside",             tree.root + "/homeX",
            tree.home + "/work/../../outside"};
}

void run(SafetyTree& tree, const std::function<bool(const QString&)>& guardedMove, unsigned seed, int rounds)
{
    std::mt19937 random(seed);
    int moves = 0;
    const QStringList first = crafted(tree);
    for (int i = 0; i < rounds; ++i) {
        const QString path = i < first.size() ? first[i] : generate(random, tree);
        if (guardedMove(path))
            ++moves;
        expectNothingProtectedMoved(tree, path);
        if (::testing::Test::HasFatalFailure())
            return;
        tree.refill();
    }
    // The generator must reach the movable items, or the run proves nothing.
    EXPECT_GT(moves, rounds / 100);
}

// Each route is a suite of its own, so each runs in its own process and limit.
TEST(TrashSafetyFixtureRoute, NeverMovesAProtectedPlace)
{
    LarkspanRuntime::resetForTesting();
    SafetyTree tree;
    tree.build();
    ScopedEnv fixture("LARKSPAN_FIXTURE_HOME", tree.home.toUtf8());
    ScopedEnv data("XDG_DATA_HOME", (tree.home + "/.local/share").toUtf8());
    run(tree, [&](const QString& path) {
        const auto landing = TrashService::move(path);
        if (landing) {
            EXPECT_EQ(QFileInfo(*landing).absolutePath(), tree.home + "/.Trash") << qPrintable(path);
        }
        return bool(landing);
    }, 7, 3000);
    LarkspanRuntime::resetForTesting();
}

TEST(TrashSafetyRealRoute, NeverMovesAProtectedPlace)
{
    LarkspanRuntime::resetForTesting();
    SafetyTree tree;
    tree.build();
    ScopedEnv data("XDG_DATA_HOME", (tree.home + "/.local/share").toUtf8());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tree.root); // a stray relative move would land beside the tree
    run(tree, [&](const QString& path) {
        // The guard first, as every caller does just before the move.
        if (SystemJunkDeletionGuard::refusal(path, tree.home, std::nullopt))
            return false;
        const auto landing = TrashService::move(path);
        if (landing) {
            EXPECT_EQ(QFileInfo(*landing).absolutePath(), tree.home + "/.local/share/Trash/files")
                << qPrintable(path);
        }
        return bool(landing);
    }, 11, 3000);
    QDir::setCurrent(previous);
    EXPECT_FALSE(QFileInfo::exists(tree.root + "/files"));
    LarkspanRuntime::resetForTesting();
}

} // namespace
