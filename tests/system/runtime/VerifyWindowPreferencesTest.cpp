/*
 * Checks the redirection that keeps a verification build's window settings inside its fixture
 * home. Once installed, Preferences objects read and write certain keys in a property list under
 * that home, while other keys still go to the object's own settings file. The installation holds
 * for the whole process and not for one object, so it is reset around each test. Many checks read
 * the property list directly, to see what reached the disk.
 */
#include "system/runtime/VerifyWindowPreferences.h"

#include "platform/ProgramIdentity.h"
#include "platform/Preferences.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>
#include <vector>

namespace VWP = VerifyWindowPreferences;

namespace {

// The first two keys are redirected to the fixture file when the redirection is installed. The
// onboarding key is not, and serves to show that other keys pass through.
const QString kFrameKey = QStringLiteral("NSWindow Frame main");
const QString kHud = QStringLiteral("showMenuBarHUD");
const QString kOnboarding = QStringLiteral("fdaOnboardingDismissed");

class VerifyWindowPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixture.isValid());
        VWP::resetForTesting();
    }
    void TearDown() override { VWP::resetForTesting(); }

    // Reads the file from disk without going through Preferences, so the redirection under test
    // cannot hide a wrong result.
    QVariantMap fileContents(const QString& home) const
    {
        return PropertyList::readFile(VWP::preferencesFilePath(home)).toMap();
    }

    TestEnvironment::ThrowawayFolder fixture;
    // A second folder outside the fixture home. It must be declared before the settings object
    // below, whose file path is built from it during construction.
    TestEnvironment::ThrowawayFolder store;
    Preferences real{store.filePath(QStringLiteral("real.ini"))};
};

} // namespace

TEST_F(VerifyWindowPreferencesTest, OnlyTheVerificationBuildWithAFixtureIsRedirected)
{
    const QString verify = ProgramIdentity::bundleIdentifier() + QStringLiteral(".verify");
    const QString home = fixture.path();
    EXPECT_EQ(VWP::verificationBundleIdentifier(), verify);
    EXPECT_TRUE(VWP::shouldInstall(verify, home));
    EXPECT_FALSE(VWP::shouldInstall(verify, std::nullopt));
    EXPECT_FALSE(VWP::shouldInstall(ProgramIdentity::bundleIdentifier(), home));
    EXPECT_FALSE(VWP::shouldInstall(std::nullopt, home));
    // The identifier has to match in full; one that merely begins with it is turned away.
    EXPECT_FALSE(VWP::shouldInstall(verify + QStringLiteral("x"), home));

    // Each call lacks one of the two conditions, so neither may take effect. The write that
    // follows must then land in the ordinary settings and create no file in the fixture home.
    VWP::install(ProgramIdentity::bundleIdentifier(), home);
    VWP::install(verify, std::nullopt);
    EXPECT_FALSE(VWP::isInstalled());
    real.setValue(kFrameKey, QStringLiteral("0 0 800 600"));
    EXPECT_EQ(real.value(kFrameKey), QStringLiteral("0 0 800 600"));
    EXPECT_FALSE(QFile::exists(VWP::preferencesFilePath(home)));
}

