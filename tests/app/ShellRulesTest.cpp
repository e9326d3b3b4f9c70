/*
 * Checks the shell's display rules against literal expected values: ShellRules and ShellCopy
 * functions are called with plain arguments, and their texts, colours and yes-or-no answers are
 * compared with tables. The MenuBarExtra tests instead pass in a tray made of three callbacks, two
 * of which count their calls, and change the showMenuBarHUD setting while the object lives. That
 * setting is state shared between tests, so each of them sets it before building the extra. A
 * change written through Preferences arrives only once the event loop has run, so those steps
 * process events before they look.
 */
#include "app/MenuBarExtra.h"
#include "app/ShellCopy.h"
#include "app/ShellRules.h"
#include "app/ShellSettings.h"
#include "platform/Preferences.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using ShellRules::SidebarBadge;

TEST(ShellRulesTest, BadgesShowSayAndFillByTheirRules)
{
    // With nothing to report there is no badge at all, rather than one reading zero: this holds
    // for a zero or negative size, zero apps even when they need attention, and an empty text.
    EXPECT_FALSE(SidebarBadge::reclaimable(0));
    EXPECT_FALSE(SidebarBadge::reclaimable(-5));
    EXPECT_FALSE(SidebarBadge::apps(0, true));
    EXPECT_FALSE(SidebarBadge::attention(QString()));

    // Sizes count in powers of ten and are rounded to one decimal, so 1'234'000 bytes read 1.2 MB.
    // The space before the unit is a no-break one, and the expected texts have to spell it that
    // way to match.
    const struct {
        std::optional<SidebarBadge> badge;
        const char* text;
        const char* spoken;
        bool filled;
        // False in every row: a badge that is normally filled loses its fill when filled() is told
        // that contrast is raised.
        bool filledUnderContrast;
    } cases[] = {
        {ShellRules::uninstallBadge(12, false), "12", "12 apps", false, false},
        {ShellRules::uninstallBadge(1, true), "1", "1 app, needs attention", true, false},
        {ShellRules::uninstallBadge(3, true), "3", "3 apps, needs attention", true, false},
        {SidebarBadge::reclaimable(1'234'000), "1.2\u00a0MB", "1.2\u00a0MB reclaimable", false, false},
        // A speech of its own is used unchanged.
        {SidebarBadge::reclaimable(45e6, QStringLiteral("45.0\u00a0MB reclaimable from duplicates")), "45.0\u00a0MB",
         "45.0\u00a0MB reclaimable from duplicates", false, false},
        {SidebarBadge::reclaimable(45e6, QString()), "45.0\u00a0MB", "45.0\u00a0MB reclaimable", false, false},
        {SidebarBadge::attention(QStringLiteral("Low")), "Low", "Low, needs attention", true, false},
    };
    for (const auto& c : cases) {
        // Stops here on a missing badge, because the lines below dereference the optional.
        ASSERT_TRUE(c.badge.has_value()) << c.text;
        EXPECT_EQ(c.badge->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.badge->spokenValue(), QString::fromUtf8(c.spoken));
        EXPECT_EQ(c.badge->filled(false), c.filled) << c.text;
        EXPECT_EQ(c.badge->filled(true), c.filledUnderContrast) << c.text;
    }
    // Needing attention does not make a badge by itself: the count still has to be above zero.
    EXPECT_FALSE(ShellRules::uninstallBadge(0, true));
}

TEST(ShellRulesTest, DriveHealthBadgeCountsWatchedVolumesOnly)
{
    // The levels are set by hand in each row, so these figures are never weighed against free
    // space. What matters is whether a volume has thresholds at all, which is what makes it
    // watched.
    const ResolvedThresholds watched{20'000'000'000, 5'000'000'000};
    auto row = [](std::optional<ResolvedThresholds> thresholds, StorageLevel level) {
        VolumeRow volume;
        volume.name = QStringLiteral("v");
        volume.thresholds = thresholds;
        volume.level = level;
        return volume;
    };
    // The worst level wins whatever the order of the rows: the critical volume comes second here.
    EXPECT_EQ(ShellRules::driveHealthBadge({row(watched, StorageLevel::low), row(watched, StorageLevel::critical)}),
              SidebarBadge::attention(QStringLiteral("Critical")));
    EXPECT_EQ(ShellRules::driveHealthBadge({row(watched, StorageLevel::low), row(watched, StorageLevel::ok)}),
              SidebarBadge::attention(QStringLiteral("Low")));
    // Without thresholds even a critical volume raises no badge.
    EXPECT_FALSE(ShellRules::driveHealthBadge(
        {row(std::nullopt, StorageLevel::critical), row(std::nullopt, StorageLevel::low)}));
    EXPECT_FALSE(ShellRules::driveHealthBadge({}));
}

