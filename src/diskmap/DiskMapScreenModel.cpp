/*
 * Presents a folder store and a whole-disk store to the screen as values ready to show. A change
 * in the folder store runs folderStateChanged, which rebuilds the three row models and then emits
 * folderChanged, on which the remaining properties are read afresh from the store. Actions go the
 * other way, straight to the store, and the row models follow only when it reports a change. Both
 * stores are held by guarded pointers that turn null when a store is destroyed, so getters and
 * actions test for that first.
 */
#include "diskmap/DiskMapScreenModel.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/TextCase.h"
#include "system/protection/SpaceMapRule.h"

#include <QVariantMap>

// The role names must match the keys folderStateChanged puts in its rows, since a role with no
// matching key reads as an invalid value. The models are children of this object and go with it.
DiskMapScreenModel::DiskMapScreenModel(QObject* parent)
    : QObject(parent)
    , m_listRows(new MapRowsModel({"name", "path", "shownPath", "relative", "color", "sizeText"}, this))
    , m_entries(new MapRowsModel(
          {"name", "path", "shownPath", "relative", "color", "sizeText", "isDir", "cleanable", "selected"}, this))
    , m_largeFiles(new MapRowsModel({"name", "path", "folder", "sizeText"}, this))
{
}

void DiskMapScreenModel::setFolder(AnalyzeStore* store)
{
    if (store == m_folder)
        return;
    QObject::disconnect(m_folderConnection);
    m_folder = store;
    // Starts from the prompt the new store already holds, before folderStateChanged below has the
    // question follow that store.
    m_question.start(store ? store->trashPrompt() : std::nullopt);
    if (store)
        m_folderConnection = connect(store, &AnalyzeStore::changed, this, &DiskMapScreenModel::folderStateChanged);
    // Called directly because a store just attached need not report a change soon. With a null
    // store it empties the lists.
    folderStateChanged();
    Q_EMIT storesChanged();
}

void DiskMapScreenModel::setWholeDisk(SpaceMapStore* store)
{
    if (store == m_wholeDisk)
        return;
    QObject::disconnect(m_revealConnection);
    m_wholeDisk = store;
    // The count found when the screen is built does not switch the pane.
    m_seenRevealGeneration = store ? store->revealGeneration() : 0;
    if (store)
        m_revealConnection = connect(store, &SpaceMapStore::revealed, this, &DiskMapScreenModel::wholeDiskRevealed);
    Q_EMIT storesChanged();
}

void DiskMapScreenModel::setPane(const QString& pane)
{
    // An unknown name is ignored and the current pane stays, so m_pane holds one of panes() at all
    // times.
    if (pane == m_pane || !panes().contains(pane))
        return;
    m_pane = pane;
    Q_EMIT paneChanged();
    // The Folder pane is built anew each time it comes back, and a new one
    // draws its entries as a treemap.
    if (m_pane == QLatin1String("folder"))
        setMode(QStringLiteral("treemap"));
}

