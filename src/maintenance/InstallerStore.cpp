#include "maintenance/InstallerStore.h"

#include "maintenance/InstallersViewCopy.h"
#include "maintenance/TickedRows.h"
#include "maintenance/installers/InstallerScanner.h"
#include "platform/Afterwards.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

InstallerStore::System InstallerStore::realSystem()
{
    System system;
    system.scan = [] { return InstallerScanner::scan(); };
    system.trash = [](const QStringList& paths, const QHash<QString, double>& sizes,
                      const std::function<void(double)>& progress,
                      QObject* context) { return TrashService::trash(paths, sizes, progress, context); };
    system.reveal = TrashService::reveal;
    return system;
}

InstallerStore::InstallerStore(QObject* parent) : InstallerStore(realSystem(), parent) {}

InstallerStore::InstallerStore(System system, QObject* parent)
    : QObject(parent), m_system(std::move(system)), m_model(new InstallerRowModel(&m_files, this))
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
    if (ticked == 0)
        return QStringLiteral("off");
    return ticked == count() ? QStringLiteral("on") : QStringLiteral("mixed");
}

QList<InstallerStore::SourceTotal> InstallerStore::bySource() const
{
    QList<SourceTotal> totals;
    for (const InstallerFile& file : m_files) {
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
    if (!m_files.isEmpty())
        return QtFuture::makeReadyFuture();
    return rescan();
}

QFuture<void> InstallerStore::rescan()
{
    setPhase(LoadPhase::scanning(InstallersViewCopy::scanningMessage()));
    // A later scan replaces an earlier one still running: only the latest
    // request publishes.
    const quint64 generation = ++m_scanGeneration;
    return afterwards(this, QtConcurrent::run(m_system.scan), [this, generation](const QList<InstallerFile>& found) {
        if (generation != m_scanGeneration)
            return;
        publish(found);
        setPhase(LoadPhase::ready());
    });
}

void InstallerStore::publish(QList<InstallerFile> files)
{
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
        m_model->ticksChanged(i, i);
        Q_EMIT selectionChanged();
        return;
    }
}

void InstallerStore::selectAll(bool selected)
{
    if (m_files.isEmpty())
        return;
    for (InstallerFile& file : m_files)
        file.isSelected = selected;
    m_model->ticksChanged(0, m_files.size() - 1);
    Q_EMIT selectionChanged();
}

QFuture<void> InstallerStore::trashSelected()
{
    if (m_phase.isBusy())
        return QtFuture::makeReadyFuture();
    QStringList paths;
    QHash<QString, double> sizes;
    for (const InstallerFile& file : std::as_const(m_files)) {
        if (!file.isSelected)
            continue;
        paths.append(file.path);
        sizes.insert(file.path, file.bytes);
    }
    if (paths.isEmpty())
        return QtFuture::makeReadyFuture();
    setPhase(LoadPhase::working(InstallersViewCopy::movingMessage(int(paths.size())), 0));
    const QPointer<InstallerStore> self(this);
    const QFuture<TrashOutcome> moved = m_system.trash(
        paths, sizes,
        [self](double fraction) {
            if (self)
                self->setPhase(LoadPhase::working(InstallersViewCopy::movingMessage(), fraction));
        },
        this);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    afterwards(this, moved, [this, promise](const TrashOutcome& outcome) {
        m_lastResult = outcome.summary();
        Q_EMIT lastResultChanged();
        afterwards(this, rescan(), [promise] { promise->finish(); });
    });
    return promise->future();
}

void InstallerStore::reveal(const QStringList& paths) const
{
    m_system.reveal(paths);
}

void InstallerStore::setPhase(const LoadPhase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}
