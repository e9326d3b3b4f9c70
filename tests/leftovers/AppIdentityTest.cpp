/*
 * Builds small application bundles in a temporary home and checks what is read back from them:
 * identifier, name, version, team, nested bundles, a change stamp and the list of installed
 * applications. Signatures come from a table filled per test, so a bundle's team is whatever the
 * test stored under its path. Later tests work on identity values alone, without files. Tests that
 * change shared state, such as the registry lookup or the fixture mode, set it before the read it
 * should affect and undo it afterwards.
 */
#include "LeftoverTestSupport.h"

#include "platform/ApplicationRegistry.h"
#include "leftovers/LeftoverFiles.h"
#include "support/TestEnvironment.h"

#include <QThread>

#include <sys/stat.h>

using namespace LeftoverTestSupport;
namespace AL = AppLeftovers;

// Fixture for the tests that need real folders. Each test gets its own home and an empty signature
// table, so a bundle counts as unsigned until the test inserts an answer under its full path.
class AppIdentityTest : public LeftoverTest {
protected:
    TempHome home;
    TableSignatureReader reader;
    // Gives the path only; nothing exists there until a test writes it. The folder name matters,
    // because "Foo" is the name expected when the property list offers no usable one.
    QString app() const { return home("Applications/Foo.app"); }
};

TEST_F(AppIdentityTest, ReadsNamesVersionsAndRefusesBadInfo)
{
    // Each row tests a fallback. A blank display name gives way to CFBundleName, and a numeric
    // name to the folder's "Foo". The short version "1.2" wins over "42", which is used only when
    // the short one is absent. An identifier is trimmed first, so one of blanks alone counts as
    // missing, as does one that is a list.
    const struct {
        QVariantMap info;
        bool hasIdentity;
        const char* name;
        const char* version;
    } cases[] = {
        {{{s("CFBundleIdentifier"), s("  com.foo.app \n")}, {s("CFBundleDisplayName"), s(" ")},
          {s("CFBundleName"), s("Foo Name")}, {s("CFBundleVersion"), s("42")}},
         true, "Foo Name", "42"},
        {{{s("CFBundleIdentifier"), s("com.foo.app")}, {s("CFBundleDisplayName"), s("Shown")},
          {s("CFBundleShortVersionString"), s("1.2")}, {s("CFBundleVersion"), s("42")}},
         true, "Shown", "1.2"},
        {{{s("CFBundleIdentifier"), s("com.foo.app")}, {s("CFBundleName"), qlonglong(3)}}, true, "Foo", ""},
        {{{s("CFBundleIdentifier"), s(" \t\n")}}, false, "", ""},
        {{{s("CFBundleIdentifier"), QVariantList{s("com.foo.app")}}}, false, "", ""},
    };
    for (const auto& c : cases) {
        // Clears the previous row's bundle, so nothing it left can influence this one.
        TestEnvironment::removeTree(QFile::encodeName(app()));
        writePlist(app() + s("/Contents/Info.plist"), c.info);
        const auto identity = AL::readIdentity(app(), reader);
        ASSERT_EQ(identity.has_value(), c.hasIdentity) << c.name;
        if (!identity)
            continue;
        EXPECT_EQ(identity->bundleID, s("com.foo.app"));
        EXPECT_EQ(identity->name, s(c.name));
        EXPECT_EQ(identity->version, s(c.version));
        EXPECT_EQ(identity->path, app());
        EXPECT_FALSE(identity->bundleStamp.isEmpty());
    }
}

