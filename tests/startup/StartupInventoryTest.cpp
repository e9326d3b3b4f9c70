/*
 * Checks the application search and the team lookup against bundles built on disk. Each test
 * writes property lists, links or profiles below throwaway folders, runs the search over them and
 * compares what comes back, order included. The runtime state is shared by the whole process, and
 * one test adopts a fixture home in it, so the fixture resets it before and after each test.
 */
#include "startup/StartupInventory.h"

#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using StartupItems::App;
using TestEnvironment::s;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing does not create its folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fatal assertion leaves this helper but not the test that called it, so the path in the
    // message tells which fixture file was not written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A bundle whose Info.plist holds the given keys.
void bundle(const QString& path, const QVariantMap& info)
{
    writeBytes(path + s("/Contents/Info.plist"), PropertyList::toXml(info));
}

// A provisioning profile naming the team, in the signed wrapper's bytes.
void profile(const QString& bundlePath, const char* team)
{
    // The length is spelled out because the fourth byte is zero: 4 raw bytes and the 8 of " signed
    // " make 12, while a plain C string would end after 3. The bytes before and after the XML make
    // the reader find the list in the middle of other data.
    writeBytes(bundlePath + s("/Contents/embedded.mobileprovision"),
               QByteArray("\x30\x82\x01\x00 signed ", 12)
                   + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>TeamIdentifier</key>"
                     "<array><string>"
                   + team + "</string></array></dict></plist> trailer");
}

// Takes its arguments in the order of symlink itself, the existing target first and the new link
// second.
void link(const QString& target, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
}

QStringList names(const QList<App>& apps)
{
    QStringList list;
    for (const App& app : apps)
        list << app.name;
    return list;
}

class StartupInventoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        // A temporary folder may be reached through a symbolic link, as /tmp is on macOS. Expected
        // paths are built from these resolved strings, so they can be compared with the results
        // character by character.
        first = QDir(firstDir.path()).canonicalPath();
        second = QDir(secondDir.path()).canonicalPath();
        elsewhere = QDir(elsewhereDir.path()).canonicalPath();
    }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    TestEnvironment::ThrowawayFolder firstDir;
    TestEnvironment::ThrowawayFolder secondDir;
    TestEnvironment::ThrowawayFolder elsewhereDir;
    QString first;
    QString second;
    QString elsewhere;
};

} // namespace

// The two roots together cover depth, hidden names, nesting, duplicates and links, so one expected
// list settles them all.
TEST_F(StartupInventoryTest, FindsBundlesFourFoldersDownFirstOneWins)
{
    // Folders a to d are the four levels allowed, so Deep.app inside d is found, while e is a
    // fifth level and TooDeep.app stays out.
    bundle(first + s("/a/b/c/d/Deep.app"), {{"CFBundleIdentifier", s("com.deep")}});
    bundle(first + s("/a/b/c/d/e/TooDeep.app"), {{"CFBundleIdentifier", s("com.toodeep")}});
    // A leading dot keeps out both a folder's contents and a bundle itself.
    bundle(first + s("/.hidden/Hidden.app"), {{"CFBundleIdentifier", s("com.hidden")}});
    bundle(first + s("/.Dot.app"), {{"CFBundleIdentifier", s("com.dot")}});
    // The identifier is trimmed before duplicates are compared, so this copy is the same
    // application as the two com.same bundles in the second root, and it wins because its root is
    // listed first.
    bundle(first + s("/Same.app"), {{"CFBundleIdentifier", s(" com.same \n")}, {"CFBundleName", s("First copy")}});
    bundle(first + s("/Outer.app"), {{"CFBundleIdentifier", s("com.outer")}});
    // The search stops at a bundle, so Inner.app gets no entry of its own.
    bundle(first + s("/Outer.app/Contents/Library/LoginItems/Inner.app"), {{"CFBundleIdentifier", s("com.inner")}});
    bundle(second + s("/Same.app"), {{"CFBundleIdentifier", s("com.same")}, {"CFBundleName", s("Second copy")}});
    bundle(second + s("/Also.app"), {{"CFBundleIdentifier", s("com.same")}});
    // Links: a linked bundle is read where it is linked; a linked folder is
    // not entered.
    bundle(elsewhere + s("/Real.app"), {{"CFBundleIdentifier", s("com.real")}});
    bundle(elsewhere + s("/folder/Behind.app"), {{"CFBundleIdentifier", s("com.behind")}});
    link(elsewhere + s("/Real.app"), second + s("/Linked.app"));
    link(elsewhere + s("/folder"), second + s("/linkdir"));

    // A root that does not exist adds nothing and does not spoil the results of the others.
    const QList<App> apps = StartupInventory::apps(QStringList{first, second, first + s("/missing")}, false);
    // Results follow the order of the roots; within the first, Outer and Same at the top come
    // before Deep four levels down. Linked takes its name and path from the link but its
    // identifier from the target.
    const QList<App> expected{
        {s("Outer"), s("com.outer"), first + s("/Outer.app"), std::nullopt},
        {s("First copy"), s("com.same"), first + s("/Same.app"), std::nullopt},
        {s("Deep"), s("com.deep"), first + s("/a/b/c/d/Deep.app"), std::nullopt},
        {s("Linked"), s("com.real"), second + s("/Linked.app"), std::nullopt},
    };
    EXPECT_EQ(apps, expected) << names(apps).join(s(", ")).toStdString();
}

