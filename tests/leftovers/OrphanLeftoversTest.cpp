#include "LeftoverTestSupport.h"

#include "leftovers/OrphanLeftovers.h"
#include "platform/ApplicationRegistry.h"
#include "support/TestEnvironment.h"

using namespace LeftoverTestSupport;
namespace AL = AppLeftovers;

TEST(OrphanNames, IdentifierFromStem)
{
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
    enterFixture(home.path());
    file("Preferences/com.gone.editor.plist");
    file("Preferences/ByHost/com.gone.editor.0123456789AB.plist");
    QDir().mkpath(lib("Group Containers/ABCDE12345.com.gone.grouped"));
    QDir().mkpath(lib("Group Containers/TEAMKEPT01.com.gone.ofkept"));
    QDir().mkpath(lib("Group Containers/group.com.vendor.shared"));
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
    makeLink(home("elsewhere"), lib("Caches/com.gone.linked"));

    AL::AppIdentity kept = identity("COM.KEPT.APP");
    kept.teamID = s("TEAMKEPT01");
    kept.relatedBundleIDs = {s("com.kept.helper")};
    kept.untickedBundleIDs = {s("Com.Kept.Tool")};
    kept.embeddedIDs = {s("com.kept.helper"), s("com.kept.tool"), s("com.embedded.only")};

    const auto items = AL::orphanItems(home.path(), {kept});
    QStringList got;
    for (const auto& item : items)
        got.append(item.bundleID + s(" ") + item.path.mid(lib("").size()));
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
    const struct { const char* key; bool admin; bool suppress; } flags[] = {
        {"com.gone.daemonLaunch Daemons", true, true}, {"com.gone.helperPrivileged Helpers", true, true},
        {"com.gone.agentLaunch Agents", false, true},  {"com.gone.editorCaches", false, true},
        {"com.gone.webWebKit storage", false, true},   {"com.gone.httpHTTP Storage", false, true},
        {"com.gone.cookieCookies", false, false},      {"com.gone.groupedGroup Containers", false, false},
    };
    for (const auto& f : flags) {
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

TEST_F(OrphanScanTest, RegistryKnowsInstalledApplicationsOutsideTests)
{
    file("Preferences/com.registered.app.plist");
    file("Preferences/com.unregistered.app.plist");
    ApplicationRegistry::setLookupForTesting([](const QString& id) -> std::optional<QString> {
        if (id == s("com.registered.app"))
            return s("/opt/elsewhere/Registered.app");
        return std::nullopt;
    });
    QStringList ids;
    {
        TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
        EXPECT_TRUE(AL::isBundleInstalled(s("com.registered.app")));
        for (const auto& item : AL::orphanItems(home.path(), {}))
            ids.append(item.bundleID);
    }
    ApplicationRegistry::setLookupForTesting({});
    EXPECT_EQ(ids, QStringList{s("com.unregistered.app")});
}
