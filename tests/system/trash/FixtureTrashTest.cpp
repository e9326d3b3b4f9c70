/*
 * Drives moves into the .Trash of a fixture home while a hook changes the item just before the
 * rename. A table of cases swaps in a file, a folder or a newcomer on the freed inode number, and
 * the checks then look at the item's own path, the path where the checked content was set aside,
 * and the demo Trash. Both entry points are used, one taking a text path and one native bytes. A
 * last, undisturbed move shows that the hook by itself causes no refusal.
 */
#include "system/trash/FixtureTrash.h"

#include "support/InodeReuse.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Gives empty bytes when the file can't be opened, so a missing file fails the comparison with the
// expected content instead of needing a check of its own.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An item that another one replaces in the moment between the move's last
// look and its rename goes to the demo Trash no more than to the real one:
// what the rename took is looked at, a stranger goes back under its own name
// (never over anything) and the move is not reported done. Where the way back
// fails, the stranger stays in the demo Trash and the move says so.
TEST(FixtureTrashMove, AnItemSwappedBetweenTheLookAndTheRenameIsPutBack)
{
    using InodeReuse::Newcomer;
    using Kind = FixtureTrash::MoveError::Kind;
    // The first two rename the checked item away, so it keeps its inode number and the stranger
    // has another. The third one frees the number, so the stranger may carry the very number that
    // was checked.
    enum class Stranger { file, folder, newcomerOnTheFreedNumber };
    struct Case {
        const char* name;
        Stranger stranger;
        bool withIdentity; // the caller's checked identity goes with the move
        bool byText;       // the cleaning route's move by text, else by bytes on the user-chosen one
        bool wayBackFails;
    };
    const QList<Case> cases{
        {"a file renamed in", Stranger::file, false, false, false},
        {"a file renamed in, the checked identity given", Stranger::file, true, false, false},
        {"a folder renamed in, by text", Stranger::folder, false, true, false},
        {"a newcomer made on the removed item's inode number", Stranger::newcomerOnTheFreedNumber, true, false, false},
        {"a file renamed in, and the way back fails", Stranger::file, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment::ThrowawayFolder folder;
        // Links in the temporary folder's own path are resolved first, so the error's path can be
        // compared with the item's path as text.
        const QString fixture = QDir(folder.path()).canonicalPath() + QStringLiteral("/home");
        const QString item = fixture + QStringLiteral("/Library/Caches/app/item");
        const QString aside = fixture + QStringLiteral("/aside");
        TestEnvironment::touch(item, "checked");
        const QByteArray native = QFile::encodeName(item);
        // Taken before the swap, so it describes the original item and not the stranger.
        const std::optional<FileIdentity> checked = FileIdentities::atPath(native);
        ASSERT_TRUE(checked);
        if (c.stranger == Stranger::newcomerOnTheFreedNumber) {
            ASSERT_TRUE(InodeReuse::waitPastBirth(native));
        }

        PlatformTrash::MoveHooks hooks;
        int swaps = 0;
        const char* reuse = "";
        hooks.beforeMove = [&] {
            ++swaps;
            switch (c.stranger) {
            case Stranger::file:
                // An ASSERT inside the lambda leaves the lambda, not the test, so the move and the
                // checks after it still run when a swap step fails.
                ASSERT_TRUE(QFile::rename(item, aside));
                TestEnvironment::touch(item, "stranger");
                break;
            case Stranger::folder:
                ASSERT_TRUE(QFile::rename(item, aside));
                // Touching a file below the item's path makes the item itself a folder.
                TestEnvironment::touch(item + QStringLiteral("/inside"), "stranger");
                break;
            case Stranger::newcomerOnTheFreedNumber: {
                // Copied rather than renamed: a renamed original would stay alive and keep its
                // inode number in use. The copy still holds "checked" for the comparison below.
                ASSERT_TRUE(QFile::copy(item, aside));
                reuse = InodeReuse::replace(native, Newcomer::file) ? "inode number reused"
                                                                    : "inode number never reused: a plain stranger";
                break;
            }
            }
        };
        // The hook answers with an errno for a step, and 0 lets the step go ahead. Failing just
        // putBack leaves the first rename done and its reversal impossible.
        if (c.wayBackFails)
            hooks.fault = [](PlatformTrash::MoveStep step) { return step == PlatformTrash::MoveStep::putBack ? EIO : 0; };

        // Without an expected identity the move has to notice the swap from its own last look.
        const std::optional<FileIdentity> expected = c.withIdentity ? checked : std::nullopt;
        std::optional<FixtureTrash::MoveError> error;
        if (c.byText) {
            const auto moved = FixtureTrash::move(item, fixture, expected, hooks);
            if (!moved)
                error = moved.error();
        } else {
            const auto moved = FixtureTrash::moveNative(native, fixture, expected, TrashRoute::userChosen, hooks);
            if (!moved)
                error = moved.error();
        }
        SCOPED_TRACE(reuse);
        // One call of the hook shows that the swap really happened and that the move did not try
        // again after finding the stranger.
        EXPECT_EQ(swaps, 1);
        ASSERT_TRUE(error) << "the stranger's move was reported done";
        // The two kinds tell the caller where the stranger is now: back under the item's path for
        // changed, in the demo Trash for stuckInTrash.
        EXPECT_EQ(error->kind, c.wayBackFails ? Kind::stuckInTrash : Kind::changed);
        EXPECT_EQ(error->path, item);
        EXPECT_EQ(contentOf(aside), QByteArray("checked")) << "the item itself never moved";

        // A .Trash folder that doesn't exist lists as empty too, so the check holds whether or not
        // the move left the folder behind.
        const QStringList inTrash =
            QDir(fixture + QStringLiteral("/.Trash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // The folder's content sits one level down, so this suffix is added to whichever path the
        // stranger ended up at.
        const QString stranger = c.stranger == Stranger::folder ? QStringLiteral("/inside") : QString();
        const QByteArray strangerContent = c.stranger == Stranger::newcomerOnTheFreedNumber ? "newcomer" : "stranger";
        if (c.wayBackFails) {
            EXPECT_FALSE(QFileInfo::exists(item));
            ASSERT_EQ(inTrash.size(), 1);
            // The name is read from the listing, so the test does not depend on what the move
            // called the entry.
            EXPECT_EQ(contentOf(fixture + QStringLiteral("/.Trash/") + inTrash.first() + stranger), strangerContent);
        } else {
            EXPECT_TRUE(inTrash.isEmpty()) << inTrash.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(contentOf(item + stranger), strangerContent);
        }
    }

    // Left alone between the look and the rename, the item moves.
    TestEnvironment::ThrowawayFolder folder;
    const QString fixture = QDir(folder.path()).canonicalPath() + QStringLiteral("/home");
    const QString item = fixture + QStringLiteral("/Library/Caches/app/item");
    TestEnvironment::touch(item, "checked");
    int looks = 0;
    PlatformTrash::MoveHooks hooks;
    hooks.beforeMove = [&] { ++looks; };
    const auto moved = FixtureTrash::move(item, fixture, FileIdentities::atPath(QFile::encodeName(item)), hooks);
    ASSERT_TRUE(moved) << qPrintable(moved.error().description());
    EXPECT_EQ(looks, 1);
    // A successful move returns the path the item landed at, and the content there proves it was
    // this item.
    EXPECT_EQ(contentOf(*moved), QByteArray("checked"));
    EXPECT_FALSE(QFileInfo::exists(item));
}

} // namespace
