#include "support/TestEnvironment.h"
#include "app/settings/SettingsCopy.h"
#include "app/settings/SettingsModel.h"
#include "platform/SystemSettings.h"
#include "overview/StatusStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The model over settings in memory, an override and a locator it records.
struct FakeSettings {
    QHash<QString, QVariant> stored;
    // An empty outer value means the override was never touched; a set outer with an empty inner
    // one means the model asked for the override to be dropped.
    std::optional<std::optional<QString>> override; // outer: set at all
    std::optional<QString> located;
    // A path not listed here gets default facts, which the model treats as a missing item.
    QHash<QString, SettingsRules::PathFacts> facts;
    int privacyOpened = 0;
    int filesOpened = 0;

    // Most of the callbacks hold this object's address, so it must stay in place and outlive the
    // model using them.
    SettingsModel::Dependencies dependencies()
    {
        SettingsModel::Dependencies d;
        d.read = [this](const QString& key) { return stored.value(key); };
        d.write = [this](const QString& key, const QVariant& value) {
            // An invalid variant stands for removing the key, so a later read finds nothing
            // stored.
            if (value.isValid())
                stored.insert(key, value);
            else
                stored.remove(key);
        };
        d.setEngineOverride = [this](const std::optional<QString>& path) { override = path; };
        // Copied here because the lookup may run on another thread, where reading the fake's
        // member would race with the test. As a result, located has to be set before
        // dependencies() is called.
        auto where = located;
        d.locateEngine = [where] { return where; };
        d.pathFacts = [this](const QString& path) { return facts.value(path); };
        d.openPrivacySettings = [this] { ++privacyOpened; };
        d.openFilesAndFolders = [this] { ++filesOpened; };
        return d;
    }
};

using TestEnvironment::waitUntil;

TEST(SettingsModelTest, SliderStoresAndPushesOnlyWhenMoved)
{
    FakeSettings fake;
    // Stored as text, the form a settings file may hand back; the model must still read the number
    // 5.
    fake.stored.insert(QStringLiteral("statusInterval"), QStringLiteral("5"));
    StatusStore status;
    SettingsModel model(fake.dependencies());
    model.setStatusStore(&status);
    // Opening shows the stored value and pushes nothing.
    EXPECT_EQ(model.statusInterval(), 5);
    // The store keeps its own default although 5 is stored and shown: attaching it is not a move
    // of the slider.
    EXPECT_EQ(status.interval(), StatusStore::kDefaultInterval);
    EXPECT_EQ(model.intervalLine(), QStringLiteral("Every 5 seconds. Lower is smoother; higher uses less CPU."));

    QSignalSpy changed(&model, &SettingsModel::statusIntervalChanged);
    model.moveStatusInterval(1);
    EXPECT_EQ(status.interval(), 1);
    EXPECT_EQ(fake.stored.value(QStringLiteral("statusInterval")).toDouble(), 1);
    // One second takes the singular.
    EXPECT_EQ(model.intervalLine(), QStringLiteral("Every 1 second. Lower is smoother; higher uses less CPU."));
    EXPECT_EQ(changed.count(), 1);

    // Whatever a slider hands back is kept within range.
    model.moveStatusInterval(std::numeric_limits<double>::quiet_NaN());
    // NaN has no nearest bound to be held to, so it falls back to 2, the value also shown for a
    // broken stored interval.
    EXPECT_EQ(status.interval(), 2);
    // A finite number beyond the range is held at its end instead: 40 becomes 10.
    model.moveStatusInterval(40);
    EXPECT_EQ(status.interval(), 10);
}

TEST(SettingsModelTest, BrokenStoredIntervalShowsTheDefault)
{
    // Four ways to be unusable: text that parses as NaN, text that is no number, zero and
    // infinity. Zero too gives 2; it is not raised to 1, which the slider accepts.
    for (const QVariant& stored : {QVariant(QStringLiteral("nan")), QVariant(QStringLiteral("fast")), QVariant(0),
                                   QVariant(std::numeric_limits<double>::infinity())}) {
        FakeSettings fake;
        fake.stored.insert(QStringLiteral("statusInterval"), stored);
        SettingsModel model(fake.dependencies());
        EXPECT_EQ(model.statusInterval(), 2);
        EXPECT_EQ(model.intervalLine(), QStringLiteral("Every 2 seconds. Lower is smoother; higher uses less CPU."));
    }
}

