/*
 * Moves real files to a fixture Trash and checks what is reported for each path. A FixtureHome
 * supplies the folder, the environment variable and the GuardContext; put creates files, reviewed
 * records their identity, and planOf bundles them into a plan for Removal::execute. The tests
 * change the disk between review and execution, so that the order of these steps decides the
 * outcome: identities must be read before the change they are meant to reveal. One test swaps in
 * its own mover and use probe, one compares scan verdicts with the check at the move, and the last
 * filters a review without touching the disk.
 */
#include "bigforgotten/rules/Removal.h"

#include "bigforgotten/rules/Guard.h"
#include "support/NativeFiles.h"
#include "support/TestEnvironment.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

using namespace BigForgotten;
using TestEnvironment::ScopedEnv;

// A fixture home: moves land in its own ".Trash", and the files lie in a
// personal folder, where the user picks them. Paths are bytes, so a name
// that is not UTF-8 is made and moved as what it is.
struct FixtureHome {
    // Declared first and so destroyed last, after the members that refer to paths within it.
    TestEnvironment::ThrowawayFolder dir{LarkspanRuntime::unitTestFixturesFolder() + "/bigforgotten-removal-XXXXXX"};
    QString home;
    // Held by pointer because its value, the home's path, is not known until the constructor body
    // has run that far.
    std::unique_ptr<ScopedEnv> fixture;
    GuardContext context;

    FixtureHome()
    {
        // Canonical, so that the paths built from it match what a resolved link or a move reports.
        home = QDir(dir.path()).canonicalPath() + "/home";
        QDir().mkpath(home + "/Movies");
        QDir().mkpath(home + "/Library/Caches");
        LarkspanRuntime::resetForTesting();
        fixture = std::make_unique<ScopedEnv>("LARKSPAN_FIXTURE_HOME", home.toUtf8());
        struct stat st {};
        ::lstat(QFile::encodeName(home).constData(), &st);
        // Scope and home are the same folder, and the device is that of the home, so ordinary
        // files put into Movies are selectable.
        context.scopeRoot = home;
        context.home = home;
        context.rootDevice = std::int32_t(st.st_dev);
    }
    ~FixtureHome()
    {
        // Runs before the members are destroyed, so the folder still exists and the variable is
        // still set at this point.
        LarkspanRuntime::resetForTesting();
    }

    // Creates no parent folders: a caller that wants a place other than Movies or Library/Caches
    // must make it first. An existing file is emptied and rewritten. The returned bytes are the
    // key under which the report lists the path.
    QByteArray put(const QByteArray& relative, const QByteArray& content = "content")
    {
        const QByteArray path = QFile::encodeName(home) + "/" + relative;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << path.constData();
        EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
        return path;
    }

    // The reviewed form of a path as it is on disk now.
    ReviewedPath reviewed(const QByteArray& path)
    {
        // Reads the disk at the moment of the call, so it must come before any change that the
        // removal is expected to notice. If reading fails the test is marked failed and goes on
        // with an empty identity.
        const auto identity = SpaceMapIdentity::readNative(path);
        EXPECT_TRUE(identity.has_value()) << path.constData();
        return {QFile::decodeName(path), path, identity.value_or(SpaceMapIdentity{})};
    }
};

// Each item's row carries the identity the scan found: its first path's.
ConfirmedPlan planOf(QList<QList<ReviewedPath>> items)
{
    ConfirmedPlan plan;
    for (const auto& paths : items) {
        Candidate row;
        // An item without paths keeps the default id, since there is no first path to take it
        // from.
        if (!paths.isEmpty())
            row.id = ItemID{paths.first().identity.device, paths.first().identity.fileID};
        plan.items.append({row, paths});
    }
    return plan;
}

// Text for failure messages. Refusals and the remaining outcomes show the index of the variant's
// alternative, not a name.
std::string describe(const PathOutcome& outcome)
{
    if (const auto* failed = std::get_if<PathOutcome::Failed>(&outcome.value))
        return "failed: " + failed->description.toStdString();
    if (const auto* refused = std::get_if<PathOutcome::Refused>(&outcome.value))
        return "refused " + std::to_string(refused->reason.value.index());
    return "outcome " + std::to_string(outcome.value.index());
}

template <typename Case>
testing::AssertionResult is(const TrashReport& report, const QByteArray& path)
{
    // A path with no entry yields a default PathOutcome here, so checking the number of outcomes
    // alongside is what shows that a path was really reported.
    const PathOutcome outcome = report.outcomes.value(path);
    if (std::holds_alternative<Case>(outcome.value))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << describe(outcome);
}