TEST(ShellRulesTest, HeaderAndFooterLines)
{
    EXPECT_EQ(ShellRules::engineLine(QStringLiteral("1.31.0")), QStringLiteral("Cleanup engine 1.31.0"));
    // A version that is absent, empty or contains the engine's own name or command is dropped,
    // leaving the bare label.
    for (const std::optional<QString>& hidden : {std::optional<QString>(), std::optional<QString>(QString()),
                                                 std::optional<QString>(QStringLiteral("Zive 1.31")),
                                                 std::optional<QString>(QStringLiteral("mo version 2"))})
        EXPECT_EQ(ShellRules::engineLine(hidden), QStringLiteral("Cleanup engine"));
    // The command name counts only as a whole word: the "mo" inside "memo" does not hide this
    // version.
    EXPECT_EQ(ShellRules::engineLine(QStringLiteral("1.0-memo")), QStringLiteral("Cleanup engine 1.0-memo"));

    // The percentage is cut, not rounded: 494 minus 94 leaves 400 GB used, 400 / 494 is 80.97%,
    // and the line says 80%. Out-of-range input is held between 0% and 100%, and a capacity of
    // zero or less reads as 0 B without a division by zero.
    const struct {
        std::int64_t capacity;
        std::int64_t available;
        const char* line;
    } used[] = {
        {494'000'000'000, 94'000'000'000, "80% used of 494.0\u00a0GB"},
        {100, 150, "0% used of 100\u00a0B"},   // available above capacity
        {100, -5, "100% used of 100\u00a0B"},  // negative available
        {0, 0, "0% used of 0\u00a0B"},
        {-10, 0, "0% used of 0\u00a0B"},
    };
    for (const auto& c : used)
        EXPECT_EQ(ShellRules::usedLine(c.capacity, c.available), QString::fromUtf8(c.line));

    EXPECT_EQ(ShellRules::volumeName(QString()), QStringLiteral("Startup disk"));
    EXPECT_EQ(ShellRules::volumeName(QStringLiteral("  ")), QStringLiteral("Startup disk"));
    EXPECT_EQ(ShellRules::volumeName(QStringLiteral("Data")), QStringLiteral("Data"));
    EXPECT_EQ(ShellRules::availableLine(-3, -1), QStringLiteral("0\u00a0B available"));

    // One reason out of the three is enough to show the footer; it stays hidden only when none
    // applies.
    EXPECT_FALSE(ShellRules::footerShown(false, 0, false));
    EXPECT_TRUE(ShellRules::footerShown(false, 0, true));
    EXPECT_TRUE(ShellRules::footerShown(true, 0, false));
    EXPECT_TRUE(ShellRules::footerShown(false, 1, false));

    // The status is matched without regard to case and shown with each word capitalised. An empty
    // status gives no pill.
    EXPECT_EQ(ShellRules::smartPill(QStringLiteral("vERIFIED")),
              (ShellRules::Pill{QStringLiteral("Verified"), QStringLiteral("ok")}));
    EXPECT_EQ(ShellRules::smartPill(QStringLiteral("about to FAIL")),
              (ShellRules::Pill{QStringLiteral("About To Fail"), QStringLiteral("warn")}));
    EXPECT_FALSE(ShellRules::smartPill(QString()));
}

TEST(ShellRulesTest, SubtitleNamesTheMachineOnlyOnTheDashboard)
{
    ZiveStatus sample;
    sample.hardware.model = QStringLiteral("MacBook Pro");
    sample.hardware.totalRam = QStringLiteral("32 GB");
    // The processor is still empty here, and its separator goes with it, so no doubled dot
    // appears.
    EXPECT_EQ(ShellRules::subtitle(Feature::dashboard, sample), QStringLiteral("MacBook Pro · 32 GB"));
    sample.hardware.cpuModel = QStringLiteral("M3");
    EXPECT_EQ(ShellRules::subtitle(Feature::dashboard, sample), QStringLiteral("MacBook Pro · M3 · 32 GB"));
    EXPECT_EQ(ShellRules::subtitle(Feature::clean, sample), subtitle(Feature::clean));
    EXPECT_EQ(ShellRules::subtitle(Feature::dashboard, std::nullopt), QString());
    // The model is required: without it the line is empty although the processor and memory are
    // still known.
    sample.hardware.model.clear();
    EXPECT_EQ(ShellRules::subtitle(Feature::dashboard, sample), QString());
}