TEST_F(AppIdentityTest, UnreadableInfoGivesNoIdentity)
{
    // Garbage, a top-level array, a file over the read limit, a folder, a binary list.
    writeBytes(app() + s("/Contents/Info.plist"), "not a property list \x01\x02");
    EXPECT_FALSE(AL::readIdentity(app(), reader));
    writeBytes(app() + s("/Contents/Info.plist"), PropertyList::toXml(QVariantList{s("com.foo.app")}));
    EXPECT_FALSE(AL::readIdentity(app(), reader));
    QByteArray huge = PropertyList::toXml(QVariantMap{{s("CFBundleIdentifier"), s("com.foo.app")}});
    // The padding is an XML comment of 9 MiB inside the dictionary. The list stays well formed
    // with a valid identifier, so its size is the one thing that can get it refused.
    huge.replace("<dict>", QByteArray("<dict><!--" + QByteArray(9 * 1024 * 1024, 'x') + "-->"));
    writeBytes(app() + s("/Contents/Info.plist"), huge);
    EXPECT_FALSE(AL::readIdentity(app(), reader));
    QFile::remove(app() + s("/Contents/Info.plist"));
    // A folder takes the very name of the list, which is why the file had to be removed first.
    QDir().mkpath(app() + s("/Contents/Info.plist"));
    EXPECT_FALSE(AL::readIdentity(app(), reader));
    EXPECT_FALSE(AL::readIdentity(home("Applications/Missing.app"), reader));
    EXPECT_FALSE(AL::readIdentity(QString(), reader));
    // A link in place of the list is not followed, a pipe not waited on.
    TestEnvironment::removeTree(QFile::encodeName(app()));
    // The link's target is a valid list, so following the link would yield an identity and fail
    // the check.
    writePlist(home("elsewhere/Info.plist"), {{s("CFBundleIdentifier"), s("com.foo.app")}});
    makeLink(home("elsewhere/Info.plist"), app() + s("/Contents/Info.plist"));
    EXPECT_FALSE(AL::readIdentity(app(), reader));
    // Removes the link itself and leaves its target; the name must be free for mkfifo.
    QFile::remove(app() + s("/Contents/Info.plist"));
    // No process ever writes to this pipe, so a plain blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(app() + s("/Contents/Info.plist")).constData(), 0600), 0);
    EXPECT_FALSE(AL::readIdentity(app(), reader));

    TestEnvironment::removeTree(QFile::encodeName(app()));
    // A binary property list: bplist00, a one-entry dictionary.
    const QByteArray binary = QByteArray::fromHex(
        "62706c6973743030d101025f1012434642756e646c654964656e7469666965725b636f6d2e666f6f2e617070"
        "080b20000000000000010100000000000000030000000000000000000000000000002c");
    writeBytes(app() + s("/Contents/Info.plist"), binary);
    const auto identity = AL::readIdentity(app(), reader);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->bundleID, s("com.foo.app"));
}

TEST_F(AppIdentityTest, NestedBundlesSortedIntoRelatedUntickedAndEmbedded)
{
    makeBundle(app(), s("com.foo.app"));
    // The reader answers by path, so this team belongs to the outer application alone; nested
    // bundles need entries of their own.
    reader.answers.insert(app(), signedBy(s("TEAM123456")));
    const QString plugins = app() + s("/Contents/PlugIns");
    makeBundle(app() + s("/Contents/Library/LoginItems/Helper.app"), s("com.foo.app.helper"));
    makeBundle(plugins + s("/Share.appex"), s("net.other.share"));
    // The same team in lower case still matches. With a foreign identifier but a shared team, this
    // plug-in is expected among the unticked ones; Stranger.bundle has no signature entry and ends
    // up only among the embedded.
    reader.answers.insert(plugins + s("/Share.appex"), signedBy(s("team123456")));
    makeBundle(plugins + s("/Stranger.bundle"), s("org.stranger.kit"));
    makeBundle(plugins + s("/Same.bundle"), s("COM.FOO.APP"));       // the app itself in other case
    makeBundle(plugins + s("/Apple.bundle"), s("com.apple.kit"));    // Apple's: found only
    makeBundle(plugins + s("/Zagain.bundle"), s("Net.Other.Share"));  // seen already in another case
    // A plug-in whose Info.plist lies directly inside it.
    writePlist(plugins + s("/Flat.xpc/Info.plist"), {{s("CFBundleIdentifier"), s("com.foo.app.flat")}});
    // Three levels below a root is the deepest a bundle is found.
    makeBundle(plugins + s("/a/b/Deep.bundle"), s("com.foo.app.deep"));
    makeBundle(plugins + s("/a/b/c/Deeper.bundle"), s("com.foo.app.deeper"));
    // A link loop under PlugIns ends at the depth bound.
    makeLink(plugins, plugins + s("/loop"));
    makeBundle(app() + s("/Contents/XPCServices/Service.xpc"), s("com.foo.app.service"));

    const auto identity = AL::readIdentity(app(), reader);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->teamID, s("TEAM123456"));
    // These identifiers all extend "com.foo.app" with a further dotted part. Order counts in the
    // comparison: login items, then plug-ins, then XPC services.
    EXPECT_EQ(identity->relatedBundleIDs,
              (QStringList{s("com.foo.app.helper"), s("com.foo.app.flat"), s("com.foo.app.deep"),
                           s("com.foo.app.service")}));
    EXPECT_EQ(identity->untickedBundleIDs, QStringList{s("net.other.share")});
    // Holds the related and unticked identifiers plus those that are neither, such as
    // com.apple.kit. The application's own identifier is left out even as COM.FOO.APP, and the
    // spelling met first is kept, so Zagain.bundle adds nothing to net.other.share.
    EXPECT_EQ(identity->embeddedIDs,
              (QStringList{s("com.foo.app.helper"), s("com.apple.kit"), s("com.foo.app.flat"),
                           s("net.other.share"), s("org.stranger.kit"), s("com.foo.app.deep"),
                           s("com.foo.app.service")}));
}

