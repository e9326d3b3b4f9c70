/*
 * Holds the build-output rows that a scan found and turns the ticked ones into a move to the
 * Trash. Scan results arrive through publish(), which replaces rows and roots together; toggle()
 * then changes single ticks in place. trashSelected() gathers paths, sizes and identities from the
 * ticked rows, hands them to the system and scans again. The model is given a pointer to the same
 * m_artifacts list, so changes to the rows go through it or are reported to it.
 */
#include "maintenance/PurgeStore.h"

#include "system/files/DirectorySize.h"
#include "maintenance/PurgeViewCopy.h"
#include "maintenance/TickedRows.h"
#include "maintenance/artifacts/ArtifactScanner.h"
#include "system/protection/ListingProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QDir>


namespace {

QFuture<void> done()
{
    return QtFuture::makeReadyFuture();
}

} // namespace

PurgeStore::System PurgeStore::realSystem()
{
    System system;
    // Depth 3 counts the root as level 1: under "~/dev" the scan lists "~/dev/a/b" and can find
    // "~/dev/a/b/target", but does not look inside "~/dev/a/b/c".
    system.scan = [] {
        // The roots are read here, off the GUI thread, with the scan that
        // searches them.
        return Scan{ArtifactScanner::scanRoots(), ArtifactScanner::scan(3, DirectorySize::folderSizes)};
    };
    system.trash = [](const QStringList& paths, const QHash<QString, double>& sizes,
                      const QHash<QString, FileIdentity>& identities, const std::function<void(double)>& progress,
                      QObject* context) {
        // Each folder is judged again on the moving thread just before it
        // moves, with the running programs as they are then (the process
        // table is never read here): one that became protected since the
        // scan (a program started from it, a swap file turned on in it)
        // stays.
        return TrashService::trash(paths, sizes, progress, context, identities,
                                   ListingProtection::mayMove(LarkspanRuntime::homeURL()));
    };
    system.reveal = TrashService::reveal;
    return system;
}

PurgeStore::PurgeStore(QObject* parent) : PurgeStore(realSystem(), parent) {}

// m_artifacts is declared before m_model, so the list already exists when the model takes its
// address.
PurgeStore::PurgeStore(System system, QObject* parent)
    : TickedRowStore(parent), m_system(std::move(system)), m_model(new ArtifactRowModel(&m_artifacts, this))
{
}

double PurgeStore::totalBytes() const
{
    return TickedRows::totalBytes(m_artifacts);
}

double PurgeStore::selectedBytes() const
{
    return TickedRows::selectedBytes(m_artifacts);
}

int PurgeStore::selectedCount() const
{
    return TickedRows::selectedCount(m_artifacts);
}

QFuture<void> PurgeStore::load()
{
    // A scan that found nothing also leaves the list empty, so the next load() scans again.
    if (!m_artifacts.isEmpty())
        return done();
    return rescan();
}

QFuture<void> PurgeStore::rescan()
{
    return scanLatest<Scan>(PurgeViewCopy::scanningMessage(), m_system.scan,
                            [this](const Scan& result) { publish(result); });
}

void PurgeStore::publish(Scan scan)
{
    // Summed before the swap, since the old rows are gone afterwards.
    const double before = totalBytes();
    m_model->replaceRows([&] { m_artifacts = std::move(scan.rows); });
    m_scanRoots = std::move(scan.roots);
    Q_EMIT artifactsChanged();
    Q_EMIT selectionChanged();
    if (totalBytes() != before)
        Q_EMIT totalBytesChanged();
}

void PurgeStore::toggle(const QString& id)
{
    for (qsizetype i = 0; i < m_artifacts.size(); ++i) {
        if (m_artifacts[i].id() != id)
            continue;
        m_artifacts[i].isSelected = !m_artifacts[i].isSelected;
        // Only the selection changes here: totalBytes() counts unticked rows too.
        m_model->tickChanged(i);
        Q_EMIT selectionChanged();
        return;
    }
}

QFuture<void> PurgeStore::trashSelected()
{
    if (phase().isBusy())
        return done();
    QStringList paths;
    QHash<QString, double> sizes;
    QHash<QString, FileIdentity> identities;
    for (const ProjectArtifact& row : std::as_const(m_artifacts)) {
        if (!row.isSelected)
            continue;
        for (const QString& path : row.paths) {
            // Only a whole path names the folder the scan found.
            if (!QDir::isAbsolutePath(path))
                continue;
            paths.append(path);
            // A row with sizes per folder gives each path its own, or 0 for a path it lacks.
            if (!row.pathBytes.isEmpty())
                sizes.insert(path, row.pathBytes.value(path, 0));
            if (const auto identity = row.pathIdentities.constFind(path); identity != row.pathIdentities.cend())
                identities.insert(path, identity.value());
        }
        // Without sizes per folder the row's whole size goes to its first path: 300 bytes over two
        // paths become one entry of 300, so the sum stays right.
        if (row.pathBytes.isEmpty() && !row.paths.isEmpty())
            sizes.insert(row.paths.first(), row.bytes);
    }
    // Must come before the phase changes: no rescan would follow to end the moving phase.
    if (paths.isEmpty())
        return done();
    setPhase(LoadPhase::working(PurgeViewCopy::movingMessage(), 0));
    const QFuture<TrashOutcome> moved = m_system.trash(
        paths, sizes, identities, [this](double fraction) { setPhase(LoadPhase::working(PurgeViewCopy::movingMessage(), fraction)); },
        this);
    // The rescan replaces the moving phase with scanning, then ready.
    return keepSummaryThenRescan(moved, [this] { return rescan(); });
}

void PurgeStore::reveal(const QStringList& paths) const
{
    m_system.reveal(paths);
}