TEST(SettingsModelTest, MenuBarToggleDefaultsOnAndStores)
{
    FakeSettings fake;
    SettingsModel model(fake.dependencies());
    // Nothing is stored yet, so the absent key reads as on.
    EXPECT_TRUE(model.showMenuBarHUD());
    QSignalSpy changed(&model, &SettingsModel::showMenuBarHUDChanged);
    model.setShowMenuBarHUD(false);
    EXPECT_FALSE(model.showMenuBarHUD());
    EXPECT_EQ(fake.stored.value(QStringLiteral("showMenuBarHUD")), QVariant(false));
    EXPECT_EQ(changed.count(), 1);
    // The settings file's text form reads back.
    fake.stored.insert(QStringLiteral("showMenuBarHUD"), QStringLiteral("false"));
    // The text "false" must read as off, not count as on for being non-empty.
    EXPECT_FALSE(model.showMenuBarHUD());
}

TEST(SettingsModelTest, ChoosingARefusedItemChangesNothing)
{
    FakeSettings fake;
    // The flags go by position: the second is set for the folder, and the last is off for the file
    // refused as not executable.
    fake.facts.insert(QStringLiteral("/tmp/folder"), {true, true, false, true});
    fake.facts.insert(QStringLiteral("/tmp/plain"), {true, false, true, false});
    SettingsModel model(fake.dependencies());
    QSignalSpy bootstrap(&model, &SettingsModel::bootstrapRequested);

    // "/tmp/gone" has no facts, and the web address and the empty URL name no local file; all
    // three end as missing.
    const struct {
        QUrl url;
        SettingsRules::EngineChoice choice;
    } cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/tmp/folder")), SettingsRules::EngineChoice::folder},
        {QUrl::fromLocalFile(QStringLiteral("/tmp/plain")), SettingsRules::EngineChoice::notExecutable},
        {QUrl::fromLocalFile(QStringLiteral("/tmp/gone")), SettingsRules::EngineChoice::missing},
        {QUrl(QStringLiteral("https://example.com/engine")), SettingsRules::EngineChoice::missing},
        {QUrl(), SettingsRules::EngineChoice::missing},
    };
    for (const auto& c : cases) {
        // The same model takes the whole list, so each refusal must replace the one before it.
        model.chooseEngine(c.url);
        EXPECT_EQ(model.chooserRefusal(), SettingsRules::refusal(c.choice)) << c.url.toString().toStdString();
    }
    // Checked after the whole list: no key written, no override call made and no bootstrap asked
    // for by any of the refused choices.
    EXPECT_FALSE(fake.stored.contains(QStringLiteral("ziveBinaryPath")));
    EXPECT_FALSE(fake.override.has_value());
    EXPECT_EQ(bootstrap.count(), 0);
    EXPECT_FALSE(model.canUseDetected());
}

TEST(SettingsModelTest, ChooseThenUseDetected)
{
    FakeSettings fake;
    const QString engine = QStringLiteral("/opt/tools/engine");
    fake.facts.insert(engine, {true, false, true, true});
    fake.facts.insert(QStringLiteral("/tmp/folder"), {true, true, false, true});
    SettingsModel model(fake.dependencies());
    QSignalSpy bootstrap(&model, &SettingsModel::bootstrapRequested);
    EXPECT_FALSE(model.canUseDetected());
    model.useDetected(); // disabled: nothing happens
    EXPECT_EQ(bootstrap.count(), 0);

    // A refusal is provoked first, so that the good choice has a line to clear.
    model.chooseEngine(QUrl::fromLocalFile(QStringLiteral("/tmp/folder")));
    EXPECT_FALSE(model.chooserRefusal().isEmpty());
    model.chooseEngine(QUrl::fromLocalFile(engine));
    EXPECT_TRUE(model.chooserRefusal().isEmpty()); // a good choice clears the line
    const QVariant stored = fake.stored.value(QStringLiteral("ziveBinaryPath"));
    // The type matters because the stored path is read back only if it is text; another type would
    // look like no choice at all.
    EXPECT_EQ(stored.typeId(), QMetaType::QString);
    EXPECT_EQ(stored.toString(), engine);
    ASSERT_TRUE(fake.override.has_value());
    EXPECT_EQ(*fake.override, std::optional<QString>(engine));
    EXPECT_EQ(bootstrap.count(), 1);
    EXPECT_TRUE(model.canUseDetected());

    model.useDetected();
    // An absent key and an empty text both pass here, since either reads as no stored path.
    EXPECT_EQ(fake.stored.value(QStringLiteral("ziveBinaryPath")).toString(), QString());
    // The outer optional is still set while the inner one is empty: the override was actively
    // dropped, not left alone.
    EXPECT_EQ(*fake.override, std::nullopt);
    EXPECT_EQ(bootstrap.count(), 2);
    EXPECT_FALSE(model.canUseDetected());
}

