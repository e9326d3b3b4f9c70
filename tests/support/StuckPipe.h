#pragma once

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Readers facing a named pipe where a file belongs: a pipe without a writer
// holds a blocking open (and then a read) for ever.
namespace StuckPipe {

// A named pipe at the path, its folders made first.
inline void make(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// Runs `read` on a thread of its own; true when it returned within the shared
// test wait. A reader still stuck on one of the pipes is then set free by a
// writer that opens and closes them, so a broken reader fails its test
// rather than hanging it.
inline bool readerReturns(const QStringList& pipes, const std::function<void()>& read)
{
    std::atomic_bool done{false};
    std::thread reader([&] {
        read();
        done = true;
    });
    const bool returned = TestEnvironment::waitUntil([&] { return done.load(); });
    while (!done) {
        for (const QString& pipe : pipes) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    return returned;
}

} // namespace StuckPipe
