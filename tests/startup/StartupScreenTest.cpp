// The Startup Items screen: its texts and decisions by table, its model over
// a store, and the QML in every state (no warning, both appearances).
#include "StartupScreenSupport.h"

#include "design/AppearanceSource.h"
#include "startup/StartupScreenModel.h"
#include "startup/StartupViewCopy.h"
#include "support/QmlHarness.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// These modules come in as static plugins, which Qt does not look for on disk. The macro names the
// plugin class so that it gets registered and the import in kStartupView can resolve.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_StartupPlugin)

using namespace StartupItems;
using TestEnvironment::s;
using Listed = StartupItems::Rules::Listed;

namespace {

// The label is made equal to the id, so an id such as "two words" or "a/b" also tests which labels
// a button accepts.
Listed listed(const QString& id, const QString& section, Kind kind = Kind::userAgent, QSet<Action> actions = {},
              RowState state = RowState{RowState::Loaded{}})
{
    Listed row;
    row.id = id;
    row.section = section;
    row.kind = kind;
    row.owner = s("Owner");
    row.label = id;
    row.actions = std::move(actions);
    row.state = state;
    return row;
}

QStringList titles(const QList<StartupViewCopy::RowButton>& buttons)
{
    QStringList out;
    for (const auto& button : buttons)
        out.append(button.title);
    return out;
}

} // namespace

