#include "maintenance/artifacts/ArtifactScanner.h"

#include "platform/BulkEntry.h"
#include "platform/ConfigLines.h"
#include "platform/DirectoryLister.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/ListingProtection.h"
#include "system/protection/SpaceMapProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include <sys/stat.h>

namespace ArtifactScanner {

namespace {

// Seven days: a project touched more recently keeps its build output.
constexpr qint64 kStaleMilliseconds = qint64(604'800) * 1000;

// One build-output folder found but not measured yet.
struct Located {
    QByteArray path;    // the folder, as the file system names it
    QString kind;
    QByteArray project; // the project folder it belongs to
    std::optional<QDateTime> modified;
    FileIdentity identity; // the folder as listed, with its birth time where its file system keeps one
};

// A folder's entries with the arena that holds their names.
struct Listed {
    std::vector<BulkEntry> entries;
    NameArena names;
};

Listed listFolder(const QByteArray& path)
{
    Listed listed;
    DirectoryLister lister;
    if (lister.open(path.toStdString()) != 0)
        return listed;
    const auto buffer = std::make_unique<unsigned char[]>(DirectoryLister::kBufferBytes);
    while (lister.readBatch(buffer.get(), listed.entries, listed.names).outcome == DirectoryLister::Outcome::more) {
    }
    return listed;
}

QString textOf(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QDateTime dateOf(double secondsSince1970)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000.0), Qt::UTC);
}

QByteArray child(const QByteArray& folder, std::string_view name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    path.append(name.data(), qsizetype(name.size()));
    return path;
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Text for a path that must also name the file again (for the move): only
// bytes that text carries unchanged qualify (a leading byte-order mark kept).
std::optional<QString> pathText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || QFile::encodeName(text) != bytes)
        return std::nullopt;
    return text;
}

// The engine's list as folders, in file order; nothing when it cannot be read.
std::optional<QStringList> listedFolders(const QString& home)
{
    const std::optional<QStringList> lines = ConfigLines::read(scanPathsFile(home));
    if (!lines)
        return std::nullopt;
    QStringList folders;
    for (const QString& line : *lines) {
        if (line == u"~")
            folders.append(home);
        else if (line.startsWith(QLatin1String("~/")))
            folders.append(SpaceMapProtection::lexical(home + line.mid(1)));
        else if (line.startsWith(QLatin1Char('/')))
            folders.append(SpaceMapProtection::lexical(line));
        // A relative line (or "~user") names no folder of its own: taken
        // against whatever folder the program happens to run in, it could
        // name anything.
    }
    return folders;
}

// Existing folders by where their links lead, so that a folder reached
// through a link is searched where it is, and confinement sees that place.
QStringList existingResolved(const QStringList& folders)
{
    QStringList existing;
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder))
            existing.append(SpaceMapProtection::resolve(folder));
    }
    return existing;
}

void walk(const QByteArray& folder, int depth, int maxDepth, std::vector<Located>& found)
{
    if (depth > maxDepth)
        return;
    const QByteArray parentName = nameOf(folder);
    const Listed listed = listFolder(folder);
    for (const BulkEntry& entry : listed.entries) {
        // A link is never followed and never offered: only folders count.
        if (entry.errored || entry.kind != BulkKind::directory)
            continue;
        const QByteArray path = child(folder, entry.name);
        const QString name = textOf(entry.name);
        QString kind;
        if (artifactNames().contains(name))
            kind = name;
        else if (entry.name == "bundle" && parentName == "vendor")
            kind = QStringLiteral("vendor/bundle");
        if (kind.isEmpty()) {
            if (!entry.name.starts_with('.'))
                walk(path, depth + 1, maxDepth, found);
            continue;
        }
        const QByteArray project = kind == u"vendor/bundle" ? parentOf(folder) : folder;
        FileIdentity identity;
        identity.device = entry.device;
        identity.inode = entry.fileID;
        identity.mode = S_IFDIR;
        // A folder made under its name after it is removed (a rebuild) may be
        // given its inode number: its birth time tells them apart.
        if (const std::optional<FileIdentity> born = FileIdentities::atPath(path); born && born->sameItem(identity))
            identity.birth = born->birth;
        found.push_back(Located{path, kind, project, dateOf(entry.modified), identity});
    }
}

} // namespace

const QSet<QString>& artifactNames()
{
    static const QSet<QString> names{
        QStringLiteral("node_modules"), QStringLiteral("target"),       QStringLiteral(".build"),
        QStringLiteral("build"),        QStringLiteral("dist"),         QStringLiteral(".next"),
        QStringLiteral(".nuxt"),        QStringLiteral("venv"),         QStringLiteral(".venv"),
        QStringLiteral("__pycache__"),  QStringLiteral("Pods"),         QStringLiteral("DerivedData"),
        QStringLiteral(".gradle"),      QStringLiteral(".parcel-cache"), QStringLiteral(".turbo"),
        QStringLiteral("vendor/bundle"),
    };
    return names;
}

const QStringList& defaultRoots()
{
    static const QStringList roots{QStringLiteral("~/Projects"), QStringLiteral("~/GitHub"), QStringLiteral("~/dev"),
                                   QStringLiteral("~/Developer"), QStringLiteral("~/Code"), QStringLiteral("~/Work"),
                                   QStringLiteral("~/src")};
    return roots;
}

QString scanPathsFile(const QString& home)
{
    return QDir::cleanPath(home + QStringLiteral("/.config/zive/purge_paths"));
}