TEST_F(VerifyWindowPreferencesTest, HandledKeysLiveInTheFixtureFileAndOthersInTheRealSettings)
{
    const QString home = fixture.path();
    real.setBool(kHud, true); // the user's own choice, which the fixture must not see
    VWP::install(VWP::verificationBundleIdentifier(), home);
    ASSERT_TRUE(VWP::isInstalled());

    // A handled key the file lacks reads absent, whatever the real settings hold.
    EXPECT_FALSE(real.value(kHud).isValid());
    // The given default comes back because the key is absent from the file, not because the
    // ordinary settings hold true.
    EXPECT_TRUE(real.boolValue(kHud, true));

    real.setValue(kFrameKey, QStringLiteral("10 20 900 700 0 0 1440 900"));
    real.setBool(kHud, false);
    real.setDouble(QStringLiteral("statusInterval"), 4.0);
    real.setInteger(QStringLiteral("NSWindow Count"), 3);
    real.setUrl(QStringLiteral("ziveBinaryPath"), QUrl::fromLocalFile(QStringLiteral("/opt/engine bin/zive")));
    real.setBool(kOnboarding, true);

    const QVariantMap file = fileContents(home);
    EXPECT_EQ(file.value(kFrameKey), QStringLiteral("10 20 900 700 0 0 1440 900"));
    EXPECT_EQ(file.value(kHud), false);
    EXPECT_EQ(file.value(QStringLiteral("statusInterval")), 4.0);
    // Integers come back from the file as 64-bit values. This key also shows that window keys
    // other than the frame are redirected.
    EXPECT_EQ(file.value(QStringLiteral("NSWindow Count")), qint64(3));
    // An address is kept as its full text, not as an address value.
    EXPECT_EQ(file.value(QStringLiteral("ziveBinaryPath")), QStringLiteral("file:///opt/engine%20bin/zive"));
    EXPECT_FALSE(file.contains(kOnboarding));
    // The default is the opposite of the stored value, so the check passes only if false was
    // really read from the file.
    EXPECT_FALSE(real.boolValue(kHud, true));
    EXPECT_EQ(real.urlValue(QStringLiteral("ziveBinaryPath")).toLocalFile(), QStringLiteral("/opt/engine bin/zive"));

    // The real settings kept their own value and got only the unhandled key.
    VWP::resetForTesting();
    // With the redirection gone, the true set at the start is back: writing false while it was
    // installed did not touch it. The default is false, so only the stored value can pass.
    EXPECT_TRUE(real.boolValue(kHud, false));
    EXPECT_FALSE(real.value(kFrameKey).isValid());
    EXPECT_TRUE(real.boolValue(kOnboarding, false));
}

TEST_F(VerifyWindowPreferencesTest, RemovingAndClearingDeleteFromTheFile)
{
    const QString home = fixture.path();
    VWP::install(VWP::verificationBundleIdentifier(), home);
    real.setValue(kFrameKey, QStringLiteral("frame"));
    real.setBool(kHud, true);
    real.setUrl(QStringLiteral("ziveBinaryPath"), QUrl(QStringLiteral("file:///x")));
    // Three ways to delete an entry: an explicit remove, an invalid value and an empty address.
    // Neither of the last two may be stored as a blank entry.
    real.remove(kFrameKey);
    real.setValue(kHud, QVariant());
    real.setUrl(QStringLiteral("ziveBinaryPath"), QUrl());
    // Deleting the last key leaves a file with no entries instead of removing the file.
    EXPECT_TRUE(fileContents(home).isEmpty());
    EXPECT_TRUE(QFile::exists(VWP::preferencesFilePath(home)));
}

TEST_F(VerifyWindowPreferencesTest, AnUnreadableFileCountsAsEmptyAndALaterInstallMovesTheFile)
{
    const QString home = fixture.path();
    // Writes straight to the given home without any installation, which also creates the folders
    // the file needs.
    VWP::write(home, kHud, true);
    QFile broken(VWP::preferencesFilePath(home));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cut off in the middle of a key, so it cannot be parsed as a property list.
    broken.write("<plist><dict><key>broken");
    broken.close();
    EXPECT_FALSE(VWP::value(home, kHud).isValid());
    VWP::write(home, kFrameKey, QStringLiteral("f"));
    // The write starts from an empty set and replaces the broken file. The earlier HUD entry is
    // gone, and only the new key remains.
    EXPECT_EQ(fileContents(home), (QVariantMap{{kFrameKey, QStringLiteral("f")}}));
    EXPECT_FALSE(VWP::value(fixture.filePath(QStringLiteral("nowhere")), kHud).isValid());

    VWP::install(VWP::verificationBundleIdentifier(), home);
    TestEnvironment::ThrowawayFolder second;
    // A second installation takes over without a reset in between: later writes go to the new home
    // and the first one is left alone.
    VWP::install(VWP::verificationBundleIdentifier(), second.path());
    real.setBool(kHud, true);
    EXPECT_EQ(fileContents(second.path()).value(kHud), true);
    EXPECT_FALSE(fileContents(home).contains(kHud));
    EXPECT_EQ(VWP::preferencesFilePath(home),
              home + QStringLiteral("/Library/Preferences/app.larkspan.Larkspan.verify.plist"));
}