// A missing, ad-hoc or broken signature is flagged. One that couldn't be checked is not, since a
// failed check says nothing about the signature. A Developer with neither name nor team reads
// "Signed", where joining the two empty parts would give " ()".
TEST(StartupViewCopy, SignerTextsAndWhichOnesShowInOrange)
{
    const struct {
        StartupSigner signer;
        const char* text;
        bool flagged;
    } cases[] = {
        {{StartupSigner::Checking{}}, "Checking\u2026", false},
        {{StartupSigner::Apple{}}, "Apple", false},
        {{StartupSigner::MacAppStore{}}, "Mac App Store", false},
        {{StartupSigner::AdHoc{}}, "Ad-hoc signed", true},
        {{StartupSigner::Unsigned{}}, "Unsigned", true},
        {{StartupSigner::Broken{}}, "Signature broken", true},
        {{StartupSigner::Unreadable{}}, "Couldn\u2019t check", false},
        {{StartupSigner::Script{}}, "Script", false},
        {{StartupSigner::Developer{s("Vendor Ltd"), s("AB12CD34EF")}}, "Vendor Ltd (AB12CD34EF)", false},
        {{StartupSigner::Developer{QString(), QString()}}, "Signed", false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(StartupViewCopy::signerText(each.signer), s(each.text));
        EXPECT_EQ(StartupViewCopy::signerFlagged(each.signer), each.flagged) << each.text;
    }
}

// Sections take the order in which they first appear, and rows of one section keep the order they
// came in. Rows a, b, c, d with a and c in the same section come out as a, c, b, d.
TEST(StartupViewCopy, SectionsKeepTheirFirstPlaceAndRowsGatherUnderThem)
{
    const QList<Listed> rows{listed(s("a"), s("Background helpers for you")),
                             listed(s("b"), s("Background helpers for all users"), Kind::machineAgent),
                             listed(s("c"), s("Background helpers for you")), listed(s("d"), s("Other"), Kind::other)};
    EXPECT_EQ(StartupViewCopy::sectionNames(rows),
              (QStringList{s("Background helpers for you"), s("Background helpers for all users"), s("Other")}));
    QStringList order;
    for (const Listed& row : StartupViewCopy::grouped(rows))
        order.append(row.id);
    EXPECT_EQ(order, (QStringList{s("a"), s("c"), s("b"), s("d")}));
    EXPECT_TRUE(StartupViewCopy::sectionNames({}).isEmpty());
}

// Buttons depend on the row's actions, label, kind and state, and on whether settings can be
// opened. The actions trash, copyLabel, addLogin and openSettings give no button of their own:
// Open Settings comes from the kinds machineAgent and daemon, or from the state
// TurnedOffInSettings.
TEST(StartupViewCopy, RowButtonsFollowTheActionsAndTheSettingsThatExist)
{
    const RowState offInSettings{RowState::TurnedOffInSettings{}};
    const struct {
        Listed row;
        bool settings;
        QStringList buttons;
    } cases[] = {
        {listed(s("u"), s("x"), Kind::userAgent, {Action::disable, Action::reveal, Action::copyLabel}), true,
         {s("Turn Off"), s("Reveal")}},
        {listed(s("u"), s("x"), Kind::userAgent, {Action::enable, Action::trash, Action::reveal}), true,
         {s("Turn On"), s("Reveal")}},
        // A label launchctl may not be given: no Turn Off or Turn On.
        {listed(s("two words"), s("x"), Kind::userAgent, {Action::disable, Action::reveal}), true, {s("Reveal")}},
        {listed(s("a/b"), s("x"), Kind::userAgent, {Action::enable, Action::reveal}), true, {s("Reveal")}},
        {listed(QString(256, QLatin1Char('a')), s("x"), Kind::userAgent, {Action::disable}), true, {}},
        {listed(s("l"), s("x"), Kind::loginApp, {Action::removeLogin, Action::addLogin, Action::openSettings}), true,
         {s("Remove from Login")}},
        {listed(s("m"), s("x"), Kind::machineAgent, {Action::reveal}), true, {s("Reveal"), s("Open Settings")}},
        {listed(s("d"), s("x"), Kind::daemon, {Action::reveal}), true, {s("Reveal"), s("Open Settings")}},
        {listed(s("o"), s("x"), Kind::userAgent, {Action::reveal}, offInSettings), true,
         {s("Reveal"), s("Open Settings")}},
        // Where there are no settings to open, no button pretends to.
        {listed(s("m"), s("x"), Kind::machineAgent, {Action::reveal}), false, {s("Reveal")}},
        {listed(s("o"), s("x"), Kind::userAgent, {}, offInSettings), false, {}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(titles(StartupViewCopy::rowButtons(each.row, each.settings)), each.buttons) << each.row.id.toStdString();
    // The path keeps the same button on different rows apart. The view tests find a button by this
    // text, "Turn Off " followed by the agent's path.
    EXPECT_EQ(StartupViewCopy::buttonName(s("Turn Off"), s("/h/a.plist")), s("Turn Off /h/a.plist"));
}

TEST(StartupViewCopy, ControlTexts)
{
    // The position in this list is the number chooseFilter() takes: All is 0, Running 1, Broken 2.
    // Moving a title changes what an index selects.
    EXPECT_EQ(StartupViewCopy::filterTitles(),
              (QStringList{s("All"), s("Running"), s("Broken"), s("Flagged"), s("Orphaned"), s("Disabled by Larkspan"),
                           s("Unknown owner")}));
    EXPECT_EQ(StartupViewCopy::filterButtonTitle(s("Broken")), s("Show: Broken"));
    EXPECT_EQ(StartupViewCopy::appleToggleTitle(false), s("Show macOS items"));
    EXPECT_EQ(StartupViewCopy::appleToggleTitle(true), s("Hide macOS items"));
    // With no time yet the caption is empty instead of a sentence with a gap in it, and the view
    // doesn't show it while loading.
    EXPECT_EQ(StartupViewCopy::updatedCaption(QString()), QString());
    EXPECT_EQ(StartupViewCopy::updatedCaption(s("09:41")), s("Updated 09:41. Press Refresh to check again."));
    Listed row = listed(s("r"), s("x"));
    row.owner = s("Notes Pro");
    row.state = RowState{RowState::Running{412}};
    EXPECT_EQ(StartupViewCopy::stateLine(row), s("Notes Pro \u00b7 Running (412)"));
}

// Under a Trash move's result: which chosen helpers stayed and why, helpers
// that stayed for one reason named together, the Trash's own refusal in its
// words, and a helper whose bootout left it no longer loaded.
TEST(StartupViewCopy, TheTrashDetailNamesWhatStayedAndWhy)
{
    using Stay = StartupStore::Stay;
    using Reload = StartupStore::Reload;
    const auto stayed = [](const char* label, Stay why, const char* detail = "", Reload reload = Reload::notNeeded) {
        return StartupStore::StayedStartupFile{s(label), s(label), why, s(detail), reload};
    };
    // A third value of true puts the launchctl line ahead of the reasons. Helpers are grouped by
    // reason in the order first met, so a and c, both notUnloaded, share a line before b, d and e.
    // A notMoved entry keeps its own line after the grouped ones, which is why b comes before a in
    // the last case. There Reload::loaded adds nothing, while notTheFile and refused add a
    // sentence.
    const struct {
        const char* name;
        StartupStore::TrashRun run;
        const char* detail;
    } cases[] = {
        {"everything moved", {}, ""},
        {"no launchctl", {{}, {}, true}, "There is no launchctl here, so nothing was unloaded first."},
        {"one gone", {{}, {stayed("a", Stay::gone)}}, "a wasn\u2019t moved: its file is no longer there."},
        {"three no longer broken, in the order met",
         {{}, {stayed("c", Stay::needed), stayed("a", Stay::needed), stayed("b", Stay::needed)}},
         "c, a and b weren\u2019t moved: they are no longer broken or unused."},
        {"reasons in the order first met",
         {{},
          {stayed("a", Stay::notUnloaded), stayed("b", Stay::replaced), stayed("c", Stay::notUnloaded),
           stayed("d", Stay::kept), stayed("e", Stay::unreadable)},
          true},
         "There is no launchctl here, so nothing was unloaded first.\n"
         "a and c weren\u2019t moved: launchctl couldn\u2019t unload them.\n"
         "b wasn\u2019t moved: its file was replaced since the list was made.\n"
         "d wasn\u2019t moved: it is protected.\n"
         "e wasn\u2019t moved: its file couldn\u2019t be read."},
        {"the Trash's refusals one by one, after the others",
         {{},
          {stayed("a", Stay::notMoved, "\u201ca.plist\u201d couldn\u2019t be moved to the Trash.", Reload::loaded),
           stayed("b", Stay::gone), stayed("c", Stay::notMoved, "", Reload::notTheFile),
           stayed("d", Stay::notMoved, "The Trash folder couldn\u2019t be created.", Reload::refused)}},
         "b wasn\u2019t moved: its file is no longer there.\n"
         "a wasn\u2019t moved: \u201ca.plist\u201d couldn\u2019t be moved to the Trash.\n"
         "c wasn\u2019t moved. c is no longer loaded: the file at its place isn\u2019t the one it was loaded from, so "
         "it wasn\u2019t loaded again.\n"
         "d wasn\u2019t moved: The Trash folder couldn\u2019t be created. d is no longer loaded: launchctl "
         "couldn\u2019t load it again."},
    };
    for (const auto& each : cases)
        EXPECT_EQ(StartupViewCopy::trashDetail(each.run), QString::fromUtf8(each.detail)) << each.name;
}

// An Open at Login list that could not be read sends the user to the Login
// Items settings only where those can be opened, and so does the managed
// machine's banner; other hints are the store's.
TEST(StartupViewCopy, TheUnreadableOpenAtLoginNoticeNamesSettingsOnlyWhereTheyOpen)
{
    // This row's own hint already mentions the settings, so it can be passed on just when they
    // open. Otherwise rowHint() has to put the read-only notice in its place.
    Listed unreadable = listed(s("login:unavailable"), s("Open at Login"), Kind::loginApp, {Action::openSettings});
    unreadable.hint = s("Open at Login couldn\u2019t be read. Open Login Items settings to change it.");
    Listed other = listed(s("u"), s("x"));
    other.hint = s("The package manager\u2019s own service command is the cleaner way to stop this.");
    const struct {
        bool settings;
        const char* notice;
        const char* managed;
    } cases[] = {
        {true, "Open at Login couldn\u2019t be read. Open Login Items settings to change it.",
         "This Mac is managed. Helpers installed for every user stay as they are. Change them in System Settings."},
        {false, "Open at Login couldn\u2019t be read, so its items can\u2019t be listed or removed here.",
         "This Mac is managed. Helpers installed for every user stay as they are here."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartupViewCopy::managedBanner(c.settings), s(c.managed)) << c.settings;
        EXPECT_EQ(StartupViewCopy::loginReadOnlyBanner(c.settings), s(c.notice)) << c.settings;
        EXPECT_EQ(StartupViewCopy::rowHint(unreadable, c.settings), s(c.notice)) << c.settings;
        EXPECT_EQ(StartupViewCopy::rowHint(other, c.settings), *other.hint) << c.settings;
        EXPECT_EQ(StartupViewCopy::loginReadOnlyBanner(c.settings).contains(s("settings"), Qt::CaseInsensitive),
                  c.settings);
    }
    EXPECT_EQ(StartupViewCopy::rowHint(listed(s("n"), s("x")), false), QString());
}

// ---- The screen model over a store --------------------------------------------

class StartupScreenModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        // The shared agent stands between the two user agents, so grouping has to lift
        // com.example.broken above it. That agent is broken because its program path does not
        // exist.
        h.agents = {{h.userAgent(s("com.example.alpha.plist")), s("com.example.alpha"), s("/bin/sh")},
                    {s("/Library/LaunchAgents/com.example.shared.plist"), s("com.example.shared"), s("/bin/sh")},
                    {h.userAgent(s("com.example.broken.plist")), s("com.example.broken"), s("/nonexistent/helper")}};
        model.settings().available = [this] { return settings; };
        model.settings().openLoginItems = [this] { opened.append(s("login items")); };
        model.settings().openAutomation = [this] { opened.append(s("automation")); };
        model.setStore(&h.store);
    }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    QStringList listedIDs() const
    {
        QStringList ids;
        for (const auto& row : model.shownRows())
            ids.append(row.label);
        return ids;
    }
    // Gives the first shown row with this label, or null. The pointer leads into the model's list,
    // so don't keep it across a refresh, search or filter that refills the rows.
    const StartupRowModel::Shown* shown(const QString& label) const
    {
        for (const auto& row : model.shownRows()) {
            if (row.label == label)
                return &row;
        }
        return nullptr;
    }

    // The order matters: members are destroyed in reverse, so the model goes before the store in h
    // that it points to.
    ScreenStoreHome h;
    StartupScreenModel model;
    bool settings = true;
    QStringList opened;
};

// Nothing is gathered until appeared(), hence the empty state and blank caption at first. The rows
// are read right after that call, so the store's work has to be finished when it returns.
TEST_F(StartupScreenModelTest, RowsAreGroupedAndAPollThatChangesNothingKeepsTheList)
{
    EXPECT_TRUE(model.showsEmptyState());
    EXPECT_EQ(model.updatedCaption(), QString());
    model.appeared();
    EXPECT_FALSE(model.showsEmptyState());
    EXPECT_FALSE(model.updatedCaption().isEmpty());
    // The second user agent joins the first under its section.
    EXPECT_EQ(listedIDs(), (QStringList{s("com.example.alpha"), s("com.example.broken"), s("com.example.shared"),
                                        s("Background items"), s("crontab")}));
    const auto* broken = shown(s("com.example.broken"));
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->checkable);
    EXPECT_FALSE(shown(s("com.example.alpha"))->checkable);
    EXPECT_EQ(shown(s("crontab"))->hint, s("0 scheduled commands. Larkspan does not change them."));

    // A model reset makes a list view throw its rows away and build them again. A gathering that
    // yields the same rows must therefore not cause one, whether the load states or the files are
    // read again.
    QSignalSpy resets(model.rows(), &QAbstractItemModel::modelReset);
    h.store.refreshLoadState();
    h.store.refresh();
    EXPECT_EQ(resets.count(), 0);

    // A search with accents finds the plain label; nothing found shows the
    // empty state.
    model.search(s("ALPHÄ"));
    EXPECT_EQ(listedIDs(), QStringList{s("com.example.alpha")});
    model.search(s("nothing like it"));
    EXPECT_TRUE(model.showsEmptyState());
    // The search is cleared first; left in place it would still hide the broken row from the
    // filter.
    model.search(QString());
    model.chooseFilter(2); // Broken
    EXPECT_EQ(h.store.onlyText(), s("Broken"));
    EXPECT_EQ(listedIDs(), QStringList{s("com.example.broken")});
    // An index outside the list is ignored and the current filter stays, so this is still Broken
    // and not All.
    model.chooseFilter(99);
    EXPECT_EQ(model.filterTitle(), s("Show: Broken"));
}

