/*
 * Builds a folder tree of files and hard links from one seeded random generator, or accepts the
 * one already there. The manifest is written last, after every file and link has been made, and a
 * later call compares its seed and entry count with the constants here before reusing the tree.
 * The build goes in a fixed order, folders, then files, then links, because files need folders to
 * go in and links need files to point to. All steps draw from the same generator, so an added or
 * moved draw changes everything after it.
 */
#include "TreeGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TreeGenerator {

namespace {

// Reuse is decided by kSeed and kEntries alone. A change to another constant, or to the draws,
// needs a new seed too, or an existing tree of the old shape is still accepted.
constexpr quint64 kSeed = 0x4C61726B7370616EULL;
constexpr qint64 kEntries = 300000;
constexpr qint64 kHardLinks = 300;
constexpr qint64 kSmallest = 1;
constexpr qint64 kSmallMost = 4096;
constexpr qint64 kLargeMost = 8 * 1024 * 1024;
constexpr qint64 kThreeYears = 3LL * 365 * 24 * 3600;

QString manifestPath(const QString& root)
{
    // Cleaning the path drops a trailing slash: "/a/tree/" gives "/a/tree.manifest", where the raw
    // text would give "/a/tree/.manifest", inside the tree.
    return QDir::cleanPath(root) + QStringLiteral(".manifest");
}

// Lines without exactly one "=" and unknown keys are skipped. A missing key or an unreadable
// number leaves 0, which then fails the comparison in ensure if it is the seed or the entry count.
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
        const qint64 value = parts[1].trimmed().toLongLong();
        if (parts[0] == "entries") manifest.entries = value;
        else if (parts[0] == "hardLinks") manifest.hardLinks = value;
        else if (parts[0] == "folders") manifest.folders = value;
        else if (parts[0] == "bytes") manifest.bytes = value;
        else if (parts[0] == "seed") manifest.seed = parts[1].trimmed().toULongLong();
    }
    return manifest;
}

// Writes at most 1 MiB per call and goes on after a short write, so 8 MiB takes at least eight
// calls. A length of 0 succeeds without writing, which is how empty files come about; a write that
// returns 0 counts as failure, so the loop cannot hang.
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

const char* const kStems[] = {"IMG_", "notes-", "report ", "data_", "track", "backup-", "invoice", "scan", "draft "};
const char* const kExtensions[] = {".jpg", ".txt", ".pdf", ".dat", ".mp3", ".log", ".png", ".json"};

} // namespace

