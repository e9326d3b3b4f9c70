#include "DuplicatesStoreTestSupport.h"

#include "duplicates/rules/DuplicatesCopy.h"

#include <QPromise>

namespace {

using namespace DuplicatesStoreTestSupport;
using Answer = DuplicatesStore::ScanAnswer;

// A scanner the test answers by hand, remembering what each scan was asked.
struct HandScanner {
    // The three lists grow together, one entry for each scan. Holding the promise here matters, as
    // a QPromise destroyed before it finishes cancels its future.
    QList<std::shared_ptr<QPromise<Answer>>> scans;
    QList<std::stop_token> tokens;
    QList<QStringList> roots;

    void install(DuplicatesStore::Functions& f)
    {
        // The function keeps a pointer to this scanner, so the scanner has to outlive the store's
        // use of it; the tests declare it before the store.
        f.scanner = [this](const QStringList& asked, DuplicateMinimum, std::stop_token stop) {
            auto promise = std::make_shared<QPromise<Answer>>();
            promise->start();
            scans << promise;
            tokens << stop;
            roots << asked;
            return promise->future();
        };
    }
    // Answers the newest scan, and may do so once for each. The store may take the answer in
    // later, so this waits until the phase has left scanning; with no scan running that wait would
    // end at once.
    void answer(DuplicatesStore& store, const Answer& answer)
    {
        scans.last()->addResult(answer);
        scans.last()->finish();
        EXPECT_TRUE(TestEnvironment::waitUntil([&store] { return store.phase() != DuplicatesPhase::scanning; }));
    }
};

Answer failure(DuplicateScan::Failure::Kind kind)
{
    return unexpected(DuplicateScan::Failure{kind, s("/somewhere")});
}

DuplicateScan::Report reportOf(QList<DuplicateGroup> groups, bool partial = false)
{
    DuplicateScan::Report report;
    report.groups = std::move(groups);
    report.partial = partial;
    return report;
}

QStringList ids(const QList<DuplicateGroup>& groups)
{
    QStringList list;
    for (const DuplicateGroup& group : groups)
        list << group.id;
    return list;
}

TEST(DuplicatesScanning, OutcomesAndPhases)
{
    SupportFolder support;
    HandScanner scanner;
    DuplicatesStore::Functions f;
    scanner.install(f);
    DuplicatesStore store(support.path(), f);
    const QStringList defaults{support / "Downloads", support / "Documents", support / "Desktop"};

    // The three defaults start out included, so one toggle each leaves nothing to scan, and the
    // scanner isn't asked.
    for (const QString& path : defaults)
        store.toggleIncluded(path);
    store.scan();
    EXPECT_EQ(store.notice(), s("Choose at least one folder to scan."));
    EXPECT_EQ(store.phase(), DuplicatesPhase::ready);
    EXPECT_FALSE(store.hasScanTask());
    EXPECT_TRUE(scanner.scans.isEmpty());
    for (const QString& path : defaults)
        store.toggleIncluded(path);

    store.scan();
    EXPECT_EQ(store.phase(), DuplicatesPhase::scanning);
    EXPECT_EQ(store.notice(), QString());
    EXPECT_EQ(scanner.roots.last(), defaults);
    // No folder changes, and nothing is written, while a scan runs.
    const QByteArray file = readAll(support.file());
    store.toggleIncluded(defaults[0]);
    EXPECT_TRUE(store.folders()[0].included);
    EXPECT_EQ(readAll(support.file()), file);
    EXPECT_FALSE(store.actionDisabled());

    // Each group has two copies, of which one could go: 10 + 100 + 50 = 160 bytes to reclaim. The
    // groups are listed largest first, as B, C, A, and the first is selected with nothing ticked.
    scanner.answer(store, reportOf({made(s("A"), 10, {s("/d/a1"), s("/d/a2")}), made(s("B"), 100, {s("/d/b1"), s("/d/b2")}),
                                    made(s("C"), 50, {s("/d/c1"), s("/d/c2")})}));
    EXPECT_EQ(store.phase(), DuplicatesPhase::results);
    EXPECT_EQ(ids(store.groups()), (QStringList{s("B"), s("C"), s("A")}));
    EXPECT_EQ(store.selection(), s("B"));
    EXPECT_TRUE(store.panelOpen());
    EXPECT_TRUE(store.ticks().isEmpty());
    EXPECT_TRUE(store.scannedAt().has_value());
    EXPECT_EQ(store.reclaimableBytes(), 160);

    // While the next scan runs the badge shows nothing, the groups stay.
    store.toggle(s("/d/b1"));
    store.setQuery(s("b"));
    store.scan();
    EXPECT_EQ(store.reclaimableBytes(), 0);
    EXPECT_EQ(store.badgeSpeech(), QString());
    EXPECT_EQ(store.groups().size(), 3);
    // Cancelling asks the scan to stop but leaves the phase at scanning until the scanner answers,
    // so the first case below answers this scan without starting another.
    store.cancelScan();
    EXPECT_TRUE(scanner.tokens.last().stop_requested());

    struct Case {
        const char* name;
        Answer answer;
        DuplicatesPhase phase;
        QString notice;
        int groups;
    };
    // The notice names the first of the three included folders, not the /somewhere that the
    // failure carries.
    const QString couldNot = s("Couldn't read 3 folder(s): ") + defaults[0] + s(". macOS didn't give Larkspan access to it.");
    // The cases share one store, so their order matters. The failures at the top keep the three
    // groups, then one report replaces them with a single group and the next with none. That is
    // why cancelled gives results in the first case and ready in the last.
    const QList<Case> cases{
        {"cancelled with earlier results", failure(DuplicateScan::Failure::Kind::cancelled), DuplicatesPhase::results, QString(), 3},
        {"outside the test folder", failure(DuplicateScan::Failure::Kind::rootOutsideFixture), DuplicatesPhase::ready, couldNot, 3},
        {"refused in tests", failure(DuplicateScan::Failure::Kind::refusedInTests), DuplicatesPhase::ready, couldNot, 3},
        {"a network volume", failure(DuplicateScan::Failure::Kind::networkVolume), DuplicatesPhase::ready,
         s("Network folders can't be scanned yet."), 3},
        {"partial with groups", reportOf({made(s("P"), 5, {s("/p/1"), s("/p/2")})}, true), DuplicatesPhase::partial, QString(), 1},
        {"partial without groups", reportOf({}, true), DuplicatesPhase::empty, QString(), 0},
        {"cancelled with nothing listed", failure(DuplicateScan::Failure::Kind::cancelled), DuplicatesPhase::ready, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (store.phase() != DuplicatesPhase::scanning)
            store.scan();
        scanner.answer(store, c.answer);
        EXPECT_EQ(store.phase(), c.phase);
        EXPECT_EQ(store.notice(), c.notice);
        EXPECT_EQ(store.groups().size(), c.groups);
    }
    // The failures left the earlier scan's ticks alone; the reports did not.
    EXPECT_TRUE(store.ticks().isEmpty());
    EXPECT_FALSE(store.selection().has_value());
    EXPECT_FALSE(store.panelOpen());
    EXPECT_EQ(store.query(), QString());
}

TEST(DuplicatesScanning, FailuresKeepTheEarlierTicks)
{
    SupportFolder support;
    HandScanner scanner;
    DuplicatesStore::Functions f;
    scanner.install(f);
    DuplicatesStore store(support.path(), f);
    store.scan();
    scanner.answer(store, reportOf({made(s("A"), 10, {s("/d/a1"), s("/d/a2")})}));
    store.toggle(s("/d/a1"));
    store.scan();
    scanner.answer(store, failure(DuplicateScan::Failure::Kind::rootOutsideFixture));
    EXPECT_EQ(store.ticks(), QSet<QString>{s("/d/a1")});
    EXPECT_EQ(store.phase(), DuplicatesPhase::ready);
}

TEST(DuplicatesScanning, TickingByHandKeepsTheLastCopy)
{
    SupportFolder support;
    DuplicatesStore store(support.path());
    store.apply(reportOf({made(s("two"), 100, {s("/d/A.jpg"), s("/e/B.jpg")}),
                          made(s("three"), 10, {s("/d/C"), s("/d/D"), s("/d/E")})}));
    store.toggle(s("/e/B.jpg"));
    // B is ticked already, so ticking A would leave the group no kept copy: the tick is refused
    // and the alert comes instead.
    store.toggle(s("/d/A.jpg"));
    EXPECT_EQ(store.ticks(), QSet<QString>{s("/e/B.jpg")});
    EXPECT_EQ(store.guardAlert(), (DuplicatesGuard{s("A.jpg"), s("/d/A.jpg"), true, s("/e/B.jpg")}));
    // With two copies the choice can be swapped: A gets the tick and B loses it.
    store.keepTheOtherCopy();
    EXPECT_EQ(store.ticks(), QSet<QString>{s("/d/A.jpg")});
    EXPECT_FALSE(store.guardAlert().has_value());

    store.toggle(s("/d/D"));
    store.toggle(s("/d/E"));
    store.toggle(s("/d/C"));
    EXPECT_EQ(store.guardAlert(), (DuplicatesGuard{s("C"), s("/d/C"), false, s("/d/D")}));
    // In a group of three there is no single other copy, so this changes nothing and the alert
    // stays.
    store.keepTheOtherCopy();
    EXPECT_TRUE(store.guardAlert().has_value());
    EXPECT_FALSE(store.ticks().contains(s("/d/C")));
    // Unticking always works, and clears the alert.
    store.toggle(s("/d/D"));
    EXPECT_FALSE(store.ticks().contains(s("/d/D")));
    EXPECT_FALSE(store.guardAlert().has_value());
    const QSet<QString> before = store.ticks();
    store.toggle(s("/not/in/any/group"));
    EXPECT_EQ(store.ticks(), before);

    // Escape: the alert first, then the panel.
    store.toggle(s("/d/D"));
    // D is ticked again first, because with D unticked C could be ticked and no alert would come.
    store.toggle(s("/d/C"));
    ASSERT_TRUE(store.guardAlert().has_value());
    store.escape();
    EXPECT_FALSE(store.guardAlert().has_value());
    EXPECT_TRUE(store.panelOpen());
    store.escape();
    EXPECT_FALSE(store.panelOpen());
}

TEST(DuplicatesScanning, KeepRulesAndClearing)
{
    SupportFolder support;
    DuplicatesStore store(support.path());
    const auto timed = [](const QString& id, const QList<std::pair<const char*, double>>& copies) {
        DuplicateGroup group{id, 10};
        for (const auto& [path, modified] : copies)
            group.members << DuplicateFile{s(path), 10, modified, 1, 1, s("h")};
        return group;
    };
    store.apply(reportOf({timed(s("g1"), {{"/a/1", 10}, {"/b/1", 20}, {"/c/1", 20}}),
                          timed(s("g2"), {{"/a/2", 5}, {"/b/2", 5}}),
                          timed(s("g3"), {{"/a/3", 1}, {"/b/3", 2}})}));
    // Ticks what is older than the newest time: /a/1 (10 against 20) and /a/3 (1 against 2). The
    // copies tied at 20 in g1 are both kept, and g2, tied at 5, has nothing older and is the group
    // left alone.
    store.apply(DuplicateKeepRule::newest(), true);
    EXPECT_EQ(store.ticks(), (QSet<QString>{s("/a/1"), s("/a/3")}));
    EXPECT_EQ(store.ruleName(), s("Keep Newest"));
    EXPECT_EQ(store.ruleResult(),
              s("Ticked 2 copies in 2 groups. 1 group left as they were because the rule couldn't choose one copy."));

    store.clearTicks(true);
    store.setSelection(s("g1"));
    store.toggle(s("/b/1"));
    store.toggle(s("/c/1"));
    store.toggle(s("/b/3"));
    // False limits the rule to the selected group g1, where /a/1 is the oldest; the tick on /b/3
    // in g3 isn't touched.
    store.apply(DuplicateKeepRule::oldest(), false);
    EXPECT_EQ(store.ticks(), (QSet<QString>{s("/b/1"), s("/c/1"), s("/b/3")}));
    // The paths in g1 are all four characters long, so none is the shortest.
    store.apply(DuplicateKeepRule::shortestPath(), false);
    EXPECT_EQ(store.ruleResult(),
              s("Ticked 0 copies in 0 groups. 1 group left as they were because the rule couldn't choose one copy."));
    store.apply(DuplicateKeepRule::folder(s("/a")), false);
    EXPECT_EQ(store.ticks(), (QSet<QString>{s("/b/1"), s("/c/1"), s("/b/3")}));
    EXPECT_EQ(store.ruleResult(),
              s("Ticked 2 copies in 1 group. 0 groups left as they were because the rule couldn't choose one copy."));
    // A rule replaces the ticks of the groups it settles: /b/1 and /b/3 lose theirs, and the other
    // copies are ticked, two in g1 and one each in g2 and g3, four in all.
    store.apply(DuplicateKeepRule::folder(s("/b")), true);
    EXPECT_EQ(store.ticks(), (QSet<QString>{s("/a/1"), s("/c/1"), s("/a/2"), s("/a/3")}));
    EXPECT_EQ(store.ruleResult(),
              s("Ticked 4 copies in 3 groups. 0 groups left as they were because the rule couldn't choose one copy."));

    // A selection that names no group: nothing at all changes.
    store.setSelection(s("gone"));
    const QSet<QString> ticks = store.ticks();
    store.apply(DuplicateKeepRule::newest(), false);
    EXPECT_EQ(store.ticks(), ticks);
    EXPECT_EQ(store.ruleName(), s("Keep the Copy in b"));

    // Clearing the selected group while the search hides every group
    // changes no tick, but clears the rule's lines.
    store.setSelection(std::nullopt);
    store.setQuery(s("nothing like it"));
    store.clearTicks(false);
    EXPECT_EQ(store.ticks(), ticks);
    EXPECT_EQ(store.ruleName(), QString());
    EXPECT_EQ(store.ruleResult(), QString());
    store.setQuery(QString());
    store.clearTicks(false); // the first visible group: g1
    // The ticks on /a/1 and /c/1 went with g1; those of g2 and g3 stay.
    EXPECT_EQ(store.ticks(), (QSet<QString>{s("/a/2"), s("/a/3")}));
}

} // namespace