QStringList scanRoots()
{
    const QString home = LarkspanRuntime::homeURL();
    if (const std::optional<QStringList> listed = listedFolders(home)) {
        const QStringList existing = existingResolved(*listed);
        if (!existing.isEmpty())
            return confine(existing);
    }
    const bool fixture = LarkspanRuntime::confinesDeletes();
    const QString base = fixture ? home : QDir::homePath();
    QStringList defaults;
    for (const QString& entry : defaultRoots())
        defaults.append(SpaceMapProtection::lexical(base + entry.mid(1)));
    const QStringList existing = existingResolved(defaults);
    return fixture ? confine(existing) : existing;
}

QStringList confine(const QStringList& folders)
{
    const std::optional<QString> fixture = LarkspanRuntime::fixtureHome();
    if (!fixture)
        return folders;
    // The fixture as written and as its links resolve, since roots are
    // searched where their links lead.
    const QStringList homes{SpaceMapProtection::lexical(*fixture), SpaceMapProtection::resolve(*fixture)};
    QStringList kept;
    for (const QString& folder : folders) {
        const QString standard = SpaceMapProtection::lexical(folder);
        const bool inside = std::any_of(homes.cbegin(), homes.cend(), [&](const QString& f) {
            return standard == f || standard.startsWith(f + QLatin1Char('/'));
        });
        if (inside)
            kept.append(folder);
    }
    return kept;
}

QList<Measurement> measurements(int maxDepth, const Sizer& sizer)
{
    // The engine's list may name "/" or another person's home, and a build
    // folder may hold a running program: what the protection rules keep in
    // place is never offered, in fixture homes too.
    const ListingProtection::Facts facts = ListingProtection::Facts::read(LarkspanRuntime::homeURL());
    std::vector<Located> found;
    for (const QString& root : scanRoots())
        walk(QFile::encodeName(root), 1, maxDepth, found);

    // A folder reached through two roots (nested, repeated or linked) is
    // one folder: measured and listed once.
    std::set<std::pair<quint64, quint64>> seen;
    std::vector<Located> located;
    std::vector<QByteArray> folders;
    for (Located& l : found) {
        if (!seen.insert({l.identity.device, l.identity.inode}).second)
            continue;
        const std::optional<QString> path = pathText(l.path);
        // A name that text cannot carry could not be named again for the move.
        if (!path || ListingProtection::keepsInPlace(*path, facts))
            continue;
        folders.push_back(l.path);
        located.push_back(std::move(l));
    }
    const std::vector<double> sizes = folders.empty() ? std::vector<double>{} : sizer(folders);
    QList<Measurement> measured;
    for (size_t i = 0; i < located.size() && i < sizes.size(); ++i) {
        if (!(sizes[i] > 0))
            continue;
        const Located& l = located[i];
        // The project's path is the start of the folder's, so text carries it too.
        const QString projectPath = pathText(l.project).value_or(QString());
        std::optional<QDateTime> date = projectModificationDate(projectPath);
        measured.append(
            Measurement{projectPath, l.kind, *pathText(l.path), sizes[i], date ? date : l.modified, l.identity});
    }
    return measured;
}

std::optional<QDateTime> projectModificationDate(const QString& projectPath)
{
    std::optional<double> newest;
    const Listed listed = listFolder(QFile::encodeName(projectPath));
    for (const BulkEntry& entry : listed.entries) {
        if (entry.errored || entry.name.starts_with('.') || artifactNames().contains(textOf(entry.name)))
            continue;
        if (!newest || entry.modified > *newest)
            newest = entry.modified;
    }
    if (!newest)
        return std::nullopt;
    return dateOf(*newest);
}

QList<ProjectArtifact> scan(int maxDepth, const Sizer& sizer, const QDateTime& now)
{
    return rows(measurements(maxDepth, sizer), now);
}

QList<ProjectArtifact> rows(const QList<Measurement>& measured, const QDateTime& now)
{
    QStringList projects;
    QHash<QString, QList<Measurement>> ordinary;
    QHash<QString, QList<Measurement>> venvs;
    for (const Measurement& m : measured) {
        if (!ordinary.contains(m.projectPath) && !venvs.contains(m.projectPath))
            projects.append(m.projectPath);
        (m.kind == u".venv" ? venvs : ordinary)[m.projectPath].append(m);
    }
    QList<ProjectArtifact> result;
    for (const QString& project : std::as_const(projects)) {
        if (ordinary.contains(project))
            result.append(projectArtifact(project, ordinary.value(project), false, now));
        if (venvs.contains(project))
            result.append(projectArtifact(project, venvs.value(project), true, now));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ProjectArtifact& a, const ProjectArtifact& b) { return a.bytes > b.bytes; });
    return result;
}

ProjectArtifact projectArtifact(const QString& projectPath, const QList<Measurement>& entries, bool unticked,
                                const QDateTime& now)
{
    ProjectArtifact row;
    for (const Measurement& m : entries) {
        if (m.lastModified && (!row.lastModified || *m.lastModified > *row.lastModified))
            row.lastModified = m.lastModified;
        row.kinds.append(m.kind);
        row.bytes += m.bytes;
        row.pathBytes[m.path] += m.bytes;
        if (m.identity)
            row.pathIdentities.insert(m.path, *m.identity);
    }
    const bool stale = !row.lastModified || row.lastModified->msecsTo(now) >= kStaleMilliseconds;
    row.isSelected = stale && !unticked;
    row.projectPath = projectPath;
    row.projectName = QFileInfo(projectPath).fileName();
    row.kinds.sort();
    for (const Measurement& m : entries)
        row.paths.append(m.path);
    row.paths.sort();
    return row;
}

} // namespace ArtifactScanner
