/*
 * Builds a random file tree and measures disk space, by lstat and by running du, so the two can be
 * compared. The constructor makes a temporary root, gives it one folder per listed name, then
 * walks the growing folder list and fills every folder, noting what it made in the member lists
 * that the size methods read later. The built flag is set only at the very end, so an early return
 * leaves it false while the destructor still removes whatever was made. Paths stay raw bytes on
 * their way to the system calls, because decoding to QString would lose names that are not UTF-8.
 */
#include "support/OddNameTree.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <random>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_EXCL makes a name that is already taken fail rather than overwrite it. The content goes out in
// chunks, so 70000 bytes are written as 65536 and then 4464; a short write counts as failure, and
// size 0 leaves an empty file.
bool writeBytes(const QByteArray& path, qint64 size)
{
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(65536, 'x');
    bool written = true;
    for (qint64 left = size; left > 0 && written;) {
        const qint64 part = std::min<qint64>(left, chunk.size());
        written = ::write(fd, chunk.constData(), size_t(part)) == part;
        left -= part;
    }
    // close comes first in the condition so the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}

qint64 allocationOf(const std::vector<QByteArray>& paths)
{
    qint64 sum = 0;
    for (const QByteArray& path : paths) {
        // st_blocks counts units of 512 bytes whatever block size the file system uses, and lstat
        // measures a symbolic link itself rather than its target.
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0)
            sum += qint64(st.st_blocks) * 512;
        else
            ADD_FAILURE() << "gone: " << path.toHex().constData();
    }
    return sum;
}

} // namespace

const std::vector<QByteArray>& OddNameTree::names()
{
    // The mark and "bom" are separate literals because a hex escape takes every hex digit after
    // it, and the "b" would be read as part of it. The first entry is the one whose folder gets
    // the large file.
    static const std::vector<QByteArray> list = {
        QByteArray("caf\xe9"),             // Latin-1 only
        QByteArray("\xef\xbb\xbf" "bom"),  // begins with a byte-order mark
        QByteArray("\xff"),                // a lone 0xFF
        QByteArray("\xc0\xaf"),            // "/" in an overlong form
        QByteArray("cut\xe2\x82"),         // a sequence cut short
        QByteArray("\xed\xa0\x80"),        // a lone surrogate
        QByteArray("same\xfe"),            // these two are shown alike
        QByteArray("same\xff"),
        QByteArray("same\xef\xbf\xbd"),    // valid: shows as the two above do
        QByteArray("Caf\xc3\xa9"),         // valid UTF-8
        QByteArray("plain"),
    };
    return list;
}