TEST_F(AppIdentityTest, RegisteredElsewhereStaysOutOfRelatedAndUnticked)
{
    makeBundle(app(), s("com.foo.app"));
    makeBundle(app() + s("/Contents/PlugIns/Mine.appex"), s("com.foo.app.mine"));
    makeBundle(app() + s("/Contents/PlugIns/Theirs.appex"), s("com.foo.app.theirs"));
    // Both plug-ins extend the application's identifier, so the registered path decides. Mine is
    // registered inside this very bundle and stays related; Theirs points to another application
    // and drops out, yet is still listed as embedded.
    ApplicationRegistry::setLookupForTesting([&](const QString& id) -> std::optional<QString> {
        if (id == s("com.foo.app.theirs"))
            return home("Applications/Other.app");
        if (id == s("com.foo.app.mine"))
            return app() + s("/Contents/PlugIns/Mine.appex");
        return std::nullopt;
    });
    {
        // The registry is consulted only outside unit-test and fixture mode.
        TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", nullptr);
        const auto identity = AL::readIdentity(app(), reader);
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->relatedBundleIDs, QStringList{s("com.foo.app.mine")});
        EXPECT_EQ(identity->embeddedIDs, (QStringList{s("com.foo.app.mine"), s("com.foo.app.theirs")}));
    }
    // The environment override ended with the block above, so this read ignores the lookup
    // although it is still installed, and Theirs counts as related again.
    const auto underTests = AL::readIdentity(app(), reader);
    // The lookup refers to this fixture by reference, so it has to go before the fixture does.
    ApplicationRegistry::setLookupForTesting({});
    ASSERT_TRUE(underTests);
    EXPECT_EQ(underTests->relatedBundleIDs, (QStringList{s("com.foo.app.mine"), s("com.foo.app.theirs")}));
}

