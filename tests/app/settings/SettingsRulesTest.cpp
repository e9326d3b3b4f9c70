/*
 * Calls the settings window's rule functions directly, without a window or application object.
 * Tables of inputs and expected results cover the status interval, the version line, the
 * permission pills and the choice of an engine file. The interval follows two rules: a stored
 * value outside 1 to 10 gives way to the default of 2, while a slider value is moved to the nearer
 * bound. The last test passes real items from a temporary folder through pathFacts, engineChoice
 * and refusal in turn.
 */
#include "app/settings/SettingsRules.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>

#include <unistd.h>
#include "support/TestEnvironment.h"

namespace {

using namespace SettingsRules;

// The stored value can have any type, so the rule has to look at the type as well as the number.
// Numeric text counts, and spaces around it are ignored: " 3.5 " gives 3.5, without rounding. A
// bool must not count as a number, although QVariant would convert true to 1, and a list holding 5
// is refused too.
TEST(SettingsRulesTest, StoredIntervalShowsTheDefaultUnlessItIsASecondsValue)
{
    const struct {
        QVariant stored;
        double shown;
    } cases[] = {
        {QVariant(), 2},
        {QVariant(5), 5},
        {QVariant(5.0), 5},
        {QVariant(QStringLiteral("7")), 7},
        {QVariant(QStringLiteral(" 3.5 ")), 3.5},
        {QVariant(1), 1},
        {QVariant(10), 10},
        {QVariant(0), 2},
        {QVariant(11), 2},
        {QVariant(-3), 2},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), 2},
        {QVariant(std::numeric_limits<double>::infinity()), 2},
        {QVariant(QStringLiteral("nan")), 2},
        {QVariant(QStringLiteral("inf")), 2},
        {QVariant(QStringLiteral("5 seconds")), 2},
        {QVariant(QStringLiteral("abc")), 2},
        {QVariant(true), 2},
        {QVariant(QVariantList{5}), 2},
    };
    // An invalid QVariant has no text, so a failure in the first row prints an empty label.
    for (const auto& c : cases)
        EXPECT_EQ(shownStatusInterval(c.stored), c.shown) << c.stored.toString().toStdString();
}

