#include "UninstallTestSupport.h"

#include "design/formats/ByteFormat.h"
#include "platform/FileIdentity.h"
#include "platform/ProgramIdentity.h"
#include "system/trash/FinderTrashRunner.h"
#include "system/trash/TrashService.h"
#include "uninstall/UninstallScreenModel.h"

#include <QSignalSpy>

#include <unistd.h>
#include "support/TestEnvironment.h"

using namespace UninstallTestSupport;
using Mode = UninstallStore::Mode;

namespace {

QString lines(const QStringList& list)
{
    return list.join(QLatin1Char('\n'));
}

} // namespace

TEST(UninstallRemoval, ResultTextByTable)
{
    using Entry = UninstallStore::RemovalEntry;
    const QList<Entry> six = {{s("/s1"), s("a")}, {s("/s2"), s("b")}, {s("/s3"), s("c")},
                              {s("/s4"), s("d")}, {s("/s5"), s("e")}, {s("/s6"), s("f")}};
    const struct {
        int trashed;
        double bytes;
        QList<Entry> failures;
        QList<Entry> skipped;
        QString text;
    } cases[] = {
        {3, 1.2e9, {}, {}, s("Moved 3 items to the Trash \u2014 1.2\u00a0GB reclaimed.")},
        {1, 500, {}, {}, s("Moved 1 item to the Trash \u2014 500\u00a0B reclaimed.")},
        {0, 0, {}, {{s("/p"), s("Already gone.")}},
         lines({s("Moved 0 items to the Trash \u2014 0\u00a0B reclaimed."), s("1 skipped."), s("/p: Already gone.")})},
        // One moved, one failure, six skips: seven lines by the rule.
        {1, 10, {{s("/f"), s("Couldn\u2019t move this to the Trash.")}}, six,
         lines({s("Moved 1 of 2 items to the Trash. 1 couldn\u2019t be moved."), s("6 skipped."),
                s("/f: Couldn\u2019t move this to the Trash."), s("/s1: a"), s("/s2: b"), s("/s3: c"), s("3 more.")})},
        {0, 0, {{s("/f"), s("x")}}, {}, lines({s("Moved 0 of 1 items to the Trash. 1 couldn\u2019t be moved."), s("/f: x")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(UninstallStore::describeRemoval(c.trashed, c.bytes, c.failures, c.skipped), c.text);
    }
}

// What one run moves and records, by mode, review and the bundle's tick.
TEST(UninstallRemoval, RunsByTable)
{
    const QString adminText = s("Needs an administrator. Larkspan leaves it in place.");
    const QString review = s("Open Editor and review its files.");
    enum Which { bundle, caches, logs, daemon, name };
    const struct {
        const char* name;
        Mode mode;
        bool reviewed;
        bool bundleTicked;
        QList<Which> moved;
        QList<std::pair<Which, QString>> skipped;
    } cases[] = {
        {"uninstall, reviewed", Mode::uninstall, true, true, {bundle, caches, logs}, {{daemon, adminText}}},
        {"uninstall, bundle unticked", Mode::uninstall, true, false, {caches, logs}, {{daemon, adminText}}},
        // Not reviewed: only the bundle; ready leftovers are listed, the
        // daemon (never ready) is not.
        {"uninstall, not reviewed", Mode::uninstall, false, true, {bundle}, {{caches, review}, {logs, review}}},
        {"reset, reviewed", Mode::reset, true, true, {caches, logs}, {{daemon, adminText}}},
        {"reset, not reviewed", Mode::reset, false, true, {}, {{name, review}}},
        {"leftovers, not reviewed", Mode::leftovers, false, true, {}, {{name, review}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalScenario f;
        f.load(c.reviewed);
        const QHash<int, QString> paths = {{bundle, f.bundle}, {caches, f.caches}, {logs, f.logs},
                                           {daemon, f.daemon}, {name, s("Editor")}};
        if (!c.bundleTicked)
            f.store.toggleLeftover(f.bundle);
        f.store.setMode(c.mode);
        ASSERT_TRUE(await(f.remove()));

        QList<Which> moved;
        for (Which w : {bundle, caches, logs}) {
            if (!exists(paths.value(w)))
                moved.append(w);
        }
        EXPECT_EQ(moved, c.moved);
        EXPECT_TRUE(exists(f.prefs));
        EXPECT_TRUE(exists(f.daemon));
        EXPECT_TRUE(exists(f.viewer));
        EXPECT_EQ(f.home.trashEntries().size(), c.moved.size());
        QStringList expected;
        for (const auto& [w, text] : c.skipped)
            expected.append(paths.value(w) + s(": ") + text);
        EXPECT_EQ(f.details(), expected) << f.result().toStdString();
        EXPECT_TRUE(f.result().startsWith(s("Moved ") + QString::number(c.moved.size()) + s(" item")));
        EXPECT_TRUE(f.store.selection().isEmpty());
        EXPECT_EQ(f.store.phase(), LoadPhase::ready());
        EXPECT_EQ(f.store.statusNote(), c.skipped.isEmpty() ? std::nullopt : std::optional<QString>(c.skipped.first().second));
    }
}

// Between the preview and the move files vanish or turn into links; each
// ends as a skipped entry with its text, never as a move of something else.
TEST(UninstallRemoval, ChangesSinceThePreviewAreCheckedAtTheMove)
{
    {
        SCOPED_TRACE("the bundle vanished");
        RemovalScenario f;
        f.load();
        TestEnvironment::removeTree(QFile::encodeName(f.bundle));
        ASSERT_TRUE(await(f.remove()));
        const QString rest = s("Left in place because Editor couldn\u2019t be moved to the Trash.");
        // The daemon, never ready, is passed over silently once the rest stays.
        EXPECT_EQ(f.details(), (QStringList{f.bundle + s(": Already gone."), f.caches + s(": ") + rest,
                                            f.logs + s(": ") + rest}));
        EXPECT_TRUE(exists(f.caches));
        EXPECT_TRUE(f.home.trashEntries().isEmpty());
    }
    {
        SCOPED_TRACE("the bundle swapped for a link");
        RemovalScenario f;
        f.load();
        const QString documents = f.home.file("Documents/Editor.app/Contents/Info.plist", 10);
        TestEnvironment::removeTree(QFile::encodeName(f.bundle));
        ASSERT_EQ(::symlink(QFile::encodeName(f.home("Documents/Editor.app")).constData(),
                            QFile::encodeName(f.bundle).constData()),
                  0);
        ASSERT_TRUE(await(f.remove()));
        // In fixture mode the deletion guard refuses a link on the way.
        const QString rest = s("Left in place because Editor was not removed.");
        EXPECT_EQ(f.details(), (QStringList{f.bundle + s(": This file is outside the review folder."),
                                            f.caches + s(": ") + rest, f.logs + s(": ") + rest}));
        EXPECT_TRUE(exists(documents));
        EXPECT_TRUE(QFileInfo(f.bundle).isSymLink());
        EXPECT_TRUE(f.home.trashEntries().isEmpty());
    }
    {
        SCOPED_TRACE("a leftover vanished");
        RemovalScenario f;
        f.load();
        TestEnvironment::removeTree(QFile::encodeName(f.logs));
        ASSERT_TRUE(await(f.remove()));
        EXPECT_FALSE(exists(f.bundle));
        EXPECT_FALSE(exists(f.caches));
        EXPECT_EQ(f.details().first(), f.logs + s(": Already gone."));
    }
}

TEST(UninstallRemoval, WhatStopsOrSkipsAWholeApplication)
{
    {
        SCOPED_TRACE("an empty selection changes nothing");
        RemovalScenario f;
        f.load();
        QSignalSpy phase(&f.store, &UninstallStore::phaseChanged);
        ASSERT_TRUE(await(f.store.removeSelected()));
        EXPECT_EQ(phase.count(), 0);
        EXPECT_EQ(f.store.lastResult(), std::nullopt);
    }
    {
        SCOPED_TRACE("a selected application runs");
        RemovalScenario f;
        f.load();
        LarkspanRuntime::changeDoublesForTesting(
            [](LarkspanRuntime::Doubles& d) { d.runningApps.bundleIDs = {s("com.vendor.viewer")}; });
        f.store.setSelection({f.editor().id(), row(f.store, s("Viewer")).id()});
        ASSERT_TRUE(await(f.store.removeSelected()));
        const QString text = s("Quit Viewer before removing it. Nothing was removed.");
        EXPECT_EQ(f.store.phase(), LoadPhase::failed(text));
        EXPECT_EQ(f.store.statusNote(), text);
        EXPECT_EQ(f.store.lastResult(), std::nullopt);
        EXPECT_EQ(f.store.selection().size(), 2);
        EXPECT_TRUE(f.home.trashEntries().isEmpty());
    }
    {
        SCOPED_TRACE("the program itself");
        RemovalScenario f;
        f.load();
        const QString own = f.home.app(s("Larkspan"), ProgramIdentity::bundleIdentifier());
        ZiveApp larkspan;
        larkspan.name = s("Larkspan");
        larkspan.bundleId = ProgramIdentity::bundleIdentifier();
        larkspan.path = own;
        f.store.setApps(f.store.apps() + QList<ZiveApp>{larkspan});
        f.store.setSelection({larkspan.id()});
        ASSERT_TRUE(await(f.store.removeSelected()));
        EXPECT_EQ(f.details(), QStringList{own + s(": Larkspan leaves itself and system applications in place.")});
        EXPECT_TRUE(exists(own));
    }
    {
        SCOPED_TRACE("nothing ticked");
        RemovalScenario f;
        f.load(false); // Viewer is focused and reviewed
        const ZiveApp viewer = row(f.store, s("Viewer"));
        f.store.toggleLeftover(f.viewer);
        f.store.setSelection({viewer.id()});
        ASSERT_TRUE(await(f.store.removeSelected()));
        EXPECT_EQ(f.result(), s("Nothing selected was removed."));
        EXPECT_TRUE(exists(f.viewer));
    }
}

// A bundle cached by a load in Uninstall mode never moves from another mode.
TEST(UninstallRemoval, OnlyUninstallModeMovesABundle)
{
    RemovalScenario f;
    f.load();
    f.store.setMode(Mode::leftovers);
    ASSERT_TRUE(await(f.remove()));
    EXPECT_TRUE(exists(f.bundle));
    EXPECT_FALSE(exists(f.caches));
    EXPECT_FALSE(exists(f.logs));
}

// One pass at a time: a second press while a run goes on starts nothing.
TEST(UninstallRemoval, ASecondPassWaitsForTheFirst)
{
    RemovalScenario f;
    f.load();
    QFuture<void> first = f.remove();
    EXPECT_TRUE(f.store.passRunning());
    QFuture<void> second = f.store.removeSelected();
    QFuture<void> quitting = f.store.quitThenRemove(false);
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(quitting.isFinished());
    ASSERT_TRUE(await(first));
    EXPECT_FALSE(f.store.passRunning());
    EXPECT_EQ(f.home.trashEntries().size(), 3);
    EXPECT_TRUE(f.result().startsWith(s("Moved 3 items")));
}

namespace {

// A stand-in launchctl: "print" finds the service until a boot-out has
// succeeded; "bootout" fails with launchctl's words when told to.
QString fakeLaunchctl(const QString& folder, bool bootoutFails)
{
    const QString state = folder + s("/booted-out");
    const QByteArray script = QStringLiteral("#!/bin/sh\n"
                                             "case \"$1\" in\n"
                                             "  print) if [ -f '%1' ]; then echo 'Could not find service' >&2; exit 113; fi; exit 0 ;;\n"
                                             "  bootout) if [ %2 = 1 ]; then echo 'Boot-out failed: 5: Input/output error' >&2; exit 5; fi\n"
                                             "           : > '%1'; exit 0 ;;\n"
                                             "esac\n"
                                             "exit 64\n")
                                  .arg(state, bootoutFails ? s("1") : s("0"))
                                  .toUtf8();
    return StandInEngine::writeScript(folder + s("/launchctl"), script);
}

UninstallStore::SystemActions unloadingWith(const QString& launchctl)
{
    UninstallStore::SystemActions system = UninstallStore::realActions();
    system.unloadAgent = [launchctl](const QString& plist, const QString& home) {
        return UserAgentUnload::bootout(plist, home, [launchctl](const QStringList& arguments) {
            return UserAgentUnload::invokeLaunchctl(arguments, launchctl);
        });
    };
    return system;
}

UninstallStore::SystemActions unloadingBy(std::function<void()> sideEffect)
{
    UninstallStore::SystemActions system = UninstallStore::realActions();
    system.unloadAgent = [sideEffect](const QString&, const QString&) {
        sideEffect();
        return QtFuture::makeReadyFuture(UserAgentUnload::Outcome{true, true, {}});
    };
    return system;
}

} // namespace

// A user launch agent is unloaded before its file moves; one that stays
// loaded stays in place with launchctl's own words, and the run goes on.
TEST(UninstallRemoval, LaunchAgentsAreUnloadedFirst)
{
    TestEnvironment::ThrowawayFolder tools;
    const struct {
        const char* name;
        UninstallStore::SystemActions system;
        bool labelled;
        std::optional<QString> skipped; // none: the agent moved
    } cases[] = {
        {"fixture doubles", UninstallStore::realActions(), true, std::nullopt},
        {"no label", UninstallStore::realActions(), false, s("The launch agent has no label.")},
        {"launchctl unloads", unloadingWith(fakeLaunchctl(tools.path() + s("/ok"), false)), true, std::nullopt},
        {"launchctl refuses", unloadingWith(fakeLaunchctl(tools.path() + s("/no"), true)), true,
         s("Boot-out failed: 5: Input/output error")},
        {"no launchctl", unloadingWith(tools.path() + s("/missing/launchctl")), true, s("launchctl isn\u2019t available.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalScenario f([](const QString&) { return false; }, c.system);
        f.addAgent(c.labelled);
        f.load();
        ASSERT_NE(leftoverAt(f.store, f.agent), nullptr);
        ASSERT_TRUE(await(f.remove()));
        EXPECT_EQ(exists(f.agent), c.skipped.has_value());
        EXPECT_FALSE(exists(f.logs)); // the items after it are still taken
        const QStringList details = f.details();
        EXPECT_EQ(details.contains(f.agent + s(": ") + c.skipped.value_or(QString())), c.skipped.has_value())
            << f.result().toStdString();
    }
}

// Its folder swapped for a link after its check: what the path leads to is
// no longer the item checked, so it stays; the link's target stays too.
TEST(UninstallRemoval, AFolderSwappedForALinkAfterTheCheckDoesNotMove)
{
    QString agents;
    QString theirs;
    RemovalScenario f([](const QString&) { return false; }, unloadingBy([&] {
                          QDir().rename(agents, agents + s(".real"));
                          ASSERT_EQ(::symlink(QFile::encodeName(QFileInfo(theirs).absolutePath()).constData(),
                                              QFile::encodeName(agents).constData()),
                                    0);
                      }));
    f.addAgent();
    agents = f.home("Library/LaunchAgents");
    theirs = f.home.file("Documents/agents/com.vendor.editor.plist", 10);
    f.load();
    ASSERT_TRUE(await(f.remove()));
    EXPECT_TRUE(exists(theirs));
    EXPECT_TRUE(exists(f.home("Library/LaunchAgents.real/com.vendor.editor.plist")));
    const QStringList details = f.details();
    ASSERT_FALSE(details.isEmpty()) << f.result().toStdString();
    EXPECT_TRUE(f.result().startsWith(s("Moved 3 items to the Trash"))) << f.result().toStdString();
    EXPECT_EQ(details.first(), f.agent + s(": This is no longer the item Larkspan checked. It was left in place."));
    for (const QString& entry : f.home.trashEntries())
        EXPECT_FALSE(entry.endsWith(s("com.vendor.editor.plist")));
}

namespace {

// What takes a checked item's place: the item is renamed aside and another
// comes in under its name.
enum class Swap { folderFromDocuments, hardLink, symbolicLink };

void swapIn(const Home& home, const QString& path, Swap swap)
{
    ASSERT_EQ(::rename(QFile::encodeName(path).constData(), QFile::encodeName(path + s(".checked")).constData()), 0);
    const QByteArray at = QFile::encodeName(path);
    switch (swap) {
    case Swap::folderFromDocuments:
        ASSERT_EQ(::rename(QFile::encodeName(home("Documents/Project")).constData(), at.constData()), 0);
        break;
    case Swap::hardLink:
        ASSERT_EQ(::link(QFile::encodeName(home("Documents/notes.txt")).constData(), at.constData()), 0);
        break;
    case Swap::symbolicLink:
        ASSERT_EQ(::symlink(QFile::encodeName(home("Documents/Project")).constData(), at.constData()), 0);
        break;
    }
}

} // namespace

// The launch agent is checked, unloaded, checked again and moved; another
// item swapped in for it after a check stays where it was put, and so do the
// user's files it came from, whether the swap comes while the agent unloads
// or between the last check and the rename. The result says why.
TEST(UninstallRemoval, AnItemSwappedInAfterItsCheckStays)
{
    const QString changed = s("This is no longer the item Larkspan checked. It was left in place.");
    enum class When { unloading, lastCheckToRename };
    const struct {
        const char* name;
        Swap swap;
        When when;
        QString text;
    } cases[] = {
        {"a folder renamed in from Documents as the agent unloads", Swap::folderFromDocuments, When::unloading, changed},
        {"a hard link to a document as the agent unloads", Swap::hardLink, When::unloading, changed},
        {"a link to a folder in Documents as the agent unloads", Swap::symbolicLink, When::unloading, changed},
        {"a folder renamed in from Documents before the rename", Swap::folderFromDocuments, When::lastCheckToRename,
         changed},
        {"a hard link to a document before the rename", Swap::hardLink, When::lastCheckToRename, changed},
        // The review folder's Trash refuses a link before it compares.
        {"a link to a folder in Documents before the rename", Swap::symbolicLink, When::lastCheckToRename,
         s("This location is protected.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Home* home = nullptr;
        QString agent;
        int swaps = 0;
        const auto swapOnce = [&, swap = c.swap] {
            if (swaps++ == 0)
                swapIn(*home, agent, swap);
        };
        UninstallStore::SystemActions system = UninstallStore::realActions();
        if (c.when == When::unloading) {
            system = unloadingBy(swapOnce);
        } else {
            system.trashMove = [&, swapOnce, real = system.trashMove](const QByteArray& path,
                                                                      const FileIdentity& expected) {
                if (QFile::decodeName(path) == agent)
                    swapOnce();
                return real(path, expected);
            };
        }
        RemovalScenario f([](const QString&) { return false; }, system);
        home = &f.home;
        f.addAgent();
        agent = f.agent;
        const QString inside = f.home.file("Documents/Project/plan.txt", 10);
        const QString notes = f.home.file("Documents/notes.txt", 10);
        f.load();
        ASSERT_NE(leftoverAt(f.store, f.agent), nullptr);
        ASSERT_TRUE(await(f.remove()));
        ASSERT_EQ(swaps, 1);

        // The checked agent and what came in for it are where the swap put them.
        EXPECT_TRUE(exists(f.agent + s(".checked")));
        switch (c.swap) {
        case Swap::folderFromDocuments:
            EXPECT_TRUE(exists(f.agent + s("/plan.txt")));
            break;
        case Swap::hardLink:
            ASSERT_TRUE(FileIdentities::atPath(QFile::encodeName(notes)).has_value());
            EXPECT_TRUE(FileIdentities::atPath(QFile::encodeName(f.agent))
                            ->sameItem(*FileIdentities::atPath(QFile::encodeName(notes))));
            break;
        case Swap::symbolicLink:
            EXPECT_TRUE(QFileInfo(f.agent).isSymLink());
            EXPECT_TRUE(exists(inside));
            break;
        }
        // The rest went; nothing of the agent's name is in the Trash.
        EXPECT_FALSE(exists(f.caches));
        EXPECT_EQ(f.home.trashEntries().size(), 3) << f.result().toStdString();
        for (const QString& entry : f.home.trashEntries())
            EXPECT_FALSE(entry.endsWith(s("com.vendor.editor.plist"))) << entry.toStdString();
        EXPECT_TRUE(f.details().contains(f.agent + s(": ") + c.text)) << f.result().toStdString();
    }
}

// The rules are asked again in the task that moves, after the unload: a
// program of the agent's name (not the application's) starts as the agent
// unloads, which keeps files of that name busy, and the agent stays.
TEST(UninstallRemoval, TheRulesAreAskedAgainAfterTheUnload)
{
    RemovalScenario f([](const QString&) { return false; }, unloadingBy([] {
                          LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) {
                              d.runningApps.bundleIDs = {s("Editor")};
                              d.runningApps.bundlePaths = {s("/opt/elsewhere/Editor")};
                          });
                      }));
    const QString agent = f.home("Library/LaunchAgents/Editor.plist");
    writeBytes(agent, PropertyList::toXml(QVariantMap{{s("Label"), s("org.elsewhere.editor")}}));
    f.load();
    f.store.toggleLeftover(agent); // found by name only: not ticked by itself
    ASSERT_NE(leftoverAt(f.store, agent), nullptr);
    ASSERT_TRUE(leftoverAt(f.store, agent)->isSelected);
    ASSERT_TRUE(await(f.remove()));
    EXPECT_TRUE(exists(agent));
    EXPECT_FALSE(exists(f.bundle));
    EXPECT_TRUE(f.details().contains(agent + s(": Quit the application before removing it.")))
        << f.result().toStdString();
}

// The application starts again while its items are taken: what is left stays.
TEST(UninstallRemoval, AnApplicationStartingAgainKeepsTheRest)
{
    RemovalScenario f([](const QString&) { return false; }, unloadingBy([] {
                          LarkspanRuntime::changeDoublesForTesting([](LarkspanRuntime::Doubles& d) {
                              d.runningApps.bundleIDs = {s("com.vendor.editor")};
                          });
                      }));
    f.addAgent();
    f.load();
    f.store.toggleLeftover(f.prefs); // ticked, and taken after the agent
    ASSERT_TRUE(await(f.remove()));
    EXPECT_FALSE(exists(f.bundle));
    EXPECT_TRUE(exists(f.agent));
    EXPECT_TRUE(exists(f.prefs));
    const QStringList details = f.details();
    EXPECT_TRUE(details.contains(f.agent + s(": Editor started running again. The rest was left in place.")));
    EXPECT_TRUE(details.contains(f.prefs + s(": Left in place because Editor is running.")));
}

// The mode is picked on the screen while a removal runs (as Editor's launch
// agent unloads): the pass keeps the mode the user agreed to for Tool, taken
// after the pick, and the screen shows the new mode only once it has ended.
// Reset never moves a bundle; Uninstall moves both.
TEST(UninstallRemoval, AModePickedDuringARunWaitsForItsEnd)
{
    const struct {
        const char* name;
        Mode agreed;
        Mode picked;
    } cases[] = {
        {"reset, then uninstall picked", Mode::reset, Mode::uninstall},
        {"uninstall, then reset picked", Mode::uninstall, Mode::reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<void()> pick;
        RemovalScenario f([](const QString&) { return false; }, unloadingBy([&pick] { pick(); }));
        f.addAgent();
        const QString tool = f.home.app(s("Tool"), s("com.vendor.tool"), s("1"), 1000);
        const QString toolCaches = f.home("Library/Caches/com.vendor.tool");
        f.home.file("Library/Caches/com.vendor.tool/c.bin", 3000);
        UninstallScreenModel model(UninstallScreenModel::realDesktop());
        model.setStore(&f.store);
        f.store.setMode(c.agreed);
        f.load();
        ASSERT_TRUE(await(f.store.focus(row(f.store, s("Tool")))));
        ASSERT_TRUE(f.store.isReviewed(f.editor()));

        struct Seen {
            Mode mode;
            bool busy;
            bool trashEnabled;
            bool checkboxesEnabled;
        };
        std::optional<Seen> seen;
        // On the pool, during the run: the pick lands on the store's thread.
        pick = [&] {
            QMetaObject::invokeMethod(
                &model,
                [&] {
                    model.pickMode(int(c.picked));
                    seen = Seen{f.store.mode(), f.store.isBusy(), model.trashEnabled(), model.checkboxesEnabled()};
                },
                Qt::BlockingQueuedConnection);
        };
        f.store.setSelection({f.editor().id(), row(f.store, s("Tool")).id()});
        ASSERT_TRUE(await(f.store.removeSelected()));
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->mode, c.agreed);
        EXPECT_TRUE(seen->busy);
        EXPECT_FALSE(seen->trashEnabled);
        EXPECT_FALSE(seen->checkboxesEnabled);

        const bool bundlesGo = c.agreed == Mode::uninstall;
        EXPECT_EQ(exists(f.bundle), !bundlesGo) << f.result().toStdString();
        EXPECT_EQ(exists(tool), !bundlesGo) << f.result().toStdString();
        EXPECT_FALSE(exists(f.agent));
        EXPECT_FALSE(exists(toolCaches)) << f.result().toStdString();
        // Then the pick: the new mode, listed, and the screen live again.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.store.phase().kind() == LoadPhase::Kind::ready; }));
        EXPECT_EQ(f.store.mode(), c.picked);
        EXPECT_EQ(model.modeIndex(), int(c.picked));
        EXPECT_FALSE(f.store.passRunning());
        EXPECT_TRUE(f.result().startsWith(s("Moved "))) << f.result().toStdString();
    }
}

// Administrator-owned bundles go to the file manager's runner; each answer
// gives its outcome, tallies and hold.
TEST(UninstallRemoval, AdministratorOwnedApplicationsByAnswer)
{
    using namespace FinderTrashRunner::Answer;
    const QString administratorText = s("An administrator owns this application. Larkspan cannot move it to the Trash.");
    const struct {
        const char* name;
        FinderTrashRunner::Result answer;
        bool moved;
        std::optional<QString> failure;
        std::optional<QString> skipped;
        bool fallback;
        bool hint;
    } cases[] = {
        {"trashed", Trashed{}, true, std::nullopt, std::nullopt, false, false},
        {"refused", Refused{s("The file manager refused.")}, false, s("The file manager refused."), std::nullopt, false, false},
        {"refused without words", Refused{}, false, s("Couldn\u2019t move this to the Trash."), std::nullopt, false, false},
        {"declined", Declined{}, false, std::nullopt, administratorText, true, false},
        {"automation denied", AutomationDenied{}, false, std::nullopt, administratorText, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString owned;
        QStringList asked;
        const FinderTrashRunner::Result answer = c.answer;
        UninstallStore::SystemActions system = UninstallStore::realActions();
        system.finderMove = [&asked, answer](const QString& path) {
            asked.append(path);
            // The file manager's move, as its answer says.
            if (std::holds_alternative<Trashed>(answer))
                (void)TrashService::move(path);
            return answer;
        };
        RemovalScenario f([&owned](const QString& path) { return path == owned; }, system);
        owned = f.bundle;
        f.load();
        ASSERT_TRUE(f.editor().ownedByAdministrator);
        ASSERT_TRUE(await(f.remove()));
        EXPECT_EQ(asked, QStringList{f.bundle});
        EXPECT_EQ(exists(f.bundle), !c.moved);
        // The leftovers are taken only after the bundle moved; the bundle
        // item itself is never moved a second time.
        EXPECT_EQ(exists(f.caches), !c.moved);
        EXPECT_EQ(f.home.trashEntries().size(), c.moved ? 3 : 0);
        if (c.failure) {
            EXPECT_EQ(f.details(), QStringList{f.bundle + s(": ") + *c.failure});
        }
        if (c.skipped) {
            EXPECT_EQ(f.details(), QStringList{f.bundle + s(": ") + *c.skipped});
        }
        if (c.moved) {
            EXPECT_TRUE(f.result().startsWith(s("Moved 3 items"))) << f.result().toStdString();
        }
        ZiveApp editor;
        editor.path = f.bundle;
        EXPECT_EQ(f.store.showsAdministratorFallback(editor), c.fallback);
        EXPECT_EQ(f.store.showsFinderAutomationHint(editor), c.hint);
    }
}

TEST(UninstallRemoval, AHoldEndsWhenTheBundleMovesAndResetModeNeverAsks)
{
    QString owned;
    int asked = 0;
    bool decline = true;
    UninstallStore::SystemActions system = UninstallStore::realActions();
    system.finderMove = [&](const QString& path) -> FinderTrashRunner::Result {
        ++asked;
        if (decline)
            return FinderTrashRunner::Answer::Declined{};
        (void)TrashService::move(path);
        return FinderTrashRunner::Answer::Trashed{path};
    };
    RemovalScenario f([&owned](const QString& path) { return path == owned; }, system);
    owned = f.bundle;
    const auto remove = [&f] { return await(f.remove()); };
    f.load();
    const ZiveApp editor = f.editor();
    ASSERT_TRUE(remove());
    EXPECT_TRUE(f.store.showsAdministratorFallback(editor));

    // Reset mode: the bundle stays without asking; its leftovers go.
    f.load();
    f.store.setMode(Mode::reset);
    ASSERT_TRUE(remove());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(exists(f.caches));
    EXPECT_TRUE(exists(f.bundle));
    EXPECT_TRUE(f.store.showsAdministratorFallback(editor));

    // Moved at last: the hold goes; its size is the bundle's as measured.
    f.store.setMode(Mode::uninstall);
    decline = false;
    f.load();
    const double bundleBytes = leftoverAt(f.store, f.bundle)->bytes;
    ASSERT_TRUE(remove());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(exists(f.bundle));
    EXPECT_FALSE(f.store.showsAdministratorFallback(editor));
    EXPECT_FALSE(f.store.showsFinderAutomationHint(editor));
    EXPECT_TRUE(f.result().startsWith(s("Moved 1 item to the Trash \u2014 ") + ByteFormat::string(bundleBytes)))
        << f.result().toStdString();
}