TEST(ShellRulesTest, SetupScreenWithholdsEngineTextAsItIsDrawn)
{
    // Capturing has to begin before the first call, since withheld lines are written to stderr
    // while the shown text is being worked out.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShellRules::shownLiveLine(ZiveSetupPhase::installing(QStringLiteral("t"), QStringLiteral("==> Pouring ZIVE"))),
              QStringLiteral("Installing the cleanup engine…"));
    // "memory" contains the command's two letters but not as a word, so the line passes unchanged.
    EXPECT_EQ(ShellRules::shownLiveLine(ZiveSetupPhase::installing(QStringLiteral("t"), QStringLiteral("memory ok"))),
              QStringLiteral("memory ok"));
    EXPECT_FALSE(ShellRules::shownLiveLine(ZiveSetupPhase::installing(QStringLiteral("t"), QString())));
    EXPECT_FALSE(ShellRules::shownLiveLine(ZiveSetupPhase::installing(QStringLiteral("t"))));
    EXPECT_EQ(ShellRules::shownFailureMessage(ZiveSetupPhase::failed(QStringLiteral("brew install mo failed"))),
              QStringLiteral("The cleanup engine installer exited with an error."));
    // A failure without a message still yields a value, an empty string, while a phase that has
    // not failed yields none.
    EXPECT_EQ(ShellRules::shownFailureMessage(ZiveSetupPhase::failed(QString())), QString());
    EXPECT_FALSE(ShellRules::shownFailureMessage(ZiveSetupPhase::idle()));
    const std::string log = testing::internal::GetCapturedStderr();
    // The original text must survive in the log, because the screen shows only its replacement.
    EXPECT_NE(log.find("Larkspan hid an engine line: ==> Pouring ZIVE\n"), std::string::npos);
    EXPECT_NE(log.find("Larkspan hid an engine line: brew install mo failed\n"), std::string::npos);
}

// The onboarding sends the user to the system's privacy settings, and names
// the button beside it, only where those settings open from here; elsewhere
// its body and steps say what this system does instead and name no pane.
TEST(ShellRulesTest, OnboardingSendsToTheSettingsOnlyWhereTheyOpen)
{
    const struct {
        int step; // 0: the body
        bool settingsOpen;
        const char* title;
        const char* detail;
    } cases[] = {
        {0, true, "",
         "Larkspan needs Full Disk Access before it can measure caches, logs, and leftovers. macOS only grants this in "
         "System Settings. Nothing is removed until you approve a scan."},
        {0, false, "",
         "Larkspan needs Full Disk Access before it can measure caches, logs, and leftovers. This system has no "
         "privacy settings to grant it in: Larkspan reads what your account may read. Nothing is removed until you "
         "approve a scan."},
        {1, true, "Open Privacy Settings", "System Settings \u203A Privacy & Security \u203A Full Disk Access"},
        {1, false, "No setting to open", "Access here is what your account may read; no switch grants more."},
        {2, true, "Turn on Larkspan", "Switch Larkspan on in the Full Disk Access list."},
        {2, false, "Unreadable folders stay out", "What your account may not read is left out of every scan."},
        {3, true, "Come back and Recheck", "Larkspan checks access again. If it still fails, quit and reopen."},
        {3, false, "Recheck after a change", "Larkspan checks access again. If it still fails, quit and reopen."},
    };
    // The last word of "Full Disk Access list" matters: the body without settings still mentions
    // Full Disk Access itself, so the shorter phrase would fail there.
    const QStringList panes{QStringLiteral("System Settings"), QStringLiteral("Privacy & Security"),
                            QStringLiteral("Full Disk Access list"), ShellCopy::openPrivacySettings()};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << (c.settingsOpen ? " with" : " without") << " settings");
        // Step 0 stands for the body text, which has no title, so stepTitle and stepDetail are
        // asked only for steps 1 to 3.
        const QString title = c.step == 0 ? QString() : ShellCopy::stepTitle(c.step, c.settingsOpen);
        const QString detail =
            c.step == 0 ? ShellCopy::fdaBody(c.settingsOpen) : ShellCopy::stepDetail(c.step, c.settingsOpen);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(detail, QString::fromUtf8(c.detail));
        if (c.settingsOpen)
            continue;
        for (const QString& pane : panes)
            EXPECT_FALSE(title.contains(pane) || detail.contains(pane)) << "names " << pane.toStdString();
    }
    // The first step must quote the button's label exactly, or the user would look for a button
    // that is not there.
    EXPECT_EQ(ShellCopy::stepTitle(1, true), ShellCopy::openPrivacySettings());
}

