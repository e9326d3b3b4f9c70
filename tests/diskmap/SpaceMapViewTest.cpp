/*
 * Tests the disk map's screen model and its QML pane against a real store that scans a throwaway
 * folder. A Pane builds the store with most of its environment replaced: scans deliver a made
 * tree, volume and access answers are fixed, and moves use the live trasher unless a failure is
 * told. The model tests put the store into a state, wait for its background results and then
 * compare the model's texts and offers. The rendering tests load the QML on such a store in light
 * and dark, and accept no warnings. A test sets the Pane's fields first, then scans, then selects,
 * since each step builds on the one before.
 */
#include "design/AppearanceSource.h"
#include "design/ConfirmPrompt.h"
#include "diskmap/SpaceMapScreenModel.h"
#include "diskmap/SpaceMapStore.h"
#include "diskmap/services/SpaceMapIdentity.h"
#include "diskmap/services/SpaceMapTree.h"
#include "platform/HostLayout.h"
#include "platform/ProcessWaitPool.h"
#include "platform/SystemSettings.h"
#include "system/runtime/LarkspanRuntime.h"

#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtQml/QQmlExtensionPlugin>

#include <atomic>
#include <cerrno>
#include <optional>

// The pane comes from resources and its modules are linked statically, so the plugins have to be
// named here; otherwise the linker may drop them and the QML imports fail.
Q_IMPORT_QML_PLUGIN(Larkspan_DiskMapPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

using TestEnvironment::ScopedEnv;
using TestEnvironment::s;
using TestEnvironment::waitUntil;
using Model = SpaceMapScreenModel;

const QUrl kPane(QStringLiteral("qrc:/Larkspan/DiskMap/SpaceMapView.qml"));

TEST(SpaceMapScreenModel, BreadcrumbsAndCounts)
{
    // The expected crumbs follow the macOS volume paths, so that layout is forced while this test
    // runs, whatever the host is.
    ScopedHostLayout mac(HostLayout::macOS());
    // A crumb is a head for the volume followed by what the displayed path has beyond the root.
    // For /Volumes/Backup/Photos below /Volumes/Backup the rest is /Photos, which gives
    // Backup/Photos; with equal paths only the head is left.
    const struct {
        const char* root;
        const char* displayed;
        const char* crumb;
    } crumbs[] = {
        {"/System/Volumes/Data", "/System/Volumes/Data/Users/ana", "Data/Users/ana"},
        {"/System/Volumes/Data", "/System/Volumes/Data", "Data"},
        {"/Volumes/Backup", "/Volumes/Backup/Photos", "Backup/Photos"},
        {"/Volumes/Backup", "/Volumes/Backup", "Backup"},
        {"/", "/home/ana", "Data/home/ana"}, // the root's own "/" is kept between head and rest
        {"/", "/", "Data"},
    };
    for (const auto& c : crumbs)
        EXPECT_EQ(Model::breadcrumbFor(s(c.root), s(c.displayed)), s(c.crumb)) << c.displayed;

    // Only a count of exactly one takes the singular, so zero reads as a plural. An unknown count
    // gives no text, which keeps it apart from a known zero.
    EXPECT_EQ(Model::snapshotText(1), "1 local snapshot");
    EXPECT_EQ(Model::snapshotText(0), "0 local snapshots");
    EXPECT_EQ(Model::snapshotText(3), "3 local snapshots");
    EXPECT_EQ(Model::snapshotText(std::nullopt), QString());
    EXPECT_EQ(Model::groupButtonTitle("System (not readable)", 1), s("System (not readable) · 1 folder"));
    EXPECT_EQ(Model::groupButtonTitle("System (not readable)", 3), s("System (not readable) · 3 folders"));
    // Units are decimal: 4096 / 1000 is 4.096, shown as 4.1. The no-break space keeps the number
    // and its unit on one line, and the second argument marks the size as a lower bound.
    EXPECT_EQ(Model::sizeText(4096, false), "4.1\u00a0KB");
    EXPECT_EQ(Model::sizeText(4096, true), s("≥ 4.1\u00a0KB"));
}

// Builds a node without children, as a scan would record it. A nonzero error turns it into a
// folder that could not be read, marked partial, even when the folder argument is false.
SpaceMapNode leaf(const QString& path, qint64 bytes, qint32 error = 0, bool link = false, bool folder = false)
{
    SpaceMapNode::Fields fields;
    fields.path = path;
    fields.name = path.section(QLatin1Char('/'), -1);
    fields.allocatedBytes = bytes;
    fields.fileCount = folder ? 0 : 1;
    fields.readErrno = error;
    fields.isSymlink = link;
    fields.isDirectory = folder || error != 0;
    fields.isPartial = error != 0;
    // Items made on disk carry their identity, so that they can move.
    if (const std::optional<SpaceMapIdentity> identity = SpaceMapIdentity::read(path)) {
        fields.fileID = identity->fileID;
        fields.device = identity->device;
        fields.modified = identity->modified;
    }
    return SpaceMapNode(fields);
}

// The readable items exist (folders and small files); the unreadable ones
// and the link exist only in the scan.
void makeOnDisk(const QString& path, bool folder)
{
    // Each scan builds the tree anew, so an item that is still there is left alone: writing it
    // again would change its modification time, which is part of its identity. An item that a move
    // took away is made again.
    if (QFileInfo::exists(path))
        return;
    if (folder)
        QDir().mkpath(path);
    else
        TestEnvironment::writeFile(path, 16);
}

// Returns the root with its children in the order readable, unreadable, link, odd names. Sizes
// fall with the index: with 8 readable items, item-0 has 8,000,000 bytes and item-7 has 1,000,000.
// Each third item from item-0 on is an empty folder, the others are files; the tests rely on this
// when they open item-0 and move item-1 or item-2. The sizes are made up, as the files on disk
// hold 16 bytes.
SpaceMapNode tree(const QString& root, int readable, int unreadable, bool withLink, const QStringList& oddNames)
{
    QList<SpaceMapNode> children;
    qint64 total = 0;
    for (int i = 0; i < readable; ++i) {
        makeOnDisk(root + QStringLiteral("/item-%1").arg(i), i % 3 == 0);
        children << leaf(root + QStringLiteral("/item-%1").arg(i), qint64(readable - i) * 1'000'000, 0, false, i % 3 == 0);
        total += children.last().allocatedBytes();
    }
    // The error code is what makes leaf() mark these as folders and as partial. Their size of 0
    // adds nothing to the total.
    for (int i = 0; i < unreadable; ++i)
        children << leaf(root + QStringLiteral("/closed-%1").arg(i), 0, EACCES);
    if (withLink)
        children << leaf(root + "/link", 0, 0, true);
    for (const QString& name : oddNames)
        children << leaf(root + "/" + name, 1000);
    SpaceMapNode::Fields fields;
    fields.path = root;
    fields.name = "Data";
    fields.isDirectory = true;
    fields.allocatedBytes = total;
    fields.fileCount = readable;
    return SpaceMapNode(fields, children);
}

// A store whose scan delivers a made tree (or nothing) and whose moves are
// answered as told.
struct Pane {
    // A fixture home, so that its items are the user's to move.
    TestEnvironment::ThrowawayFolder dir{LarkspanRuntime::unitTestFixturesFolder() + "/space-map-view-XXXXXX"};
    // The temporary folder may lie behind a symbolic link. The canonical path is used everywhere,
    // so that paths from the store and paths put together by the tests compare equal.
    QString root = QDir(dir.path()).canonicalPath();
    // Stands after root, whose value it needs. It is set before the constructor's body makes the
    // store and is undone only after the destructor's body has dropped it.
    ScopedEnv fixture{"LARKSPAN_FIXTURE_HOME", root.toUtf8()};
    // The environment's functions capture this and read these fields at each call, so a change
    // made after construction still counts for the next scan or move.
    bool finished = true;
    bool partial = false;
    bool deliver = true;
    bool access = true;
    int readable = 8;
    int unreadable = 0;
    bool withLink = true;
    QStringList oddNames;
    // While unset, moves go to the live trasher. Once set, each move fails with this error and the
    // item stays where it is.
    std::optional<SpaceMapTrashError> moveFailure;
    // Raised by the scan runner, which works off the test's thread, hence atomic.
    std::atomic_int scans = 0;
    // While set, the rules' verdict on a selection waits for the gate.
    std::atomic_bool holdVerdicts = false;
    QSemaphore verdictGate;
    // The model and the QML get the bare pointer, so a test declares its Pane before them and they
    // are destroyed first.
    std::unique_ptr<SpaceMapStore> store;

    Pane()
    {
        // The reset comes before make(), so that the store starts from fresh runtime state; the
        // destructor resets again for the next test.
        LarkspanRuntime::resetForTesting();
        make();
    }
    ~Pane()
    {
        // The order matters. The store goes first, so that it starts no more work. Then the gate
        // opens, because a thread waiting in runningBundles would keep waitForDone() from
        // returning. The pools are drained while the members still exist, as the environment's
        // functions use them through this.
        store.reset();
        holdVerdicts = false;
        // Lets up to eight calls that are already waiting go on. Calls that come later see the
        // cleared flag and do not wait.
        verdictGate.release(8);
        QThreadPool::globalInstance()->waitForDone();
        // The pool may not exist, and then there is nothing to wait for.
        if (QThreadPool* waits = ProcessWaitPool::pool())
            waits->waitForDone();
        LarkspanRuntime::resetForTesting();
    }
    void make()
    {
        // Starts from the live environment and replaces the answers that would differ between
        // machines, so that only the moves still touch the real system, inside the fixture home.
        SpaceMapStore::Environment env = SpaceMapStore::Environment::live();
        env.volumeProbe = [](const QString&) {
            SpaceMapHeadline headline;
            // Fixed figures of 500 GB with 120 GB available. The capacity is above zero, which is
            // how scanned() can tell that the headline has arrived.
            headline.capacity = 500'000'000'000;
            headline.available = 120'000'000'000;
            headline.snapshotCount = 1;
            return headline;
        };
        env.readsFullDiskAccess = [this] { return access; };
        env.volumeSource = [this] {
            return QList<SpaceMapMountedVolume>{{root, "Macintosh HD", true, false, true}};
        };
        env.volumeFlags = [](const QString&) { return std::pair<std::optional<bool>, std::optional<bool>>{true, false}; };
        // Asked while a selection is being judged. Blocking here keeps the store judging for as
        // long as a test needs that state.
        env.runningBundles = [this] {
            if (holdVerdicts)
                verdictGate.acquire();
            return QStringList{};
        };
        // Takes the scanner's place: it hands over one snapshot of the made tree and returns. With
        // finished set to false no later snapshot completes it, which is what the measuring and
        // stopped cases build on.
        env.scanRunner = [this](const QString& scanned, const SpaceMapScanner::Progress& progress,
                                const std::atomic_bool* cancelled) {
            ++scans;
            // Without a delivery the scan runs until it is stopped.
            if (!deliver) {
                // Only the store's cancel flag ends this loop, which looks at it every 5 ms. It
                // then returns without calling progress, so such a scan yields no snapshot at all.
                while (!cancelled->load())
                    QThread::msleep(5);
                return;
            }
            SpaceMapSnapshot snapshot;
            snapshot.root = tree(scanned, readable, unreadable, withLink, oddNames);
            snapshot.finished = finished;
            // One unreadable folder is enough to make the map partial, since its contents were not
            // measured. The partial field can force the same without such a folder.
            snapshot.partial = partial || unreadable > 0;
            snapshot.unreadableCount = unreadable;
            progress(snapshot);
        };
        // Moves land in the fixture home's Trash unless a failure is told.
        env.trasher = [this, live = env.trasher](const QByteArray& path, const SpaceMapIdentity& checked)
            -> Expected<QByteArray, SpaceMapTrashError> {
            if (moveFailure)
                return unexpected(*moveFailure);
            // live was copied before env.trasher was replaced, so this reaches the real move and
            // does not call itself again.
            return live(path, checked);
        };
        store = std::make_unique<SpaceMapStore>(root, root, env);
    }
    // The disk changes state after a map was made and an item selected.
    void goes(SpaceMapDisk state)
    {
        scanned();
        pick(root + "/item-1");
        // Set only now, because the first scan has to deliver the map and the selection that the
        // cases check afterwards. The second scan is what brings the new state to light.
        store->diskOverride = state;
        store->scan();
        EXPECT_TRUE(waitUntil([&] { return store->disk() == state; }));
    }
    // Selects an item and waits for the rules' verdict on it.
    void pick(const QString& path)
    {
        // Selecting starts the judging in the background. Until it ends, it is not settled whether
        // a move is offered.
        store->select(path);
        EXPECT_TRUE(waitUntil([&] { return !store->judging(); }));
    }
    void scanned()
    {
        store->scan();
        // The snapshot and the headline arrive separately, so both are awaited; a test that reads
        // figures after the snapshot alone could come too early.
        EXPECT_TRUE(waitUntil([&] { return store->snapshot() != nullptr && store->headline().capacity > 0; }));
    }
};

TEST(SpaceMapScreenModel, HeadlineMapAndReview)
{
    Pane p;
    // Set before the first scan, whose runner reads them. Thirty readable items are more than the
    // 24 tiles the map shows, and three unreadable ones make the snapshot partial and fill the
    // group.
    p.unreadable = 3;
    p.readable = 30;
    Model model;
    model.setStore(p.store.get());
    // Attaching a store starts no scan by itself, so the opening message stands until appeared()
    // is called.
    EXPECT_TRUE(model.hasMessage());
    EXPECT_EQ(model.messageTitle(), "Choose a volume to map");
    EXPECT_TRUE(model.messageOffersScan());
    // Appearing scans only while there is no map.
    model.appeared();
    ASSERT_TRUE(waitUntil([&] { return p.store->snapshot() != nullptr && p.store->headline().capacity > 0; }));
    model.appeared();
    // The second appeared() found a map and started nothing, so the count stays at the scan from
    // the first call.
    EXPECT_EQ(p.scans, 1);
    EXPECT_FALSE(model.hasMessage());
    EXPECT_EQ(model.snapshotLine(), "1 local snapshot");
    // This line goes by the scan having finished. The three unreadable folders show in the status
    // instead.
    EXPECT_EQ(model.progressLine(), "Up to date");
    EXPECT_EQ(model.figures().size(), 3); // no purgeable space
    EXPECT_EQ(model.figures()[0].toMap().value("label"), "ON DISK");
    EXPECT_TRUE(model.showsCapacity());
    EXPECT_EQ(model.attributed(), QVariant()); // a partial snapshot attributes nothing
    EXPECT_EQ(model.statusTitle(), "Couldn't read some folders");
    EXPECT_TRUE(model.showsUnreadableLine());
    // 30 readable children: 24 tiles, no group tile, the group button.
    EXPECT_EQ(model.tiles().size(), 24);
    EXPECT_EQ(model.groupButton(), s("System (not readable) · 3 folders"));
    EXPECT_FALSE(model.backEnabled());

    // The group: no path, a lower bound, its members, nothing to move or open.
    model.selectGroup();
    EXPECT_EQ(model.reviewTitle(), "System (not readable)");
    EXPECT_EQ(model.reviewPath(), QString());
    EXPECT_TRUE(model.reviewSize().startsWith(s("≥ ")));
    EXPECT_EQ(model.groupMembers().size(), 3);
    EXPECT_FALSE(model.offersTrash());
    EXPECT_FALSE(model.offersOpen());
    // A member: its error in its name, no move, no open.
    model.select(model.groupMembers()[1].toMap().value("path").toString());
    EXPECT_FALSE(model.moveChecking()); // never offered, whatever the rules say
    EXPECT_EQ(model.reviewTitle(), "closed-1 (EACCES)");
    EXPECT_EQ(model.unreadableNote(), s("Couldn’t read this folder."));
    EXPECT_FALSE(model.offersTrash());
    EXPECT_FALSE(model.offersOpen());
    // A readable folder opens; a link says so; a path outside the map.
    model.select(p.root + "/item-0");
    EXPECT_TRUE(model.offersOpen());
    // Whether a folder opens is known at once, but the move waits for the rules, so offersTrash()
    // is read only after the judging has ended.
    ASSERT_TRUE(waitUntil([&] { return !p.store->judging(); }));
    EXPECT_TRUE(model.offersTrash()) << model.refusalText().toStdString();
    model.select(p.root + "/link");
    EXPECT_EQ(model.linkNote(), "Symbolic link. The target is not part of this map.");
    model.select(p.root + "/not-in-the-map");
    // Without a node for the path, the title falls back to a general word and the size to zero.
    // The move is judged all the same, and is offered for a path inside the fixture home.
    EXPECT_EQ(model.reviewTitle(), "Selection");
    EXPECT_EQ(model.reviewSize(), s("≥ 0\u00a0B")); // the snapshot is partial
    ASSERT_TRUE(waitUntil([&] { return !p.store->judging(); }));
    EXPECT_TRUE(model.offersTrash()) << model.refusalText().toStdString();
    model.select(p.root + "/item-0");
    // Opening goes down into the folder and drops the selection. item-0 has no children in the
    // made tree, so a message takes the map's place, this time with a way back.
    model.open();
    EXPECT_EQ(p.store->displayedPath(), p.root + "/item-0");
    EXPECT_FALSE(model.hasSelection());
    EXPECT_TRUE(model.backEnabled());
    EXPECT_TRUE(model.hasMessage()); // an empty folder
    EXPECT_EQ(model.messageTitle(), "This folder is empty");
    EXPECT_TRUE(model.messageOffersBack());
}

TEST(SpaceMapScreenModel, MessagesAndStatusByState)
{
    const struct {
        const char* name;
        std::function<void(Pane&)> prepare;
        const char* message;
        const char* symbol;
        const char* action;
        const char* status;
        const char* statusAction;
    } cases[] = {
        {"no map", [](Pane&) {}, "Choose a volume to map", "externaldrive", "", "", ""},
        {"disconnected", [](Pane& p) { p.goes(SpaceMapDisk::disconnected); },
         "The disk was disconnected", "externaldrive", "Rescan", "", ""},
        {"read-only", [](Pane& p) { p.goes(SpaceMapDisk::readOnly); },
         "This disk is read-only", "externaldrive", "Rescan", "", ""},
        {"network", [](Pane& p) { p.goes(SpaceMapDisk::network); },
         "Network volumes aren't mapped", "externaldrive", "Rescan", "", ""},
        {"empty folder", [](Pane& p) { p.scanned(); p.store->setDisplayedPath(p.root + "/item-0"); },
         "This folder is empty", "folder", "", "", ""},
        {"measuring", [](Pane& p) { p.finished = false; p.scanned(); }, "", "", "", "Measuring the disk", "Stop"},
        {"stopped", [](Pane& p) { p.finished = false; p.scanned(); p.store->cancel(); }, "", "", "", "Partial", "Rescan"},
        {"unreadable", [](Pane& p) { p.unreadable = 1; p.scanned(); }, "", "", "", "Couldn't read some folders", ""},
        {"complete", [](Pane& p) { p.scanned(); }, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a Pane of its own. The model is attached before the state is made, so it
        // has to follow the store's changes and cannot rely on what it read at the start.
        Pane p;
        Model model;
        model.setStore(p.store.get());
        c.prepare(p);
        EXPECT_EQ(model.messageTitle(), s(c.message));
        EXPECT_EQ(model.messageSymbol(), s(c.symbol));
        EXPECT_EQ(model.messageAction(), s(c.action));
        EXPECT_EQ(model.statusTitle(), s(c.status));
        EXPECT_EQ(model.statusAction(), s(c.statusAction));
        // A disk that is not ready offers no move of what was selected.
        if (QString(c.action) == "Rescan") {
            // Among the messages, Rescan marks the three disk states made by goes(), which
            // selected item-1 before the disk changed. The selection stays; only the move is
            // withheld.
            EXPECT_EQ(p.store->selectedPath(), p.root + "/item-1");
            EXPECT_FALSE(model.offersTrash());
        }
    }
}

// The Full Disk Access notice names "Open Privacy Settings" only where that
// button shows (tests replace the system's answer); here it names Rescan.
TEST(SpaceMapScreenModel, TheAccessNoticeNamesOnlyTheButtonsThatShow)
{
    const struct {
        bool settingsOpen;
        const char* banner;
    } cases[] = {
        {true, "Full Disk Access is off. Results are incomplete. Open Privacy Settings, then rescan to include the "
               "protected folders."},
        {false, "Full Disk Access is off. Results are incomplete: the protected folders are left out. Rescan once "
                "Larkspan can read them."},
    };
    // The forced answer is shared by the whole process, so it is lifted on every way out of the
    // test, even when an assertion fails.
    struct SettingsAnswerRestored {
        ~SettingsAnswerRestored() { SystemSettings::setAvailableForTesting(std::nullopt); }
    } restored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settingsOpen);
        SystemSettings::setAvailableForTesting(c.settingsOpen);
        // The model has no store here: the notice's wording depends only on whether the settings
        // can be opened.
        Model model;
        EXPECT_EQ(model.accessBanner(), s(c.banner));
        EXPECT_EQ(model.showsOpenPrivacySettings(), c.settingsOpen);
        // The labels come from the model's own texts, so the checks compare the notice with the
        // words that the buttons really carry.
        const QString button = Model::text().value(QStringLiteral("openPrivacySettings")).toString();
        EXPECT_EQ(model.accessBanner().contains(button), c.settingsOpen);
        const QString rescan = Model::text().value(QStringLiteral("rescan")).toString();
        // One wording has the word inside a sentence and the other at its start, so case is
        // ignored.
        EXPECT_TRUE(model.accessBanner().contains(rescan, Qt::CaseInsensitive));
        // The notice is the screen's title and detail joined by a full stop, so both places that
        // show the text stay alike.
        EXPECT_EQ(title(SpaceMapScreen::fullDiskAccessOff) + QStringLiteral(". ")
                      + detail(SpaceMapScreen::fullDiskAccessOff, c.settingsOpen),
                  model.accessBanner());
    }
    // Every other detail reads the same either way.
    for (SpaceMapScreen screen : {SpaceMapScreen::chooseVolume, SpaceMapScreen::emptyFolder, SpaceMapScreen::measuring,
                                  SpaceMapScreen::partial, SpaceMapScreen::unreadable, SpaceMapScreen::disconnected,
                                  SpaceMapScreen::readOnly, SpaceMapScreen::network, SpaceMapScreen::trashFailed})
        EXPECT_EQ(detail(screen, true), detail(screen, false)) << title(screen).toStdString();
}

