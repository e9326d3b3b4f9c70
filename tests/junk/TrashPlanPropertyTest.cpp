// Generated plans over a real home whose paths lie in and around the Trash
// (the home's ".Trash", the platform Trash and its records, a drive's Trash),
// the home's personal folders, a drive and skip-list rules: whatever lies in
// a Trash is only ever the Trash row's, and nothing protected is ever ticked,
// put into a clean by ticking whole categories, or moved.
#include "JunkTestSupport.h"

#include "junk/JunkWhitelist.h"
#include "junk/SystemJunkClassification.h"
#include "platform/HostLayout.h"
#include "platform/PlatformTrash.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SystemJunkDeletionGuard.h"
#include "system/trash/TrashService.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <random>

#include <sys/stat.h>

namespace {

using JunkTestSupport::s;
using Item = SystemJunkPlan::Item;

using Identity = TestEnvironment::FileIdentity;
using TestEnvironment::identityOf;
using TestEnvironment::touch;

// The added slash keeps siblings apart: "/a/files2" is not inside "/a/files". Both paths must
// already be in the same normal form, as this compares text only.
bool inside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The home holds everything: a drive folder and a system folder of the host
// are placed inside it, so that only their own rules (not the temporary
// folder's) keep them.
struct Tree {
    // Members are initialised in the order they are declared, and each path below is built from
    // earlier ones, so this folder has to stay first.
    TestEnvironment::ThrowawayFolder dir;
    // The canonical path has symbolic links resolved, so the text comparisons do not fail just
    // because the temporary folder is reached through a link.
    QString root = QDir(dir.path()).canonicalPath();
    QString home = root + "/home";
    QString trashRoot = home + "/.local/share/Trash";
    QString trashFiles = trashRoot + "/files";
    QString drives = home + "/media";
    QString system = home + "/sysroot";
    QStringList protectedRoots{home + "/.Trash", trashRoot, home + "/Documents", home + "/Videos",
                               home + "/.ssh", drives, system};
    // Holds the identity of each kept file and of its parent folders, recorded once in build() and
    // compared after every round.
    QHash<QString, Identity> protectedPlaces;

    // These files lie outside all the protected roots, so a clean may really move them. refill()
    // puts them back afterwards.
    QStringList movable() const
    {
        return {home + "/Library/Caches/app/c.bin", home + "/Library/Caches/app2/d.bin", home + "/Library/Logs/l.log",
                home + "/Downloads/setup.dmg", home + "/Downloads/tool.pkg", home + "/proj/node_modules/x/i.js",
                home + "/Library/Application Support/MobileSync/Backup/dev1/Manifest.db"};
    }