// A child that holds the file open until it is ended.
std::unique_ptr<QProcess> holdOpen(const QByteArray& path)
{
    auto child = std::make_unique<QProcess>();
    // The path arrives as $0, quoted, so spaces in it do no harm. The shell opens it on descriptor
    // 3 and prints "ready" only afterwards, then blocks in read until its input closes. Waiting
    // for that output guarantees that the file is open when this function returns.
    child->start("/bin/sh", {"-c", "exec 3<\"$0\"; echo ready; read line", QFile::decodeName(path)});
    EXPECT_TRUE(child->waitForReadyRead(TestEnvironment::patienceMs()));
    return child;
}

TEST(RemovalTest, MovesRealFilesAndChecksEachPathFirst)
{
    FixtureHome f;
    const QByteArray movie = f.put("Movies/movie.mov");
    const QByteArray link = QFile::encodeName(f.home) + "/Movies/movie-link.mov";
    // A hard link, so both names carry one identity and can be listed as two paths of a single
    // item.
    ASSERT_EQ(::link(movie.constData(), link.constData()), 0);
    const QByteArray odd = f.put("Movies/odd-\xff\xfe.bin"); // not UTF-8
    const QByteArray cache = f.put("Library/Caches/blob.bin");
    const QByteArray held = f.put("Movies/held.iso");
    const QByteArray touched = f.put("Movies/touched.iso");
    const QByteArray vanished = f.put("Movies/vanished.iso");
    // The comma operator makes the folder before put needs it.
    const QByteArray keys = (QDir().mkpath(f.home + "/.ssh"), f.put(".ssh/id_ed25519"));

    // All identities are read here, while the files are still untouched. The items differ in what
    // happens to them next, and only the first has two paths.
    const ConfirmedPlan plan = planOf({
        {f.reviewed(movie), f.reviewed(link)},
        {f.reviewed(odd)},
        {f.reviewed(cache)},
        {f.reviewed(held)},
        {f.reviewed(touched)},
        {f.reviewed(vanished)},
        {f.reviewed(keys)},
    });

    // Half a second later, the same size: no longer the reviewed file.
    struct stat st {};
    ASSERT_EQ(::lstat(touched.constData(), &st), 0);
    // The seconds and the access time stay as they are. Nanoseconds of 200'000'000 become
    // 700'000'000, and 700'000'000 wraps round to 200'000'000, so the time differs in both cases
    // though the second does not; a comparison by whole seconds would miss it.
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec, (st.st_mtim.tv_nsec + 500'000'000) % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, touched.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    ASSERT_EQ(::unlink(vanished.constData()), 0);
    // Started last, so the file is held throughout the removal.
    const std::unique_ptr<QProcess> child = holdOpen(held);

    const TrashReport report = Removal::execute(plan, f.context, Removal::Operations::system());
    // Closing its input ends the shell's read, and with it the child and its hold on the file.
    child->closeWriteChannel();
    EXPECT_TRUE(child->waitForFinished(TestEnvironment::patienceMs()));

    // One outcome for each path, not for each item: the hard-linked pair counts as two.
    EXPECT_EQ(report.outcomes.size(), 8);
    // The cache file is among them: a path that earns a caution is moved like a selectable one,
    // whereas the key below is refused.
    for (const QByteArray& path : {movie, link, odd, cache}) {
        EXPECT_TRUE(is<PathOutcome::Moved>(report, path)) << path.constData();
        EXPECT_FALSE(NativeFiles::exists(path)) << path.constData();
    }
    // Stops the test if the count is off, because the lines below index into the list. Moves
    // follow the plan's order: movie, link, odd, cache.
    ASSERT_EQ(report.moves.size(), 4);
    EXPECT_EQ(report.moves.at(0).originalNative, movie);
    EXPECT_EQ(report.moves.at(2).originalNative, odd);
    for (const MovedPath& move : report.moves) {
        EXPECT_TRUE(NativeFiles::exists(move.trashedNative)) << move.trashedNative.constData();
        EXPECT_TRUE(move.trashedNative.startsWith(QByteArray(QFile::encodeName(f.home) + "/.Trash/")));
    }
    // The bytes that are not UTF-8 survive the move unchanged.
    EXPECT_TRUE(report.moves.at(2).trashedNative.endsWith("odd-\xff\xfe.bin"));

    EXPECT_TRUE(is<PathOutcome::Skipped>(report, held));
    EXPECT_TRUE(NativeFiles::exists(held));
    EXPECT_TRUE(is<PathOutcome::Changed>(report, touched));
    EXPECT_TRUE(NativeFiles::exists(touched));
    EXPECT_TRUE(is<PathOutcome::Gone>(report, vanished));
    EXPECT_EQ(report.outcomes.value(keys).value,
              (PathOutcome{PathOutcome::Refused{ProtectedReason::criticalLibrary()}}.value));
    EXPECT_TRUE(NativeFiles::exists(keys));
    // The system probe gave a definite answer for the files it looked at; an unknown one would set
    // this flag, as the next test shows.
    EXPECT_FALSE(report.mayBeInUse);
}

