/*
 * Turns the state of a SpaceMapStore into the texts, numbers, flags and tile list that the
 * whole-disk pane binds to, and passes the pane's button presses back to the store. It keeps no
 * copy of that state: each getter reads the store again, and one changed() signal, raised by
 * either store signal, tells the bindings to do so. Without a store the getters answer with empty
 * or neutral values and the store actions do nothing. Display text that comes from the disk is
 * cleaned on the way out, while the paths used as ids stay raw so that they still match the tree.
 */
#include "diskmap/SpaceMapScreenModel.h"

#include "design/ColorToken.h"
#include "design/formats/AvailableSpace.h"
#include "design/formats/ByteFormat.h"
#include "diskmap/DiskMapScreenModel.h"
#include "diskmap/TreemapItem.h"
#include "diskmap/services/SpaceMapTree.h"
#include "platform/HostLayout.h"
#include "platform/SystemSettings.h"
#include "system/protection/SpaceMapRule.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashService.h"

#include <QVariantMap>

namespace {

// Children past the first 24, in the order displayedChildren() gives them, get no tile: a folder
// of 30 shows 24.
constexpr int kTileLimit = 24;

// Turns a negative count into 0, so -5 gives 0. The callers that cast to an unsigned type depend
// on it, since a negative value would wrap round to a huge size.
qint64 notNegative(qint64 value)
{
    return std::max<qint64>(value, 0);
}

// Names and paths come from the disk: shown on one line, without the
// direction marks that could reorder what the user reads.
QString shownText(const QString& text)
{
    return DiskMapScreenModel::oneLine(text);
}

} // namespace

SpaceMapScreenModel::SpaceMapScreenModel(QObject* parent) : QObject(parent) {}

// Setting the same store again returns early, so the signals are not connected twice and the
// pending question is left alone.
void SpaceMapScreenModel::setStore(SpaceMapStore* store)
{
    if (store == m_store)
        return;
    // The old store may live on, and without this its signals would still refresh a pane that now
    // shows another store. as_const keeps the loop from detaching the shared list.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    // m_store is a QPointer and turns null by itself when the store is destroyed, which is why the
    // getters test it each time they run.
    m_store = store;
    // The question pending when the pane appears is not asked again.
    m_question.start(store ? store->trashPrompt() : std::nullopt);
    if (store) {
        // A state change also has to reach the trash question, so it goes through storeChanged();
        // a new snapshot needs just the refresh.
        m_connections << connect(store, &SpaceMapStore::stateChanged, this, &SpaceMapScreenModel::storeChanged)
                      << connect(store, &SpaceMapStore::snapshotChanged, this, &SpaceMapScreenModel::changed);
    }
    Q_EMIT changed();
}

// changed() goes out first, so directly connected bindings have read the new state before the
// question follows the store's prompt.
void SpaceMapScreenModel::storeChanged()
{
    Q_EMIT changed();
    m_question.follow(m_store.data());
}

// ---- Frame and message ------------------------------------------------------

LoadPhase SpaceMapScreenModel::phase() const
{
    return m_store ? m_store->overlayPhase() : LoadPhase::idle();
}

// The keys are what the pane looks the texts up by, so renaming one breaks its binding without a
// build error. The map is a CONSTANT property and must not come to depend on the store. The
// unreadable group's name is taken from SpaceMapTree, so the two can't drift apart.
QVariantMap SpaceMapScreenModel::text()
{
    return {{QStringLiteral("openPrivacySettings"), QStringLiteral("Open Privacy Settings")},
            {QStringLiteral("rescan"), QStringLiteral("Rescan")},
            {QStringLiteral("back"), QStringLiteral("Back")},
            {QStringLiteral("scanThisDisk"), QStringLiteral("Scan this disk")},
            {QStringLiteral("volume"), QStringLiteral("Volume")},
            {QStringLiteral("review"), QStringLiteral("Review")},
            {QStringLiteral("moveFailed"), QStringLiteral("Couldn't move to Trash")},
            {QStringLiteral("moveToTrash"), QStringLiteral("Move to Trash")},
            {QStringLiteral("open"), QStringLiteral("Open")},
            {QStringLiteral("undoNote"), QStringLiteral("Undo stays available for this session.")},
            {QStringLiteral("revealInTrash"), QStringLiteral("Reveal in Trash")},
            {QStringLiteral("undo"), QStringLiteral("Undo")},
            {QStringLiteral("unreadable"), QString::fromLatin1(SpaceMapTree::kUnreadableGroupName)}};
}

