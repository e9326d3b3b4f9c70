#include "system/protection/StartupDiskRoot.h"

#include "platform/FileNameText.h"
#include "platform/GuiThread.h"
#include "system/protection/SpaceMapProtection.h"

#include <QByteArrayView>
#include <QList>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace StartupDiskRoot {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kSwapTableAge{1};

struct SwapCache {
    std::mutex mutex;
    QSet<QString> keys;
    std::optional<Clock::time_point> readAt;
    std::function<QByteArray()> readForTesting;
    std::atomic_bool refreshing{false};
};

SwapCache& cache()
{
    static SwapCache instance;
    return instance;
}

QByteArray readKernelTable()
{
    // A small file of the kernel's: read whole, without following a link.
    const int fd = ::open("/proc/swaps", O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 1024 * 1024;)
        text.append(buffer, n);
    ::close(fd);
    return text;
}

QSet<QString> readSwapKeys()
{
    std::function<QByteArray()> read;
    {
        std::lock_guard lock(cache().mutex);
        read = cache().readForTesting;
    }
    return swapKeysFrom(read ? read() : readKernelTable());
}

void store(QSet<QString> keys)
{
    std::lock_guard lock(cache().mutex);
    cache().keys = std::move(keys);
    cache().readAt = Clock::now();
}

// The kernel writes a name's space, tab, line feed and backslash as octal
// escapes ("\040", "\011", "\012", "\134") and every other byte as it is.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
        if (field.at(i) == '\\' && i + 3 < field.size() && isOctal(field.at(i + 1)) && isOctal(field.at(i + 2))
            && isOctal(field.at(i + 3))) {
            out.append(char(((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3) | (field.at(i + 3) - '0')));
            i += 3;
        } else {
            out.append(field.at(i));
        }
    }
    return out;
}

bool isColumnBreak(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

QList<QByteArray> swapPathsFrom(const QByteArray& text)
{
    QList<QByteArray> paths;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QByteArrayView line(lines[i]);
        qsizetype start = 0;
        while (start < line.size() && isColumnBreak(line.at(start)))
            ++start;
        // Only a raw space or tab ends the name: a carriage return, vertical
        // tab or form feed in it is written as it is, and belongs to it.
        qsizetype end = start;
        while (end < line.size() && !isColumnBreak(line.at(end)))
            ++end;
        if (end == line.size() || line.at(start) != '/')
            continue; // no column after the name, or no absolute name
        paths.append(unescaped(line.sliced(start, end - start)));
    }
    return paths;
}

QSet<QString> swapKeysFrom(const QByteArray& text)
{
    QSet<QString> keys;
    // The rules compare paths as they are shown (bytes that are not UTF-8
    // as U+FFFD), so the key is made from the name's bytes the same way.
    for (const QByteArray& path : swapPathsFrom(text))
        keys.insert(SpaceMapProtection::withoutDataPrefix(FileNameText::shown(path)));
    return keys;
}

QSet<QString> activeSwapKeys()
{
    SwapCache& shared = cache();
    if (GuiThread::isCurrent()) {
        bool stale = true;
        QSet<QString> keys;
        {
            std::lock_guard lock(shared.mutex);
            keys = shared.keys;
            stale = !shared.readAt || Clock::now() - *shared.readAt >= kSwapTableAge;
        }
        if (stale && !shared.refreshing.exchange(true)) {
            QThreadPool::globalInstance()->start([] {
                store(readSwapKeys());
                cache().refreshing = false;
            });
        }
        return keys;
    }
    {
        std::lock_guard lock(shared.mutex);
        if (shared.readAt && Clock::now() - *shared.readAt < kSwapTableAge)
            return shared.keys;
    }
    QSet<QString> keys = readSwapKeys();
    store(keys);
    return keys;
}

void setSwapTableForTesting(std::function<QByteArray()> read)
{
    std::lock_guard lock(cache().mutex);
    cache().readForTesting = std::move(read);
    cache().readAt.reset();
}

std::optional<SpaceMapRule> rule(const QString& key, const QString& mount, const HostLayout& layout)
{
    // A swap file in use stays, and so does every folder holding one: moving
    // the folder would take the file along.
    const QSet<QString> swaps = activeSwapKeys();
    for (const QString& swap : swaps) {
        if (SpaceMapProtection::isInside(swap, key))
            return SpaceMapRule::systemLocation;
    }
    // The Mac's startup disk is a system volume of its own whose user places
    // the rules know by name.
    if (SpaceMapProtection::withoutDataPrefix(layout.dataVolume) == QLatin1String("/")
        && SpaceMapProtection::lexical(layout.dataVolume) != QLatin1String("/"))
        return std::nullopt;
    const bool directlyInRoot = key.size() > 1 && key.lastIndexOf(QLatin1Char('/')) == 0;
    if (mount == QLatin1String("/") && directlyInRoot)
        return SpaceMapRule::systemLocation;
    return std::nullopt;
}

} // namespace StartupDiskRoot