// The injected operations: a probe that cannot tell, a mover that fails, a
// path listed twice, another file swapped in under the same name.
TEST(RemovalTest, UnknownProbeFailingMoverRepeatsAndSwaps)
{
    FixtureHome f;
    const QByteArray a = f.put("Movies/a.bin");
    const QByteArray b = f.put("Movies/b.bin");
    const QByteArray c = f.put("Movies/c.bin");
    const QByteArray swapped = f.put("Movies/swapped.bin");
    // a is listed twice with the same identity, so by its second turn the file has already left.
    const ConfirmedPlan plan = planOf({{f.reviewed(a)}, {f.reviewed(b)}, {f.reviewed(a)}, {f.reviewed(swapped)},
                                       {f.reviewed(c)}});
    // Another file takes the name; made while the reviewed one still exists, so it has another number.
    const QByteArray replacement = f.put("Movies/replacement.bin");
    // The rename replaces the old file in one step: the name stays, the identity behind it
    // changes.
    ASSERT_EQ(::rename(replacement.constData(), swapped.constData()), 0);

    Removal::Operations operations = Removal::Operations::system();
    // Keeps the original mover before the member is overwritten. Calling operations.trash from
    // inside the lambda would make it call itself.
    const auto move = operations.trash;
    QList<QByteArray> moverCalls;
    operations.trash = [&](const QByteArray& path, const SpaceMapIdentity& reviewed) -> Expected<QByteArray, QString> {
        moverCalls << path;
        // Fails without touching the file, which is why b must still exist afterwards.
        if (path == b)
            return unexpected(QStringLiteral("The disk is full."));
        return move(path, reviewed);
    };
    operations.fileUse = [&](const QByteArray& path) { return path == c ? FileUse::unknown : FileUse::free; };

    const TrashReport report = Removal::execute(plan, f.context, operations);
    // The repeated a and the swapped file never reach the mover; both are settled by the check
    // before it.
    EXPECT_EQ(moverCalls, (QList<QByteArray>{a, b, c}));
    // Five items but four outcomes, as outcomes are keyed by path and a fills one entry.
    EXPECT_EQ(report.outcomes.size(), 4);
    EXPECT_TRUE(is<PathOutcome::Gone>(report, a)); // the later outcome replaces "moved"
    EXPECT_EQ(report.outcomes.value(b).value, (PathOutcome{PathOutcome::Failed{"The disk is full."}}.value));
    EXPECT_TRUE(NativeFiles::exists(b));
    EXPECT_TRUE(is<PathOutcome::Changed>(report, swapped));
    EXPECT_TRUE(is<PathOutcome::Moved>(report, c));
    // The move of a stays on record even though its outcome now says gone; c is the other one.
    EXPECT_EQ(report.moves.size(), 2);
    // Set by c: a probe that cannot tell does not stop the move, it only leaves this warning.
    EXPECT_TRUE(report.mayBeInUse);

    const TrashReport empty = Removal::execute({}, f.context, operations);
    EXPECT_EQ(empty, TrashReport{});
}