TEST_F(StartupScreenModelTest, UndoRestoreAndTheTrashAreEnabledByWhatThereIsToDo)
{
    model.appeared();
    EXPECT_FALSE(model.undoEnabled());
    EXPECT_FALSE(model.restoreEnabled());
    EXPECT_FALSE(model.trashEnabled());
    model.undo(); // nothing to undo: nothing runs
    EXPECT_TRUE(h.runs.isEmpty());

    const QString alpha = h.userAgent(s("com.example.alpha.plist"));
    model.toggle(alpha); // no check box: not chosen
    EXPECT_FALSE(model.trashEnabled());
    const QString broken = h.userAgent(s("com.example.broken.plist"));
    // toggle() is a switch keyed by the agent's path: the first call chooses the row, the second
    // lets it go, and the Trash follows.
    model.toggle(broken);
    EXPECT_TRUE(model.trashEnabled());
    EXPECT_TRUE(shown(s("com.example.broken"))->checked);
    model.toggle(broken);
    EXPECT_FALSE(model.trashEnabled());

    QSignalSpy state(&model, &StartupScreenModel::stateChanged);
    // The button's call travels as a plain int. Turning off asks first, and h.asked keeps the
    // question; the notice below shows that the change then went ahead.
    model.press(alpha, int(StartupViewCopy::RowCall::disable));
    EXPECT_EQ(h.asked, QStringList{s("Turn off com.example.alpha?")});
    EXPECT_TRUE(model.undoEnabled());
    EXPECT_TRUE(model.restoreEnabled());
    EXPECT_EQ(model.notice(), s("Turned off com.example.alpha."));
    EXPECT_GT(state.count(), 0);
    model.undo();
    EXPECT_FALSE(model.undoEnabled());
    EXPECT_EQ(model.notice(), s("Undid the last startup change."));
}

