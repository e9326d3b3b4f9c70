// Bind mounts thrown at the gates and the movers, in a forked child with a
// mount namespace of its own: a protected folder shown under a harmless name
// elsewhere (a view) is judged where it really is and never moved, and a
// mount point, or a folder holding one, never leaves with a move.
#include "junk/rules/SystemJunkClassifier.h"
#include "platform/PlatformTrash.h"
#include "system/trash/FixtureTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/SystemJunkDeletionGuard.h"

#include "system/PathFixtures.h"
#include "support/MountNamespace.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

using TestEnvironment::ScopedEnv;
using TestEnvironment::touch;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A home below /tmp (the rules protect every other temporary place), whose
// Documents hold a secret.
struct ViewTree {
    TestEnvironment::ThrowawayFolder dir{PathFixtures::unitTestFolderTemplate("views")};
    QString root = QDir(dir.path()).canonicalPath();
    QString home = root + "/home/ann";
    QString caches = home + "/Library/Caches";
    ScopedEnv dataHome{"XDG_DATA_HOME", QFile::encodeName(root + "/home/ann/.local/share")};

    ViewTree()
    {
        touch(home + "/Documents/secret.txt", "secret");
        for (const char* folder : {"/Library/Caches/v", "/Library/Caches/plain", "/.local/share/Trash/files"})
            QDir().mkpath(home + QString::fromUtf8(folder));
        QDir().mkpath(root + "/whole");
    }
};

TEST(BindMountViews, AProtectedFolderShownElsewhereIsJudgedWhereItIsAndNeverMoved)
{
    ViewTree t;
    const QString secret = t.caches + "/v/secret.txt";
    const QString trash = "/.Trash-" + QString::number(::geteuid());
    const QByteArray report = MountNamespace::inChild(
        [&] {
            // ~/Documents shown inside the caches, and the whole home elsewhere.
            return MountNamespace::bind(t.home + "/Documents", t.caches + "/v")
                && MountNamespace::bind(t.home, t.root + "/whole");
        },
        [&] {
            QByteArray problems;
            if (!SystemJunkClassifier::isProtectedRoot(secret, t.home))
                problems += "not a protected root; ";
            if (SystemJunkClassifier::isDeletableLocation(secret, t.home))
                problems += "offered by System Junk; ";
            if (SystemJunkDeletionGuard::refusal(secret, t.home, std::nullopt) != FixtureDeletionError::protectedItem)
                problems += "passed the deletion guard; ";
            if (SystemJunkDeletionGuard::refusal(secret, t.home, t.home) != FixtureDeletionError::protectedItem)
                problems += "passed the deletion guard in fixture mode; ";
            const auto fixtureMove = FixtureTrash::move(secret, t.home);
            if (fixtureMove || fixtureMove.error().kind != FixtureTrash::MoveError::Kind::protectedItem)
                problems += "the fixture Trash took it; ";
            // The whole home shown elsewhere: its Documents stay as the
            // home's own do (by a rule, whichever: the view lies in the
            // temporary folder, outside the home).
            const auto ruleOf = [&](const QString& path) {
                return SpaceMapProtection::refusal(path, "/", t.home, std::nullopt, {}, std::nullopt, false);
            };
            const std::optional<SpaceMapRule> rule = ruleOf(t.root + "/whole/Documents");
            if (!rule || ruleOf(t.home + "/Documents") != SpaceMapRule::homeFolder)
                problems += "Disk Map rule " + QByteArray::number(rule ? int(*rule) : -1) + "; ";

            // The mover sees another mount: a view is no volume, so no Trash
            // is made at its top (inside Documents) and nothing moves.
            const auto moved = PlatformTrash::moveToTrash(secret);
            if (moved)
                problems += "moved to " + moved->toUtf8() + "; ";
            else if (moved.error().kind != PlatformTrash::MoveError::Kind::NoSafeTrash)
                problems += "refused as " + QByteArray::number(int(moved.error().kind)) + "; ";
            if (QFileInfo::exists(t.home + "/Documents" + trash))
                problems += "made a Trash inside Documents; ";
            if (contentOf(t.home + "/Documents/secret.txt") != "secret")
                problems += "the secret left; ";
            return problems;
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
    EXPECT_EQ(contentOf(t.home + "/Documents/secret.txt"), QByteArray("secret"));
    EXPECT_FALSE(QFileInfo::exists(t.home + "/Documents" + trash));
}

TEST(BindMountViews, TheFixtureTrashLeavesMountPointsAndFoldersHoldingOne)
{
    ViewTree t;
    for (const char* folder : {"/mnt", "/holder/inner", "/shown", "/plain"})
        QDir().mkpath(t.caches + QString::fromUtf8(folder));
    touch(t.caches + "/holder/keep", "kept");
    touch(t.caches + "/plain/cache.bin", "cache");
    const QByteArray report = MountNamespace::inChild(
        [&] {
            return MountNamespace::tmpfs(t.caches + "/mnt") && MountNamespace::tmpfs(t.caches + "/holder/inner")
                && MountNamespace::bind(t.caches + "/plain", t.caches + "/shown");
        },
        [&] {
            QByteArray problems;
            for (const QString& name : {QString("mnt"), QString("holder"), QString("shown")}) {
                const auto moved = FixtureTrash::move(t.caches + "/" + name, t.home);
                if (moved)
                    problems += "moved " + name.toUtf8() + "; ";
                else if (moved.error().kind != FixtureTrash::MoveError::Kind::mountPoint)
                    problems += "refused " + name.toUtf8() + " as " + QByteArray::number(int(moved.error().kind)) + "; ";
            }
            if (contentOf(t.caches + "/holder/keep") != "kept")
                problems += "the holder's file left; ";
            // What is not mounted still moves.
            if (!FixtureTrash::move(t.caches + "/plain/cache.bin", t.home))
                problems += "refused a plain item; ";
            return problems;
        });
    if (report == "skip")
        GTEST_SKIP() << "mounts are not allowed here";
    EXPECT_EQ(report, QByteArray());
    EXPECT_TRUE(QFileInfo::exists(t.caches + "/holder/keep"));
    EXPECT_TRUE(QDir(t.caches + "/mnt").exists());
}

} // namespace
