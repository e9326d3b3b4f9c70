#pragma once

#include "startup/rules/StartupItems.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>

class QThreadPool;

// The one owner of the Startup journal file: every read and write runs on a
// thread of its own, one at a time and in the order asked, so a read always
// comes after every write asked before it, however busy the shared pools are.
// Writes carry the whole journal; a read reports when the file is behind what
// was asked to be written (a write failed), so its caller keeps the journal
// it holds rather than take the older file for it.
class StartupJournalFile {
public:
    struct Reading {
        QList<StartupItems::Change> changes; // empty for a missing, unreadable or undecodable file
        bool behind = false;                 // a write asked earlier has not reached the disk
    };

    StartupJournalFile();
    // Waits for the writes already asked: none is lost at the end.
    ~StartupJournalFile();
    StartupJournalFile(const StartupJournalFile&) = delete;
    StartupJournalFile& operator=(const StartupJournalFile&) = delete;

    // Queues the whole journal for `path`; returns at once.
    void write(const QString& path, const QByteArray& bytes);
    // The journal at `path` once every write asked before has run.
    QFuture<Reading> read(const QString& path);
    // Blocks until everything asked so far has run (the store's inline mode).
    void wait();

private:
    struct Thread;
    std::unique_ptr<Thread> m_thread;
};