TEST_F(StartupScreenModelTest, AChosenRowThatCanNoLongerMoveIsNoLongerChosen)
{
    model.appeared();
    const QString broken = h.userAgent(s("com.example.broken.plist"));
    model.toggle(broken);
    ASSERT_TRUE(model.trashEnabled());
    // The file went away behind the screen's back.
    h.agents.removeLast();
    // The broken agent was last in h.agents, so this gathering no longer finds it. Its choice has
    // to go with the row; kept, it would leave the Trash enabled for a file that is not listed.
    h.store.refresh();
    EXPECT_FALSE(model.trashEnabled());
    EXPECT_TRUE(h.store.review().isEmpty());
}

// The two failed answers lead to different states. kNotPermitted sets automationDenied() and
// offers Grant Access; another error, -1 here, sets loginReadOnly() and clears the denial. Grant
// Access therefore opens the Automation settings just when the answer is still a refusal.
TEST_F(StartupScreenModelTest, OpenAtLoginIsAskedForOnceAndGrantAccessAsksAgainThenOpensSettings)
{
    model.appeared();
    EXPECT_TRUE(model.showsLoginButton());
    h.loginAnswer = unexpected(LoginItemsScripting::ScriptError{LoginItemsScripting::kNotPermitted});
    model.showLogin();
    EXPECT_FALSE(model.showsLoginButton());
    EXPECT_TRUE(model.automationDenied());
    EXPECT_TRUE(model.showsGrantAccess());
    // The choice lasts as long as the store: a screen made again keeps it.
    {
        StartupScreenModel again;
        again.setStore(&h.store);
        EXPECT_FALSE(again.showsLoginButton());
    }
    h.loginAnswer = unexpected(LoginItemsScripting::ScriptError{-1});
    model.grantAccess(); // asks System Events again
    EXPECT_TRUE(model.loginReadOnly());
    EXPECT_FALSE(model.automationDenied());
    EXPECT_TRUE(opened.isEmpty());
    h.loginAnswer = unexpected(LoginItemsScripting::ScriptError{LoginItemsScripting::kNotPermitted});
    h.store.loadLoginItems();
    model.grantAccess();
    EXPECT_EQ(opened, QStringList{s("automation")});
    model.press(s("/Library/LaunchAgents/com.example.shared.plist"), int(StartupViewCopy::RowCall::openSettings));
    EXPECT_EQ(opened, (QStringList{s("automation"), s("login items")}));
}

