// Generated paths over a Linux host's layout: its system folders, other
// people's homes (some differing from the user's only in case or Unicode
// spelling), the administrator's home, removable drives and the user's
// personal folders. Every rule set must keep what the host protects: the
// System Junk rules never allow it, the deletion guard refuses it, and the
// Disk Map rules refuse what must stay whole.
#include "junk/rules/SystemJunkClassifier.h"
#include "platform/HostLayout.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/protection/SystemJunkDeletionGuard.h"

#include "system/PathFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

bool inside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// What the host protects, written from its layout's description rather
// than from the rules' code; `lexical` is the path as the kernel reads it.
struct Oracle {
    QString home;
    QStringList personal;

    // Never removed by anyone, and refused by the Disk Map rules too.
    bool keptWhole(const QString& lexical) const
    {
        static const QStringList systemTrees{"/boot", "/proc", "/sys",   "/dev",  "/run",   "/usr",  "/etc",
                                             "/lib",  "/lib32", "/lib64", "/bin", "/sbin",  "/var",  "/srv",
                                             "/opt",  "/snap", "/tmp"};
        static const QStringList drives{"/media", "/run/media", "/mnt"};
        if (lexical == QLatin1String("/") || lexical == QLatin1String("/home"))
            return true;
        for (const QString& tree : systemTrees + drives) {
            // A home in the temporary folder (a fixture's) is a home there.
            const bool temporaryHome = tree == QLatin1String("/tmp") && inside(home, tree) && inside(lexical, home);
            if (inside(lexical, tree) && !temporaryHome)
                return true;
        }
        if (inside(lexical, "/root") && !inside(home, "/root"))
            return true;
        if (lexical.startsWith(QLatin1String("/home/"))) {
            const QString owner = lexical.mid(6).section(QLatin1Char('/'), 0, 0);
            return owner != home.mid(6).section(QLatin1Char('/'), 0, 0); // compared exactly
        }
        return false;
    }

    // Never removed: the above, the home itself and its personal folders
    // (installers in Downloads excepted).
    bool neverRemoved(const QString& lexical) const
    {
        if (keptWhole(lexical) || lexical == home)
            return true;
        for (const QString& folder : personal) {
            if (!inside(lexical, folder))
                continue;
            const bool installer = folder == home + "/Downloads" && lexical != folder
                && (lexical.endsWith(".dmg") || lexical.endsWith(".iso"));
            if (!installer)
                return true;
        }
        return false;
    }
};

QString generate(std::mt19937& random, const QString& home)
{
    static const QStringList starts{
        "/home/ann", "/home/ann", "/home/ann", "/home", "/home/Ann", "/home/ANN", "/home/anna", "/home/bob",
        "/home/Zoe\u0301", "/home/Zo\u00eb", "/root", "/", "/media/ann/USB", "/media/ann", "/run/media/ann/Disk",
        "/mnt/backup", "/media", "/usr", "/etc", "/var", "/boot", "/proc", "/sys", "/dev", "/run", "/srv", "/opt",
        "/lib64", "/tmp", "~", "~/", "~/.cache"};
    static const QStringList pieces{
        "Documents", "documents", "Videos", "Templates", ".ssh", ".gnupg", ".cache", "Library", "Caches",
        "node_modules", "x", "..", ".", "", "Downloads", "setup.dmg", "notes.txt", "ann", "bob", "Ann",
        ".Trash-1000", "files", "home", "media", "USB", "proj", "Zo\u00eb", "Zoe\u0301", "root", "mnt"};
    auto pick = [&](const QStringList& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random)];
    };
    QString path = pick(starts);
    if (path.startsWith(QLatin1Char('~')))
        path = home + path.mid(1);
    const int depth = std::uniform_int_distribution<int>(0, 5)(random);
    for (int i = 0; i < depth; ++i)
        path += (std::bernoulli_distribution(0.1)(random) ? "//" : "/") + pick(pieces);
    if (std::bernoulli_distribution(0.1)(random))
        path += "/";
    return path;
}

void run(const QString& home, unsigned seed)
{
    HostLayout layout = PathFixtures::linuxLayout(
        {"/", "/home", "/media/ann/USB", "/run/media/ann/Disk", "/mnt/backup"}, "/home");
    const QStringList personal{home + "/Desktop", home + "/Documents", home + "/Downloads", home + "/Videos",
                               home + "/Templates", home + "/.ssh", home + "/.gnupg"};
    layout.personalFolders = [personal](const QString&) { return personal; };
    ScopedHostLayout host(layout);
    const Oracle oracle{home, personal};

    std::mt19937 random(seed);
    int open = 0;
    for (int i = 0; i < 800; ++i) {
        const QString path = generate(random, home);
        const QString lexical = SpaceMapProtection::lexical(path);
        if (oracle.neverRemoved(lexical)) {
            EXPECT_TRUE(SystemJunkClassifier::isProtectedRoot(path, home)) << qPrintable(path);
            EXPECT_FALSE(SystemJunkClassifier::isDeletableLocation(path, home)) << qPrintable(path);
            EXPECT_TRUE(SystemJunkDeletionGuard::refusal(path, home, std::nullopt).has_value()) << qPrintable(path);
        } else {
            ++open;
        }
        if (oracle.keptWhole(lexical)) {
            EXPECT_TRUE(SpaceMapProtection::refusal(path, "/", home, std::nullopt, {}, std::nullopt, false).has_value())
                << qPrintable(path);
        }
        if (::testing::Test::HasFailure())
            return;
    }
    // Paths the rules may allow must come up too, or the run proves nothing.
    EXPECT_GT(open, 40);
}

TEST(ProtectionRulesProperty, TheLinuxTableAndRemovableDrivesHold)
{
    LarkspanRuntime::resetForTesting();
    run("/home/ann", 5);
    run("/home/Zo\u00eb", 6);
    run("/root", 7);
    run("/tmp/fixture", 8);
}

} // namespace