OddNameTree::OddNameTree(unsigned seed)
{
    QByteArray root = QFile::encodeName(QDir::tempPath()) + "/odd-names-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the writable buffer. m_root is set only after
    // it succeeds, which tells the destructor whether there is anything to remove.
    if (!::mkdtemp(root.data())) {
        ADD_FAILURE() << "no temporary folder";
        return;
    }
    m_root = QFile::decodeName(root);

    std::mt19937 random(seed);
    // Gives 0 to count - 1, so count must be at least 1. Every draw advances the one generator:
    // adding or reordering draws changes the rest of the tree for a given seed.
    const auto below = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const std::vector<QByteArray>& pool = names();
    std::vector<QByteArray> files; // what a hard link may join

    struct Folder {
        QByteArray path;
        int depth = 0;
        std::set<QByteArray> used;
    };
    std::vector<Folder> folders{{root, 0, {}}};
    // Reserves a name within one folder, comparing bytes: "plain" is followed by "plain.2", then
    // "plain.3".
    const auto freeName = [&](Folder& folder, const QByteArray& base) -> QByteArray {
        QByteArray name = base;
        for (int n = 2; folder.used.count(name); ++n)
            name = base + '.' + QByteArray::number(n);
        folder.used.insert(name);
        return folder.path + '/' + name;
    };
    const auto addFile = [&](const QByteArray& path, qint64 size) {
        if (!writeBytes(path, size))
            return false;
        files.push_back(path);
        m_items.push_back(path);
        ++m_files;
        return true;
    };
    const auto addFolder = [&](Folder& parent, const QByteArray& path) {
        if (::mkdir(path.constData(), 0700) != 0)
            return false;
        m_items.push_back(path);
        m_folders.push_back(path);
        // This may reallocate the list and leave `parent` dangling; its depth is read before the
        // push, and callers index `folders` afresh afterwards.
        folders.push_back({path, parent.depth + 1, {}});
        return true;
    };

    // One folder per name, each holding a file.
    for (size_t i = 0; i < pool.size(); ++i) {
        const QByteArray path = freeName(folders[0], pool[i]);
        if (!addFolder(folders[0], path) || !addFile(path + "/content", i == 0 ? 1 << 20 : 1000 + below(40000))) {
            ADD_FAILURE() << "could not make " << path.toHex().constData();
            return;
        }
        // The file's path did not go through freeName, so its name is reserved here; back() is
        // still the folder just added.
        folders.back().used.insert("content");
    }
    // Then a few entries of every kind in every folder, three levels deep.
    const qint64 sizes[] = {0, 1, 512, 4096, 4097, 70000};
    // The list grows during the loop, hence an index and a fresh size() each round. It ends
    // because folders at depth 3 get no subfolders.
    for (size_t next = 0; next < folders.size(); ++next) {
        const int entries = below(6);
        for (int e = 0; e < entries; ++e) {
            const QByteArray path = freeName(folders[next], pool[size_t(below(int(pool.size())))]);
            // 0 to 2 make a folder, 7 a hard link, 8 a symbolic link, 9 a pipe and the rest a
            // file. At depth 3 the folder kinds fall through to files as well.
            const int kind = below(10);
            bool made = true;
            if (kind < 3 && folders[next].depth < 3) {
                made = addFolder(folders[next], path);
            } else if (kind == 7 && !files.empty()) {
                made = ::link(files[size_t(below(int(files.size())))].constData(), path.constData()) == 0;
                if (made)
                    m_items.push_back(path);
            } else if (kind == 8) {
                // The target is a bare name, resolved from the link's own folder, so it may lead
                // nowhere or back to the link.
                made = ::symlink(pool[size_t(below(int(pool.size())))].constData(), path.constData()) == 0;
                if (made) {
                    m_items.push_back(path);
                    m_links.push_back(path);
                }
            } else if (kind == 9) {
                made = ::mkfifo(path.constData(), 0600) == 0;
                if (made)
                    m_items.push_back(path);
            } else {
                made = addFile(path, sizes[below(6)] + below(3) * 1000);
            }
            if (!made) {
                ADD_FAILURE() << "could not make " << path.toHex().constData();
                return;
            }
        }
    }
    m_built = true;
}

OddNameTree::~OddNameTree()
{
    if (m_root.isEmpty())
        return;
    TestEnvironment::removeTree(nativeRoot());
}

QByteArray OddNameTree::nativeRoot() const
{
    return QFile::encodeName(m_root);
}

qint64 OddNameTree::folderBytes() const
{
    return allocationOf(m_folders);
}

qint64 OddNameTree::linkBytes() const
{
    return allocationOf(m_links);
}

std::optional<qint64> diskUsage(const QString& path, bool everyLink)
{
    const QString du = QStringLiteral("/usr/bin/du");
    if (!QFile::exists(du))
        return std::nullopt;
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-x"), QStringLiteral("-B1")};
    if (everyLink)
        arguments << QStringLiteral("-l");
    // The double dash keeps a path that begins with a dash from being read as an option.
    arguments << QStringLiteral("--") << path;
    QProcess process;
    process.start(du, arguments);
    // du over a small tree ends; the shared test limit covers a machine
    // that has stopped.
    if (!process.waitForFinished(TestEnvironment::patienceMs()) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    // du prints the size, a tab and the path, so "12288\t/tmp/x" gives 12288. Text that is not a
    // number ends as no value.
    const qint64 bytes = process.readAllStandardOutput().split('\t').value(0).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(bytes) : std::nullopt;
}