TEST_F(StartupScreenModelTest, WithoutSettingsPanesNothingOffersToOpenOne)
{
    // SetUp attached the store while settings was still true. Taking the store away and giving it
    // back makes the model work out its state with the new value.
    settings = false;
    model.setStore(nullptr);
    model.setStore(&h.store);
    model.appeared();
    EXPECT_FALSE(model.showsLoginSettings());
    EXPECT_FALSE(model.noSettingsNote().isEmpty());
    EXPECT_EQ(model.managedBanner(), StartupViewCopy::managedBanner(false));
    const auto* shared = shown(s("com.example.shared"));
    ASSERT_NE(shared, nullptr);
    // With settings present, a machine agent would have Open Settings next to Reveal. Buttons are
    // held as maps, so the title is read by key.
    for (const QVariant& button : shared->buttons)
        EXPECT_NE(button.toMap().value(s("title")).toString(), s("Open Settings"));
    h.loginAnswer = unexpected(LoginItemsScripting::ScriptError{LoginItemsScripting::kNotPermitted});
    model.showLogin();
    EXPECT_TRUE(model.showsGrantAccess());
    model.grantAccess();
    // Asked again and still refused: a second press would open nothing.
    EXPECT_TRUE(model.automationDenied());
    EXPECT_FALSE(model.showsGrantAccess());
    model.openLoginSettings();
    // The hooks are still in place, so an empty list means that the model itself held back both
    // calls, from grantAccess() and from here.
    EXPECT_TRUE(opened.isEmpty());
    // Open at Login unreadable: neither its notice nor its row sends the
    // user to settings that are not there.
    h.loginAnswer = unexpected(LoginItemsScripting::ScriptError{-1});
    h.store.loadLoginItems();
    ASSERT_TRUE(model.loginReadOnly());
    EXPECT_EQ(model.loginReadOnlyBanner(), StartupViewCopy::loginReadOnlyBanner(false));
    const auto* unreadable = shown(s("Open at Login"));
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(unreadable->hint, StartupViewCopy::loginReadOnlyBanner(false));
}