TEST(ShellRulesTest, OnboardingColoursFollowAppearanceAndContrast)
{
    const QColor cream(0xFF, 0xF6, 0xEC), plum(0x2A, 0x12, 0x38);
    // With the second argument true the first makes no difference, and the last two colours become
    // the same; without it each appearance has its own set.
    EXPECT_EQ(ShellRules::stepBadgeColors(false, true), (ShellRules::StepBadgeColors{cream, plum, plum}));
    EXPECT_EQ(ShellRules::stepBadgeColors(true, true), (ShellRules::StepBadgeColors{cream, plum, plum}));
    EXPECT_EQ(ShellRules::stepBadgeColors(false, false),
              (ShellRules::StepBadgeColors{cream, QColor(0xC2, 0x18, 0x5B), QColor(0x8E, 0x3A, 0x66)}));
    EXPECT_EQ(ShellRules::stepBadgeColors(true, false),
              (ShellRules::StepBadgeColors{plum, QColor(0xFF, 0x7A, 0x4D), QColor(0xFF, 0x3D, 0x81)}));
    EXPECT_TRUE(ShellRules::brandGlows(false, false));
    EXPECT_FALSE(ShellRules::brandGlows(true, false));
    EXPECT_FALSE(ShellRules::brandGlows(false, true));

    using Row = ShellRules::PermissionRow;
    // The two flags work in opposite senses: true in the first adds the Full Disk Access row,
    // false in the second adds the Downloads and Desktop row. When both are listed, Full Disk
    // Access comes first.
    EXPECT_TRUE(ShellRules::permissionRows(false, true).isEmpty());
    EXPECT_EQ(ShellRules::permissionRows(true, true), QList<Row>{Row::fullDiskAccess});
    EXPECT_EQ(ShellRules::permissionRows(false, false), QList<Row>{Row::downloadsDesktop});
    EXPECT_EQ(ShellRules::permissionRows(true, false), (QList<Row>{Row::fullDiskAccess, Row::downloadsDesktop}));
}

TEST(MenuBarExtraTest, TheTrayIconFollowsTheSettingAndNeedsATray)
{
    // Declared before the extras, so they outlive them: an extra calls hide from its destructor,
    // which writes to these counters.
    int shows = 0, hides = 0;
    // Captured by reference, so changing it later also changes what copies of the tray report.
    bool available = true;
    MenuBarExtra::Tray tray;
    tray.available = [&] { return available; };
    tray.show = [&](std::function<void(QRect)>) { ++shows; };
    tray.hide = [&] { ++hides; };

    ShellSettings settings;
    settings.setShowMenuBarHUD(true);
    {
        MenuBarExtra extra(settings, tray);
        EXPECT_TRUE(extra.isInserted());
        settings.setShowMenuBarHUD(false);
        EXPECT_FALSE(extra.isInserted());
        settings.setShowMenuBarHUD(true);
        EXPECT_TRUE(extra.isInserted());
        // One show came from the constructor, which found the setting on, and one from switching
        // it back on.
        EXPECT_EQ(shows, 2);
        EXPECT_EQ(hides, 1);
    }
    EXPECT_EQ(hides, 2); // removed with its owner

    // No tray on this desktop: nothing is shown and nothing fails.
    available = false;
    // The setting is still on at this point, so only the missing tray keeps the icon out.
    MenuBarExtra none(settings, tray);
    EXPECT_FALSE(none.isInserted());
    EXPECT_EQ(shows, 2);
}

// The Settings window writes the key itself: the extra follows at once.
TEST(MenuBarExtraTest, FollowsAWriteOfTheSettingFromElsewhere)
{
    int shows = 0, hides = 0;
    MenuBarExtra::Tray tray;
    tray.available = [] { return true; };
    tray.show = [&](std::function<void(QRect)>) { ++shows; };
    tray.hide = [&] { ++hides; };
    ShellSettings settings;
    settings.setShowMenuBarHUD(true);
    MenuBarExtra extra(settings, tray);
    ASSERT_TRUE(extra.isInserted());

    // Written through a separate Preferences object, past the ShellSettings setter, so the extra
    // can learn of it only from the change announcement.
    Preferences().setBool(QStringLiteral("showMenuBarHUD"), false);
    QCoreApplication::processEvents(); // the change is announced queued
    EXPECT_FALSE(settings.showMenuBarHUD());
    EXPECT_FALSE(extra.isInserted());
    Preferences().setBool(QStringLiteral("showMenuBarHUD"), true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(extra.isInserted());
    Preferences().setBool(QStringLiteral("showMenuBarHUD"), true); // no change, no second show
    QCoreApplication::processEvents();
    // Three writes but only two shows: one at construction and one for the change from false to
    // true. The repeated true adds nothing.
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(hides, 1);
    // Clears the stored key so that later tests do not inherit it; the queued announcement is then
    // delivered while the extra and its counters still exist.
    Preferences().remove(QStringLiteral("showMenuBarHUD"));
    QCoreApplication::processEvents();
}

} // namespace