// Names with a line break, direction marks and hundreds of characters.
QStringList oddNames()
{
    // The second name holds a right-to-left override and the mark that ends it. The third has 300
    // characters, more than common file systems take in one name; that works because tree() puts
    // these names only into the scan and never on disk.
    return {s("two\nlines"), s("\u202Eevil\u202C.txt"), QString(300, QLatin1Char('w'))};
}

TEST(SpaceMapScreenModel, NamesFromTheDiskAreShownOnOneLine)
{
    Pane p;
    p.readable = 2;
    p.oddNames = oddNames();
    Model model;
    model.setStore(p.store.get());
    p.scanned();
    QStringList names;
    for (const QVariant& tile : model.tiles())
        names << tile.toMap().value("name").toString();
    EXPECT_TRUE(names.contains("two lines")) << names.join('|').toStdString();
    // Each direction mark becomes one space, as the line break does, so the name starts with a
    // space and has another one before .txt.
    EXPECT_TRUE(names.contains(" evil .txt")) << names.join('|').toStdString();
    // Selecting goes by the real path, line break included. Only the title and the path that are
    // shown get the replacement.
    model.select(p.root + "/" + p.oddNames.first());
    EXPECT_EQ(model.reviewTitle(), "two lines");
    EXPECT_EQ(model.reviewPath(), p.root + "/two lines");
    // The menu does not list a fixture home: the picker names the root.
    EXPECT_EQ(model.volumeIndex(), -1);
    EXPECT_EQ(model.volumeTitle(), QFileInfo(p.root).fileName());
    model.chooseVolume(7); // no such entry: nothing happens
    EXPECT_EQ(p.store->scanRoot(), p.root);
}

