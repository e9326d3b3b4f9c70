/*
 * Fills a folder with nested folders, files, hard links and pairs of copies drawn from a seed, and
 * records the totals in a small text file so that later runs can reuse the tree. ensure is the way
 * in for reuse: it answers a matching tree's manifest or has build make the tree. build hands the
 * work to a Builder, which makes folders first because every later step picks its folder from
 * m_holders, then files, links to those files and pairs, and sums the allocated blocks last. The
 * steps share one random generator, so adding, dropping or reordering a draw changes the tree a
 * seed gives.
 */
#include "trees/BenchTree.h"

#include "platform/FolderRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BenchTree {

namespace {

// cleanPath drops a trailing slash, so "/tmp/tree/" and "/tmp/tree" both give
// "/tmp/tree.manifest". The file lies beside the tree, not in it, and so does not disturb the
// totals a scan of the tree must find.
QString manifestPath(const QString& root)
{
    return QDir::cleanPath(root) + QStringLiteral(".manifest");
}

// Answers nullopt only when the file cannot be opened. Lines without exactly one '=' and unknown
// keys are passed over, a missing key leaves the field's default, and a number that does not parse
// reads as 0, so the caller has to compare the fields before relying on them.
std::optional<Manifest> readManifest(const QString& root)
{
    QFile file(manifestPath(root));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Manifest manifest;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('=');
        if (parts.size() != 2)
            continue;
        const QByteArray value = parts[1].trimmed();
        const QByteArray& key = parts[0];
        if (key == "seed") manifest.seed = value.toULongLong();
        else if (key == "entries") manifest.entries = value.toLongLong();
        else if (key == "hardLinks") manifest.hardLinks = value.toLongLong();
        else if (key == "notUtf8Every") manifest.notUtf8Every = value.toLongLong();
        else if (key == "notUtf8Names") manifest.notUtf8Names = value.toLongLong();
        else if (key == "folders") manifest.folders = value.toLongLong();
        else if (key == "bytes") manifest.bytes = value.toLongLong();
        else if (key == "allocated") manifest.allocated = value.toLongLong();
    }
    return manifest;
}

bool writeManifest(const QString& root, const Manifest& manifest)
{
    QFile file(manifestPath(root));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "seed=" << manifest.seed << "\nentries=" << manifest.entries << "\nhardLinks=" << manifest.hardLinks
        << "\nnotUtf8Every=" << manifest.notUtf8Every << "\nnotUtf8Names=" << manifest.notUtf8Names
        << "\nfolders=" << manifest.folders << "\nbytes=" << manifest.bytes << "\nallocated=" << manifest.allocated
        << "\n";
    // The text may still sit in the stream's buffer; without the flush, the status could be Ok
    // before a failed write shows.
    out.flush();
    return out.status() == QTextStream::Ok;
}

// Loops because write may take fewer bytes than offered; each call offers at most 1 MiB. A length
// of 0 succeeds without writing, and on failure part of the data may already be in the file.
bool writeAll(int fd, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qint64>(length, 1 << 20)));
        if (written <= 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// makeFiles picks from these two lists with inclusive bounds written as numbers (0 to 8 and 0 to
// 7). A longer list needs its bound raised to be used, a shorter one needs it lowered, and either
// change alters the names a seed gives.
const char* const kStems[] = {"IMG_", "notes-", "report ", "data_", "track", "backup-", "invoice", "scan", "draft "};
const char* const kExtensions[] = {".jpg", ".txt", ".pdf", ".dat", ".mp3", ".log", ".png", ".json"};

// A lead byte of a three-byte sequence followed by no continuation byte: the
// name is not UTF-8 whatever follows.
constexpr char kNotUtf8[] = "\xE9";

// Good for one run: the manifest and the path lists start empty and only grow. When a step fails,
// what was already created stays on disk.
class Builder {
public:
    Builder(const QString& root, const Shape& shape)
        : m_shape(shape), m_base(QFile::encodeName(root).toStdString()), m_random(shape.seed)
    {
        m_manifest.seed = shape.seed;
        m_manifest.notUtf8Every = shape.notUtf8Every;
    }

    std::optional<Manifest> run(QString& error)
    {
        if (!makeFolders() || m_holders.empty())
            return error = QStringLiteral("cannot create folders in %1").arg(QString::fromStdString(m_base)),
                   std::nullopt;
        if (!makeFiles(error) || !makeLinks(error) || !makePairs(error))
            return std::nullopt;
        // Hard links are in m_entries too, so a file with one extra link adds its blocks twice:
        // this is the sum with every link counted, and folders are left out. st_blocks counts
        // units of 512 bytes whatever the file system's block size.
        for (const std::string& path : m_entries) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0)
                m_manifest.allocated += qint64(st.st_blocks) * 512;
        }
        return m_manifest;
    }

