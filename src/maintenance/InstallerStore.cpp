#include "maintenance/InstallerStore.h"

#include "maintenance/InstallersViewCopy.h"
#include "maintenance/TickedRows.h"
#include "maintenance/installers/InstallerScanner.h"
#include "system/protection/ListingProtection.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QPointer>

#include <algorithm>

InstallerStore::System InstallerStore::realSystem()
{
    System system;
    system.scan = [] { return InstallerScanner::scan(); };
    system.trash = [](const QStringList& paths, const QHash<QString, double>& sizes,
                      const QHash<QString, FileIdentity>& identities, const std::function<void(double)>& progress,
                      QObject* context) {
        // Each file is judged again on the moving thread just before it
        // moves, with the running programs as they are then (the process
        // table is never read here): one that became protected since the
        // scan stays.
        return TrashService::trash(paths, sizes, progress, context, identities,
                                   ListingProtection::mayMove(LarkspanRuntime::homeURL()));
    };
    system.reveal = TrashService::reveal;
    return system;
}

InstallerStore::InstallerStore(QObject* parent) : InstallerStore(realSystem(), parent) {}

// The model is given the address of m_files, which is declared before m_model and so already
// exists here. Later changes must go into this same list object.
InstallerStore::InstallerStore(System system, QObject* parent)
    : TickedRowStore(parent), m_system(std::move(system)), m_model(new InstallerRowModel(&m_files, this))
{
}

double InstallerStore::totalBytes() const
{
    return TickedRows::totalBytes(m_files);
}

double InstallerStore::selectedBytes() const
{
    return TickedRows::selectedBytes(m_files);
}

int InstallerStore::selectedCount() const
{
    return TickedRows::selectedCount(m_files);
}

QString InstallerStore::selectionState() const
{
    const int ticked = selectedCount();
    // Tested before the comparison below, since an empty list has 0 ticked of 0 files and would
    // otherwise answer "on".
    if (ticked == 0)
        return QStringLiteral("off");
    return ticked == count() ? QStringLiteral("on") : QStringLiteral("mixed");
}

QList<InstallerStore::SourceTotal> InstallerStore::bySource() const
{
    QList<SourceTotal> totals;
    for (const InstallerFile& file : m_files) {
        // Finds the folder's entry or opens one at zero. Files of 5, 3 and 4 bytes from A, B and A
        // give A 9 bytes in 2 files and B 3 bytes in 1.
        auto it = std::find_if(totals.begin(), totals.end(), [&](const SourceTotal& t) { return t.name == file.source; });
        if (it == totals.end())
            it = totals.insert(totals.end(), SourceTotal{file.source, 0, 0});
        it->bytes += file.bytes;
        ++it->count;
    }
    // Equal totals keep the order their folders were first met in.
    std::stable_sort(totals.begin(), totals.end(), [](const SourceTotal& a, const SourceTotal& b) { return a.bytes > b.bytes; });
    return totals;
}

QFuture<void> InstallerStore::load()
{
    // A scan that found nothing also leaves the list empty, so the next load scans again.
    if (!m_files.isEmpty())
        return QtFuture::makeReadyFuture();
    return rescan();
}

QFuture<void> InstallerStore::rescan()
{
    // The result replaces the whole list, so ticks set by hand since the last scan are lost.
    return scanLatest<QList<InstallerFile>>(InstallersViewCopy::scanningMessage(), m_system.scan,
                                            [this](const QList<InstallerFile>& found) { publish(found); });
}

void InstallerStore::publish(QList<InstallerFile> files)
{
    // Taken before the swap, as the old files are gone after it. The total is announced only when
    // it differs; the other two signals go out each time.
    const double before = totalBytes();
    m_model->replaceRows([&] { m_files = std::move(files); });
    Q_EMIT filesChanged();
    Q_EMIT selectionChanged();
    if (totalBytes() != before)
        Q_EMIT totalBytesChanged();
}

void InstallerStore::toggle(const QString& path)
{
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i].path != path)
            continue;
        m_files[i].isSelected = !m_files[i].isSelected;
        // Sent after the flip, because a view may read the new tick while the signal is being
        // delivered.
        m_model->ticksChanged(i, i);
        Q_EMIT selectionChanged();
        return;
    }
}

void InstallerStore::selectAll(bool selected)
{
    // Without this the last row reported below would be -1.
    if (m_files.isEmpty())
        return;
    for (InstallerFile& file : m_files)
        file.isSelected = selected;
    m_model->ticksChanged(0, m_files.size() - 1);
    Q_EMIT selectionChanged();
}

QFuture<void> InstallerStore::trashSelected()
{
    // A scan or move under way will replace the list, so no second move starts from it.
    if (phase().isBusy())
        return QtFuture::makeReadyFuture();
    QStringList paths;
    QHash<QString, double> sizes;
    QHash<QString, FileIdentity> identities;
    for (const InstallerFile& file : std::as_const(m_files)) {
        if (!file.isSelected)
            continue;
        paths.append(file.path);
        sizes.insert(file.path, file.bytes);
        // A file without a recorded identity is still in paths, so this table can be shorter than
        // the list.
        if (file.identity)
            identities.insert(file.path, *file.identity);
    }
    if (paths.isEmpty())
        return QtFuture::makeReadyFuture();
    // Set before the move is started, so that a progress report made early is not overwritten by
    // this 0.
    setPhase(LoadPhase::working(InstallersViewCopy::movingMessage(int(paths.size())), 0));
    // The progress function can outlive the store; the guarded pointer is then null and the report
    // is dropped.
    const QPointer<InstallerStore> self(this);
    const QFuture<TrashOutcome> moved = m_system.trash(
        paths, sizes, identities,
        [self](double fraction) {
            if (self)
                self->setPhase(LoadPhase::working(InstallersViewCopy::movingMessage(), fraction));
        },
        this);
    return keepSummaryThenRescan(moved, [this] { return rescan(); });
}

void InstallerStore::reveal(const QStringList& paths) const
{
    m_system.reveal(paths);
}

