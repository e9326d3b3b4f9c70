#include "support/DemoHome.h"

#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A template older than this, or made on another day, is made again: the
// generator dates files "today" and records "two hours ago", and a copy shows
// them as a home made at the test's start would.
constexpr qint64 kDemoTemplateLifeSeconds = 60 * 60;

class DemoFd {
public:
    explicit DemoFd(int fd = -1) : m_fd(fd) {}
    ~DemoFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DemoFd(const DemoFd&) = delete;
    DemoFd& operator=(const DemoFd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

QString demoSystemProblem(const char* what, const QByteArray& path)
{
    return QString::fromUtf8(what) + QStringLiteral(" ") + QFile::decodeName(path) + QStringLiteral(": ")
        + QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray demoJoin(const QByteArray& root, const QByteArray& relative)
{
    return relative.isEmpty() ? root : root + '/' + relative;
}

// Every name in a folder, as bytes; false when it cannot be read. The folder
// is opened without touching its access time: the template's times are what
// its copies get.
bool demoNamesIn(const QByteArray& folder, QList<QByteArray>* names)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOATIME | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* listing = fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    errno = 0;
    while (const struct dirent* entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    const bool read = errno == 0;
    closedir(listing);
    std::sort(names->begin(), names->end());
    return read;
}

QByteArray demoRewritten(QByteArray bytes, const QList<DemoHome::Rewrite>& rewrites)
{
    for (const DemoHome::Rewrite& rewrite : rewrites)
        bytes.replace(rewrite.from, rewrite.to);
    return bytes;
}

bool demoWriteAll(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

struct DemoRange {
    qint64 offset = 0;
    qint64 length = 0;
};

// Where a file holds bytes (within its size) and where it has blocks
// allocated without bytes; the rest is holes.
struct DemoBlocks {
    std::vector<DemoRange> written;
    std::vector<DemoRange> unwritten;
};

// Where the file system cannot map a file: a file whose every block is
// allocated counts as allocated whole, and the ranges that hold data (or the
// whole file, where holes cannot be found) as written.
bool demoBlocksWithoutMap(int fd, const struct stat& status, DemoBlocks* blocks)
{
    const qint64 size = status.st_size;
    if (qint64(status.st_blocks) * 512 >= size && size > 0)
        blocks->unwritten.push_back({0, size});
    qint64 position = 0;
    while (position < size) {
        const off_t data = ::lseek(fd, position, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO)
                blocks->written.push_back({position, size - position});
            return true;
        }
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            hole = size;
        blocks->written.push_back({data, hole - data});
        position = hole;
    }
    return true;
}

bool demoBlocksOf(int fd, const struct stat& status, DemoBlocks* blocks)
{
    const qint64 size = status.st_size;
    constexpr int kExtents = 64;
    std::vector<char> request(sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent));
    auto* map = reinterpret_cast<struct fiemap*>(request.data());
    quint64 start = 0;
    for (;;) {
        std::fill(request.begin(), request.end(), 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        // Written blocks still in memory are settled first, so no extent is
        // read as unwritten whose bytes are only in the page cache.
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = kExtents;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            if (start == 0 && (errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL))
                return demoBlocksWithoutMap(fd, status, blocks);
            return false;
        }
        if (map->fm_mapped_extents == 0)
            return true;
        for (quint32 i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            const qint64 offset = qint64(extent.fe_logical);
            const qint64 length = qint64(extent.fe_length);
            if (extent.fe_flags & FIEMAP_EXTENT_UNWRITTEN)
                blocks->unwritten.push_back({offset, length});
            else if (offset < size)
                blocks->written.push_back({offset, std::min(length, size - offset)});
            if (extent.fe_flags & FIEMAP_EXTENT_LAST)
                return true;
            start = extent.fe_logical + extent.fe_length;
        }
    }
}

class DemoCopier {
public:
    DemoCopier(QByteArray from, QByteArray to, const QList<QByteArray>& rewritten, QList<DemoHome::Rewrite> rewrites)
        : m_from(std::move(from)), m_to(std::move(to)), m_rewritten(rewritten.cbegin(), rewritten.cend()),
          m_rewrites(std::move(rewrites)), m_buffer(1 << 20)
    {
    }

    bool copy(const QByteArray& relative)
    {
        const QByteArray source = demoJoin(m_from, relative);
        const QByteArray target = demoJoin(m_to, relative);
        struct stat status {};
        if (::lstat(source.constData(), &status) != 0)
            return fail("cannot read", source);
        if (S_ISDIR(status.st_mode))
            return copyFolder(relative, source, target, status);
        if (S_ISLNK(status.st_mode))
            return copyLink(source, target, status);
        if (S_ISREG(status.st_mode))
            return copyFile(relative, source, target, status);
        return fail("is neither a file, a folder nor a link:", source);
    }

    QString problem() const { return m_problem; }

private:
    bool fail(const char* what, const QByteArray& path)
    {
        m_problem = demoSystemProblem(what, path);
        return false;
    }

    bool copyFolder(const QByteArray& relative, const QByteArray& source, const QByteArray& target,
                    const struct stat& status)
    {
        if (::mkdir(target.constData(), 0700) != 0)
            return fail("cannot make", target);
        QList<QByteArray> names;
        if (!demoNamesIn(source, &names))
            return fail("cannot list", source);
        for (const QByteArray& name : names) {
            if (!copy(relative.isEmpty() ? name : relative + '/' + name))
                return false;
        }
        const DemoFd from(::open(source.constData(), O_RDONLY | O_DIRECTORY | O_NOATIME | O_CLOEXEC));
        const DemoFd to(::open(target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!from.valid() || !to.valid())
            return fail("cannot open", from.valid() ? target : source);
        // Its times last: every entry made inside it has changed them.
        return finish(from.get(), to.get(), target, status);
    }

    bool copyLink(const QByteArray& source, const QByteArray& target, const struct stat& status)
    {
        QByteArray destination(qsizetype(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(source.constData(), destination.data(), size_t(destination.size()));
        if (length < 0 || length >= destination.size())
            return fail("cannot read the link", source);
        destination.truncate(length);
        destination = demoRewritten(destination, m_rewrites);
        if (::symlink(destination.constData(), target.constData()) != 0)
            return fail("cannot make the link", target);
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        if (utimensat(AT_FDCWD, target.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return fail("cannot date", target);
        return true;
    }

    bool copyFile(const QByteArray& relative, const QByteArray& source, const QByteArray& target,
                  const struct stat& status)
    {
        // A file with several names in the template has them in the copy,
        // and only there: no name of the copy leads into the template.
        if (status.st_nlink > 1) {
            const auto key = std::pair{status.st_dev, status.st_ino};
            const auto first = m_linked.find(key);
            if (first != m_linked.end()) {
                if (::link(first->second.constData(), target.constData()) != 0)
                    return fail("cannot link", target);
                return true;
            }
            m_linked.emplace(key, target);
        }
        const DemoFd from(::open(source.constData(), O_RDONLY | O_NOATIME | O_CLOEXEC));
        if (!from.valid())
            return fail("cannot open", source);
        const DemoFd to(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!to.valid())
            return fail("cannot make", target);
        if (m_rewritten.contains(relative)) {
            QFile file;
            if (!file.open(from.get(), QIODevice::ReadOnly))
                return fail("cannot read", source);
            const QByteArray bytes = demoRewritten(file.readAll(), m_rewrites);
            if (!demoWriteAll(to.get(), bytes.constData(), bytes.size(), 0))
                return fail("cannot write", target);
        } else if (!copyBlocks(from.get(), to.get(), status, source, target)) {
            return false;
        }
        return finish(from.get(), to.get(), target, status);
    }

    // The bytes where the file has them, unwritten blocks allocated again
    // without writing them (fallocate: reading them gives zeros, as it does
    // in the template), holes left as holes. Writing the allocated blocks
    // out would cost as much as the generator; skipping them would leave the
    // copy sparse where the scans measure allocated files.
    bool copyBlocks(int from, int to, const struct stat& status, const QByteArray& source, const QByteArray& target)
    {
        if (::ftruncate(to, status.st_size) != 0)
            return fail("cannot size", target);
        DemoBlocks blocks;
        if (!demoBlocksOf(from, status, &blocks))
            return fail("cannot map", source);
        for (const DemoRange& range : blocks.unwritten) {
            // Where the copy's file system cannot, zeros written allocate too.
            if (fallocate(to, FALLOC_FL_KEEP_SIZE, range.offset, range.length) != 0)
                blocks.written.push_back({range.offset, std::min(range.length, qint64(status.st_size) - range.offset)});
        }
        for (const DemoRange& range : blocks.written) {
            if (!copyRange(from, to, range.offset, range.length, source, target))
                return false;
        }
        return true;
    }

    bool copyRange(int from, int to, qint64 offset, qint64 length, const QByteArray& source, const QByteArray& target)
    {
        while (length > 0) {
            const ssize_t got = ::pread(from, m_buffer.data(), size_t(std::min<qint64>(length, qint64(m_buffer.size()))), offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail("cannot read", source);
            if (got == 0)
                return true; // the file ended earlier than its map
            if (!demoWriteAll(to, m_buffer.data(), got, offset))
                return fail("cannot write", target);
            offset += got;
            length -= got;
        }
        return true;
    }

    // Mode, user attributes (download origins) and times, the times last.
    bool finish(int from, int to, const QByteArray& target, const struct stat& status)
    {
        if (::fchmod(to, status.st_mode & 07777) != 0)
            return fail("cannot set the mode of", target);
        const ssize_t listed = flistxattr(from, nullptr, 0);
        if (listed > 0) {
            QByteArray names(listed, '\0');
            const ssize_t length = flistxattr(from, names.data(), size_t(names.size()));
            if (length < 0)
                return fail("cannot list the attributes of", target);
            names.truncate(length);
            for (const QByteArray& name : names.split('\0')) {
                if (!name.startsWith("user."))
                    continue;
                const ssize_t size = fgetxattr(from, name.constData(), nullptr, 0);
                QByteArray value(qMax<ssize_t>(size, 0), '\0');
                if (size < 0 || fgetxattr(from, name.constData(), value.data(), size_t(value.size())) != size
                    || fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
                    return fail("cannot copy the attributes of", target);
            }
        }
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        if (futimens(to, times) != 0)
            return fail("cannot date", target);
        return true;
    }

    QByteArray m_from;
    QByteArray m_to;
    QSet<QByteArray> m_rewritten;
    QList<DemoHome::Rewrite> m_rewrites;
    std::map<std::pair<dev_t, ino_t>, QByteArray> m_linked;
    std::vector<char> m_buffer;
    QString m_problem;
};

// Every regular file under a folder (relative paths), without touching its
// access time.
bool demoFilesUnder(const QByteArray& root, const QByteArray& relative, QList<QByteArray>* files)
{
    QList<QByteArray> names;
    if (!demoNamesIn(demoJoin(root, relative), &names))
        return false;
    for (const QByteArray& name : names) {
        const QByteArray child = relative.isEmpty() ? name : relative + '/' + name;
        struct stat status {};
        if (::lstat(demoJoin(root, child).constData(), &status) != 0)
            return false;
        if (S_ISDIR(status.st_mode) && !demoFilesUnder(root, child, files))
            return false;
        if (S_ISREG(status.st_mode))
            files->append(child);
    }
    return true;
}

// The files that hold any of these texts, read only where they hold bytes
// (the template's large files are blocks allocated without any).
bool demoFilesHolding(const QByteArray& root, const QList<QByteArray>& texts, QList<QByteArray>* holding)
{
    QList<QByteArray> files;
    if (!demoFilesUnder(root, {}, &files))
        return false;
    qsizetype longest = 0;
    for (const QByteArray& text : texts)
        longest = std::max(longest, text.size());
    QByteArray chunk;
    for (const QByteArray& file : files) {
        const DemoFd fd(::open(demoJoin(root, file).constData(), O_RDONLY | O_NOATIME | O_CLOEXEC));
        struct stat status {};
        DemoBlocks blocks;
        if (!fd.valid() || ::fstat(fd.get(), &status) != 0 || !demoBlocksOf(fd.get(), status, &blocks))
            return false;
        bool holds = false;
        for (const DemoRange& range : blocks.written) {
            // In chunks that overlap by all but one byte of the longest text,
            // so a text across two chunks is still found.
            for (qint64 offset = range.offset; !holds && offset < range.offset + range.length;) {
                const qint64 wanted = std::min<qint64>(range.offset + range.length - offset, 1 << 20);
                chunk.resize(wanted);
                const ssize_t got = ::pread(fd.get(), chunk.data(), size_t(wanted), offset);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0)
                    return false;
                if (got == 0)
                    break;
                chunk.truncate(got);
                holds = std::any_of(texts.cbegin(), texts.cend(), [&](const QByteArray& text) { return chunk.contains(text); });
                const bool last = offset + got >= range.offset + range.length;
                offset += last ? got : std::max<qint64>(got - (longest - 1), 1);
            }
        }
        if (holds)
            holding->append(file);
    }
    return true;
}

QString demoTemplatesFolder()
{
    return TestEnvironment::binaryDir() + QStringLiteral("/demo-home-templates");
}

QString demoVariantFolder(bool large)
{
    return demoTemplatesFolder() + (large ? QStringLiteral("/large") : QStringLiteral("/standard"));
}

QString demoGenerator()
{
    return TestEnvironment::sourceDir() + QStringLiteral("/tools/demo-home/make-demo-home.sh");
}

// What the generator makes: its own scripts and the engine it installs into
// the home. A template made by other scripts is made again.
QByteArray demoGeneratorDigest()
{
    QStringList files;
    for (const char* folder : {"/tools/demo-home", "/tools/stand-in-engine"}) {
        QDirIterator it(TestEnvironment::sourceDir() + QLatin1String(folder), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& path : files) {
        QFile file(path);
        hash.addData(path.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
        hash.addData(QByteArray::number(QFileInfo(path).permissions().toInt()));
    }
    return hash.result().toHex();
}

// The last lines a failed generator wrote to its error output, or a word
// that it wrote none.
QString demoLastLines(const QByteArray& output)
{
    constexpr qsizetype kLines = 8;
    QList<QByteArray> lines = output.trimmed().split('\n');
    if (lines.size() == 1 && lines.first().isEmpty())
        return QStringLiteral("it wrote no error output");
    if (lines.size() > kLines)
        lines = lines.mid(lines.size() - kLines);
    return QStringLiteral("its error output ends:\n") + QString::fromLocal8Bit(lines.join('\n'));
}

bool demoRunGenerator(const QString& home, bool large, QString* problem)
{
    QProcess maker;
    QStringList arguments{demoGenerator(), home};
    if (large)
        arguments.append(QStringLiteral("--large"));
    // A group of its own, so a generator that is stopped takes the
    // processes it started with it, and none goes on writing the home.
    maker.setChildProcessModifier([] { ::setsid(); });
    QElapsedTimer took;
    took.start();
    maker.start(QStringLiteral("/bin/bash"), arguments);
    if (!maker.waitForStarted(TestEnvironment::patienceMs())) {
        *problem = QStringLiteral("the generator did not start: ") + maker.errorString();
        return false;
    }
    const qint64 group = maker.processId();
    const bool finished = maker.waitForFinished(TestEnvironment::patienceMs());
    const double seconds = double(took.elapsed()) / 1000.0;
    if (finished && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0)
        return true;
    QString why;
    if (!finished) {
        if (group > 0)
            ::kill(pid_t(-group), SIGKILL);
        maker.kill();
        maker.waitForFinished(TestEnvironment::patienceMs());
        why = QStringLiteral("it was stopped after %1 s, the limit of every wait in the tests (set "
                             "LARKSPAN_TEST_TIMEOUT_SCALE on a slow or loaded machine)")
                  .arg(seconds, 0, 'f', 1);
    } else if (maker.exitStatus() == QProcess::CrashExit) {
        // For a process ended by a signal, the exit code is the signal.
        why = QStringLiteral("it was ended by signal %1 (%2) after %3 s")
                  .arg(maker.exitCode())
                  .arg(QString::fromLocal8Bit(::strsignal(maker.exitCode())))
                  .arg(seconds, 0, 'f', 1);
    } else {
        why = QStringLiteral("it exited with status %1 after %2 s").arg(maker.exitCode()).arg(seconds, 0, 'f', 1);
    }
    *problem = (large ? QStringLiteral("the generator of the large home failed: ") : QStringLiteral("the generator failed: "))
        + why + QStringLiteral("; ")
        + demoLastLines(maker.readAllStandardError());
    return false;
}

// The generator writes a home's path into property lists as it is and into
// history records with "/" escaped; a path that any format would escape
// otherwise cannot be rewritten as a plain text.
bool demoRewritable(const QString& path)
{
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || QStringLiteral("&<>\"'\\").contains(c))
            return false;
    }
    return QDir::isAbsolutePath(path);
}

QList<QByteArray> demoForms(const QString& home)
{
    const QByteArray plain = QFile::encodeName(home);
    QByteArray escaped = plain;
    escaped.replace("/", "\\/");
    return {escaped, plain};
}

// A shared lock while a copy reads the template, an exclusive one while the
// template is made; a wait for either takes the shared patience.
class DemoTemplateLock {
public:
    explicit DemoTemplateLock(bool large)
        : m_fd(::open(QFile::encodeName(demoVariantFolder(large) + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
    }

    bool take(int operation)
    {
        if (!m_fd.valid())
            return false;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd.get(), operation | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > TestEnvironment::patienceMs())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void release()
    {
        if (m_fd.valid())
            ::flock(m_fd.get(), LOCK_UN);
    }

private:
    DemoFd m_fd;
};

QString demoStampPath(bool large)
{
    return demoVariantFolder(large) + QStringLiteral("/made");
}

QString demoRewrittenListPath(bool large)
{
    return demoVariantFolder(large) + QStringLiteral("/rewritten");
}

// What a template was made by: the generator's scripts and the texts its
// files were searched for, which the copies rewrite.
QByteArray demoRecipe(bool large)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(demoGeneratorDigest());
    for (const QByteArray& form : demoForms(DemoHome::templateHome(large))) {
        hash.addData(form);
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result().toHex();
}

bool demoTemplateFresh(bool large)
{
    QFile stamp(demoStampPath(large));
    if (!stamp.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = stamp.readAll().split('\n');
    if (lines.size() < 2 || lines.at(0) != demoRecipe(large))
        return false;
    const QDateTime made = QDateTime::fromString(QString::fromLatin1(lines.at(1)), Qt::ISODate);
    const QDateTime now = QDateTime::currentDateTime();
    return made.isValid() && made.toLocalTime().date() == now.date() && made <= now.addSecs(60)
        && made.secsTo(now) < kDemoTemplateLifeSeconds
        && QFileInfo::exists(DemoHome::templateHome(large) + QStringLiteral("/.larkspan-demo-home"));
}

// Under the exclusive lock.
bool demoBuildTemplate(bool large, QString* problem)
{
    QDir folder(demoVariantFolder(large));
    if (!TestEnvironment::removeTree(QFile::encodeName(folder.path()))) {
        *problem = QStringLiteral("cannot remove the old template ") + folder.path();
        return false;
    }
    QDir().mkpath(folder.path());
    const QString home = DemoHome::templateHome(large);
    if (!demoRunGenerator(home, large, problem))
        return false;
    QList<QByteArray> holding;
    if (!demoFilesHolding(QFile::encodeName(home), demoForms(home), &holding)) {
        *problem = QStringLiteral("cannot read the template ") + home;
        return false;
    }
    QFile list(demoRewrittenListPath(large));
    QFile stamp(demoStampPath(large));
    // The stamp last: a template without it is made again.
    if (!list.open(QIODevice::WriteOnly) || list.write(holding.join('\0')) < 0 || !list.flush()
        || !stamp.open(QIODevice::WriteOnly)
        || stamp.write(demoRecipe(large) + '\n' + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n') < 0
        || !stamp.flush()) {
        *problem = QStringLiteral("cannot record the template in ") + folder.path();
        return false;
    }
    return true;
}

bool demoCopyTemplate(const QString& home, bool large, QString* problem)
{
    QFile list(demoRewrittenListPath(large));
    if (!list.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot read ") + list.fileName();
        return false;
    }
    const QByteArray listed = list.readAll();
    const QList<QByteArray> rewritten = listed.isEmpty() ? QList<QByteArray>{} : listed.split('\0');
    const QList<QByteArray> from = demoForms(DemoHome::templateHome(large));
    const QList<QByteArray> to = demoForms(home);
    QList<DemoHome::Rewrite> rewrites;
    for (qsizetype i = 0; i < from.size(); ++i)
        rewrites.append({from.at(i), to.at(i)});
    return DemoHome::copyTree(DemoHome::templateHome(large), home, rewritten, rewrites, problem);
}

} // namespace

namespace DemoHome {

QString templateHome(bool large)
{
    return demoVariantFolder(large) + QStringLiteral("/home");
}

bool copyTree(const QString& from, const QString& to, const QList<QByteArray>& rewritten,
              const QList<Rewrite>& rewrites, QString* problem)
{
    DemoCopier copier(QFile::encodeName(from), QFile::encodeName(to), rewritten, rewrites);
    if (copier.copy({}))
        return true;
    *problem = copier.problem();
    return false;
}

bool remakeTemplate(bool large, QString* problem)
{
    QDir().mkpath(demoTemplatesFolder());
    DemoTemplateLock lock(large);
    if (!lock.take(LOCK_EX)) {
        *problem = QStringLiteral("the template's lock was not free");
        return false;
    }
    const bool made = demoBuildTemplate(large, problem);
    lock.release();
    return made;
}

bool make(const QString& home, bool large, QString* problem)
{
    const QString absolute = QFileInfo(home).absoluteFilePath();
    if (!demoRewritable(absolute) || !demoRewritable(templateHome(large)))
        return demoRunGenerator(absolute, large, problem);
    QDir().mkpath(demoTemplatesFolder());
    DemoTemplateLock lock(large);
    if (!lock.take(LOCK_SH)) {
        *problem = QStringLiteral("the template's lock was not free");
        return false;
    }
    if (!demoTemplateFresh(large)) {
        lock.release();
        if (!lock.take(LOCK_EX)) {
            *problem = QStringLiteral("the template's lock was not free");
            return false;
        }
        // Another test may have made it while this one waited.
        if (!demoTemplateFresh(large) && !demoBuildTemplate(large, problem)) {
            lock.release();
            return false;
        }
    }
    const bool copied = demoCopyTemplate(absolute, large, problem);
    lock.release();
    return copied;
}

} // namespace DemoHome