TEST_F(AppIdentityTest, TeamFromSignatureOrProfile)
{
    makeBundle(app(), s("com.foo.app"));
    const QString profile = app() + s("/Contents/embedded.mobileprovision");
    const QByteArray plist = PropertyList::toXml(QVariantMap{{s("TeamIdentifier"), QVariantList{s("PROFILE123")}}});
    // The trailer's length is given explicitly because its first byte is zero, which would
    // otherwise end the string at once.
    writeBytes(profile, QByteArray("\x30\x82\x01\xff binary wrapper ") + plist + QByteArray("\x00\x01 trailer", 10));

    EXPECT_EQ(AL::readIdentity(app(), reader)->teamID, s("PROFILE123")); // unsigned: the profile
    EXPECT_EQ(AL::signingTeamID(app(), reader), s("PROFILE123"));
    // The profile is still in the bundle here. An ad hoc or invalid signature therefore blocks the
    // fallback to it, unlike a missing signature.
    reader.answers.insert(app(), signedBy(QString(), true));               // ad hoc: no team at all
    EXPECT_EQ(AL::readIdentity(app(), reader)->teamID, QString());
    EXPECT_EQ(AL::signingTeamID(app(), reader), std::nullopt);
    reader.answers.insert(app(), CodeSignature{CodeSignature::Invalid{}});
    EXPECT_EQ(AL::readIdentity(app(), reader)->teamID, QString());
    // A team in the signature wins over PROFILE123 in the profile.
    reader.answers.insert(app(), signedBy(s("SIGNED1234")));
    EXPECT_EQ(AL::readIdentity(app(), reader)->teamID, s("SIGNED1234"));

    // The team may be plain text or the entry of a list; an empty entry, a number or a top-level
    // array gives an empty team.
    const struct { QByteArray bytes; const char* team; } profiles[] = {
        {"</plist> then <?xml version=\"1.0\"?><plist><dict/></plist>", ""},   // end marker first
        {"<plist><dict><key>TeamIdentifier</key><string>X</string></dict></plist>", ""}, // no start marker
        {PropertyList::toXml(QVariantMap{{s("TeamIdentifier"), s("TEXTTEAM")}}), "TEXTTEAM"},
        {PropertyList::toXml(QVariantMap{{s("TeamIdentifier"), QVariantList{s("")}}}), ""},
        {PropertyList::toXml(QVariantMap{{s("TeamIdentifier"), qlonglong(5)}}), ""},
        {PropertyList::toXml(QVariantList{s("TEAM")}), ""},
    };
    for (const auto& p : profiles) {
        // provisioningTeamID gets no signature reader, so the SIGNED1234 entry left from above has
        // no effect on these rows.
        writeBytes(profile, p.bytes);
        EXPECT_EQ(AL::provisioningTeamID(app()), s(p.team)) << p.bytes.left(40).toStdString();
    }
    QFile::remove(profile);
    EXPECT_EQ(AL::provisioningTeamID(app()), QString());
}

TEST(AppleIdentifiers, Table)
{
    // The parts "com" and "apple" must stand next to each other as whole dotted parts, in any
    // letter case and at any position. "com.applesauce.app" and "xcom.apple" fail because one part
    // is merely similar.
    const struct { const char* id; bool apple; } cases[] = {
        {"com.apple", true}, {"com.apple.Safari", true}, {"COM.APPLE.finder", true},
        {"group.com.apple.notes", true}, {"groups.com.apple.foo", true}, {"x.com.apple.y", true},
        {"vendor.com.apple", true}, {"com.applesauce.app", false}, {"xcom.apple", false},
        {"", false}, {"group.com.vendor", false}, {"groups.com.applesauce", false}, {"groups.group.com.apple", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AL::isAppleBundleID(s(c.id)), c.apple) << c.id;
}

TEST(AppIdentityValues, MatchIDsAndConfidenceText)
{
    AL::AppIdentity identity;
    identity.bundleID = s("Com.Foo.App");
    // The second entry repeats the main identifier in other case and the third is empty; both
    // vanish from the result, which is lower case with the main identifier first.
    identity.relatedBundleIDs = {s("com.foo.app.helper"), s("COM.FOO.APP"), s("")};
    EXPECT_EQ(identity.matchIDs(), (QStringList{s("com.foo.app"), s("com.foo.app.helper")}));
    EXPECT_EQ(AL::leftoverConfidenceFromString(s("high")), AL::LeftoverConfidence::high);
    EXPECT_EQ(AL::leftoverConfidenceFromString(s("medium")), AL::LeftoverConfidence::medium);
    // Unlike identifiers, confidence text is matched with its exact case.
    EXPECT_EQ(AL::leftoverConfidenceFromString(s("High")), std::nullopt);
    EXPECT_EQ(AL::toString(AL::LeftoverConfidence::medium), s("medium"));
}

TEST(AppIdentityValues, SharedHelpersLeaveUntickedLists)
{
    AL::AppIdentity a = identity("com.a.app", "A", s("/Applications/A.app"));
    a.untickedBundleIDs = {s("com.vendor.agent"), s("com.vendor.only-a")};
    a.embeddedIDs = {s("com.vendor.agent"), s("com.vendor.only-a")};
    AL::AppIdentity b = identity("com.b.app", "B", s("/Applications/B.app"));
    b.untickedBundleIDs = {s("COM.VENDOR.AGENT")};
    b.embeddedIDs = {s("COM.VENDOR.AGENT")};
    // If the copy counted as another application, com.vendor.only-a would look shared and leave
    // the list too.
    AL::AppIdentity aCopy = a; // same path: not "another" identity
    const auto result = AL::reconcileSharedHelpers({a, b, aCopy});
    ASSERT_EQ(result.size(), 3);
    // com.vendor.agent is embedded in both A and B, compared without regard to case, so neither
    // keeps it as unticked. The embedded lists stay as they were, and the result keeps one entry
    // per input.
    EXPECT_EQ(result[0].untickedBundleIDs, QStringList{s("com.vendor.only-a")});
    EXPECT_TRUE(result[1].untickedBundleIDs.isEmpty());
    EXPECT_EQ(result[0].embeddedIDs, a.embeddedIDs);
}

TEST_F(AppIdentityTest, StampFollowsInfoAndHelperFolders)
{
    makeBundle(app(), s("com.foo.app"), {{s("CFBundleShortVersionString"), s("2.0")}});
    EXPECT_EQ(AL::bundleStamp(QString()), QString());
    const QString first = AL::bundleStamp(app());
    // Splitting at the bar works here because the version contains none. A missing folder
    // contributes a single "0".
    const QStringList parts = first.split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 6); // Info.plist, version, Contents, three missing folders
    EXPECT_EQ(parts[1], s("2.0"));
    EXPECT_EQ(parts[3], s("0"));
    const auto facts = LeftoverFiles::facts(app() + s("/Contents/Info.plist"));
    EXPECT_EQ(parts[0], QString::number(facts->modifiedMs));
    // A trailing slash must not change the stamp, or the same bundle would seem modified.
    EXPECT_EQ(AL::bundleStamp(app() + s("/")), first);

    // The application's own Info.plist is not rewritten here, so the new stamp has to differ
    // through the folder parts, which include entry names.
    makeBundle(app() + s("/Contents/PlugIns/New.appex"), s("com.foo.app.new"));
    const QString second = AL::bundleStamp(app());
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.contains(s("|New.appex|")));
    // Even for a missing bundle the six fields remain, with the version empty: "0||0|0|0|0".
    EXPECT_EQ(AL::bundleStamp(home("Applications/Gone.app")), s("0||0|0|0|0"));
}