private:
    qint64 between(qint64 low, qint64 high)
    {
        return std::uniform_int_distribution<qint64>(low, high)(m_random);
    }
    // A range whose high is 0 means "none" and takes nothing from the generator, so the draws
    // after it do not shift.
    qint64 drawn(const Range& range) { return range.high > 0 ? between(range.low, range.high) : 0; }

    // Also counts the name, so it must be called once for each name made. With notUtf8Every = 3
    // the indexes 0, 3, 6 and so on are odd; 0 turns odd names off. Folders and files are numbered
    // separately, each from 0.
    bool takesOddName(qint64 index)
    {
        const bool odd = m_shape.notUtf8Every > 0 && index % m_shape.notUtf8Every == 0;
        m_manifest.notUtf8Names += odd ? 1 : 0;
        return odd;
    }

    bool makeFolder(const std::string& path)
    {
        // A folder that is already there is accepted and counted like a new one.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        ++m_manifest.folders;
        return true;
    }

    // A folder that receives files; every n-th one has a name that is not UTF-8.
    void makeHolder(const std::string& parent, const std::string& name, std::string* made = nullptr)
    {
        const std::string path = parent + "/" + name + (takesOddName(qint64(m_holders.size())) ? kNotUtf8 : "");
        if (makeFolder(path))
            m_holders.push_back(path);
        // Assigned last because makeFolders passes the same string as parent and made when it goes
        // down a chain; parent must not change before path is built from it.
        if (made)
            *made = path;
    }

    // Only the deepest level asked for receives files: the tops without middles, the middles
    // without leaves, otherwise the leaves. In the chains every level receives them.
    bool makeFolders()
    {
        const bool middles = m_shape.middles.high > 0;
        const bool leaves = middles && m_shape.leaves.high > 0;
        for (qint64 top = 0; top < m_shape.tops; ++top) {
            const std::string name = "Top " + std::to_string(top);
            if (!middles) {
                makeHolder(m_base, name);
                continue;
            }
            const std::string topPath = m_base + "/" + name;
            if (!makeFolder(topPath))
                return false;
            const qint64 middleCount = drawn(m_shape.middles);
            for (qint64 middle = 0; middle < middleCount; ++middle) {
                const std::string middleName = "Folder " + std::to_string(middle);
                if (!leaves) {
                    makeHolder(topPath, middleName);
                    continue;
                }
                const std::string middlePath = topPath + "/" + middleName;
                makeFolder(middlePath);
                const qint64 leafCount = drawn(m_shape.leaves);
                for (qint64 leaf = 0; leaf < leafCount; ++leaf)
                    makeHolder(middlePath, "leaf-" + std::to_string(leaf));
            }
        }
        for (qint64 chain = 0; chain < m_shape.chains; ++chain) {
            std::string path;
            makeHolder(m_base, "chain-" + std::to_string(chain), &path);
            // The chain folder itself is the first level, so a depth of 12 adds level-1 to
            // level-11, each inside the one before.
            const qint64 depth = drawn(m_shape.chainDepth);
            for (qint64 level = 1; level < depth; ++level)
                makeHolder(path, "level-" + std::to_string(level), &path);
        }
        return true;
    }

    // One draw picks the class. With shares of 0.01 and 0.94, a pick below 0.01 gives an empty
    // file, one below 0.95 a small size, and the rest a large one. A largeMost no greater than
    // smallMost turns large files off.
    qint64 drawSize()
    {
        const double pick = std::uniform_real_distribution<double>(0, 1)(m_random);
        if (pick < m_shape.emptyShare)
            return 0;
        if (pick < m_shape.emptyShare + m_shape.smallShare || m_shape.largeMost <= m_shape.smallMost)
            return between(m_shape.smallest, m_shape.smallMost);
        // Drawing the logarithm evenly makes each doubling of size equally likely. Between 4097
        // bytes and 8 MiB, half of the large files stay below about 185 KB, where an even draw of
        // the size would put that middle near 4 MiB.
        const double low = std::log(double(m_shape.smallMost + 1));
        const double high = std::log(double(m_shape.largeMost));
        return qint64(std::exp(std::uniform_real_distribution<double>(low, high)(m_random)));
    }

    bool makeFiles(QString& error)
    {
        // Every file is the beginning of this one buffer, so two files of equal size have equal
        // bytes. It must hold the largest size drawSize can answer. Filling it takes one draw a
        // byte, so changing smallMost or largeMost also shifts all later draws.
        std::vector<char> content(size_t(std::max(m_shape.smallMost, m_shape.largeMost)));
        for (char& byte : content)
            byte = char(m_random());
        const qint64 now = qint64(std::time(nullptr));
        // The links are part of the shape's file count: 300000 files with 300 hard links means
        // 299700 files made here and 300 names added by makeLinks.
        const qint64 files = m_shape.files - m_shape.hardLinks;
        m_made.reserve(size_t(std::max<qint64>(files, 0)));
        for (qint64 i = 0; i < files; ++i) {
            // With filesPerFolder = 100, files 0 to 99 go to the first holder, 100 to 199 to the
            // second, and after the last holder it starts again. Otherwise each file draws its
            // holder.
            const std::string& folder =
                m_shape.filesPerFolder > 0
                    ? m_holders[size_t((i / m_shape.filesPerFolder) % qint64(m_holders.size()))]
                    : m_holders[size_t(between(0, qint64(m_holders.size()) - 1))];
            // The extension is drawn before the stem: the order the first
            // trees were made in, so a seed still makes the same tree.
            const char* extension = kExtensions[between(0, 7)];
            const char* stem = kStems[between(0, 8)];
            // The index makes the name unique, so no two files collide in a folder whatever stem
            // and extension are drawn.
            const std::string name =
                std::string(stem) + (takesOddName(i) ? kNotUtf8 : "") + std::to_string(i) + extension;
            const qint64 size = drawSize();
            const std::string path = folder + "/" + name;
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || !writeAll(fd, content.data(), size)) {
                if (fd >= 0)
                    ::close(fd);
                error = QStringLiteral("cannot write %1").arg(QFile::decodeName(QByteArray::fromStdString(path)));
                return false;
            }
            if (m_shape.modifiedSpread > 0) {
                // Access time, then modification time. They are set after the content, since a
                // later write would move the modification time again. Ages are counted back from
                // the build's start, so a seed repeats the ages, not the dates.
                const timespec times[2] = {{now, 0},
                                           {now - between(0, m_shape.modifiedSpread), long(between(0, 999999999))}};
                ::futimens(fd, times);
            }
            ::close(fd);
            // Each distinct file counts once; makeLinks adds entries but no bytes.
            m_manifest.bytes += size;
            m_made.push_back(path);
            m_entries.push_back(path);
            if (files >= 100000 && i % 20000 == 0) {
                std::printf("  %lld files\n", static_cast<long long>(i));
                std::fflush(stdout);
            }
        }
        m_manifest.entries = files;
        return true;
    }

    bool makeLinks(QString& error)
    {
        // Without files, the step succeeds only if no links were asked for.
        if (m_made.empty())
            return m_shape.hardLinks <= 0 || (error = QStringLiteral("no file to link to"), false);
        std::vector<bool> linked(m_made.size(), false);
        for (qint64 link = 0; link < m_shape.hardLinks; ++link) {
            // Steps on from the drawn file to the next one without a link, so no file gets a
            // second link before every file has one. Once all are linked, the search goes full
            // circle and keeps the drawn file.
            size_t target = size_t(between(0, qint64(m_made.size()) - 1));
            for (size_t tried = 0; linked[target] && tried < m_made.size(); ++tried)
                target = (target + 1) % m_made.size();
            linked[target] = true;
            const std::string& folder = m_holders[size_t(between(0, qint64(m_holders.size()) - 1))];
            const std::string path = folder + "/link " + std::to_string(link) + ".dat";
            if (::link(m_made[target].c_str(), path.c_str()) != 0) {
                error = QStringLiteral("cannot link %1").arg(QFile::decodeName(QByteArray::fromStdString(path)));
                return false;
            }
            m_entries.push_back(path);
        }
        m_manifest.entries += m_shape.hardLinks;
        m_manifest.hardLinks = m_shape.hardLinks;
        return true;
    }

    // makeFiles does not use this because it needs the descriptor still open to set the times.
    bool writeFile(const std::string& path, const char* data, qint64 size, QString& error)
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && writeAll(fd, data, size);
        if (fd >= 0)
            ::close(fd);
        if (!written)
            error = QStringLiteral("cannot write %1").arg(QFile::decodeName(QByteArray::fromStdString(path)));
        return written;
    }

    // Pairs of copies, and of near copies, each pair with bytes of its own.
    bool makePairs(QString& error)
    {
        const qint64 pairs = m_shape.copyPairs + m_shape.endTwins + m_shape.middleTwins;
        if (pairs <= 0)
            return true;
        std::vector<char> content(size_t(std::max<qint64>(m_shape.copySize.high, 1)));
        for (qint64 pair = 0; pair < pairs; ++pair) {
            const qint64 size = std::max<qint64>(drawn(m_shape.copySize), 2);
            for (qint64 i = 0; i < size; ++i)
                content[size_t(i)] = char(m_random());
            // Pairs are numbered through all three kinds: with 3 copies, 2 end twins and 1 middle
            // twin, pairs 0 to 2 are copies, 3 and 4 differ at the end and 5 in the middle.
            const char* kind = pair < m_shape.copyPairs ? "copy" : pair < m_shape.copyPairs + m_shape.endTwins ? "end" : "middle";
            for (int copy = 0; copy < 2; ++copy) {
                const std::string& folder = m_holders[size_t(between(0, qint64(m_holders.size()) - 1))];
                const std::string path = folder + "/" + kind + " " + std::to_string(pair) + "-" + std::to_string(copy) + ".bin";
                if (copy == 1 && pair >= m_shape.copyPairs) {
                    const size_t at = pair < m_shape.copyPairs + m_shape.endTwins ? size_t(size - 1) : size_t(size / 2);
                    // XOR with a value other than zero always changes the byte, so the second file
                    // differs in exactly one place: for 10 bytes, at offset 9 or 5. The size stays
                    // equal, so only the content tells the two apart.
                    content[at] = char(content[at] ^ 0x5A);
                }
                if (!writeFile(path, content.data(), size, error))
                    return false;
                m_entries.push_back(path);
            }
            m_manifest.bytes += 2 * size;
        }
        m_manifest.entries += 2 * pairs;
        return true;
    }

    const Shape m_shape;
    const std::string m_base;
    std::mt19937_64 m_random;
    Manifest m_manifest;
    std::vector<std::string> m_holders; // folders that receive files
    std::vector<std::string> m_made;    // the distinct files
    std::vector<std::string> m_entries; // every file entry, links included
};

} // namespace