// Answers confirm prompts without a window. It installs itself while it lives and its destructor
// installs nothing in its place, so two of them must not overlap: the first to go would also
// remove the other.
struct Prompts : ConfirmPrompt::Presenter {
    int asked = 0;
    ConfirmPrompt::Choice answer = ConfirmPrompt::Choice::cancel;
    // Keeps the question on screen instead of answering it.
    bool hold = false;
    // Filled only by a prompt that came while hold was set. The test calls it to give the answer
    // later.
    ConfirmPrompt::Completion held;
    Prompts() { ConfirmPrompt::installPresenter(this); }
    ~Prompts() override { ConfirmPrompt::installPresenter(nullptr); }
    void present(const ConfirmPrompt::Request&, QWindow*, ConfirmPrompt::Completion completion) override
    {
        ++asked;
        if (hold)
            held = std::move(completion);
        else
            completion(answer);
    }
};

TEST(SpaceMapScreenModel, MoveToastStripAndUndo)
{
    Pane p;
    // Installed before the first request, so that no real dialog opens.
    Prompts prompts;
    Model model;
    model.setStore(p.store.get());
    p.scanned();
    p.pick(p.root + "/item-1");
    model.requestTrash();
    EXPECT_EQ(prompts.asked, 1);
    model.requestTrash(); // cancelled before: asked again
    EXPECT_EQ(prompts.asked, 2);
    // While the question is on screen, asking again shows no second one.
    prompts.hold = true;
    model.requestTrash();
    model.requestTrash();
    // Two requests, one new question: 2 + 1 = 3. Nothing moves until that question is answered.
    EXPECT_EQ(prompts.asked, 3);
    EXPECT_TRUE(QFileInfo::exists(p.root + "/item-1"));
    // The answer starts a move in the background, so the toast is awaited before the disk is
    // looked at.
    prompts.held(ConfirmPrompt::Choice::proceed);
    ASSERT_TRUE(waitUntil([&] { return model.hasToast(); }));
    EXPECT_EQ(model.toast(), s("Moved “item-1” to the Trash."));
    EXPECT_FALSE(QFileInfo::exists(p.root + "/item-1"));
    prompts.hold = false;
    prompts.answer = ConfirmPrompt::Choice::proceed;
    EXPECT_TRUE(model.toastOffersUndo());
    EXPECT_TRUE(model.offersRevealInTrash()); // on the notice
    EXPECT_FALSE(model.showsStrip()); // the toast hides the strip
    // Kept short so that the waits below, which need the toast gone, end soon.
    p.store->toastDuration = 0.05;
    p.pick(p.root + "/item-2");
    // Set only after item-1 has really been moved, so that one move can be undone while the next
    // one fails.
    p.moveFailure = SpaceMapTrashError{SpaceMapTrashError::Kind::failed, "The disk is locked."};
    model.requestTrash();
    ASSERT_TRUE(waitUntil([&] { return !model.failureText().isEmpty(); }));
    EXPECT_EQ(model.failureText(), s("Couldn't move “item-2” to the Trash. The disk is locked."));
    ASSERT_TRUE(waitUntil([&] { return !model.hasToast(); }));
    EXPECT_TRUE(model.showsStrip());
    EXPECT_TRUE(model.offersUndo());
    EXPECT_TRUE(model.offersRevealInTrash()); // on the strip, for the item still in the Trash
    // The failed move of item-2 left nothing to undo, so this puts back item-1. The failure that
    // is still set does not hinder it, as it concerns only moves into the Trash.
    model.undo();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(p.root + "/item-1"); }));
    // Once put back and its notice gone, nothing is left to undo or reveal:
    // the strip goes.
    EXPECT_TRUE(waitUntil([&] { return !model.hasToast() && !model.showsStrip(); }));
    EXPECT_TRUE(p.store->undoStack().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(p.root + "/item-2")); // its move failed
    EXPECT_FALSE(model.offersRevealInTrash());
    // Nothing to undo: nothing happens.
    model.undo();
    EXPECT_TRUE(p.store->undoStack().isEmpty());
}

