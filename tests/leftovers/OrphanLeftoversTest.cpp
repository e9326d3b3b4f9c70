/*
 * Checks how data left by removed applications is found and, above all, what must never be offered
 * as such. The first tests cover the naming rules that turn an entry's name into a bundle
 * identifier; the scans then build a Library in a temporary home, hand over a list of installed
 * applications and compare the orphans found. The last test generates random trees and puts the
 * same demand on the orphan scan and on the search for one application's related items. Scans that
 * compare complete results run in fixture mode where they can, so that the host's own Library adds
 * nothing.
 */
#include "LeftoverTestSupport.h"

#include "leftovers/OrphanLeftovers.h"
#include "platform/ApplicationRegistry.h"
#include "platform/ProgramIdentity.h"
#include "support/TestEnvironment.h"

#include <random>

using namespace LeftoverTestSupport;
namespace AL = AppLeftovers;

TEST(OrphanNames, IdentifierFromStem)
{
    // An empty id column means that no identifier was found. "ABCDE12345.group.com.gone.editor"
    // loses the team and then the group prefix, and empty parts between dots are dropped. At least
    // three ASCII parts must remain, none starting with a digit, so "com.foo" and "com.3dviewer.x"
    // give nothing.
    const struct { const char* stem; const char* id; } cases[] = {
        {"com.gone.editor", "com.gone.editor"},
        {"com.gone.editor.0123456789AB", "com.gone.editor"},
        {"com.gone.editor.01234567-89AB-CDEF-0123-456789ABCDEF", "com.gone.editor"},
        {"ABCDE12345.com.gone.editor", "com.gone.editor"},
        {"ABCDE12345.group.com.gone.editor", "com.gone.editor"},
        {"com..gone...editor.", "com.gone.editor"},
        {"com.x.0123456789AB", ""},    // three parts: the token is a part that starts with a digit
        {"Foo", ""}, {"com.foo", ""}, {"com.3dviewer.x", ""}, {"com.gone.éditor", ""},
        {"ｃｏｍ.gone.editor", ""}, {"com.gone.ed itor", ""}, {"com.gone.ed\nitor", ""}, {"...", ""},
        {"com.gone_x.ed-it", "com.gone_x.ed-it"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AL::bundleIdentifier(s(c.stem)).value_or(QString()), s(c.id)) << c.stem;
}

TEST(OrphanNames, SharedContainersAndTeams)
{
    // A group container whose last part is "shared" or "Common" may serve several applications, so
    // it cannot be pinned on a removed one. The same name in Application Support is not a group
    // container and gets no such exemption.
    EXPECT_TRUE(AL::isSharedGroupContainer(s("group.com.vendor.shared"), s("com.vendor.shared"),
                                           s("com.vendor.shared"), std::nullopt));
    EXPECT_TRUE(AL::isSharedGroupContainer(s("ABCDE12345.com.vendor.Common"), s("ABCDE12345.com.vendor.Common"),
                                           s("com.vendor.Common"), s("Group Containers")));
    EXPECT_FALSE(AL::isSharedGroupContainer(s("com.vendor.shared"), s("com.vendor.shared"), s("com.vendor.shared"),
                                            s("Application Support")));
    EXPECT_FALSE(AL::isSharedGroupContainer(s("group.com.vendor.app"), s("com.vendor.app"), s("com.vendor.app"),
                                            std::nullopt));
    AL::AppIdentity installed = identity("com.kept.app");
    installed.teamID = s("abcde12345");
    // The team is compared without regard to letter case but as a whole first part: "ABCDE1234" is
    // one character short and does not match. An application without a team claims nothing.
    EXPECT_TRUE(AL::belongsToInstalledTeam(s("ABCDE12345.anything"), {installed}));
    EXPECT_FALSE(AL::belongsToInstalledTeam(s("ABCDE1234.x"), {installed}));
    EXPECT_FALSE(AL::belongsToInstalledTeam(s("ABCDE12345.x"), {identity("com.no.team")}));
    EXPECT_FALSE(AL::isBundleInstalled(s("com.kept.app"))); // never under unit tests
}

class OrphanScanTest : public LeftoverTest {
protected:
    TempHome home;
    QString lib(const char* relative) const { return home.path() + s("/Library/") + s(relative); }
    void file(const char* relative) { writeBytes(lib(relative), "x"); }
};

TEST_F(OrphanScanTest, FixtureLibrary)
{
    // Fixture mode limits the scan to the temporary Library, which is what allows the exact
    // comparison of results below.
    enterFixture(home.path());
    file("Preferences/com.gone.editor.plist");
    file("Preferences/ByHost/com.gone.editor.0123456789AB.plist");
    QDir().mkpath(lib("Group Containers/ABCDE12345.com.gone.grouped"));
    // This container carries the team of the installed application set up below. It must stay out
    // although its own identifier, com.gone.ofkept, is not installed.
    QDir().mkpath(lib("Group Containers/TEAMKEPT01.com.gone.ofkept"));
    QDir().mkpath(lib("Group Containers/group.com.vendor.shared"));
    // This is the identifier of the shared group container above, but in an ordinary folder, where
    // it does count as an orphan.
    QDir().mkpath(lib("Application Support/com.vendor.shared"));
    file("Preferences/com.kept.helper.plist");
    file("Preferences/com.kept.tool.plist");
    file("Preferences/com.embedded.only.plist");
    file("Preferences/COM.KEPT.APP.plist");
    file("Preferences/Foo.plist");
    file("Preferences/com.foo.plist");
    file("Preferences/com.3dviewer.x.plist");
    file("Preferences/com.apple.finder.plist");
    QDir().mkpath(lib("Group Containers/group.com.apple.notes"));
    file("LaunchDaemons/com.gone.daemon.plist");
    file("PrivilegedHelperTools/com.gone.helper");
    file("LaunchAgents/com.gone.agent.plist");
    QDir().mkpath(lib("Caches/com.gone.editor"));
    QDir().mkpath(lib("WebKit/com.gone.web"));
    QDir().mkpath(lib("HTTPStorages/com.gone.http"));
    file("Cookies/com.gone.cookie.binarycookies");
    file("Caches/ByHost/com.gone.byhost.0123456789AB");
    writeBytes(home("elsewhere/x"), "x");
    // The link's name looks like a removed application's cache, but it leads out of the Library
    // and must not be listed.
    makeLink(home("elsewhere"), lib("Caches/com.gone.linked"));

    AL::AppIdentity kept = identity("COM.KEPT.APP");
    kept.teamID = s("TEAMKEPT01");
    kept.relatedBundleIDs = {s("com.kept.helper")};
    kept.untickedBundleIDs = {s("Com.Kept.Tool")};
    // The first two identifiers are protected because they also appear in the related or unticked
    // lists. An embedded identifier alone protects nothing, which is why com.embedded.only is
    // expected among the orphans.
    kept.embeddedIDs = {s("com.kept.helper"), s("com.kept.tool"), s("com.embedded.only")};

    const auto items = AL::orphanItems(home.path(), {kept});
    QStringList got;
    // The path is cut to its part below Library. The length of lib("") includes the closing slash,
    // so the remainder starts with the folder name.
    for (const auto& item : items)
        got.append(item.bundleID + s(" ") + item.path.mid(lib("").size()));
    // Order is part of the check: entries are sorted by identifier and then by path, so the three
    // of com.gone.editor stand together with Caches before Preferences.
    EXPECT_EQ(got, (QStringList{
                       s("com.embedded.only Preferences/com.embedded.only.plist"),
                       s("com.gone.agent LaunchAgents/com.gone.agent.plist"),
                       s("com.gone.byhost Caches/ByHost/com.gone.byhost.0123456789AB"),
                       s("com.gone.cookie Cookies/com.gone.cookie.binarycookies"),
                       s("com.gone.daemon LaunchDaemons/com.gone.daemon.plist"),
                       s("com.gone.editor Caches/com.gone.editor"),
                       s("com.gone.editor Preferences/ByHost/com.gone.editor.0123456789AB.plist"),
                       s("com.gone.editor Preferences/com.gone.editor.plist"),
                       s("com.gone.grouped Group Containers/ABCDE12345.com.gone.grouped"),
                       s("com.gone.helper PrivilegedHelperTools/com.gone.helper"),
                       s("com.gone.http HTTPStorages/com.gone.http"),
                       s("com.gone.web WebKit/com.gone.web"),
                       s("com.vendor.shared Application Support/com.vendor.shared"),
                   }));
    // The key is the identifier directly followed by the category, as in "com.gone.daemonLaunch
    // Daemons". A later item with the same key replaces an earlier one.
    QHash<QString, AL::LeftoverItem> byID;
    for (const auto& item : items)
        byID.insert(item.bundleID + item.category, item);
    const auto prefs = byID.value(s("com.gone.editorPreferences"));
    EXPECT_TRUE(prefs.isPersonal);
    EXPECT_FALSE(prefs.needsAdministrator);
    EXPECT_FALSE(prefs.suppressDefaultSelection);
    EXPECT_EQ(prefs.confidence, AL::LeftoverConfidence::high);
    EXPECT_FALSE(prefs.isApplication);
    EXPECT_GT(prefs.bytes, 0);
    // Daemons and privileged helpers need an administrator, while launch agents do not. Caches and
    // web storage are merely left unselected by default, and cookies and group containers stay
    // selectable without either flag.
    const struct { const char* key; bool admin; bool suppress; } flags[] = {
        {"com.gone.daemonLaunch Daemons", true, true}, {"com.gone.helperPrivileged Helpers", true, true},
        {"com.gone.agentLaunch Agents", false, true},  {"com.gone.editorCaches", false, true},
        {"com.gone.webWebKit storage", false, true},   {"com.gone.httpHTTP Storage", false, true},
        {"com.gone.cookieCookies", false, false},      {"com.gone.groupedGroup Containers", false, false},
    };
    for (const auto& f : flags) {
        // The check must be fatal, because operator[] on a missing key would insert a default item
        // and the lines after it would test that instead.
        ASSERT_TRUE(byID.contains(s(f.key))) << f.key;
        EXPECT_EQ(byID[s(f.key)].needsAdministrator, f.admin) << f.key;
        EXPECT_EQ(byID[s(f.key)].suppressDefaultSelection, f.suppress) << f.key;
    }
    EXPECT_TRUE(byID[s("com.gone.groupedGroup Containers")].needsFullDiskAccess);

    // The same team in another letter case keeps its container out.
    AL::AppIdentity grouped = identity("com.other.app");
    grouped.teamID = s("abcde12345");
    for (const auto& item : AL::orphanItems(home.path(), {kept, grouped}))
        EXPECT_NE(item.bundleID, s("com.gone.grouped"));
}

// An installed identifier that ends like a name suffix loses it in the stem:
// its folders must not come back as a removed application's.
TEST_F(OrphanScanTest, AnInstalledIdentifierEndingLikeASuffixIsNoOrphan)
{
    // The folder "com.vendor.editor.app" has the stem com.vendor.editor, which nobody has
    // installed. Judged by the stem alone it would be offered, so the full name has to be compared
    // with the installed identifiers too. The entries repeat this with other letter case, group
    // and team prefixes and a host token.
    enterFixture(home.path());
    const char* installedOnes[] = {
        "Application Support/com.vendor.editor.app", "Caches/COM.VENDOR.EDITOR.APP",
        "Group Containers/group.com.vendor.editor.app", "Group Containers/ZYXWV98765.com.vendor.editor.app",
        "Containers/com.vendor.tool.xpc", "WebKit/com.vendor.editor.app.0123456789AB",
    };
    for (const char* path : installedOnes)
        QDir().mkpath(lib(path));
    file("Preferences/com.vendor.editor.plist"); // the identifier without ".app" is installed by no one
    // Here the shortened form is correct: neither com.gone.viewer.app nor com.gone.viewer is
    // installed, and the orphan is reported under the stem.
    QDir().mkpath(lib("Application Support/com.gone.viewer.app"));

    AL::AppIdentity app = identity("com.vendor.editor.app");
    AL::AppIdentity tool = identity("com.other.host");
    // An identifier that is only related to an installed application needs the same protection
    // against losing its suffix.
    tool.relatedBundleIDs = {s("com.vendor.tool.xpc")};
    QStringList got;
    for (const auto& item : AL::orphanItems(home.path(), {app, tool}))
        got.append(item.bundleID + s(" ") + item.path.mid(lib("").size()));
    EXPECT_EQ(got, (QStringList{s("com.gone.viewer Application Support/com.gone.viewer.app"),
                                s("com.vendor.editor Preferences/com.vendor.editor.plist")}));
}

// The program's own preferences and caches (its own identifier and those
// below it) are never a removed application's, though no scan finds its bundle.
TEST_F(OrphanScanTest, TheProgramsOwnFilesAreNoOrphans)
{
    enterFixture(home.path());
    const QString own = ProgramIdentity::bundleIdentifier();
    const QString library = lib("");
    // The three names cover the identifier itself, one below it, and an upper-case form with a
    // host token in ByHost.
    for (const QString& name : QStringList{own + s(".plist"), own + s(".verify.plist"),
                                           s("ByHost/") + own.toUpper() + s(".0123456789AB.plist")})
        writeBytes(library + s("Preferences/") + name, "x");
    QDir().mkpath(library + s("Caches/") + own);
    // This name merely begins with the same letters. There is no dot after the program's
    // identifier, so it belongs to someone else and has to be reported.
    QDir().mkpath(library + s("Application Support/") + own + s("er.other"));
    QStringList ids;
    for (const auto& item : AL::orphanItems(home.path(), {}))
        ids.append(item.bundleID);
    EXPECT_EQ(ids, QStringList{own + s("er.other")});
    EXPECT_TRUE(AL::isOwnIdentifier(own.toLower() + s(".helper")));
    EXPECT_FALSE(AL::isOwnIdentifier(own + s("Helper")));
}

TEST_F(OrphanScanTest, RegistryKnowsInstalledApplicationsOutsideTests)
{
    file("Preferences/com.registered.app.plist");
    file("Preferences/com.unregistered.app.plist");
    // The replacement lookup is process-wide and knows a single identifier. It is removed again
    // after the scan so that later tests do not see it.
    ApplicationRegistry::setLookupForTesting([](const QString& id) -> std::optional<QString> {
        if (id == s("com.registered.app"))
            return s("/opt/elsewhere/Registered.app");
        return std::nullopt;
    });
    QStringList ids;
    {
        // The registry is not consulted while this variable marks a unit test run, so it is lifted
        // for this block only. The identifiers are collected inside and compared after normal
        // conditions are back.
        TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
        EXPECT_TRUE(AL::isBundleInstalled(s("com.registered.app")));
        for (const auto& item : AL::orphanItems(home.path(), {}))
            ids.append(item.bundleID);
    }
    ApplicationRegistry::setLookupForTesting({});
    EXPECT_EQ(ids, QStringList{s("com.unregistered.app")});
}

// Generated identifier sets in which identifiers are suffix forms of others
// ("com.vN.word", "com.vN.word.app", "com.vN.word.app.xpc"), some installed,
// each with data in random Library folders under random name forms: neither
// finder ever offers what was made for an installed application other than
// the one asked about.
TEST_F(OrphanScanTest, SuffixFormsOfInstalledIdentifiersAreNeverOffered)
{
    // The fixed seed makes the generated trees repeat from run to run, so a failure can be
    // reproduced.
    std::mt19937 random(4120);
    const QStringList words = {s("editor"), s("app"), s("viewer"), s("xpc"), s("bundle")};
    const QStringList identifierSuffixes = {s(".app"), s(".xpc"), s(".appex"), s(".bundle")};
    const QStringList folders = {s("Application Support"), s("Caches"), s("Preferences"), s("Containers"),
                                 s("Group Containers"), s("Saved Application State"), s("HTTPStorages"),
                                 s("LaunchAgents"), s("Logs")};
    const QString team = s("QWERT12345");
    // The name an entry of `identifier` gets in the given form.
    const auto entryName = [&](const QString& identifier, int form) -> QString {
        // Callers draw forms 0 to 6, and the default branch is form 6, the team prefix. Form 4
        // puts the entry one level deeper, for example "ByHost/com.v1.editor.0123456789AB.plist".
        switch (form) {
        case 0: return identifier;
        case 1: return identifier + s(".plist");
        case 2: return identifier + s(".savedState");
        case 3: return identifier + s(".binarycookies");
        case 4: return s("ByHost/") + identifier + s(".0123456789AB.plist");
        case 5: return s("group.") + identifier;
        default: return team + s(".") + identifier;
        }
    };
    for (int round = 0; round < 12; ++round) {
        // Each round gets an empty home and moves fixture mode to it, so nothing made in an
        // earlier round can be found.
        TempHome tree;
        enterFixture(tree.path());
        QStringList universe;
        for (int family = 0; family < 4; ++family) {
            // The family number keeps the four families apart, so suffix clashes arise only within
            // one. With depth 2, com.v1.editor may bring com.v1.editor.app and
            // com.v1.editor.app.xpc. Words such as "app" make even the base identifier end like a
            // suffix.
            QString identifier = s("com.v%1.%2").arg(family).arg(words.at(int(random() % words.size())));
            const int depth = int(random() % 3);
            universe.append(identifier);
            for (int d = 0; d < depth; ++d) {
                identifier += identifierSuffixes.at(int(random() % identifierSuffixes.size()));
                universe.append(identifier);
            }
        }
        QList<AL::AppIdentity> installed;
        QSet<QString> installedIDs;
        for (const QString& identifier : universe) {
            // About half of the identifiers stay uninstalled, so that installed and removed ones
            // occur within the same family.
            if (random() % 2)
                continue;
            AL::AppIdentity id = identity("");
            // Letter case as written differs from the folders'.
            id.bundleID = random() % 2 ? identifier.toUpper() : identifier;
            id.teamID = team;
            installed.append(id);
            // The set keeps the generated lower-case spelling, not the one given to the
            // application, because it is compared with the identifiers stored in madeFor.
            installedIDs.insert(identifier);
        }
        QHash<QString, QString> madeFor; // entry path → identifier it was made for
        for (const QString& identifier : universe) {
            for (int n = 0; n < 6; ++n) {
                const QString path = tree.path() + s("/Library/") + folders.at(int(random() % folders.size()))
                    + s("/") + entryName(identifier, int(random() % 7));
                // Two draws can give the same path. The first one stands, since the second might
                // try to write a file where a folder already exists.
                if (madeFor.contains(path))
                    continue;
                if (random() % 2)
                    QDir().mkpath(path);
                else
                    writeBytes(path, "x");
                madeFor.insert(path, identifier);
            }
        }
        const auto describe = [&] {
            QStringList ids(installedIDs.begin(), installedIDs.end());
            // A QSet has no fixed order, so sorting keeps failure messages comparable.
            ids.sort();
            return ids.join(s(", ")).toStdString();
        };

        for (const auto& item : AL::orphanItems(tree.path(), installed))
            EXPECT_FALSE(installedIDs.contains(madeFor.value(item.path)))
                << "orphan " << item.path.toStdString() << " of an installed application; installed: " << describe();
        for (const AL::AppIdentity& asked : installed) {
            // Lower-casing undoes the random upper-casing above and gives back the generated
            // spelling used in madeFor.
            const QString own = asked.bundleID.toLower();
            for (const auto& item : AL::relatedItems(asked, tree.path(), false, installed)) {
                const QString owner = madeFor.value(item.path);
                // Claiming data of an identifier that is not installed is allowed; claiming
                // another installed one's is not. If com.v1.editor and com.v1.editor.app are both
                // installed, a question about the first must not return the folder
                // "com.v1.editor.app", although its stem equals the identifier asked about.
                EXPECT_TRUE(owner == own || !installedIDs.contains(owner))
                    << own.toStdString() << " claims " << item.path.toStdString() << "; installed: " << describe();
            }
        }
    }
}