bool SpaceMapScreenModel::showsOpenPrivacySettings() const
{
    return SystemSettings::available();
}

bool SpaceMapScreenModel::showsAccessBanner() const
{
    return m_store && !m_store->hasFullDiskAccess();
}

// Built from fixed texts and SystemSettings::available() alone, with no store involved, which is
// what lets the property be CONSTANT.
QString SpaceMapScreenModel::accessBanner() const
{
    return title(SpaceMapScreen::fullDiskAccessOff) + QStringLiteral(". ")
        + detail(SpaceMapScreen::fullDiskAccessOff, SystemSettings::available());
}

std::optional<SpaceMapScreen> SpaceMapScreenModel::primary() const
{
    return m_store ? m_store->primaryScreen() : std::nullopt;
}

// Each message except the empty folder is about a disk, so the drive symbol is the general answer.
QString SpaceMapScreenModel::messageSymbol() const
{
    const std::optional<SpaceMapScreen> screen = primary();
    if (!screen)
        return {};
    return *screen == SpaceMapScreen::emptyFolder ? QStringLiteral("folder") : QStringLiteral("externaldrive");
}

QString SpaceMapScreenModel::messageTitle() const
{
    const std::optional<SpaceMapScreen> screen = primary();
    return screen ? title(*screen) : QString();
}

QString SpaceMapScreenModel::messageDetail() const
{
    const std::optional<SpaceMapScreen> screen = primary();
    return screen ? detail(*screen, SystemSettings::available()) : QString();
}

// An empty optional compares unequal to a plain value, so having no message gives no action here.
// The three states listed come from the disk probe, which a new scan runs again.
// messageActionPressed() relies on an empty result meaning that there is nothing to press.
QString SpaceMapScreenModel::messageAction() const
{
    const std::optional<SpaceMapScreen> screen = primary();
    if (screen == SpaceMapScreen::disconnected || screen == SpaceMapScreen::readOnly || screen == SpaceMapScreen::network)
        return QStringLiteral("Rescan");
    return {};
}

bool SpaceMapScreenModel::messageOffersBack() const
{
    return primary() == SpaceMapScreen::emptyFolder;
}

bool SpaceMapScreenModel::messageOffersScan() const
{
    return primary() == SpaceMapScreen::chooseVolume;
}

// ---- Headline ---------------------------------------------------------------

QStringList SpaceMapScreenModel::volumeNames() const
{
    // Names keep the order of volumeChoices(), so a row in this list is the index that
    // volumeIndex() returns and chooseVolume() takes. Filtering or sorting here would select the
    // wrong disk.
    QStringList names;
    if (m_store)
        for (const SpaceMapVolumeChoice& choice : m_store->volumeChoices())
            names << shownText(choice.name);
    return names;
}

// Gives -1 both without a store and when the scan root is not among the choices; volumeTitle()
// then falls back to the root's own name.
int SpaceMapScreenModel::volumeIndex() const
{
    if (!m_store)
        return -1;
    const QList<SpaceMapVolumeChoice>& choices = m_store->volumeChoices();
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].path == m_store->scanRoot())
            return int(i);
    return -1;
}

QString SpaceMapScreenModel::volumeTitle() const
{
    if (!m_store)
        return {};
    const int index = volumeIndex();
    return index >= 0 ? volumeNames().at(index) : shownText(rootName(m_store->scanRoot()));
}

