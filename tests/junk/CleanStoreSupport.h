#pragma once

#include "support/TestEnvironment.h"
#include "JunkTestSupport.h"

#include "junk/CleanStore.h"
#include "system/files/SystemJunkHistory.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>

#include <memory>

// A fixture home with real files for the System Junk store, in the one
// folder where unit tests may empty a Trash, adopted as the switchboard's
// fixture home so that every move lands in its own ".Trash".
namespace CleanStoreSupport {

using JunkTestSupport::s;

// Runs the event loop until the future is finished, within the shared limit.
template <class T>
bool await(const QFuture<T>& future)
{
    QDeadlineTimer deadline(TestEnvironment::patience());
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.isFinished();
}

// Runs the event loop until the condition holds (same limit).
template <class Condition>
bool awaitUntil(Condition condition)
{
    return TestEnvironment::waitUntil(condition);
}

class FixtureHome {
public:
    FixtureHome()
        : m_dir(LarkspanRuntime::unitTestFixturesFolder() + QStringLiteral("/clean-store-XXXXXX"))
    {
        LarkspanRuntime::resetForTesting();
        base = QFileInfo(m_dir.path()).canonicalFilePath();
        home = base + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/.Trash"));
        QDir().mkpath(home + QStringLiteral("/Library/Caches"));
        QDir().mkpath(home + QStringLiteral("/Library/Logs"));
        QDir().mkpath(home + QStringLiteral("/Documents"));
        LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), home}, {});
    }
    ~FixtureHome() { LarkspanRuntime::resetForTesting(); }
    FixtureHome(const FixtureHome&) = delete;
    FixtureHome& operator=(const FixtureHome&) = delete;

    // A file of `bytes` bytes at the path below the home; returns its full path.
    QString file(const QString& relative, qint64 bytes) const
    {
        const QString path = home + QLatin1Char('/') + relative;
        JunkTestSupport::writeBytes(path, QByteArray(bytes, 'x'));
        return path;
    }

    QString cache(const QString& name, qint64 bytes = 40'000) const
    {
        file(QStringLiteral("Library/Caches/") + name + QStringLiteral("/data.bin"), bytes);
        return home + QStringLiteral("/Library/Caches/") + name;
    }

    QStringList trashEntries() const
    {
        return QDir(home + QStringLiteral("/.Trash")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    QString historyPath() const { return SystemJunkHistory::fileURL(home); }

    QList<SystemJunkHistoryEntry> history() const
    {
        const auto entries = SystemJunkHistory::read(historyPath());
        return entries ? *entries : QList<SystemJunkHistoryEntry>{};
    }

    QString base;
    QString home;

private:
    TestEnvironment::ThrowawayFolder m_dir;
};

// The real system, except that nothing asks the user and nothing is revealed.
inline CleanStore::System quietSystem()
{
    CleanStore::System system = CleanStore::realSystem();
    system.askEmptyTrash = [](std::int64_t, std::int64_t, bool, std::function<void(TrashEmptyChoice)> done) {
        done(TrashEmptyChoice::cancel);
    };
    system.reveal = [](const QStringList&) {};
    return system;
}

// The item of the plan at the path, or null.
inline const SystemJunkPlan::Item* itemAt(const CleanStore& store, const QString& path)
{
    for (const SystemJunkPlan::Category& category : store.plan().categories)
        for (const SystemJunkPlan::Item& item : category.items)
            if (item.path == path)
                return &item;
    return nullptr;
}

inline bool exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace CleanStoreSupport