TEST_F(StartupScreenModelTest, LeavingTheScreenStopsTheStoresWork)
{
    // Has the store arm its own timer for the next load check, so there is a pending poll for
    // isPolling() to report.
    h.store.dependencies().scheduleLoadRefresh = [this](int ms, std::function<void()> action) {
        h.store.armLoadTimer(ms, std::move(action));
    };
    {
        // A model of its own, so that the end of the scope destroys it. No other call says that
        // the screen was left: destruction by itself has to stop the polling of a store that lives
        // on.
        StartupScreenModel screen;
        screen.setStore(&h.store);
        screen.appeared();
        EXPECT_TRUE(h.store.isPolling());
    }
    EXPECT_FALSE(h.store.isPolling());
}

// ---- The screen's QML ----------------------------------------------------------

namespace {

// The fixed height keeps the number of rows that fit steady, which the bounds on built rows in the
// thousand-agent test depend on.
const QByteArray kStartupView = "import QtQuick\nimport Larkspan.Startup\nStartupView { width: 980; height: 820 }\n";

// Counts the item itself and its descendants by object name. It walks childItems(), the visual
// tree, because rows made by a list need not be QObject children of the item they are drawn in.
int countItems(QQuickItem* root, const QString& name)
{
    int count = root->objectName() == name ? 1 : 0;
    for (QQuickItem* child : root->childItems())
        count += countItems(child, name);
    return count;
}

// Answers false as soon as the item or a parent is hidden. A null item skips the loop and gives
// false too, so a name that was not found counts as not shown. Opacity and being scrolled out of
// sight are not looked at.
bool shownItem(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->isVisible())
            return false;
    }
    return item != nullptr;
}

} // namespace

