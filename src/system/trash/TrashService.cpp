/*
 * Moves files to the Trash and back, and turns failures into text for the user. Each single
 * operation picks its route the same way: the fixture Trash when a fixture home is set, else the
 * platform's Trash, which under unit tests is reached only for paths in test folders. Errors of
 * either route are converted to TrashMoveError. The batch form runs those single moves one after
 * another on a worker thread, gathers a TrashOutcome and delivers it through a future, on the
 * context object's thread when there is one.
 */
#include "system/trash/TrashService.h"

#include "design/formats/ByteFormat.h"
#include "platform/FileManagerReveal.h"
#include "platform/FileNameText.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include <sys/stat.h>

QString TrashOutcome::summary() const
{
    const qsizetype movedCount = moved.size();
    const qsizetype failedCount = failed.size();
    // The total is moved plus failed, so 3 moved and 1 failed reads "Moved 3 of 4". A path the
    // batch skipped because it no longer existed is in neither list and is not counted.
    if (failedCount > 0)
        return QStringLiteral("Moved ") + QString::number(movedCount) + QStringLiteral(" of ")
            + QString::number(movedCount + failedCount) + QStringLiteral(" items to the Trash. ")
            + QString::number(failedCount) + QStringLiteral(" couldn\u2019t be moved.");
    return QStringLiteral("Moved ") + QString::number(movedCount)
        + (movedCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
        + QStringLiteral(" to the Trash \u2014 ") + ByteFormat::string(bytes) + QStringLiteral(" reclaimed.");
}

QString TrashMoveError::description() const
{
    // The kinds that return here have a fixed text and ignore systemDescription. The others break
    // out to use it, with the general sentence as fallback when it is empty.
    switch (kind) {
    case Kind::refused:
    case Kind::testRefused:
        return QStringLiteral("Couldn\u2019t move this to the Trash.");
    case Kind::originalFolderGone:
        return QStringLiteral("The original folder is gone.");
    case Kind::outsideFixture:
    case Kind::protectedItem:
    case Kind::fileSystem:
    case Kind::changed:
        break;
    }
    return systemDescription.isEmpty() ? QStringLiteral("Couldn\u2019t move this to the Trash.") : systemDescription;
}

QString TrashMoveError::recoverySuggestion() const
{
    return {};
}

namespace TrashService {

namespace {

// Whether the folder holding `path` is one a test makes its files in: the
// temporary folder (wherever TMPDIR puts it) or the fixed confinement folder.
bool insideTestFolders(const QString& path)
{
    // Both sides are resolved before they are compared, so a temporary folder reached through a
    // link still matches. Only the parent of `path` is resolved, so an item that is itself a link
    // is judged by where it lies, not by where it points. With /tmp as the temporary folder,
    // /tmp/a and /tmp/d/a pass, while /tmpx/a does not.
    const QString temp = SpaceMapProtection::resolve(QDir::tempPath());
    const QString resolved = SpaceMapProtection::resolve(QFileInfo(path).absolutePath());
    return (temp != QLatin1String("/") && (resolved == temp || resolved.startsWith(temp + QLatin1Char('/'))))
        || LarkspanRuntime::isInsideUnitTestFixtures(resolved);
}

// Under unit tests the real route may only move a test's item into a test's
// Trash (a test's own home), never the developer's files or Trash.
bool allowedUnderUnitTests(const QString& path)
{
    // Both ends must pass: a test item is still refused when the Trash it would land in is not in
    // a test folder.
    return insideTestFolders(path) && insideTestFolders(PlatformTrash::trashFolder());
}

TrashMoveError fromFixture(const FixtureTrash::MoveError& error)
{
    using K = FixtureTrash::MoveError::Kind;
    // Kinds not named here become fileSystem. Each kind this can give makes description() show the
    // text carried over from the fixture error.
    const TrashMoveError::Kind kind = error.kind == K::outsideFixture  ? TrashMoveError::Kind::outsideFixture
                                      : error.kind == K::protectedItem ? TrashMoveError::Kind::protectedItem
                                      : error.kind == K::changed       ? TrashMoveError::Kind::changed
                                                                       : TrashMoveError::Kind::fileSystem;
    return TrashMoveError{kind, error.path, error.description()};
}

TrashMoveError fromPlatform(const PlatformTrash::MoveError& error)
{
    const TrashMoveError::Kind kind = error.kind == PlatformTrash::MoveError::Kind::ChangedDuringMove
        ? TrashMoveError::Kind::changed
        : TrashMoveError::Kind::fileSystem;
    return TrashMoveError{kind, error.path, error.description()};
}

TrashMoveError fromPutBack(const PlatformTrash::PutBackError& error)
{
    using K = PlatformTrash::PutBackError::Kind;
    // A missing parent gets the fixed text of originalFolderGone, so the platform's own
    // description is carried along but not shown for it.
    const TrashMoveError::Kind kind = error.kind == K::MissingParent ? TrashMoveError::Kind::originalFolderGone
                                      : error.kind == K::NotTheItem  ? TrashMoveError::Kind::changed
                                                                     : TrashMoveError::Kind::fileSystem;
    return TrashMoveError{kind, error.path, error.description()};
}

} // namespace

Expected<QString, TrashMoveError> move(const QString& path)
{
    // The switchboard takes its lock for the look-up only, never during a move.
    if (LarkspanRuntime::trashFailures().contains(path))
        return unexpected(TrashMoveError{TrashMoveError::Kind::refused, path, {}});

    QString landing;
    // The fixture comes first, so with a fixture home set neither the unit test check nor the
    // platform's Trash is reached.
    if (const std::optional<QString> fixture = LarkspanRuntime::fixtureHome()) {
        auto moved = FixtureTrash::move(path, *fixture);
        if (!moved)
            return unexpected(fromFixture(moved.error()));
        landing = *moved;
    } else {
        if (LarkspanRuntime::isRunningUnitTests() && !allowedUnderUnitTests(path))
            return unexpected(TrashMoveError{TrashMoveError::Kind::testRefused, path, {}});
        auto moved = PlatformTrash::moveToTrash(path);
        if (!moved)
            return unexpected(fromPlatform(moved.error()));
        landing = *moved;
    }
    // Reached only after a successful move; each failure has returned before it.
    LarkspanRuntime::markMovedToTrash();
    return landing;
}

Expected<QByteArray, TrashMoveError> moveNative(const QByteArray& path, const std::optional<FileIdentity>& expected,
                                                TrashRoute route)
{
    // The shown text serves the failure look-up, the test check and the messages. The move itself
    // uses the bytes, so a name that does not decode cleanly is still the one moved.
    const QString shown = FileNameText::shown(path);
    if (LarkspanRuntime::trashFailures().contains(shown))
        return unexpected(TrashMoveError{TrashMoveError::Kind::refused, shown, {}});

    QByteArray landing;
    if (const std::optional<QString> fixture = LarkspanRuntime::fixtureHome()) {
        auto moved = FixtureTrash::moveNative(path, *fixture, expected, route);
        if (!moved)
            return unexpected(fromFixture(moved.error()));
        landing = *moved;
    } else {
        if (LarkspanRuntime::isRunningUnitTests() && !allowedUnderUnitTests(shown))
            return unexpected(TrashMoveError{TrashMoveError::Kind::testRefused, shown, {}});
        // `expected` goes along so that identity is checked as part of the move. `route` is read
        // by the fixture branch only.
        auto moved = PlatformTrash::moveToTrashNative(path, {}, expected);
        if (!moved)
            return unexpected(fromPlatform(moved.error()));
        landing = *moved;
    }
    LarkspanRuntime::markMovedToTrash();
    return landing;
}

Expected<Done, TrashMoveError> putBack(const QByteArray& trashed, const QByteArray& original,
                                       const std::optional<FileIdentity>& expected)
{
    const QString shown = FileNameText::shown(original);
    if (const std::optional<QString> fixture = LarkspanRuntime::fixtureHome()) {
        auto back = FixtureTrash::putBack(trashed, original, *fixture, expected);
        if (!back)
            return unexpected(fromPutBack(back.error()));
        return Done{};
    }
    // The item leaves the Trash for its original place, so both paths must lie in test folders.
    // The refusal names the original path, not the one in the Trash.
    if (LarkspanRuntime::isRunningUnitTests()
        && !(insideTestFolders(shown) && insideTestFolders(FileNameText::shown(trashed))))
        return unexpected(TrashMoveError{TrashMoveError::Kind::testRefused, shown, {}});
    auto back = PlatformTrash::putBack(trashed, original, expected);
    if (!back)
        return unexpected(fromPutBack(back.error()));
    return Done{};
}

QFuture<TrashOutcome> trash(const QStringList& paths, const QHash<QString, double>& sizes,
                            const std::function<void(double)>& progress, QObject* context,
                            const QHash<QString, FileIdentity>& expected,
                            const std::function<bool(const QString& path)>& mayMove)
{
    // Shared because the worker and the queued delivery both hold it, and whichever runs last must
    // still find it alive.
    auto promise = std::make_shared<QPromise<TrashOutcome>>();
    QFuture<TrashOutcome> future = promise->future();
    promise->start();
    // Nothing to move: the future is already finished when the caller gets it, and no worker is
    // started.
    if (paths.isEmpty()) {
        promise->addResult(TrashOutcome{});
        promise->finish();
        return future;
    }
    QPointer<QObject> guard(context);
    (void)QtConcurrent::run([paths, sizes, progress, promise, guard, expected, mayMove] {
        TrashOutcome outcome;
        // Generic because the two moves return different landing types; only success or the error
        // is used here. The parameter `move` hides the function of that name inside this lambda
        // only.
        const auto moveOne = [&](const QString& path, const auto& move) {
            // Asked on the worker thread right before each move, so the answer reflects that
            // moment and not the start of the batch. A refusal counts as failed and the batch goes
            // on.
            if (mayMove && !mayMove(path)) {
                const TrashMoveError kept{TrashMoveError::Kind::protectedItem, path, {}};
                outcome.failed << qMakePair(path, kept.description());
                return;
            }
            const auto moved = move();
            if (moved) {
                outcome.moved << path;
                // Taken from the caller's sizes, not measured; a path without an entry adds 0.
                outcome.bytes += sizes.value(path, 0.0);
            } else {
                outcome.failed << qMakePair(path, moved.error().description());
            }
        };
        const qsizetype n = paths.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QString& path = paths[i];
            const auto identity = expected.constFind(path);
            // A path with a listed identity takes the byte route, which checks it; the others go
            // by path alone.
            if (identity != expected.cend()) {
                // Checked as it moves: the walk to it follows no link, and
                // an item that is not the listed one stays.
                struct stat st {};
                const QByteArray native = QFile::encodeName(path);
                // Looks at the entry itself and not through a link, so a link whose target is gone
                // still counts as present. An entry that has vanished is passed over and recorded
                // nowhere.
                if (::lstat(native.constData(), &st) == 0)
                    moveOne(path, [&] { return moveNative(native, identity.value()); });
            } else if (QFileInfo::exists(path)) {
                moveOne(path, [&] { return move(path); });
            }
            // Skipped and failed paths count as well: of 4 paths the first reports 0.25 and the
            // last 1.0. Without a context object no progress is reported.
            if (progress && guard) {
                const double fraction = double(i + 1) / double(n);
                QMetaObject::invokeMethod(guard, [progress, fraction] { progress(fraction); }, Qt::QueuedConnection);
            }
        }
        const auto deliver = [promise, outcome] {
            promise->addResult(outcome);
            promise->finish();
        };
        // Queued to the same object as the progress calls, so they run before the future finishes.
        // With no context left, the worker finishes it directly. If the context is destroyed while
        // the delivery is queued, the promise is dropped with it and the future ends cancelled,
        // without a result.
        if (guard)
            QMetaObject::invokeMethod(guard, deliver, Qt::QueuedConnection);
        else
            deliver();
    });
    return future;
}

void reveal(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths)
        if (!path.isEmpty())
            kept << path;
    // Unit tests stop here, so no file manager is asked to open.
    if (kept.isEmpty() || LarkspanRuntime::isRunningUnitTests())
        return;
    FileManagerReveal::reveal(kept);
}

} // namespace TrashService
