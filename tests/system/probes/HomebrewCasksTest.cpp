/*
 * Checks how Homebrew casks are catalogued and how an application is matched to one. The fixture
 * builds two Caskroom trees and a shell script that plays brew, scan() turns them into a Catalog
 * of tokens, bundle names and paths, and token() looks an application up in it. Tests change the
 * locations or rewrite the script before they scan again, so a scan has to work from what is there
 * at that moment. The last test has no fixture: it uses the standard locations and is skipped
 * where Homebrew is found.
 */
#include "system/probes/HomebrewCasks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include "support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

// For these tests a bundle is a folder whose name ends in ".app". mkpath also creates the token
// and version folders above it.
void makeBundle(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/Contents/MacOS")));
}

void writeScript(const QString& path, const QByteArray& body, bool executable = true)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    // The file must be closed before it is run, since Linux refuses to execute a file that is
    // still open for writing.
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup;
    // Permissions are set on every call, so writing a script again under the same name can also
    // change whether it is executable.
    ASSERT_TRUE(file.setPermissions(permissions));
}

// Two Caskroom folders, a brew that lists casks, and an applications folder.
class HomebrewCasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Links in the temporary folder's own path are resolved once here. The paths expected from
        // the scan then do not depend on how that folder is reached.
        root = QDir(dir.path()).canonicalPath();
        first = root + QStringLiteral("/Caskroom");
        second = root + QStringLiteral("/local/Caskroom");
        home = root + QStringLiteral("/home");
        makeBundle(first + QStringLiteral("/firefox/121.0/Firefox.app"));
        makeBundle(first + QStringLiteral("/visual-studio-code/1.85/Visual Studio Code.app"));
        // Nested bundles inside a bundle are not catalogued.
        makeBundle(first + QStringLiteral("/visual-studio-code/1.85/Visual Studio Code.app/Contents/"
                                          "Frameworks/Code Helper.app"));
        // The bundle lies two folders below the version. Its token is still "zoom", the folder
        // directly inside the Caskroom.
        makeBundle(first + QStringLiteral("/zoom/5.17/payload/deep/zoom.us.app"));
        // Folders whose names start with a dot are not searched, neither in place of a token, as
        // here, nor inside a version, as with ".staging" below.
        makeBundle(first + QStringLiteral("/.metadata/Hidden.app"));
        makeBundle(first + QStringLiteral("/iterm2/3.4/.staging/Staged.app"));
        makeBundle(first + QStringLiteral("/iterm2/3.4/iTerm.app"));
        // Scanned later, so its bundle name wins.
        makeBundle(second + QStringLiteral("/firefox@developer-edition/122.0/Firefox.app"));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Applications")));

        // The third Caskroom does not exist, and the scan must simply go on without it.
        locations.caskrooms = {first, second, root + QStringLiteral("/missing/Caskroom")};
        locations.brewExecutables = {root + QStringLiteral("/brew")};
        locations.home = home;
        locations.brewTimeLimit = 5s;
        // The script answers to "list --cask" alone and otherwise exits with 3, so other arguments
        // would cost the scan "slack" and "google-chrome". The spaces, tab, carriage return and
        // blank line in its output must not end up in the tokens. "zoom" is in a Caskroom as well
        // and must appear once.
        writeScript(root + QStringLiteral("/brew"),
                    "[ \"$1 $2\" = \"list --cask\" ] || exit 3\n"
                    "printf '  slack \\n\\n\\tgoogle-chrome\\r\\nzoom\\n'\n");
    }

    TestEnvironment::ThrowawayFolder dir;
    QString root, first, second, home;
    HomebrewCasks::Locations locations;
};

TEST_F(HomebrewCasksTest, CatalogueOfCaskroomsAndBrew)
{
    const HomebrewCasks::Catalog catalog = HomebrewCasks::scan(locations);

    // Five tokens come from the Caskroom folders, while "slack" and "google-chrome" are known from
    // brew alone.
    EXPECT_EQ(catalog.tokens,
              (QSet<QString>{"firefox", "visual-studio-code", "zoom", "iterm2",
                             "firefox@developer-edition", "slack", "google-chrome"}));
    // The keys are bundle names in lower case. Tokens known only from brew have no bundle on disk
    // and therefore no entry here.
    EXPECT_EQ(catalog.byName,
              (QHash<QString, QString>{{"firefox.app", "firefox@developer-edition"},
                                       {"visual studio code.app", "visual-studio-code"},
                                       {"zoom.us.app", "zoom"},
                                       {"iterm.app", "iterm2"}}));
    // The full Caskroom path still leads to the older Firefox cask. In /Applications there is room
    // for one Firefox.app, and that path goes to the cask scanned later.
    EXPECT_EQ(catalog.byPath.value(first + QStringLiteral("/firefox/121.0/Firefox.app")),
              QStringLiteral("firefox"));
    EXPECT_EQ(catalog.byPath.value(QStringLiteral("/Applications/Firefox.app")),
              QStringLiteral("firefox@developer-edition"));
    EXPECT_EQ(catalog.byPath.value(home + QStringLiteral("/Applications/iTerm.app")),
              QStringLiteral("iterm2"));
}