void DiskMapScreenModel::setMode(const QString& mode)
{
    if (mode == m_mode || !modes().contains(mode))
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void DiskMapScreenModel::wholeDiskRevealed()
{
    // A signal that brings no new count is dropped, so a pane the user has since picked is not
    // switched again for the same reveal.
    if (!m_wholeDisk || m_wholeDisk->revealGeneration() == m_seenRevealGeneration)
        return;
    m_seenRevealGeneration = m_wholeDisk->revealGeneration();
    if (m_seenRevealGeneration >= 1)
        setPane(QStringLiteral("wholeDisk"));
}

// A size of 25 against a largest of 100 gives 0.25. The guard also keeps a zero largest from being
// divided by.
double DiskMapScreenModel::relative(qint64 size, qint64 largest)
{
    if (largest < 1)
        return 0;
    return double(size) / double(largest);
}

QString DiskMapScreenModel::oneLine(const QString& text)
{
    return TextCase::oneLine(text);
}

void DiskMapScreenModel::folderStateChanged()
{
    QList<QVariantMap> list;
    QList<QVariantMap> rows;
    QList<QVariantMap> files;
    if (m_folder) {
        const ZiveDiskScan& scan = m_folder->scan();
        // The first size is only a starting value; the loop looks at each entry, so the bars do
        // not depend on the store's order.
        qint64 largest = scan.entries.isEmpty() ? 1 : scan.entries.first().size;
        for (const ZiveDiskScan::Entry& e : scan.entries)
            largest = std::max(largest, e.size);
        const QString selected = selectedId();
        const QList<ColorToken>& series = PaletteTokens::series();
        rows.reserve(scan.entries.size());
        for (qsizetype i = 0; i < scan.entries.size(); ++i) {
            const ZiveDiskScan::Entry& e = scan.entries[i];
            // "path" stays exactly as the store has it, because open, toggle and reveal hand it
            // back as the key. "shownPath" is the cleaned copy for display and may not match any
            // entry.
            const QVariantMap row{{QStringLiteral("name"), oneLine(e.name)},
                                  {QStringLiteral("path"), e.path},
                                  {QStringLiteral("shownPath"), oneLine(e.path)},
                                  {QStringLiteral("relative"), relative(e.size, largest)},
                                  {QStringLiteral("color"), toString(series[i % series.size()])},
                                  {QStringLiteral("sizeText"), ByteFormat::string(double(e.size))},
                                  {QStringLiteral("isDir"), e.isDir},
                                  {QStringLiteral("cleanable"), e.cleanable},
                                  {QStringLiteral("selected"), !selected.isEmpty() && e.path == selected}};
            rows.append(row);
            // The short list takes the first kListRows entries, indexes 0 to 11, in the store's
            // order.
            if (i < kListRows)
                list.append(row);
        }
        for (const ZiveDiskScan::File& f : scan.largeFiles) {
            // "/a/b.iso" gives the folder "/a". "/b.iso" has its slash at 0 and a bare name has
            // none (-1), and both give "/".
            const qsizetype slash = f.path.lastIndexOf(QLatin1Char('/'));
            files.append(QVariantMap{{QStringLiteral("name"), oneLine(f.name)},
                                     {QStringLiteral("path"), f.path},
                                     {QStringLiteral("folder"), oneLine(slash > 0 ? f.path.left(slash) : QStringLiteral("/"))},
                                     {QStringLiteral("sizeText"), ByteFormat::string(double(f.size))}});
        }
    }
    // The models are filled before folderChanged goes out, so a handler of that signal finds rows
    // and properties describing the same state.
    m_listRows->setRows(std::move(list));
    m_entries->setRows(std::move(rows));
    m_largeFiles->setRows(std::move(files));
    Q_EMIT folderChanged();

    // Comes last, once the rows and properties already show the state the question belongs to.
    m_question.follow(m_folder.data());
}

LoadPhase DiskMapScreenModel::phase() const
{
    return m_folder ? m_folder->phase() : LoadPhase::idle();
}

bool DiskMapScreenModel::backEnabled() const
{
    return m_folder && !m_folder->trail().isEmpty();
}

QVariantList DiskMapScreenModel::breadcrumbs() const
{
    QVariantList list;
    if (!m_folder)
        return list;
    const QList<AnalyzeStore::Breadcrumb> crumbs = m_folder->breadcrumbs();
    // Only the last crumb is marked current: of three, the one at index 2.
    for (qsizetype i = 0; i < crumbs.size(); ++i)
        list.append(QVariantMap{{QStringLiteral("name"), oneLine(crumbs[i].name)},
                                {QStringLiteral("path"), crumbs[i].path},
                                {QStringLiteral("current"), i + 1 == crumbs.size()}});
    return list;
}

QString DiskMapScreenModel::totalsLine() const
{
    if (!m_folder)
        return {};
    const ZiveDiskScan& scan = m_folder->scan();
    return ByteFormat::string(double(scan.totalSize)) + QStringLiteral(" \u00B7 ") + QString::number(scan.totalFiles)
        + QStringLiteral(" files");
}

QVariantList DiskMapScreenModel::chartItems() const
{
    return m_folder ? TreemapItems::toVariant(m_folder->treemapItems()) : QVariantList{};
}

// Empty when nothing is selected, which is why the row builder tests for that before comparing
// paths.
QString DiskMapScreenModel::selectedId() const
{
    return m_folder && m_folder->selected() ? m_folder->selected()->path : QString();
}

bool DiskMapScreenModel::hasSelection() const
{
    return m_folder && m_folder->selected();
}

QString DiskMapScreenModel::selectionName() const
{
    return hasSelection() ? oneLine(m_folder->selected()->name) : QString();
}

QString DiskMapScreenModel::selectionPath() const
{
    return hasSelection() ? oneLine(m_folder->selected()->path) : QString();
}

QString DiskMapScreenModel::selectionSize() const
{
    return hasSelection() ? ByteFormat::string(double(m_folder->selected()->size)) : QString();
}

QString DiskMapScreenModel::refusalText() const
{
    return m_folder && m_folder->refusal() ? explanation(*m_folder->refusal()) : QString();
}

QString DiskMapScreenModel::cloudWarning() const
{
    return m_folder ? m_folder->cloudWarning().value_or(QString()) : QString();
}

bool DiskMapScreenModel::offersTrash() const
{
    // False while a move is under way, as is moveChecking, so neither state shows until the move
    // ends.
    return m_folder && m_folder->offersTrash() && !m_folder->isMoving();
}

bool DiskMapScreenModel::moveChecking() const
{
    return m_folder && m_folder->judging() && !m_folder->isMoving();
}

QString DiskMapScreenModel::trashFailure() const
{
    return m_folder ? m_folder->trashFailure().value_or(QString()) : QString();
}

QString DiskMapScreenModel::lastResult() const
{
    return m_folder ? m_folder->lastResult().value_or(QString()) : QString();
}

// Coming back to a folder that already has entries keeps its scan. One that was measured and found
// empty is measured again.
void DiskMapScreenModel::folderAppeared()
{
    if (m_folder && m_folder->scan().entries.isEmpty())
        m_folder->load();
}

void DiskMapScreenModel::retry()
{
    if (m_folder)
        m_folder->load();
}

void DiskMapScreenModel::goBack()
{
    if (m_folder)
        m_folder->goBack();
}

void DiskMapScreenModel::openCrumb(const QString& path)
{
    if (m_folder)
        m_folder->load(path);
}

void DiskMapScreenModel::open(const QString& path)
{
    if (!m_folder)
        return;
    // The entry is held here by value, so it stays valid even if opening it replaces the scan it
    // was found in.
    if (const std::optional<ZiveDiskScan::Entry> entry = m_folder->entry(path))
        m_folder->open(*entry);
}

void DiskMapScreenModel::toggle(const QString& path)
{
    if (!m_folder)
        return;
    // Tested before the lookup, so a selected path can be cleared even when it is no longer among
    // the entries.
    if (path == selectedId()) {
        m_folder->clearSelection();
        return;
    }
    if (const std::optional<ZiveDiskScan::Entry> entry = m_folder->entry(path))
        m_folder->select(*entry);
}

void DiskMapScreenModel::reveal(const QString& path)
{
    if (m_folder)
        m_folder->reveal(path);
}

void DiskMapScreenModel::requestTrash()
{
    if (m_folder)
        m_folder->requestTrash();
}