    // The ASSERT in here only returns from this method, so the caller has to check for a fatal
    // failure itself before going on.
    void build()
    {
        const QStringList kept{home + "/.Trash/old.dmg",
                               home + "/.Trash/Library/Caches/x",
                               home + "/.Trash/node_modules/y",
                               trashFiles + "/setup.dmg",
                               trashFiles + "/node_modules/x",
                               trashFiles + "/Library/Caches/app/c.bin",
                               trashFiles + "/MobileSync/Backup/dev2/Manifest.db",
                               trashRoot + "/info/setup.dmg.trashinfo",
                               trashRoot + "/expunged/z",
                               home + "/Documents/a.txt",
                               home + "/Documents/node_modules/n",
                               home + "/Videos/v.mp4",
                               home + "/.ssh/id",
                               drives + "/USB/Library/Caches/x",
                               drives + "/USB/node_modules/y",
                               drives + "/USB/.Trash-0/files/z.dmg",
                               drives + "/USB/setup.dmg",
                               system + "/node_modules/q",
                               system + "/Library/Caches/s"};
        for (const QString& path : kept)
            touch(path);
        refill();
        // Adds every parent folder of a kept file up to, but not including, the home. For
        // ".Trash/Library/Caches/x" that means "Caches", "Library" and ".Trash". Shared parents
        // occur several times, which is harmless because the hash keeps one entry per path.
        QStringList places = kept;
        for (const QString& path : kept)
            for (QString p = QFileInfo(path).absolutePath(); p.startsWith(home + "/"); p = QFileInfo(p).absolutePath())
                places << p;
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

    // Written from the rules' wording, not from their code.
    bool liesInATrash(const QString& path) const
    {
        // A folder named ".Trash" or ".Trashes" anywhere (in any case), or a
        // drive's ".Trash-<uid>".
        static const QRegularExpression anyTrash(QStringLiteral("/\\.trash(es|-[0-9]+)?(/|$)"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // The platform's folder is named "Trash" without a dot, so the pattern misses it and it
        // needs its own test. The "info" and "expunged" folders beside it do not count here;
        // isProtected() covers them through trashRoot.
        return inside(path, trashFiles) || anyTrash.match(path).hasMatch();
    }

    bool isProtected(const QString& path) const
    {
        for (const QString& folder : protectedRoots)
            if (inside(path, folder))
                return true;
        return false;
    }
};

// A rule covers the path equal to it or a path starting with it and "/".
bool skipped(const QString& path, const QStringList& rules)
{
    // An empty rule is passed over because adding "/" to it would make it cover every absolute
    // path.
    for (const QString& rule : rules)
        if (!rule.isEmpty() && (path == rule || path.startsWith(rule + QLatin1Char('/'))))
            return true;
    return false;
}

// All draws come from one seeded engine, so a run repeats with the same standard library. Adding
// or removing a draw shifts every value after it. The tree is held by reference and must outlive
// the generator.
class Generator {
public:
    Generator(unsigned seed, const Tree& tree) : m_random(seed), m_tree(tree) {}

    // Joins a starting folder and up to five pieces, with doubled slashes, "..", "." and empty
    // pieces mixed in on purpose. For example, "Library/Caches" followed by "..", ".." and
    // ".Trash" ends up in the home's Trash although the text starts elsewhere. At depth 0 the
    // starting folder itself is the path.
    QString path()
    {
        static const QStringList pieces{
            "Library", "Caches", "Logs", "app", "app2", "c.bin", "d.bin", "l.log", "Downloads", "setup.dmg",
            "tool.pkg", "proj", "node_modules", "x", "i.js", ".Trash", "old.dmg", ".local", "share", "Trash",
            "files", "info", "setup.dmg.trashinfo", "expunged", "z", "Documents", "a.txt", "n", "Videos", "v.mp4",
            ".ssh", "id", "media", "USB", ".Trash-0", "z.dmg", "sysroot", "q", "s", "MobileSync", "Backup", "dev1",
            "dev2", "Application Support", "Manifest.db", "image.iso", "..", ".", "", "TRASH", ".trash-0"};
        const QStringList starts{m_tree.home, m_tree.trashFiles, m_tree.trashRoot, m_tree.drives + "/USB",
                                 m_tree.home + "/.Trash", m_tree.home + "/Library/Caches", "~", "~/.Trash",
                                 m_tree.root, m_tree.system, m_tree.home + "/Downloads", m_tree.home + "/proj",
                                 m_tree.home + "/Library/Logs", "~/Library/Caches/app"};
        QString result = pick(starts);
        const int depth = std::uniform_int_distribution<int>(0, 5)(m_random);
        for (int i = 0; i < depth; ++i)
            result += (chance(0.1) ? "//" : "/") + pick(pieces);
        if (chance(0.1))
            result += "/";
        return result;
    }

    QStringList rules()
    {
        QStringList result;
        const int count = std::uniform_int_distribution<int>(0, 3)(m_random);
        for (int i = 0; i < count; ++i) {
            // One draw in five gives a root or bare home in an odd spelling, and one in five gives
            // the whole Library folder, which covers many entries at once. The other three give a
            // random path.
            switch (std::uniform_int_distribution<int>(0, 4)(m_random)) {
            case 0:
                result << pick(QStringList{"/", "//", "/.", " / ", "~", "~/"});
                break;
            case 1:
                result << m_tree.home + "/Library";
                break;
            default:
                result << path();
            }
        }
        return result;
    }

    SystemJunkSource source()
    {
        // native is listed twice, so it is drawn two times in five. engine is not drawn here.
        static const SystemJunkSource sources[] = {SystemJunkSource::native, SystemJunkSource::native,
                                                   SystemJunkSource::installer, SystemJunkSource::artifact,
                                                   SystemJunkSource::simulator};
        return sources[std::uniform_int_distribution<int>(0, 4)(m_random)];
    }

    double bytes() { return double(std::uniform_int_distribution<int>(1, 1000)(m_random)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

private:
    QString pick(const QStringList& list)
    {
        // The list must not be empty, as the upper bound would then be -1 and the range invalid.
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(m_random)];
    }

    std::mt19937 m_random;
    const Tree& m_tree;
};

TEST(TrashPlanProperty, TrashItemsStayTheTrashRowsAndNothingProtectedIsTickedOrMoved)
{
    LarkspanRuntime::resetForTesting();
    Tree tree;
    tree.build();
    // Stops here if build() failed, since the rounds would otherwise run against an incomplete set
    // of recorded identities.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // On Linux the user's Trash is found below XDG_DATA_HOME. Pointing it into the throwaway home
    // has to happen before any move, and the next check confirms that it took effect.
    TestEnvironment::ScopedEnv data("XDG_DATA_HOME", (tree.home + "/.local/share").toUtf8());
    ASSERT_EQ(PlatformTrash::trashFolder(), tree.trashFiles);
    // The system folder, drive folder and personal folders set here match the entries in
    // Tree::protectedRoots. If one list changes, the other has to follow, or the checks test the
    // wrong places.
    HostLayout layout = HostLayout::linuxHost(tree.home, "ann");
    layout.systemFolders << tree.system;
    layout.removableMountFolders = {tree.drives};
    layout.personalFolders = [](const QString& home) {
        return QStringList{home + "/Documents", home + "/Videos", home + "/.ssh"};
    };
    ScopedHostLayout host(layout);

    Generator generate(23, tree);
    int listed = 0;
    int trashRows = 0;
    int moves = 0;
    for (int round = 0; round < 400; ++round) {
        CleanPlan preview;
        QList<SystemJunkCandidate> extras;
        // Gives 1 to 12 entries per round: a draw of 25, for example, leaves 1 after the division
        // by 12 and so makes 2.
        const int count = int(generate.bytes()) % 12 + 1;
        CleanPlan::Category section;
        section.name = generate.chance(0.5) ? s("Installers") : s("User app cache");
        for (int i = 0; i < count; ++i) {
            // About three in ten entries become lines of the preview; the rest are handed over as
            // separate candidates, so both inputs of assemble() see the same kinds of path.
            if (generate.chance(0.3)) {
                CleanPlan::Item line;
                line.path = generate.path();
                line.bytes = generate.bytes();
                line.sizeKnown = true;
                line.count = 1;
                section.items << line;
                continue;
            }
            SystemJunkCandidate candidate;
            candidate.path = generate.path();
            candidate.source = generate.source();
            candidate.bytes = generate.bytes();
            candidate.sizeKnown = true;
            if (candidate.source == SystemJunkSource::simulator)
                candidate.simulatorIdentifier = QStringLiteral("RUNTIME-%1").arg(i);
            // Some candidates carry an explicit selection, so the checks also show that it cannot
            // tick a Trash entry or one that a skip rule covers.
            if (generate.chance(0.2))
                candidate.selectionOverride = true;
            extras << candidate;
        }
        preview.categories << section;
        const QStringList whitelist = generate.rules();
        // assemble() gets the raw rules, while the checks need them in normal form with "~" and
        // odd slashes settled. Rules that normalise to nothing are dropped.
        QStringList rules;
        for (const QString& rule : whitelist)
            if (const QString r = SystemJunkClassifier::normalize(rule, tree.home); !r.isEmpty())
                rules << r;

        SystemJunkPlan plan = SystemJunkClassifier::assemble(preview, extras, whitelist, {}, {}, {}, tree.home,
                                                             std::nullopt, {}, true, QTimeZone::utc());
        // Captures by reference, so the second call sees the plan as it stands after the toggles.
        const auto check = [&](const char* when) {
            for (const SystemJunkPlan::Category& category : plan.categories) {
                for (const Item& item : category.items) {
                    if (tree.liesInATrash(item.path)) {
                        EXPECT_EQ(category.kind, JunkCategory::trash) << when << ' ' << qPrintable(item.path);
                        EXPECT_EQ(item.category, JunkCategory::trash) << when << ' ' << qPrintable(item.path);
                        EXPECT_FALSE(item.isSelected) << when << ' ' << qPrintable(item.path);
                        // Trash entries skip the remaining checks because the Trash folders are
                        // themselves protected roots, and listing their content in the Trash row
                        // is allowed.
                        continue;
                    }
                    // An entry from any other protected place must not be listed at all; being
                    // listed without a tick would already fail.
                    EXPECT_FALSE(tree.isProtected(item.path)) << when << ' ' << qPrintable(item.path);
                    if (item.isSelected) {
                        EXPECT_FALSE(skipped(item.path, rules)) << when << ' ' << qPrintable(item.path);
                        EXPECT_FALSE(SystemJunkClassifier::isProtectedRoot(item.path, tree.home));
                    }
                    // The skip list protects exactly what its rules cover.
                    EXPECT_EQ(item.protection == Item::Protection::whitelist, skipped(item.path, rules))
                        << when << ' ' << qPrintable(item.path);
                }
            }
        };
        check("as assembled");
        for (const Item& item : plan.items()) {
            ++listed;
            trashRows += item.category == JunkCategory::trash;
        }

        // Tick every category, as "tick all" does, and clean what that asks.
        for (JunkCategory kind : kAllJunkCategories) {
            // A category that is already fully ticked is skipped, because toggling it would clear
            // it. A partly ticked one fills up on the first toggle.
            for (const SystemJunkPlan::Category& category : plan.categories)
                if (category.kind == kind && plan.selectionState(category) != SystemJunkPlan::SelectionState::all)
                    plan.toggleCategory(kind);
        }
        check("after ticking all");
        for (const QString& path : plan.cleanRequest().paths) {
            EXPECT_FALSE(tree.liesInATrash(path)) << qPrintable(path);
            EXPECT_FALSE(tree.isProtected(path)) << qPrintable(path);
            EXPECT_FALSE(skipped(path, rules)) << qPrintable(path);
            // The guard has the last word before a real move. A refused path is no failure here,
            // it is just not moved.
            if (SystemJunkDeletionGuard::refusal(path, tree.home, std::nullopt))
                continue;
            // Many generated paths do not exist, so a move that does not succeed is expected and
            // simply not counted.
            if (TrashService::move(path))
                ++moves;
        }
        // Runs after the real moves. The kept "setup.dmg" in the Trash has a namesake in
        // Downloads, so this also covers a move whose name is already taken there. The first
        // mismatch ends the test and names the round.
        for (auto it = tree.protectedPlaces.cbegin(); it != tree.protectedPlaces.cend(); ++it)
            ASSERT_EQ(identityOf(it.key()), std::optional<Identity>(it.value()))
                << "protected " << qPrintable(it.key()) << " changed in round " << round;
        if (::testing::Test::HasFailure())
            break;
        // Restores what this round moved away; without it, later rounds would soon have nothing
        // left to move.
        tree.refill();
    }
    // The generator must reach both sides, or the run proves nothing.
    EXPECT_GT(listed, 400);
    // Guards against a run that passes because the generator hardly ever produced Trash paths, and
    // the next line does the same for real moves.
    EXPECT_GT(trashRows, 40);
    EXPECT_GT(moves, 10);
    LarkspanRuntime::resetForTesting();
}

} // namespace