TEST_F(AppIdentityTest, InstalledWalkDepthLinksAndFixtureRoots)
{
    makeBundle(home("Applications/Top.app"), s("com.top.app"));
    // Deep.app is the fifth level below Applications and is still found; TooDeep.app is the sixth
    // and is not.
    makeBundle(home("Applications/a/b/c/d/Deep.app"), s("com.deep.app"));
    makeBundle(home("Applications/a/b/c/d/e/TooDeep.app"), s("com.toodeep.app"));
    // The walk does not look for further applications inside one it has found.
    makeBundle(home("Applications/Top.app/Contents/Nested.app"), s("com.nested.app"));
    makeBundle(home("Applications/Bad.app"), QString());         // no identifier
    makeBundle(home("Elsewhere/Linked.app"), s("com.linked.app"));
    makeLink(home("Elsewhere/Linked.app"), home("Applications/Linked.app"));
    makeLink(home("Elsewhere"), home("Applications/LinkedFolder"));
    makeBundle(home("Applications/Upper.APP"), s("com.upper.app")); // extension case matters
    makeBundle(home("Applications/.Hidden.app"), s("com.hidden.app"));

    // Limits the roots to the temporary home; otherwise the walk would also list whatever is
    // installed in /Applications on the machine.
    enterFixture(home.path());
    EXPECT_EQ(AL::applicationRoots(home.path()), QStringList{home("Applications")});
    QStringList ids;
    for (const auto& identity : AL::installedIdentities(home.path(), reader))
        ids.append(identity.bundleID);
    EXPECT_EQ(ids, (QStringList{s("com.top.app"), s("com.deep.app")}));
    // Leaves fixture mode only after the walk, to show that the system folder then comes ahead of
    // the home's.
    LarkspanRuntime::resetForTesting();
    EXPECT_EQ(AL::applicationRoots(home.path()), (QStringList{s("/Applications"), home("Applications")}));
}