// The appearance source is one shared instance. Without the destructor, a forced appearance would
// carry over into later tests.
struct ScopedAppearance {
    explicit ScopedAppearance(Appearance appearance) { AppearanceSource::instance().force(appearance); }
    ~ScopedAppearance() { AppearanceSource::instance().force(std::nullopt); }
};

// A state to render. The name becomes part of the picture's file name, so it has to be unique
// across both rendering tests and fit for a path.
struct State {
    const char* name;
    std::function<void(Pane&)> prepare;
};

// Loads the pane in each state, in both appearances, and keeps a picture.
void rendersCleanly(const std::vector<State>& states)
{
    for (const State& state : states) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const QString shade = appearance == Appearance::dark ? "dark" : "light";
            SCOPED_TRACE(std::string(state.name) + " " + shade.toStdString());
            // Forced before the pane loads, so that it is drawn in the right appearance from the
            // start.
            ScopedAppearance scoped(appearance);
            Pane p;
            state.prepare(p);
            // Declared after the Pane, so the loaded QML is gone before the store it is bound to.
            QmlHarness harness;
            // A failed load leaves this function, so the remaining states are not rendered.
            // Warnings and a failed picture are only recorded, and the loop goes on.
            ASSERT_TRUE(harness.load(kPane, {{"store", QVariant::fromValue(p.store.get())}, {"width", 1000}, {"height", 1100}},
                                     {1000, 1100}))
                << harness.warnings().join('\n').toStdString();
            // Time for the pane to settle, so that warnings raised after loading count too and the
            // picture shows the final layout.
            harness.settle(200);
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
            EXPECT_TRUE(harness.savePng(renderDirectory() + "/whole-disk-" + state.name + "-" + shade + ".png"));
        }
    }
}