// Loads the view over the fixture's store and drives it by clicks and keys. The inherited model
// follows the same store, so a change made in the view can be read from model.shownRows(). The
// two-argument shown() hides the base's lookup by label.
class StartupViewTest : public StartupScreenModelTest {
protected:
    void SetUp() override
    {
        StartupScreenModelTest::SetUp();
        AppearanceSource::instance().force(Appearance::light);
    }
    void TearDown() override
    {
        // The appearance source is one shared instance, so the override is taken off again for the
        // tests that follow.
        AppearanceSource::instance().force(std::nullopt);
        StartupScreenModelTest::TearDown();
    }
    // Returns a bool, which rules out a fatal ASSERT in here, so callers wrap it in ASSERT_TRUE to
    // stop when the view did not load. Events get time to run before anything is looked at.
    bool load(QmlHarness& harness)
    {
        const bool loaded =
            harness.loadText(kStartupView, {{s("store"), QVariant::fromValue(&h.store)}}, {980, 820});
        EXPECT_TRUE(loaded) << harness.warnings().join('\n').toStdString();
        harness.settle(60);
        return loaded;
    }
    QQuickItem* item(QmlHarness& harness, const QString& name) { return harness.item(name); }
    bool shown(QmlHarness& harness, const QString& name) { return shownItem(item(harness, name)); }
    // Check boxes have the same name in different rows, so the row is found first and searched
    // from there.
    QQuickItem* within(QmlHarness& harness, const QString& outer, const QString& name)
    {
        return QmlHarness::findItem(item(harness, outer), name);
    }
    void click(QmlHarness& harness, const QString& name) { click(harness, item(harness, name)); }
    // Won't click what is hidden or was not found. The failed ASSERT leaves just this function;
    // the test itself goes on.
    void click(QmlHarness& harness, QQuickItem* target)
    {
        ASSERT_TRUE(shownItem(target));
        harness.click(target);
    }
    void render(QmlHarness& harness, const QString& name) { harness.renderBoth(s("startup-") + name); }
};