// The scan judges each row on the stat its walk read, not a fresh one: an
// entry changed between the walk and the verdict is judged as walked. What
// protects the user is the check at the move, which reads the entry again.
TEST(RemovalTest, RowsJudgedOnTheWalksStatAreCheckedAfreshAtTheMove)
{
    FixtureHome f;
    QDir().mkpath(f.home + "/.ssh");
    const QByteArray key = f.put(".ssh/id_ed25519");
    const Selectability critical = Selectability::protectedBy(ProtectedReason::criticalLibrary());
    enum class Change { none, linkToKey, otherFile };
    // Each row gives the verdict expected on the walk's stat, the one on a fresh stat, and the
    // outcome of the move. Only "became-link.bin" separates the two verdicts: walked as a plain
    // file it is selectable, read again it leads to the key.
    const struct {
        const char* name;
        bool walkedAsLink; // the walk met a link to the key
        Change change;     // what happens between the walk and the verdict
        Selectability walked; // on the walk's stat
        Selectability fresh;  // on a stat read now
        testing::AssertionResult (*outcome)(const TrashReport&, const QByteArray&); // the move's
        bool moved;
    } cases[] = {
        {"unchanged.bin", false, Change::none, Selectability::selectable(), Selectability::selectable(),
         &is<PathOutcome::Moved>, true},
        {"became-link.bin", false, Change::linkToKey, Selectability::selectable(), critical,
         &is<PathOutcome::Refused>, false},
        {"saved-over.bin", false, Change::otherFile, Selectability::selectable(), Selectability::selectable(),
         &is<PathOutcome::Changed>, false},
        // The scan lists no links; the checker still judges one where it leads.
        {"was-link.bin", true, Change::none, critical, critical, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = QFile::encodeName(f.home) + "/Movies/" + c.name;
        if (c.walkedAsLink)
            ASSERT_EQ(::symlink(key.constData(), path.constData()), 0);
        else
            f.put(QByteArray("Movies/") + c.name);
        // Both the walk's stat and the reviewed identity are taken before the change below, as a
        // scan would have done.
        const std::optional<SpaceMapProtection::EntryStat> walk = SpaceMapProtection::entryStat(QFile::decodeName(path));
        ASSERT_TRUE(walk.has_value());
        const std::optional<ReviewedPath> reviewed = c.walkedAsLink ? std::nullopt : std::optional(f.reviewed(path));
        if (c.change == Change::linkToKey) {
            // symlink does not replace an existing name, so the file has to go first.
            ASSERT_EQ(::unlink(path.constData()), 0);
            ASSERT_EQ(::symlink(key.constData(), path.constData()), 0);
        } else if (c.change == Change::otherFile) {
            // Created while the walked file still exists, so it cannot be given the same file
            // number; the rename then puts it under the reviewed name.
            const QByteArray other = f.put("Movies/other.bin", "other content");
            ASSERT_EQ(::rename(other.constData(), path.constData()), 0);
        }
        // Each verdict under a memo of its own, as each scan holds one.
        const QString shown = QFile::decodeName(path);
        for (const bool memo : {false, true}) {
            const auto judged = [&](const auto& judge) {
                // Built inside the lambda and before the Checker, so the memo covers the whole
                // judgement and ends with it. No answer can leak from one of the three calls into
                // the next.
                std::optional<SpaceMapProtection::ScopedPathMemo> scoped;
                if (memo)
                    scoped.emplace();
                return judge(Guard::Checker(f.context));
            };
            EXPECT_EQ(judged([&](const Guard::Checker& g) { return g.canSelect(shown, *walk); }), c.walked) << memo;
            EXPECT_EQ(judged([&](const Guard::Checker& g) { return g.canSelect(shown); }), c.fresh) << memo;
            // The checker passed in goes unused: this line confirms that the static call agrees
            // with a Checker's fresh reading.
            EXPECT_EQ(judged([&](const Guard::Checker&) { return Guard::canSelect(shown, f.context); }), c.fresh) << memo;
        }
        if (!c.outcome)
            continue;
        // The reviewed path is present here: it is missing only for the row walked as a link,
        // which has no outcome and was skipped above.
        const TrashReport report = Removal::execute(planOf({{*reviewed}}), f.context, Removal::Operations::system());
        EXPECT_TRUE(c.outcome(report, path));
        EXPECT_EQ(NativeFiles::exists(path), !c.moved);
        // Neither a refused link nor a move may reach through to the file that the link points at.
        EXPECT_TRUE(NativeFiles::exists(key));
    }
}

TEST(RemovalTest, ReviewKeepsProtectedAndCloudOnlyItemsOutOfTheRemoval)
{
    auto item = [](const char* path, Selectability verdict, Storage storage) {
        Candidate c;
        c.primaryPath = path;
        c.verdict = verdict;
        c.storage = storage;
        return ReviewItem{c, {}};
    };
    // "/e" is the telling row: its verdict alone would let it through, and its cloud-only storage
    // keeps it out. "/c" shows that a caution stays removable.
    const Review review{{
        item("/a", Selectability::selectable(), Storage::allocated(5)),
        item("/b", Selectability::protectedBy(ProtectedReason::appBundle()), Storage::allocated(5)),
        item("/c", Selectability::caution(Caution::appData), Storage::allocated(5)),
        item("/d", Selectability::protectedBy(ProtectedReason::cloudOnly()), Storage::cloudOnly()),
        item("/e", Selectability::selectable(), Storage::cloudOnly()),
    }};
    QStringList paths;
    for (const ReviewItem& entry : review.trashable())
        paths << entry.item.primaryPath;
    EXPECT_EQ(paths, (QStringList{"/a", "/c"}));
}

} // namespace
