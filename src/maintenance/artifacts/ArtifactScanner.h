#pragma once

#include "maintenance/artifacts/ProjectArtifact.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Finds rebuildable build output in the user's projects ("node_modules",
// "target", "DerivedData"...), measures it and groups it into one row per
// project. Reads only: nothing is deleted and no engine command runs; the
// one thing taken from the cleanup engine is its list of project folders,
// ~/.config/zive/purge_paths. Every function blocks while it reads the disk:
// call them off the GUI thread (scanRoots() is one small read and a few
// existence tests).
namespace ArtifactScanner {

// One measured build-output folder.
struct Measurement {
    QString projectPath;
    QString kind; // the matched folder name, or "vendor/bundle"
    QString path;
    double bytes = 0; // allocated bytes, always above zero
    // The project's own date, else the folder's.
    std::optional<QDateTime> lastModified;
    // The folder as found (device, inode, type and birth time), when the
    // scan read it.
    std::optional<FileIdentity> identity;
    bool operator==(const Measurement&) const = default;
};

// Sizes folders given by their path bytes, answering each one's allocated
// bytes (0 for one that cannot be opened) in order. Callers pass System
// Junk's folder sizer, which measures them in parallel.
using Sizer = std::function<std::vector<double>(const std::vector<QByteArray>& folders)>;

// The sixteen folder names that are build output.
const QSet<QString>& artifactNames();
// The project folders searched when the engine's list names none.
const QStringList& defaultRoots();
// The engine's list of project folders under `home`.
QString scanPathsFile(const QString& home);

// The folders to search, in order: the engine's list, else the defaults
// that exist; in fixture mode only those inside the fixture home.
QStringList scanRoots();
// In fixture mode, the folders inside the fixture home; otherwise all.
QStringList confine(const QStringList& folders);

// The build-output folders under every root (at most `maxDepth` levels
// down) that the protection rules let go, measured, in the order found.
QList<Measurement> measurements(int maxDepth, const Sizer& sizer);
// When the project's own files last changed: its newest visible entry that
// is not build output.
std::optional<QDateTime> projectModificationDate(const QString& projectPath);

// The rows of the Dev Artifacts screen, largest first.
QList<ProjectArtifact> scan(int maxDepth, const Sizer& sizer, const QDateTime& now = QDateTime::currentDateTimeUtc());
// The rows of measured folders.
QList<ProjectArtifact> rows(const QList<Measurement>& measured, const QDateTime& now);
// One row; ticked when its newest date is absent or seven days old or
// more, unless `unticked`.
ProjectArtifact projectArtifact(const QString& projectPath, const QList<Measurement>& entries, bool unticked,
                                const QDateTime& now);

} // namespace ArtifactScanner