TEST(SpaceMapView, EveryMapStateLoadsCleanlyInBothAppearances)
{
    // busy does not wait for a snapshot, as its scan delivers none and is still running when the
    // picture is taken. measuring and partial differ only in the cancel, and thousands goes far
    // beyond the number of tiles.
    rendersCleanly({
        {"busy", [](Pane& p) { p.deliver = false; p.store->scan(); }},
        {"measuring", [](Pane& p) { p.finished = false; p.scanned(); }},
        {"partial", [](Pane& p) { p.finished = false; p.scanned(); p.store->cancel(); }},
        {"unreadable", [](Pane& p) { p.unreadable = 2; p.scanned(); }},
        {"choose", [](Pane&) {}},
        {"empty", [](Pane& p) { p.scanned(); p.store->setDisplayedPath(p.root + "/item-0"); }},
        {"empty-root", [](Pane& p) { p.readable = 0; p.withLink = false; p.scanned(); }},
        {"disconnected", [](Pane& p) { p.goes(SpaceMapDisk::disconnected); }},
        {"readonly", [](Pane& p) { p.goes(SpaceMapDisk::readOnly); }},
        {"network", [](Pane& p) { p.goes(SpaceMapDisk::network); }},
        {"access-cards", [](Pane& p) { p.access = false; p.scanned(); }},
        {"access-message", [](Pane& p) {
             // With access off, the empty item-0 is opened, so that the access notice is drawn
             // together with a message and not with a map.
             p.access = false;
             p.scanned();
             p.store->setDisplayedPath(p.root + "/item-0");
         }},
        {"group-30", [](Pane& p) { p.readable = 30; p.unreadable = 3; p.scanned(); }},
        {"thousands", [](Pane& p) { p.readable = 2000; p.unreadable = 40; p.scanned(); }},
    });
}