// "On disk" follows the folder on show, while the other figures come from the headline and
// describe the whole scan. Opening a subfolder therefore changes the first figure and leaves the
// rest as they were.
QVariantList SpaceMapScreenModel::figures() const
{
    if (!m_store)
        return {};
    const SpaceMapHeadline& headline = m_store->headline();
    const std::optional<SpaceMapNode> shown = m_store->displayed();
    const auto figure = [](const QString& label, qint64 bytes) {
        return QVariantMap{{QStringLiteral("label"), label.toUpper()},
                           {QStringLiteral("value"), ByteFormat::string(double(bytes))}};
    };
    QVariantList list{figure(QStringLiteral("On disk"), shown ? shown->allocatedBytes() : 0),
                      figure(QStringLiteral("Your files"), headline.userBytes),
                      figure(QStringLiteral("Rest of disk"), headline.systemBytes)};
    // Zero or a negative amount leaves the figure out, so the list has three or four entries and a
    // view can't count on a fourth.
    if (headline.purgeable >= 1)
        list << figure(QStringLiteral("Purgeable"), headline.purgeable);
    return list;
}

QString SpaceMapScreenModel::snapshotText(std::optional<int> count)
{
    if (!count)
        return {};
    // Only 1 takes the singular: 0 gives "0 local snapshots", which differs from the empty text
    // for an unknown count.
    return QString::number(*count) + QStringLiteral(" local snapshot") + (*count == 1 ? QString() : QStringLiteral("s"));
}

QString SpaceMapScreenModel::snapshotLine() const
{
    return m_store ? snapshotText(m_store->headline().snapshotCount) : QString();
}

QString SpaceMapScreenModel::progressLine() const
{
    // Anything short of a finished snapshot reads as measuring, and that includes having no store
    // or no snapshot yet.
    const bool finished = m_store && m_store->snapshot() && m_store->snapshot()->finished;
    return finished ? QStringLiteral("Up to date") : QStringLiteral("Measuring\u2026");
}

bool SpaceMapScreenModel::showsCapacity() const
{
    return m_store && m_store->headline().capacity >= 1;
}

QString SpaceMapScreenModel::freeLine() const
{
    if (!m_store)
        return {};
    const SpaceMapHeadline& headline = m_store->headline();
    // The clamp has to come before the cast: -1 as quint64 would be 18446744073709551615 bytes
    // free.
    return AvailableSpace::line(quint64(notNegative(headline.available)), quint64(notNegative(headline.purgeable)));
}

// Byte counts go to QML as double, which holds whole numbers exactly up to 2^53, far above the
// size of a disk.
double SpaceMapScreenModel::capacity() const
{
    return m_store ? double(notNegative(m_store->headline().capacity)) : 0;
}

double SpaceMapScreenModel::available() const
{
    return m_store ? double(notNegative(m_store->headline().available)) : 0;
}

double SpaceMapScreenModel::purgeable() const
{
    return m_store ? double(notNegative(m_store->headline().purgeable)) : 0;
}

QVariant SpaceMapScreenModel::attributed() const
{
    // Holding the shared pointer keeps this one snapshot alive and the same through the checks and
    // the read below.
    const std::shared_ptr<const SpaceMapSnapshot> snapshot = m_store ? m_store->snapshot() : nullptr;
    // A running or partial scan has counted too little to stand for the whole disk, so the value
    // stays an invalid QVariant, which QML sees as undefined and can tell from a real number.
    if (!snapshot || !snapshot->finished || snapshot->partial || snapshot->root.allocatedBytes() < 1)
        return {};
    return double(snapshot->root.allocatedBytes());
}

// ---- Map card ---------------------------------------------------------------

bool SpaceMapScreenModel::backEnabled() const
{
    return m_store && m_store->displayedPath() != m_store->scanRoot();
}

QString SpaceMapScreenModel::rootName(const QString& scanRoot)
{
    // The data volume can be reached under several paths, and its last component would be empty
    // for "/", so these roots share one fixed name. Other roots use the part after the last slash:
    // "/Volumes/Backup" gives "Backup". Without a slash lastIndexOf() gives -1, and mid(0) keeps
    // the whole text.
    const bool dataRoot = scanRoot == QLatin1String("/") || scanRoot == QLatin1String("/System/Volumes/Data")
        || scanRoot == HostLayout::current()->dataVolume;
    return dataRoot ? QStringLiteral("Data") : scanRoot.mid(scanRoot.lastIndexOf(QLatin1Char('/')) + 1);
}