TEST_F(StartupInventoryTest, NamesIdentifiersAndUnreadableBundles)
{
    // CFBundleName is preferred to the display name, and its blanks are trimmed.
    bundle(first + s("/Named.app"), {{"CFBundleIdentifier", s("com.a")}, {"CFBundleName", s(" Named \n")},
                                     {"CFBundleDisplayName", s("Display")}});
    // A name of blanks counts as none, so the display name is used.
    bundle(first + s("/Shown.app"), {{"CFBundleIdentifier", s("com.b")}, {"CFBundleName", s("  ")},
                                     {"CFBundleDisplayName", s("Display Name")}});
    // A number is no name either; the file name stands in, losing just its last suffix, so "File
    // Name.v2.app" gives "File Name.v2".
    bundle(first + s("/File Name.v2.app"), {{"CFBundleIdentifier", s("com.c")}, {"CFBundleName", 7}});
    // A missing, blank or numeric identifier leaves the bundle out, whatever its name.
    bundle(first + s("/NoID.app"), {{"CFBundleName", s("No identifier")}});
    bundle(first + s("/BlankID.app"), {{"CFBundleIdentifier", s(" \n")}});
    bundle(first + s("/NumberID.app"), {{"CFBundleIdentifier", 42}});
    writeBytes(first + s("/Garbage.app/Contents/Info.plist"), "not a property list");
    writeBytes(first + s("/Array.app/Contents/Info.plist"),
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
    QDir().mkpath(first + s("/Pipe.app/Contents"));
    // Opening a pipe for reading normally blocks until a writer appears, so a search that simply
    // opened this one would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(first + s("/Pipe.app/Contents/Info.plist")).constData(), 0600), 0);
    QDir().mkpath(first + s("/Empty.app"));
    // The suffix is matched by case, so this one is not taken for a bundle despite its good
    // identifier.
    bundle(first + s("/NotABundle.APP"), {{"CFBundleIdentifier", s("com.upper")}});

    const QList<App> apps = StartupInventory::apps(QStringList{first}, false);
    // The order is that of the file names, not of the names shown: "Display Name" is last because
    // its file is Shown.app.
    EXPECT_EQ(names(apps), (QStringList{s("File Name.v2"), s("Named"), s("Display Name")}));
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps.at(0).bundleID, s("com.c"));
}

// Teams come from the bundle's signature, else its provisioning profile
// (this host's signature reader finds every bundle unsigned), and only when
// asked for.
TEST_F(StartupInventoryTest, TeamsAreReadOnlyWhenAsked)
{
    bundle(first + s("/Tool.app"), {{"CFBundleIdentifier", s("com.tool")}});
    profile(first + s("/Tool.app"), "TEAM123");
    bundle(first + s("/Plain.app"), {{"CFBundleIdentifier", s("com.plain")}});

    const QList<App> read = StartupInventory::apps(QStringList{first}, true);
    ASSERT_EQ(read.size(), 2);
    // Plain.app sorts before Tool.app, so index 0 is the bundle without a profile.
    EXPECT_EQ(read.at(0).teamID, std::nullopt);
    EXPECT_EQ(read.at(1).teamID, std::optional<QString>(s("TEAM123")));
    for (const App& app : StartupInventory::apps(QStringList{first}, false))
        EXPECT_EQ(app.teamID, std::nullopt);

    // No such executable was written; the path alone leads to the enclosing bundle and its
    // profile.
    EXPECT_EQ(StartupInventory::teamID(first + s("/Tool.app/Contents/MacOS/tool")), s("TEAM123"));
    EXPECT_EQ(StartupInventory::teamID(first + s("/Tool.app")), s("TEAM123"));
    EXPECT_EQ(StartupInventory::teamID(first + s("/Plain.app/Contents/MacOS/plain")), std::nullopt);
    EXPECT_EQ(StartupInventory::teamID(first + s("/bin/tool")), std::nullopt);
    EXPECT_EQ(StartupInventory::teamID(QString()), std::nullopt);
}

// With a fixture home only its own Applications folder is searched.
TEST_F(StartupInventoryTest, AFixtureHomeSearchesItsApplicationsFolder)
{
    bundle(first + s("/Applications/Utilities/Tool.app"), {{"CFBundleIdentifier", s("com.tool")}});
    bundle(first + s("/Other/Stray.app"), {{"CFBundleIdentifier", s("com.stray")}});
    // From here on the runtime treats the first folder as the home, so Stray.app under Other is
    // outside the search.
    LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), first}, {});
    const QList<App> apps = StartupInventory::apps(first, false);
    EXPECT_EQ(apps, (QList<App>{{s("Tool"), s("com.tool"), first + s("/Applications/Utilities/Tool.app"), std::nullopt}}));
}