TEST(SpaceMapReview, EveryCardStripAndToastLoadsCleanlyInBothAppearances)
{
    // item-1 is a file and item-0 a folder. closed-0 is known only to the scan, and gone is
    // neither in the scan nor on disk.
    rendersCleanly({
        {"review-file", [](Pane& p) { p.scanned(); p.pick(p.root + "/item-1"); }},
        {"review-checking", [](Pane& p) {
             p.scanned();
             // Set before selecting, so that the verdict cannot slip through. pick() would wait
             // for that verdict in vain, hence the plain select(); the Pane's destructor opens the
             // gate.
             p.holdVerdicts = true;
             p.store->select(p.root + "/item-1");
         }},
        {"review-folder", [](Pane& p) { p.scanned(); p.pick(p.root + "/item-0"); }},
        {"review-link", [](Pane& p) { p.scanned(); p.pick(p.root + "/link"); }},
        {"review-unreadable", [](Pane& p) { p.unreadable = 2; p.scanned(); p.pick(p.root + "/closed-0"); }},
        {"review-group", [](Pane& p) { p.unreadable = 2; p.scanned(); p.pick(SpaceMapTree::kUnreadableGroupPath); }},
        {"review-missing", [](Pane& p) { p.scanned(); p.pick(p.root + "/gone"); }},
        {"failed-move", [](Pane& p) {
             p.scanned();
             p.moveFailure = SpaceMapTrashError{SpaceMapTrashError::Kind::changedSinceScan, {}};
             p.store->select(p.root + "/item-1");
             // Called on the store itself, which leaves out the question that the model asks
             // first; no presenter is installed here.
             p.store->trashSelected();
             waitUntil([&] { return p.store->trashFailure().has_value(); });
         }},
        {"toast", [](Pane& p) {
             p.scanned();
             p.store->select(p.root + "/item-1");
             p.store->trashSelected();
             // The toast's duration stays at its default, so that the toast is still up when the
             // pane is drawn.
             waitUntil([&] { return p.store->toast().has_value(); });
         }},
        {"odd-names", [](Pane& p) {
             p.oddNames = oddNames();
             p.scanned();
             // The last odd name is the one of 300 characters, the hardest for the card's layout.
             p.pick(p.root + "/" + p.oddNames.last());
         }},
        {"strip", [](Pane& p) {
             p.scanned();
             // The toast hides the strip, so it is made to end almost at once. The wait goes on
             // until there is a move to undo and no toast.
             p.store->toastDuration = 0.01;
             p.store->select(p.root + "/item-1");
             p.store->trashSelected();
             waitUntil([&] { return !p.store->undoStack().isEmpty() && !p.store->toast(); });
         }},
    });
}

} // namespace