// With root "/Volumes/Backup" and folder "/Volumes/Backup/Photos/2020" the rest is "/Photos/2020"
// and the result "Backup/Photos/2020". With root "/" and folder "/Users" the rest is "Users", gets
// its slash back, and the result is "Data/Users".
QString SpaceMapScreenModel::breadcrumbFor(const QString& scanRoot, const QString& displayedPath)
{
    const QString head = rootName(scanRoot);
    if (displayedPath == scanRoot)
        return head;
    QString rest = displayedPath;
    if (rest.startsWith(scanRoot))
        rest = rest.mid(scanRoot.size());
    // A root of "/" leaves the rest without its leading "/".
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    return head + rest;
}

QString SpaceMapScreenModel::breadcrumb() const
{
    return m_store ? shownText(breadcrumbFor(m_store->scanRoot(), m_store->displayedPath())) : QString();
}

QString SpaceMapScreenModel::statusTitle() const
{
    const std::optional<SpaceMapScreen> status = m_store ? m_store->statusScreen() : std::nullopt;
    return status ? title(*status) : QString();
}

// statusActionPressed() compares against these exact words to decide what to do, so a change of
// wording here must be made there too.
QString SpaceMapScreenModel::statusAction() const
{
    const std::optional<SpaceMapScreen> status = m_store ? m_store->statusScreen() : std::nullopt;
    if (status == SpaceMapScreen::measuring)
        return QStringLiteral("Stop");
    if (status == SpaceMapScreen::partial)
        return QStringLiteral("Rescan");
    return {};
}

QString SpaceMapScreenModel::statusDetail() const
{
    const std::optional<SpaceMapScreen> status = m_store ? m_store->statusScreen() : std::nullopt;
    return status ? detail(*status, SystemSettings::available()) : QString();
}

bool SpaceMapScreenModel::showsUnreadableLine() const
{
    return m_store && m_store->snapshot() && m_store->snapshot()->unreadableCount >= 1;
}

QVariantList SpaceMapScreenModel::tiles() const
{
    const std::optional<SpaceMapNode> shown = m_store ? m_store->displayed() : std::nullopt;
    if (!shown)
        return {};
    // Colours go by position and start over at the end of the series: with 8 colours, the ninth
    // child (i = 8) would take the first one again.
    const QList<ColorToken>& series = PaletteTokens::series();
    QList<TreemapItem> items;
    const QList<SpaceMapNode> children = SpaceMapTree::displayedChildren(*shown);
    for (qsizetype i = 0; i < std::min<qsizetype>(children.size(), kTileLimit); ++i) {
        const SpaceMapNode& child = children[i];
        // The first field is the raw path, the second the cleaned name. select() hands the path
        // back to the store, which looks it up in the tree by exact match, so cleaning it would
        // break the selection of oddly named files.
        items.append(TreemapItem{child.path(), shownText(child.name()), double(notNegative(child.allocatedBytes())),
                                 toString(series[i % series.size()]), false});
    }
    return TreemapItems::toVariant(items);
}

QString SpaceMapScreenModel::selectedId() const
{
    return m_store ? m_store->selectedPath().value_or(QString()) : QString();
}

// Looks among the displayed children of the folder on show, from the back, and gives nothing when
// that folder has no such group. The group button is then empty.
std::optional<SpaceMapNode> SpaceMapScreenModel::unreadableGroup() const
{
    const std::optional<SpaceMapNode> shown = m_store ? m_store->displayed() : std::nullopt;
    if (!shown)
        return std::nullopt;
    const QList<SpaceMapNode> children = SpaceMapTree::displayedChildren(*shown);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (SpaceMapTree::isUnreadableGroup(it->path()))
            return *it;
    return std::nullopt;
}

