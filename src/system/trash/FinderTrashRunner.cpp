/*
 * Passes a Trash request to a replaceable asker and returns its answer. Unit tests and fixture
 * mode are answered Declined before an asker is reached. Other callers wait their turn, copy the
 * current asker under its own lock and call the copy.
 */
#include "system/trash/FinderTrashRunner.h"

#include "system/runtime/LarkspanRuntime.h"

#include <QMutex>
#include <QMutexLocker>

namespace FinderTrashRunner {

namespace {

Result refuse(const QString&) { return Answer::Refused{refusalText()}; }

// Guards the replaceable asker only.
QMutex& askerLock()
{
    static QMutex mutex;
    return mutex;
}

Asker& asker()
{
    static Asker current = refuse;
    return current;
}

// Lets one request be in flight at a time, whichever thread asks.
QMutex& queue()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

QString refusalText() { return QStringLiteral("Couldn\u2019t move this to the Trash."); }

Result move(const QString& path)
{
    if (LarkspanRuntime::isRunningUnitTests())
        return Answer::Declined{};
    bool doubles = false;
    {
        QMutexLocker locker(&LarkspanRuntime::lock());
        doubles = LarkspanRuntime::prepareDoublesLocked();
    }
    if (doubles)
        return Answer::Declined{};

    // Taken before the asker is read, so a waiting request uses the asker in place when its turn
    // comes.
    const QMutexLocker turn(&queue());
    Asker ask;
    {
        const QMutexLocker locker(&askerLock());
        ask = asker();
    }
    Result result = ask(path);
    // An empty message gets the usual text, so a refusal leaves here with words to show.
    if (const auto* refused = std::get_if<Answer::Refused>(&result); refused && refused->message.isEmpty())
        return Answer::Refused{refusalText()};
    return result;
}

void setAskerForTesting(Asker replacement)
{
    const QMutexLocker locker(&askerLock());
    asker() = replacement ? std::move(replacement) : Asker(refuse);
}

} // namespace FinderTrashRunner