TEST(SettingsModelTest, LocationIsFoundOffTheGuiThreadWhenShown)
{
    FakeSettings fake;
    // Set before dependencies() copies it. The volume prefix and the home are both shortened,
    // giving "~/bin/cleaner".
    fake.located = QStringLiteral("/System/Volumes/Data/Users/anna/bin/cleaner");
    SettingsModel model(fake.dependencies());
    EXPECT_EQ(model.pathButton(), QStringLiteral("Show Path"));
    model.togglePath();
    EXPECT_EQ(model.pathButton(), QStringLiteral("Hide Path"));
    // Showing the path starts the lookup, and the text stays empty until the answer arrives, so
    // the test has to wait.
    EXPECT_TRUE(waitUntil([&] { return !model.locationText().isEmpty(); }));
    EXPECT_EQ(model.locationText(), QStringLiteral("~/bin/cleaner"));
    model.togglePath();
    EXPECT_EQ(model.pathButton(), QStringLiteral("Show Path"));

    // With no engine found the text becomes "not found" rather than staying empty, so a finished
    // search can be told from a running one.
    FakeSettings missing;
    SettingsModel none(missing.dependencies());
    none.togglePath();
    EXPECT_TRUE(waitUntil([&] { return !none.locationText().isEmpty(); }));
    EXPECT_EQ(none.locationText(), QStringLiteral("not found"));
}

// The stored path is read by the rule that makes it the runner's override
// at launch: text that is not empty, nothing else.
TEST(SettingsModelTest, StoredEnginePathReadsAsAtLaunch)
{
    const struct {
        QVariant stored;
        QString shown;
    } cases[] = {
        {QVariant(QStringLiteral("/opt/tools/engine")), QStringLiteral("/opt/tools/engine")},
        {QVariant(QString()), QString()},
        {QVariant(42), QString()},
        {QVariant(true), QString()},
        {QVariant(), QString()},
    };
    for (const auto& c : cases) {
        FakeSettings fake;
        // The invalid variant stands for a key that was never stored, so nothing is inserted for
        // it.
        if (c.stored.isValid())
            fake.stored.insert(QStringLiteral("ziveBinaryPath"), c.stored);
        SettingsModel model(fake.dependencies());
        EXPECT_EQ(model.storedEnginePath(), c.shown) << c.stored.toString().toStdString();
        // The button and the file URL follow the same reading as the path: 42 is stored, yet it
        // shows no path, offers nothing to undo and gives an empty URL.
        EXPECT_EQ(model.canUseDetected(), !c.shown.isEmpty());
        EXPECT_EQ(model.storedEngineFile(), c.shown.isEmpty() ? QUrl() : QUrl::fromLocalFile(c.shown));
    }
}

// A shown location follows a new choice at once, even when the engine was
// installed before and after (nothing else would ask the runner again).
TEST(SettingsModelTest, ShownLocationFollowsTheChosenEngine)
{
    FakeSettings fake;
    const QString engine = QStringLiteral("/opt/tools/engine");
    fake.located = QStringLiteral("/usr/local/bin/cleaner");
    fake.facts.insert(engine, {true, false, true, true});
    SettingsModel::Dependencies deps = fake.dependencies();
    // Replaces the fixed answer with one that follows the recorded override: a chosen path wins,
    // and a dropped or never set override falls back to the located one.
    deps.locateEngine = [&fake]() -> std::optional<QString> {
        if (fake.override && *fake.override)
            return **fake.override;
        return fake.located;
    };
    SettingsModel model(deps);
    model.setZiveInstalled(true);
    model.togglePath();
    // Waits for the first location to arrive, so that the next wait can only be met by a new
    // lookup.
    EXPECT_TRUE(waitUntil([&] { return model.locationText() == QStringLiteral("/usr/local/bin/cleaner"); }));
    model.chooseEngine(QUrl::fromLocalFile(engine));
    EXPECT_EQ(model.storedEnginePath(), engine);
    EXPECT_TRUE(waitUntil([&] { return model.locationText() == engine; }));
    // Dropping the choice must start another lookup, which now finds the original location again.
    model.useDetected();
    EXPECT_TRUE(model.storedEnginePath().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return model.locationText() == QStringLiteral("/usr/local/bin/cleaner"); }));
}