// The escape is a middle dot. One member reads "name · 1 folder", three read "name · 3 folders".
QString SpaceMapScreenModel::groupButtonTitle(const QString& name, qsizetype members)
{
    return name + QStringLiteral(" \u00B7 ") + QString::number(members) + QLatin1Char(' ')
        + (members == 1 ? QStringLiteral("folder") : QStringLiteral("folders"));
}

QString SpaceMapScreenModel::groupButton() const
{
    const std::optional<SpaceMapNode> group = unreadableGroup();
    return group ? groupButtonTitle(group->name(), group->childCount()) : QString();
}

// ---- Review card ------------------------------------------------------------

bool SpaceMapScreenModel::hasSelection() const
{
    return m_store && m_store->selectedPath();
}

QString SpaceMapScreenModel::reviewTitle() const
{
    const std::optional<SpaceMapNode> tile = m_store ? m_store->selectedTile() : std::nullopt;
    return tile ? shownText(tile->name()) : QStringLiteral("Selection");
}

// Uses the selected node where the title uses the selected tile. The unreadable group is looked up
// as a tile, under a path made up for it, so without a matching node this line stays empty.
QString SpaceMapScreenModel::reviewPath() const
{
    const std::optional<SpaceMapNode> node = m_store ? m_store->selectedNode() : std::nullopt;
    return node ? shownText(node->path()) : QString();
}

QString SpaceMapScreenModel::sizeText(qint64 bytes, bool lowerBound)
{
    return (lowerBound ? QStringLiteral("\u2265 ") : QString()) + ByteFormat::string(double(bytes));
}

QString SpaceMapScreenModel::reviewSize() const
{
    if (!m_store)
        return {};
    const std::optional<SpaceMapNode> tile = m_store->selectedTile();
    const bool partialScan = m_store->snapshot() && m_store->snapshot()->partial;
    // Two things make the size a lower bound: the item itself was not fully read, or the scan as a
    // whole is partial. Without a tile the size is written as zero bytes.
    return sizeText(tile ? tile->allocatedBytes() : 0, (tile && tile->isPartial()) || partialScan);
}

QString SpaceMapScreenModel::unreadableNote() const
{
    const std::optional<SpaceMapNode> node = m_store ? m_store->selectedNode() : std::nullopt;
    return node && node->readErrno() != 0 ? QStringLiteral("Couldn\u2019t read this folder.") : QString();
}

QVariantList SpaceMapScreenModel::groupMembers() const
{
    QVariantList list;
    const std::optional<SpaceMapNode> tile = m_store ? m_store->selectedTile() : std::nullopt;
    // An ordinary tile yields an empty list, so its children are not listed in the review card.
    if (!tile || !SpaceMapTree::isUnreadableGroup(tile->path()))
        return list;
    for (const SpaceMapNode& member : tile->children())
        list.append(QVariantMap{{QStringLiteral("name"), shownText(member.name())}, {QStringLiteral("path"), member.path()}});
    return list;
}

QString SpaceMapScreenModel::failureText() const
{
    return m_store ? shownText(m_store->trashFailure().value_or(QString())) : QString();
}

QString SpaceMapScreenModel::linkNote() const
{
    const std::optional<SpaceMapNode> node = m_store ? m_store->selectedNode() : std::nullopt;
    return node && node->isSymlink() ? QStringLiteral("Symbolic link. The target is not part of this map.") : QString();
}

QString SpaceMapScreenModel::refusalText() const
{
    return m_store && m_store->refusal() ? explanation(*m_store->refusal()) : QString();
}

QString SpaceMapScreenModel::cloudWarning() const
{
    return m_store ? m_store->cloudWarning().value_or(QString()) : QString();
}

bool SpaceMapScreenModel::offersTrash() const
{
    return m_store && m_store->offersTrash();
}

bool SpaceMapScreenModel::moveChecking() const
{
    return m_store && m_store->awaitsVerdict();
}