TEST_F(HomebrewCasksTest, MatchingAnApplication)
{
    const HomebrewCasks::Catalog catalog = HomebrewCasks::scan(locations);

    // Linked from an applications folder into the Caskroom.
    const QString linked = root + QStringLiteral("/Applications/Zoom Link.app");
    // The link's own name would suggest "zoom-link", which is no token. Only its resolved target
    // can lead to "zoom".
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Applications")));
    ASSERT_TRUE(QFile::link(first + QStringLiteral("/zoom/5.17/payload/deep/zoom.us.app"), linked));
    // The same bundle name somewhere else, in other letter case.
    makeBundle(root + QStringLiteral("/elsewhere/ITERM.APP"));
    makeBundle(home + QStringLiteral("/Applications/iTerm.app"));

    struct Case {
        QString path;
        std::optional<QString> token;
    };
    // A match can come from the path, with "." and links resolved, from the bundle name in any
    // letter case, or from a token derived from that name. "Google Chrome.app" shows the last way:
    // without ".app", in lower case and with a hyphen for the space it becomes "google-chrome", a
    // token known from brew. "Zoom.app" is not the catalogued "zoom.us.app", but it yields the
    // token "zoom".
    const Case cases[] = {
        {first + QStringLiteral("/visual-studio-code/1.85/./Visual Studio Code.app"), "visual-studio-code"},
        {linked, "zoom"},
        {QStringLiteral("/Applications/Visual Studio Code.app"), "visual-studio-code"},
        {home + QStringLiteral("/Applications/iTerm.app"), "iterm2"},
        {root + QStringLiteral("/elsewhere/ITERM.APP"), "iterm2"},
        {QStringLiteral("/Applications/Google Chrome.app"), "google-chrome"},
        {QStringLiteral("/Applications/Slack.APP"), "slack"},
        {QStringLiteral("/Applications/Zoom.app"), "zoom"},
        {QStringLiteral("/Applications/Hidden.app"), std::nullopt},
        {QStringLiteral("/Applications/Staged.app"), std::nullopt},
        {QStringLiteral("/Applications/Code Helper.app"), std::nullopt},
        {QStringLiteral("/Applications/Unknown.app"), std::nullopt},
    };
    // Hidden, Staged and Code Helper exist in the Caskroom, but the scan passed them over. They
    // must match no better than an unknown application.
    for (const Case& c : cases)
        EXPECT_EQ(HomebrewCasks::token(c.path, catalog), c.token) << c.path.toStdString();
}

TEST_F(HomebrewCasksTest, BrewRunIsConfinedAndFailuresKeepCaskroomNames)
{
    const QString caskroomOnly[] = {"firefox", "visual-studio-code", "zoom", "iterm2",
                                    "firefox@developer-edition"};
    // This is what a scan must still find when brew contributes nothing.
    const QSet<QString> caskroomTokens(std::begin(caskroomOnly), std::end(caskroomOnly));

    // Exactly the three variables reach brew (the shell running the script
    // adds its own PWD).
    writeScript(root + QStringLiteral("/brew"), "env | grep -v '^PWD=' | sort\n");
    // The script prints its environment instead of casks, and its lines come back as if they were
    // tokens. A variable inherited from the test process, such as HOME, would show up as an extra
    // entry.
    EXPECT_EQ(HomebrewCasks::brewCasks(root + QStringLiteral("/brew"), 5s),
              (QStringList{"HOMEBREW_NO_AUTO_UPDATE=1", "HOMEBREW_NO_ENV_HINTS=1",
                           "PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"}));

    // A non-zero exit discards the whole output, so "partial" must not become a token although it
    // was printed before the failure.
    writeScript(root + QStringLiteral("/brew"), "echo partial\nexit 1\n");
    EXPECT_EQ(HomebrewCasks::scan(locations).tokens, caskroomTokens);

    // exec puts sleep in the shell's place, so there is a single process to end at the time limit.
    // It would run for 30 seconds against a limit of 200 ms, and the "early" it has already
    // printed is dropped.
    writeScript(root + QStringLiteral("/brew"), "echo early\nexec sleep 30\n");
    locations.brewTimeLimit = 200ms;
    EXPECT_EQ(HomebrewCasks::scan(locations).tokens, caskroomTokens);

    // A brew that is not executable is passed over for the next one.
    const QString marker = root + QStringLiteral("/ran");
    // The script would create the marker file if it ran. The marker's absence proves that it was
    // never started, which the tokens alone could not show.
    writeScript(root + QStringLiteral("/not-executable"), "touch '" + marker.toUtf8() + "'\necho x\n",
                false);
    writeScript(root + QStringLiteral("/brew"), "echo slack\n");
    locations.brewExecutables = {root + QStringLiteral("/not-executable"), root + QStringLiteral("/brew")};
    locations.brewTimeLimit = 5s;
    EXPECT_TRUE(HomebrewCasks::scan(locations).tokens.contains(QStringLiteral("slack")));
    EXPECT_FALSE(QFileInfo::exists(marker));

    // With no Caskroom and no brew that can be run, the scan must equal a default Catalog and not
    // fail.
    locations.brewExecutables = {root + QStringLiteral("/not-executable")};
    locations.caskrooms = {};
    EXPECT_EQ(HomebrewCasks::scan(locations), HomebrewCasks::Catalog{});
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(HomebrewCasksProcessTest, WithoutHomebrewNothingMatches)
{
    const HomebrewCasks::Locations standard = HomebrewCasks::Locations::standard();
    for (const QStringList& paths : {standard.caskrooms, standard.brewExecutables}) {
        for (const QString& path : paths) {
            // One existing path is enough to skip, since real casks could change the answers.
            // GTEST_SKIP returns from the test and so leaves both loops at once.
            if (QFileInfo::exists(path))
                GTEST_SKIP() << "Homebrew is installed here";
        }
    }
    // Neither call is given locations or a catalogue, so a fixture folder cannot be put in their
    // place.
    EXPECT_EQ(HomebrewCasks::token(QStringLiteral("/Applications/Firefox.app")), std::nullopt);
    EXPECT_EQ(HomebrewCasks::catalog(), HomebrewCasks::Catalog{});
}

} // namespace
