#include "startup/StartupJournalFile.h"

#include "platform/RegularFile.h"
#include "platform/SafeFileWrite.h"
#include "startup/rules/StartupJournal.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The journal is the store's own small file; anything larger is not it.
constexpr qint64 kJournalReadLimit = 16 * 1024 * 1024;

} // namespace

struct StartupJournalFile::Thread {
    QThreadPool pool;
    // Touched only by the work of `pool`, which runs one task at a time.
    bool behind = false;
};

StartupJournalFile::StartupJournalFile() : m_thread(std::make_unique<Thread>())
{
    // One thread: the queue's order is the order of the file's reads and writes.
    m_thread->pool.setMaxThreadCount(1);
    m_thread->pool.setObjectName(QStringLiteral("startup-journal"));
}

StartupJournalFile::~StartupJournalFile()
{
    wait();
}

void StartupJournalFile::wait()
{
    // Never by waiting on one task's future, which may run that task here
    // ahead of the ones queued before it.
    m_thread->pool.waitForDone();
}

void StartupJournalFile::write(const QString& path, const QByteArray& bytes)
{
    Thread* thread = m_thread.get();
    (void)QtConcurrent::run(&thread->pool, [thread, path, bytes] {
        // A failed write leaves the file behind until a later one lands.
        thread->behind = !SafeFileWrite::replaceInOwnFolder(path, bytes);
    });
}

QFuture<StartupJournalFile::Reading> StartupJournalFile::read(const QString& path)
{
    Thread* thread = m_thread.get();
    return QtConcurrent::run(&thread->pool, [thread, path] {
        Reading reading;
        reading.behind = thread->behind;
        if (const auto bytes = RegularFile::read(path, kJournalReadLimit))
            reading.changes = StartupJournal::decode(*bytes).value_or(QList<StartupItems::Change>());
        return reading;
    });
}