TEST(SettingsModelTest, EngineAndPermissionInputs)
{
    FakeSettings fake;
    SettingsModel model(fake.dependencies());
    EXPECT_EQ(model.versionLine(), QStringLiteral("Cleanup engine"));
    EXPECT_FALSE(model.versionKnown());
    EXPECT_FALSE(model.showsInstalledPill());
    // The version text alone changes nothing; the line and the pill wait for the separate flag
    // that says a version is known.
    model.setZiveVersion(QStringLiteral("1.31.0"));
    EXPECT_EQ(model.versionLine(), QStringLiteral("Cleanup engine")); // not known yet
    model.setHasZiveVersion(true);
    EXPECT_EQ(model.versionLine(), QStringLiteral("Cleanup engine 1.31.0"));
    EXPECT_TRUE(model.showsInstalledPill());

    // Before any answer about access the pill is muted and claims neither yes nor no; "denied"
    // turns it into a warning.
    EXPECT_EQ(model.fullDiskAccessPillText(), QStringLiteral("Not confirmed"));
    EXPECT_EQ(model.fullDiskAccessTone(), QStringLiteral("muted"));
    model.setFullDiskAccessName(QStringLiteral("denied"));
    EXPECT_EQ(model.fullDiskAccessPillText(), QStringLiteral("Not granted"));
    EXPECT_EQ(model.fullDiskAccessTone(), QStringLiteral("warn"));
    model.setDownloadsDesktopAccess(true);
    EXPECT_EQ(model.downloadsDesktopPillText(), QStringLiteral("Granted"));

    model.openPrivacySettings();
    model.openFilesAndFolders();
    EXPECT_EQ(fake.privacyOpened, 1);
    EXPECT_EQ(fake.filesOpened, 1);
}

// The Permissions tab sends the user to the system's privacy settings only
// where they open from here; elsewhere it says what this system does
// instead, and names no pane.
TEST(SettingsModelTest, PermissionsSendToTheSystemSettingsOnlyWhereTheyOpen)
{
    // The answer set for testing is shared by the whole process, so the destructor puts it back
    // however the test ends.
    struct AnswerRestored {
        ~AnswerRestored() { SystemSettings::setAvailableForTesting(std::nullopt); }
    } restored;
    const struct {
        bool settingsOpen;
        const char* key;
        const char* text;
    } cases[] = {
        {true, "fullDiskAccessWhere",
         "You grant it in System Settings \u203A Privacy & Security \u203A Full Disk Access, and you can switch it "
         "off there at any time."},
        {false, "fullDiskAccessWhere",
         "This system has no privacy settings to grant it in: Larkspan reads what your account may read, and "
         "Recheck looks again."},
        {true, "downloadsDesktopNote",
         "Downloads & Desktop access is granted the first time Larkspan reads either folder, via the system's own "
         "prompt."},
        {false, "downloadsDesktopNote",
         "Downloads & Desktop are read as your account may read them: this system shows no prompt for them."},
    };
    const QStringList panes{QStringLiteral("System Settings"), QStringLiteral("Privacy & Security"),
                            QStringLiteral("Files & Folders"), QStringLiteral("Privacy Settings")};
    FakeSettings fake;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.settingsOpen ? " with" : " without") << " settings");
        // Set before the model is built, so the model sees this answer from the start.
        SystemSettings::setAvailableForTesting(c.settingsOpen);
        SettingsModel model(fake.dependencies());
        EXPECT_EQ(model.opensSystemSettings(), c.settingsOpen);
        // The expected texts hold a character outside Latin-1 and must be decoded as UTF-8; the
        // keys are plain ASCII.
        EXPECT_EQ(model.text().value(QString::fromLatin1(c.key)).toString(), QString::fromUtf8(c.text));
    }
    // Set again although the last case left it off, so this sweep does not depend on the order of
    // the table above.
    SystemSettings::setAvailableForTesting(false);
    const QVariantMap texts = SettingsModel(fake.dependencies()).text();
    for (const QString& key : {QStringLiteral("permissionsIntro"), QStringLiteral("fullDiskAccessNeed"),
                               QStringLiteral("fullDiskAccessWhere"), QStringLiteral("downloadsDesktopNote")})
        for (const QString& pane : panes)
            EXPECT_FALSE(texts.value(key).toString().contains(pane)) << key.toStdString() << " names "
                                                                      << pane.toStdString();
}

} // namespace