std::optional<Manifest> ensure(const QString& rootText, QString& error)
{
    const QString root = QDir::cleanPath(rootText);
    const QFileInfo info(root);
    if (info.exists()) {
        std::optional<Manifest> manifest = readManifest(root);
        if (manifest && manifest->seed == kSeed && manifest->entries == kEntries)
            return manifest;
        // Hidden and System make dot files, broken links and special files count as content too,
        // so a folder that only looks empty is not built into.
        if (!QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            error = QStringLiteral("%1 holds something other than a complete tree of this benchmark (an interrupted build leaves no manifest: remove the folder to build again)")
                        .arg(root);
            return std::nullopt;
        }
    }
    if (!QDir().mkpath(root)) {
        error = QStringLiteral("cannot create %1").arg(root);
        return std::nullopt;
    }
    std::printf("building the tree in %s (once) ...\n", qPrintable(root));
    std::fflush(stdout);

    std::mt19937_64 random(kSeed);
    // Both ends are included. The distribution is made anew for each call, so nothing carries over
    // between draws but the generator's own state.
    const auto between = [&](qint64 low, qint64 high) {
        return std::uniform_int_distribution<qint64>(low, high)(random);
    };
    Manifest manifest;
    manifest.seed = kSeed;
    std::vector<std::string> holders; // folders that receive files
    const std::string base = QFile::encodeName(root).toStdString();
    const auto makeFolder = [&](const std::string& path) {
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        // Only folders made here are counted, so the root, made by mkpath, is left out.
        ++manifest.folders;
        return true;
    };
    for (int top = 0; top < 20; ++top) {
        const std::string topPath = base + "/Top " + std::to_string(top);
        if (!makeFolder(topPath))
            return error = QStringLiteral("cannot create folders in %1").arg(root), std::nullopt;
        const qint64 middles = between(5, 15);
        for (qint64 middle = 0; middle < middles; ++middle) {
            const std::string middlePath = topPath + "/Folder " + std::to_string(middle);
            makeFolder(middlePath);
            const qint64 leaves = between(5, 15);
            for (qint64 leaf = 0; leaf < leaves; ++leaf) {
                const std::string leafPath = middlePath + "/leaf-" + std::to_string(leaf);
                makeFolder(leafPath);
                // In this part only the leaves receive files; the two levels above hold nothing
                // but folders. With 5 to 15 at each level, 20 tops give between 500 and 4,500
                // leaves.
                holders.push_back(leafPath);
            }
        }
    }
    for (int chain = 0; chain < 20; ++chain) {
        std::string path = base + "/chain-" + std::to_string(chain);
        makeFolder(path);
        holders.push_back(path);
        // The depth includes the chain folder itself: a depth of 10 makes chain-N and level-1 to
        // level-9 below it. Unlike above, every level receives files.
        const qint64 depth = between(10, 20);
        for (qint64 level = 1; level < depth; ++level) {
            path += "/level-" + std::to_string(level);
            makeFolder(path);
            holders.push_back(path);
        }
    }

    // Filled once and shared: each file is a prefix of this block, so its length must cover the
    // largest size drawn. Filling takes one draw per byte, so changing kLargeMost also shifts all
    // the draws that follow.
    std::vector<char> content(static_cast<size_t>(kLargeMost));
    for (char& byte : content)
        byte = char(random());
    const qint64 now = qint64(std::time(nullptr));
    // The links are part of the total: 300,000 less 300 leaves 299,700 files to write.
    const qint64 files = kEntries - kHardLinks;
    std::vector<std::string> made;
    made.reserve(size_t(files));
    for (qint64 i = 0; i < files; ++i) {
        const std::string& folder = holders[size_t(between(0, qint64(holders.size()) - 1))];
        // The number i keeps names unique across the tree, so O_TRUNC never empties an earlier
        // file. The bounds 8 and 7 are the last indexes of the two arrays and must change with
        // them.
        const std::string name = std::string(kStems[between(0, 8)]) + std::to_string(i)
                                 + kExtensions[between(0, 7)];
        // One draw picks the size class: below 0.01 empty, below 0.95 small, the rest large. Large
        // sizes are drawn evenly on a log scale, so each doubling is about equally likely; 4,097
        // bytes to 8 MiB is some 11 doublings, so about one large file in 11 exceeds 4 MiB.
        const double pick = std::uniform_real_distribution<double>(0, 1)(random);
        qint64 size = 0;
        if (pick < 0.01)
            size = 0;
        else if (pick < 0.95)
            size = between(kSmallest, kSmallMost);
        else
            size = qint64(std::exp(std::uniform_real_distribution<double>(std::log(double(kSmallMost + 1)),
                                                                          std::log(double(kLargeMost)))(random)));
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || !writeAll(fd, content.data(), size)) {
            if (fd >= 0)
                ::close(fd);
            error = QStringLiteral("cannot write %1").arg(QString::fromStdString(path));
            return std::nullopt;
        }
        // Access time first, then modification time. They are set after the content, since writing
        // would move the modification time to the present. Braces evaluate left to right, which
        // fixes the order of the two draws.
        const timespec times[2] = {{now, 0}, {now - between(0, kThreeYears), long(between(0, 999999999))}};
        ::futimens(fd, times);
        ::close(fd);
        manifest.bytes += size;
        made.push_back(path);
        if (i % 20000 == 0) {
            std::printf("  %lld files\n", static_cast<long long>(i));
            std::fflush(stdout);
        }
    }
    // Each file gets at most one further link. A target already taken moves on to the next free
    // file, wrapping from the last to the first; the search ends because there are far more files
    // than links.
    std::vector<bool> linked(made.size(), false);
    for (qint64 link = 0; link < kHardLinks; ++link) {
        size_t target = size_t(between(0, qint64(made.size()) - 1));
        while (linked[target])
            target = (target + 1) % made.size();
        linked[target] = true;
        const std::string& folder = holders[size_t(between(0, qint64(holders.size()) - 1))];
        const std::string path = folder + "/link " + std::to_string(link) + ".dat";
        if (::link(made[target].c_str(), path.c_str()) != 0) {
            error = QStringLiteral("cannot link %1").arg(QString::fromStdString(path));
            return std::nullopt;
        }
    }
    // The sum is kEntries again, the value the next call compares. The byte total was added up per
    // file written, so links add nothing to it.
    manifest.entries = files + kHardLinks;
    manifest.hardLinks = kHardLinks;

    QFile file(manifestPath(root));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write the manifest %1").arg(manifestPath(root));
        return std::nullopt;
    }
    QTextStream out(&file);
    out << "seed=" << manifest.seed << "\nentries=" << manifest.entries << "\nhardLinks=" << manifest.hardLinks
        << "\nfolders=" << manifest.folders << "\nbytes=" << manifest.bytes << "\n";
    return manifest;
}

} // namespace TreeGenerator