TEST(SettingsRulesTest, SliderValuesAreRoundedIntoRange)
{
    EXPECT_EQ(clampedStatusInterval(5), 5);
    // Rounds to the nearest whole second, unlike intervalLine, which drops the fraction.
    EXPECT_EQ(clampedStatusInterval(4.6), 5);
    EXPECT_EQ(clampedStatusInterval(0), 1);
    EXPECT_EQ(clampedStatusInterval(99), 10);
    // An infinity still has a side, so it goes to the bound on that side. NaN compares false with
    // both bounds and therefore needs an answer of its own, the default 2.
    EXPECT_EQ(clampedStatusInterval(-std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ(clampedStatusInterval(std::numeric_limits<double>::infinity()), 10);
    EXPECT_EQ(clampedStatusInterval(std::numeric_limits<double>::quiet_NaN()), 2);
}

// Singular or plural is chosen after the fraction is dropped: 1.9 becomes 1 and reads "1 second",
// not "1 seconds".
TEST(SettingsRulesTest, IntervalLineTruncatesAndPluralises)
{
    const QString tail = QStringLiteral(". Lower is smoother; higher uses less CPU.");
    EXPECT_EQ(intervalLine(1), QStringLiteral("Every 1 second") + tail);
    EXPECT_EQ(intervalLine(2), QStringLiteral("Every 2 seconds") + tail);
    EXPECT_EQ(intervalLine(10), QStringLiteral("Every 10 seconds") + tail);
    EXPECT_EQ(intervalLine(1.9), QStringLiteral("Every 1 second") + tail);
    EXPECT_EQ(intervalLine(7.5), QStringLiteral("Every 7 seconds") + tail);
    // Never undefined, whatever reaches it.
    EXPECT_EQ(intervalLine(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("Every 2 seconds") + tail);
}

// No version and an empty version differ: only the first leaves known false. In these rows a
// version joins the text only if it begins with a digit, so "2.0 (moment)" is shown and "kq57-2"
// is not. The pill needs either the installed flag or a version that is not empty.
TEST(SettingsRulesTest, VersionLineAndInstalledPill)
{
    const struct {
        std::optional<QString> version;
        bool installed;
        const char* line;
        bool known;
        bool pill;
    } cases[] = {
        {std::nullopt, false, "Cleanup engine", false, false},
        {std::nullopt, true, "Cleanup engine", false, true},
        {QString(), false, "Cleanup engine", true, false},
        {QStringLiteral("1.31.0"), false, "Cleanup engine 1.31.0", true, true},
        {QStringLiteral("1.31.0"), true, "Cleanup engine 1.31.0", true, true},
        {QStringLiteral("zive 1.31.0"), true, "Cleanup engine", true, true},
        {QStringLiteral("MO v2"), false, "Cleanup engine", true, true},
        {QStringLiteral("kq57-2"), false, "Cleanup engine", true, true},
        {QStringLiteral("2.0 (moment)"), false, "Cleanup engine 2.0 (moment)", true, true},
    };
    for (const auto& c : cases) {
        const VersionLine line = versionLine(c.version);
        EXPECT_EQ(line.text, QString::fromUtf8(c.line)) << c.version.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(line.known, c.known);
        EXPECT_EQ(showsInstalledPill(c.installed, c.version), c.pill);
    }
}

TEST(SettingsRulesTest, PermissionPills)
{
    EXPECT_EQ(fullDiskAccessPill(FullDiskAccess::Granted), (Pill{QStringLiteral("Granted"), QStringLiteral("ok")}));
    EXPECT_EQ(fullDiskAccessPill(FullDiskAccess::Denied), (Pill{QStringLiteral("Not granted"), QStringLiteral("warn")}));
    EXPECT_EQ(fullDiskAccessPill(FullDiskAccess::Unknown),
              (Pill{QStringLiteral("Not confirmed"), QStringLiteral("muted")}));
    EXPECT_EQ(downloadsDesktopPill(true), (Pill{QStringLiteral("Granted"), QStringLiteral("ok")}));
    EXPECT_EQ(downloadsDesktopPill(false), (Pill{QStringLiteral("Not granted"), QStringLiteral("warn")}));
}

// The chooser's verdict on real items in a temporary folder.
TEST(SettingsRulesTest, ChooserAcceptsOnlyAnExecutableRegularFile)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString program = dir.filePath(QStringLiteral("engine"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Both files get the same content, so only their permissions can lead to different verdicts.
    // Each QFile closes at the end of its turn, before the permissions are set.
    for (const QString& path : {plain, program}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    ASSERT_TRUE(QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString linkToFolder = dir.filePath(QStringLiteral("link-folder"));
    const QString linkToProgram = dir.filePath(QStringLiteral("link-engine"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    // encodeName gives the byte form the system call takes. The temporary arrays live until the
    // whole expression ends, so both pointers stay valid during the call.
    ASSERT_EQ(::symlink(QFile::encodeName(folder).constData(), QFile::encodeName(linkToFolder).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(program).constData(), QFile::encodeName(linkToProgram).constData()), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(dangling).constData()), 0);

    // Links are judged by what they point to, so a dangling link counts as missing, just like an
    // absent path. A folder usually carries execute bits, so it needs a verdict of its own and
    // cannot rely on the permission check.
    const struct {
        QString path;
        EngineChoice choice;
    } cases[] = {
        {program, EngineChoice::accepted},
        {linkToProgram, EngineChoice::accepted},
        {plain, EngineChoice::notExecutable},
        {folder, EngineChoice::folder},
        {linkToFolder, EngineChoice::folder},
        {dangling, EngineChoice::missing},
        {dir.filePath(QStringLiteral("absent")), EngineChoice::missing},
        {QString(), EngineChoice::missing},
        {QStringLiteral("/dev/null"), EngineChoice::notExecutable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engineChoice(pathFacts(c.path)), c.choice) << c.path.toStdString();
        // Ties the message to the verdict: an accepted file has no refusal text, and each refused
        // one must have some.
        EXPECT_EQ(refusal(c.choice).isEmpty(), c.choice == EngineChoice::accepted);
    }
}

} // namespace