// Does not look at what the folder already holds and writes no manifest; ensure does both.
std::optional<Manifest> build(const QString& rootText, const Shape& shape, QString& error)
{
    const QString root = QDir::cleanPath(rootText);
    if (!QDir().mkpath(root)) {
        error = QStringLiteral("cannot create %1").arg(root);
        return std::nullopt;
    }
    return Builder(root, shape).run(error);
}

std::optional<Manifest> ensure(const QString& rootText, const Shape& shape, QString& error)
{
    const QString root = QDir::cleanPath(rootText);
    if (QFileInfo::exists(root)) {
        const std::optional<Manifest> manifest = readManifest(root);
        // Only these four fields are compared. A shape that differs just in its folder or size
        // ranges still gets the existing tree; removing the folder forces a new one.
        if (manifest && manifest->seed == shape.seed && manifest->entries == shape.entries()
            && manifest->hardLinks == shape.hardLinks && manifest->notUtf8Every == shape.notUtf8Every)
            return manifest;
        // An existing empty folder is built in. Hidden and System make dot files, broken links and
        // special files count as content too.
        if (!QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            error = QStringLiteral("%1 holds something other than a complete tree of this benchmark (an interrupted build leaves no manifest: remove the folder to build again)")
                        .arg(root);
            return std::nullopt;
        }
    }
    std::printf("building the tree in %s (once) ...\n", qPrintable(root));
    std::fflush(stdout);
    const std::optional<Manifest> manifest = build(root, shape, error);
    if (!manifest)
        return std::nullopt;
    // Written only once build has succeeded, so a run that fails or is cut short during the build
    // does not record its tree as complete.
    if (!writeManifest(root, *manifest)) {
        error = QStringLiteral("cannot write the manifest %1").arg(manifestPath(root));
        return std::nullopt;
    }
    return manifest;
}

// Only the folder is passed on, not the manifest beside it. ensure looks for the folder before it
// reads the manifest, so a manifest without its folder leads to a new build.
bool remove(const QString& root)
{
    return FolderRemoval::removeTree(root);
}

Shape diskScanShape()
{
    Shape shape;
    shape.seed = 0x4C61726B7370616EULL;
    shape.files = 300000;
    shape.hardLinks = 300;
    shape.tops = 20;
    // With 20 tops, these ranges give 100 to 300 middle folders and 500 to 4500 leaves.
    shape.middles = {5, 15};
    shape.leaves = {5, 15};
    shape.chains = 20;
    shape.chainDepth = {10, 20};
    // The two shares leave 5 % of the files for the large sizes above smallMost.
    shape.emptyShare = 0.01;
    shape.smallShare = 0.94;
    shape.smallest = 1;
    shape.smallMost = 4096;
    shape.largeMost = 8 * 1024 * 1024;
    // Three years of 365 days in seconds: 94,608,000.
    shape.modifiedSpread = 3LL * 365 * 24 * 3600;
    return shape;
}

} // namespace BenchTree