TEST_F(StartupViewTest, EveryStateDrawsWithoutAWarning)
{
    // Loading: the gathering has not come back yet.
    {
        // Starts with no permits, so acquire() waits for release(). The lambda holds a shared
        // pointer, which keeps the semaphore alive for a worker that outlasts this block.
        auto gate = std::make_shared<QSemaphore>();
        // The gathering must leave this thread: run inline, acquire() would block the test for
        // good, as release() comes further down.
        h.store.dependencies().runsInline = [] { return false; };
        h.store.dependencies().files = [gate] {
            gate->acquire();
            return QList<StartupStore::AgentFile>();
        };
        QmlHarness harness;
        ASSERT_TRUE(load(harness));
        EXPECT_TRUE(shown(harness, s("startupEmpty")));
        EXPECT_FALSE(shown(harness, s("updatedCaption")));
        render(harness, s("loading"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        gate->release(); // the answer comes to a store whose screen is gone
        h.store.stopLoading();
    }
    h.store.dependencies().runsInline = [] { return true; };
    // Reads h.agents when called, so the agents added below are listed too, provided they are
    // added before the view loads.
    h.store.dependencies().files = [this] {
        QList<StartupStore::AgentFile> files;
        for (const auto& agent : h.agents)
            files.append({agent.path, ScreenStoreHome::plist(agent.label, agent.program)});
        return files;
    };
    // Awkward labels and programs elide; an unsafe label offers no action.
    h.agents.append({h.userAgent(s("odd.plist")), QString(200, QLatin1Char('x')) + s("\nsecond line\t\x01"),
                     s("/opt/") + QString(300, QLatin1Char('p'))});
    h.agents.append({h.userAgent(s("com.apple.thing.plist")), s("com.apple.thing"), s("/bin/sh")});
    h.managed = true;
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    EXPECT_TRUE(shown(harness, s("managedBanner")));
    EXPECT_FALSE(shown(harness, s("automationBlock")));
    EXPECT_TRUE(shown(harness, s("updatedCaption")));
    EXPECT_TRUE(shown(harness, s("startupSection:Background helpers for you")));
    EXPECT_FALSE(shown(harness, s("Turn Off ") + h.userAgent(s("odd.plist"))));
    EXPECT_TRUE(shown(harness, s("Reveal ") + h.userAgent(s("odd.plist"))));
    render(harness, s("rows"));

    // A review with the Trash button on; a move whose helper stayed (its
    // file is not on this disk) says which and why under its result.
    click(harness, within(harness, s("startupRow:com.example.broken"), s("startupCheckbox")));
    EXPECT_TRUE(item(harness, s("trashButton"))->isEnabled());
    click(harness, s("trashButton"));
    // The count covers what really moved. The agents exist as entries in h.agents and not as
    // files, so the move finds nothing and reports 0, with the reason in the detail line.
    EXPECT_EQ(item(harness, s("startupToast"))->property("text").toString(),
              s("Moved 0 startup files to the Trash. Space is freed when you empty the Trash."));
    EXPECT_TRUE(shown(harness, s("startupToastDetail")));
    EXPECT_EQ(item(harness, s("startupToastDetail"))->property("text").toString(),
              s("com.example.broken wasn\u2019t moved: its file is no longer there."));
    render(harness, s("stayed"));
    // The row that stayed is still chosen: off, then on again.
    click(harness, within(harness, s("startupRow:com.example.broken"), s("startupCheckbox")));
    click(harness, within(harness, s("startupRow:com.example.broken"), s("startupCheckbox")));
    EXPECT_TRUE(item(harness, s("trashButton"))->isEnabled());
    // The toast of a change, which has nothing more to say.
    click(harness, s("Turn Off ") + h.userAgent(s("com.example.alpha.plist")));
    EXPECT_TRUE(shown(harness, s("startupToast")));
    EXPECT_FALSE(shown(harness, s("startupToastDetail")));
    EXPECT_TRUE(item(harness, s("undoButton"))->isEnabled());
    render(harness, s("review"));

    // The banners of Open at Login, and the macOS items.
    h.loginAnswer = unexpected(LoginItemsScripting::ScriptError{LoginItemsScripting::kNotPermitted});
    click(harness, s("showLoginButton"));
    EXPECT_FALSE(shown(harness, s("showLoginButton")));
    EXPECT_TRUE(shown(harness, s("automationBlock")));
    EXPECT_TRUE(shown(harness, s("grantAccessButton")));
    click(harness, s("appleToggle"));
    EXPECT_EQ(item(harness, s("appleToggle"))->property("text").toString(), s("Hide macOS items"));
    // The toggle clicked in the view reaches the store, and the inherited model then has a row in
    // the macOS section.
    EXPECT_TRUE(std::any_of(model.shownRows().cbegin(), model.shownRows().cend(),
                            [](const StartupRowModel::Shown& row) { return row.section == s("macOS"); }));
    render(harness, s("banners"));
    h.loginAnswer = unexpected(LoginItemsScripting::ScriptError{-1});
    click(harness, s("grantAccessButton"));
    EXPECT_TRUE(shown(harness, s("loginReadOnlyBanner")));
    render(harness, s("read-only"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(StartupViewTest, TheUndoKeyUndoesOnlyWhileUndoIsEnabled)
{
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    harness.window()->requestActivate();
    // On macOS Qt reports the Command key as ControlModifier, so this is Command-Z. Undo is still
    // off here, and the key must run nothing.
    QTest::keyClick(harness.window(), Qt::Key_Z, Qt::ControlModifier);
    harness.settle(30);
    EXPECT_TRUE(h.runs.isEmpty());
    EXPECT_FALSE(item(harness, s("undoButton"))->isEnabled());
    EXPECT_EQ(item(harness, s("trashButton"))->property("destructive").toBool(), true);
    EXPECT_FALSE(item(harness, s("trashButton"))->isEnabled());

    click(harness, s("Turn Off ") + h.userAgent(s("com.example.alpha.plist")));
    ASSERT_TRUE(item(harness, s("undoButton"))->isEnabled());
    // Turning off already ran commands; clearing the record makes entry 0 below the first command
    // of the undo.
    h.runs.clear();
    QTest::keyClick(harness.window(), Qt::Key_Z, Qt::ControlModifier);
    harness.settle(30);
    // Undoing a disable begins with enable for the same target. value(0) gives an empty string if
    // nothing ran, so the check fails without reading out of range.
    EXPECT_EQ(h.runs.value(0), s("enable gui/501/com.example.alpha"));
    EXPECT_FALSE(item(harness, s("undoButton"))->isEnabled());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(StartupViewTest, AThousandAgentsListWithoutAWarning)
{
    h.agents.clear();
    for (int i = 0; i < 1000; ++i)
        h.agents.append({h.userAgent(QStringLiteral("com.example.agent%1.plist").arg(i)),
                         QStringLiteral("com.example.agent%1").arg(i), s("/bin/sh")});
    QmlHarness harness;
    ASSERT_TRUE(load(harness));
    QObject* list = harness.find(s("startupList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("count").toInt(), 1002); // with Background items and the crontab
    // Only a screenful of rows is built.
    const int built = countItems(harness.window()->contentItem(), s("startupLabel"));
    // The lower bound shows that rows were built under this name. The upper one fails if the list
    // builds an item for each of its 1002 entries instead of those near the visible part.
    EXPECT_GT(built, 3);
    EXPECT_LT(built, 60);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
