/*
 * A queue of folder paths, seeded with the root, is worked off by several threads at once. Each
 * worker takes a path under the lock, lists that folder unlocked, then hands back its subfolders
 * and its count under the lock again. The walk ends when the queue is empty and no worker is still
 * listing.
 */
#include "ReferenceWalk.h"

#include "platform/DirectoryLister.h"
#include "platform/LinuxDirent.h"

#include <QElapsedTimer>
#include <QFile>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ReferenceWalk {

namespace {

struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> folders;
    // Folders taken from the queue and not yet handed back; like the other fields, touched only
    // under the lock while workers run.
    int busy = 0;
    qint64 entries = 0;
};

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

void work(Queue& queue)
{
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(DirectoryLister::kBufferBytes);
    std::unique_lock held(queue.lock);
    for (;;) {
        // An empty queue alone is not the end: a busy worker may still add subfolders.
        queue.changed.wait(held, [&] { return !queue.folders.empty() || queue.busy == 0; });
        if (queue.folders.empty())
            return;
        const std::string folder = std::move(queue.folders.front());
        queue.folders.pop_front();
        ++queue.busy;
        held.unlock();

        std::vector<std::string> subfolders;
        qint64 listed = 0;
        // A folder that cannot be opened is passed over; its own name was already counted in its
        // parent.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            for (;;) {
                const long count = ::syscall(SYS_getdents64, fd, buffer.get(), DirectoryLister::kBufferBytes);
                if (count <= 0)
                    break;
                // Records vary in length, so d_reclen gives the step. It is added before the dot
                // check, or the continue would read the same record forever.
                for (long at = 0; at < count;) {
                    const auto* record = reinterpret_cast<const LinuxDirent64*>(buffer.get() + at);
                    at += record->d_reclen;
                    const char* name = reinterpret_cast<const char*>(record) + kDirentNameOffset;
                    if (isDotOrDotDot(name))
                        continue;
                    ++listed;
                    struct statx st {};
                    if (DirectoryLister::statEntry(fd, name, &st) == 0 && S_ISDIR(st.stx_mode))
                        subfolders.push_back(folder + '/' + name);
                }
            }
            ::close(fd);
        }

        // The busy count drops and the subfolders go in under one hold of the lock; otherwise a
        // waiter could see an empty queue with nobody busy and leave early. All waiters are woken,
        // since several folders may have arrived or all must now return.
        held.lock();
        --queue.busy;
        queue.entries += listed;
        for (std::string& subfolder : subfolders)
            queue.folders.push_back(std::move(subfolder));
        queue.changed.notify_all();
    }
}

} // namespace

Result run(const QString& root, int threads)
{
    Queue queue;
    queue.folders.push_back(QFile::encodeName(root).toStdString());
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&queue] { work(queue); });
    for (std::thread& worker : workers)
        worker.join();
    // After the joins no worker is left, so the total is read without the lock.
    return {double(timer.nsecsElapsed()) / 1e6, queue.entries};
}

} // namespace ReferenceWalk