TEST_F(VerifyWindowPreferencesTest, AWriteNeverLeavesTheFixtureThroughALink)
{
    const QString home = fixture.path();
    const QString outside = store.filePath(QStringLiteral("outside.plist"));
    const QString elsewhere = store.filePath(QStringLiteral("elsewhere"));
    const QString file = VWP::preferencesFilePath(home);
    // A link planted at the file, at its folder, and at the folder above.
    const QStringList links{file, home + QStringLiteral("/Library/Preferences"), home + QStringLiteral("/Library")};
    for (const QString& link : links) {
        // Clears the previous round's link and folders, so that only one link is in the way at a
        // time.
        TestEnvironment::removeTree(QFile::encodeName(home + QStringLiteral("/Library")));
        TestEnvironment::removeTree(QFile::encodeName(elsewhere));
        QDir().mkpath(elsewhere + QStringLiteral("/Preferences"));
        // Creates the folders above the link but not the link's own place. For the file that means
        // Library/Preferences, and for Library it is just the home folder.
        QDir().mkpath(QFileInfo(link).absolutePath());
        ASSERT_TRUE(PropertyList::writeFile(outside, QVariantMap{{kHud, false}}));
        // Each target has the shape the path expects. With Library linked to the outer folder, its
        // Preferences folder already exists there, so a write that followed the link would succeed
        // and be noticed.
        const QString target = link == file ? outside
            : link.endsWith(QStringLiteral("/Preferences")) ? elsewhere + QStringLiteral("/Preferences")
                                                           : elsewhere;
        ASSERT_TRUE(QFile::link(target, link)) << qPrintable(link);

        VWP::write(home, kHud, true);
        // The outside file began with false and the attempted write was true, so an unchanged
        // value shows that the link was not followed. The last check shows that the link was not
        // replaced by a real file or folder either.
        EXPECT_EQ(PropertyList::readFile(outside).toMap(), (QVariantMap{{kHud, false}})) << qPrintable(link);
        EXPECT_TRUE(QDir(elsewhere + QStringLiteral("/Preferences")).isEmpty()) << qPrintable(link);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

TEST_F(VerifyWindowPreferencesTest, TheProcessInstallsOnlyAsTheVerificationBuildUnderAFixture)
{
    LarkspanRuntime::resetForTesting();
    // The fixture home comes from the environment here, because installFromProcess takes no
    // arguments and has to find both conditions itself.
    TestEnvironment::ScopedEnv home("LARKSPAN_FIXTURE_HOME", fixture.path().toUtf8());
    EXPECT_EQ(VWP::processBundleIdentifier(), ProgramIdentity::bundleIdentifier());
    EXPECT_FALSE(VWP::installFromProcess());

    // The application's desktop file name decides the identifier of the process, so changing it
    // makes this process count as the verification build.
    QCoreApplication::instance()->setProperty("desktopFileName", VWP::verificationBundleIdentifier());
    EXPECT_TRUE(VWP::installFromProcess());
    // The application object is shared by the whole test program, so the name is cleared at once.
    // The installation stays in force, as the write below shows.
    QCoreApplication::instance()->setProperty("desktopFileName", QString());
    real.setBool(kHud, false);
    EXPECT_EQ(fileContents(fixture.path()).value(kHud), false);
    LarkspanRuntime::resetForTesting();
}

TEST_F(VerifyWindowPreferencesTest, WritesFromManyThreadsLoseNoKey)
{
    const QString home = fixture.path();
    VWP::install(VWP::verificationBundleIdentifier(), home);
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([i, path = store.filePath(QStringLiteral("real.ini"))] {
            Preferences own(path);
            own.setValue(QStringLiteral("NSWindow Frame w%1").arg(i), i);
        });
    for (std::thread& writer : writers)
        writer.join();
    // Adding a key means reading the file and writing it back with the others. If two threads
    // overlapped there, the later write would drop the earlier key, and fewer than eight would
    // remain.
    EXPECT_EQ(fileContents(home).size(), 8);
}