bool SpaceMapScreenModel::offersOpen() const
{
    const std::optional<SpaceMapNode> node = m_store ? m_store->selectedNode() : std::nullopt;
    // A folder whose read failed has a nonzero errno and can't be opened, and neither can a file.
    // open() asks this again before it acts.
    return node && node->isDirectory() && node->readErrno() == 0;
}

// ---- Strip and toast --------------------------------------------------------

bool SpaceMapScreenModel::showsStrip() const
{
    // A toast hides the strip, so the two are not shown together; once the toast is gone the strip
    // returns if there is still something to undo or reveal.
    return m_store && !m_store->toast() && (!m_store->undoStack().isEmpty() || m_store->revealInTrashPath());
}

bool SpaceMapScreenModel::hasToast() const
{
    return m_store && m_store->toast();
}

QString SpaceMapScreenModel::toast() const
{
    return m_store ? shownText(m_store->toast().value_or(QString())) : QString();
}

bool SpaceMapScreenModel::offersUndo() const
{
    return m_store && !m_store->undoStack().isEmpty();
}

bool SpaceMapScreenModel::toastOffersUndo() const
{
    return m_store && m_store->toastOffersUndo();
}

bool SpaceMapScreenModel::offersRevealInTrash() const
{
    return m_store && m_store->revealInTrashPath();
}

// ---- Actions ------------------------------------------------------------------

void SpaceMapScreenModel::appeared()
{
    if (!m_store)
        return;
    // The store ignores a second call, so the pane may appear many times. The scan below is
    // skipped once a snapshot exists, which keeps the earlier map when the user comes back.
    m_store->startVolumeWatch();
    if (!m_store->snapshot())
        m_store->scan();
}

void SpaceMapScreenModel::scan()
{
    if (m_store)
        m_store->scan();
}

void SpaceMapScreenModel::cancel()
{
    if (m_store)
        m_store->cancel();
}

void SpaceMapScreenModel::goUp()
{
    if (m_store)
        m_store->goUp();
}

void SpaceMapScreenModel::chooseVolume(int index)
{
    // The store replaces its choices when volumes come and go, so an index taken from a menu drawn
    // earlier may be past the end by now.
    if (!m_store || index < 0 || index >= m_store->volumeChoices().size())
        return;
    m_store->chooseVolume(m_store->volumeChoices()[index].path);
}

void SpaceMapScreenModel::select(const QString& path)
{
    // An empty path is how selectedId() says that nothing is selected, so it is not accepted as an
    // item to select.
    if (m_store && !path.isEmpty())
        m_store->select(path);
}

void SpaceMapScreenModel::selectGroup()
{
    select(QString::fromLatin1(SpaceMapTree::kUnreadableGroupPath));
}

void SpaceMapScreenModel::open()
{
    // The checks run again at the time of the press, because the selection or the tree may have
    // changed since the button was drawn.
    const std::optional<SpaceMapNode> node = m_store ? m_store->selectedNode() : std::nullopt;
    if (node && offersOpen())
        m_store->setDisplayedPath(node->path());
}

void SpaceMapScreenModel::requestTrash()
{
    if (m_store)
        m_store->requestTrash();
}

void SpaceMapScreenModel::undo()
{
    if (m_store)
        m_store->undo();
}

void SpaceMapScreenModel::revealInTrash()
{
    // The path is optional and must be tested before it is dereferenced; reveal() takes a list,
    // here with one entry.
    if (m_store && m_store->revealInTrashPath())
        TrashService::reveal({*m_store->revealInTrashPath()});
}

void SpaceMapScreenModel::openPrivacySettings()
{
    SystemAccess::openPrivacySettings();
}

void SpaceMapScreenModel::messageActionPressed()
{
    // Pressing does something exactly in the states for which messageAction() gives a label.
    if (!messageAction().isEmpty())
        scan();
}

void SpaceMapScreenModel::statusActionPressed()
{
    // The action is worked out again at the press. If the scan has ended normally since the button
    // was drawn, it is empty and the press does nothing.
    const QString action = statusAction();
    if (action == QLatin1String("Stop"))
        cancel();
    else if (action == QLatin1String("Rescan"))
        scan();
}
