#include "design/AppearanceSource.h"
#include "design/ConfirmPrompt.h"
#include "design/FontTokens.h"
#include "diskmap/AnalyzeStore.h"
#include "diskmap/ChartPaint.h"
#include "diskmap/DiskMapScreenModel.h"
#include "diskmap/HoverFade.h"
#include "diskmap/SpaceMapStore.h"
#include "diskmap/SunburstView.h"
#include "diskmap/TreemapItem.h"
#include "diskmap/TreemapView.h"
#include "platform/ProcessWaitPool.h"

#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLineF>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

Q_IMPORT_QML_PLUGIN(Larkspan_DiskMapPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

using TestEnvironment::s;
using TestEnvironment::waitUntil;

const QUrl kScreen(QStringLiteral("qrc:/Larkspan/DiskMap/DiskMapView.qml"));

ZiveDiskScan::Entry entry(const QString& folder, const QString& name, qint64 size, bool isDir = false,
                          bool cleanable = false)
{
    ZiveDiskScan::Entry e;
    e.name = name;
    e.path = folder + QLatin1Char('/') + name;
    e.size = size;
    e.isDir = isDir;
    e.cleanable = cleanable;
    return e;
}

ZiveDiskScan scanOf(const QString& folder, int count)
{
    ZiveDiskScan scan;
    scan.path = folder;
    const QStringList names{"Library", "Movies", "Downloads", "Documents", "Projects", "Music", "Pictures",
                            "notes.txt", "archive.tar", "report.pdf", "photo.jpg", "song.mp3"};
    for (int i = 0; i < count; ++i) {
        const QString name = i < names.size() ? names[i] : QStringLiteral("item-%1").arg(i);
        scan.entries << entry(folder, name, qint64(40 - i) * 1'000'000'000 / (i + 1), i < 7, i == 2);
        scan.totalSize += scan.entries.last().size;
    }
    scan.totalFiles = 48211;
    scan.largeFiles = {{"holiday.mov", folder + "/Movies/holiday.mov", 6'442'450'944},
                       {"ExampleInstaller.dmg", folder + "/Downloads/ExampleInstaller.dmg", 1'610'612'736}};
    return scan;
}

// A folder store whose engine answers at once with `scan` (or fails, or waits).
struct Folder {
    QSemaphore waiting;
    bool blocks = false;
    // While set, the rules' verdict on a selection waits for the gate.
    std::atomic_bool holdVerdicts = false;
    QSemaphore verdictGate;
    std::optional<ZiveDiskScan> answer;
    std::optional<SpaceMapTrashError> moveFailure;
    std::unique_ptr<AnalyzeStore> store;

    explicit Folder(const QString& home = QStringLiteral("/home/ann"))
    {
        AnalyzeStore::Environment env = AnalyzeStore::Environment::live();
        env.analyze = [this](const QString&) -> Expected<ZiveDiskScan, ZiveCLIError> {
            if (blocks)
                waiting.acquire();
            if (answer)
                return *answer;
            return unexpected(ZiveCLIError::decodingFailed({QStringLiteral("analyze")}));
        };
        // The entries are made up: each reads as one file of its own.
        env.identity = [](const QString& path) {
            return std::optional<SpaceMapIdentity>(SpaceMapIdentity{1, std::uint64_t(qHash(path)), 0});
        };
        env.trasher = [this](const QString& path, const SpaceMapIdentity&) -> Expected<QString, SpaceMapTrashError> {
            if (moveFailure)
                return unexpected(*moveFailure);
            return QString(QStringLiteral("/trash/") + path.section(QLatin1Char('/'), -1));
        };
        env.runningBundles = [this] {
            if (holdVerdicts)
                verdictGate.acquire();
            return QStringList{};
        };
        env.reveal = [](const QStringList&) {};
        store = std::make_unique<AnalyzeStore>(home, env);
    }
    ~Folder()
    {
        waiting.release(100);
        holdVerdicts = false;
        verdictGate.release(100);
        QThreadPool::globalInstance()->waitForDone();
        if (QThreadPool* waits = ProcessWaitPool::pool())
            waits->waitForDone();
    }
    void measure(const ZiveDiskScan& scan)
    {
        answer = scan;
        store->load();
        EXPECT_TRUE(waitUntil([&] { return !store->phase().isBusy(); }));
    }
    // Selects an entry and waits for the rules' verdict on it.
    void pick(const ZiveDiskScan::Entry& entry)
    {
        store->select(entry);
        EXPECT_TRUE(waitUntil([&] { return !store->judging(); }));
    }
};

// Records the questions asked and answers them as told.
struct Prompts : ConfirmPrompt::Presenter {
    QStringList asked;
    ConfirmPrompt::Choice answer = ConfirmPrompt::Choice::cancel;
    Prompts() { ConfirmPrompt::installPresenter(this); }
    ~Prompts() override { ConfirmPrompt::installPresenter(nullptr); }
    void present(const ConfirmPrompt::Request& request, QWindow*, ConfirmPrompt::Completion completion) override
    {
        asked << request.title;
        EXPECT_EQ(request.proceed, QStringLiteral("Move to Trash"));
        EXPECT_EQ(request.tint, ConfirmPrompt::Tint::destructive);
        EXPECT_TRUE(request.message.isEmpty());
        completion(answer);
    }
};

TEST(DiskMapScreenModel, FolderPaneTexts)
{
    Folder f;
    DiskMapScreenModel model;
    model.setFolder(f.store.get());
    EXPECT_EQ(model.pane(), "folder");
    EXPECT_EQ(model.mode(), "treemap");
    EXPECT_EQ(model.paneTitles(), (QStringList{"Folder", "Whole disk"}));
    EXPECT_EQ(model.modeTitles(), (QStringList{"Treemap", "Sunburst", "List"}));
    EXPECT_FALSE(model.backEnabled());

    f.measure(scanOf("/home/ann", 20));
    EXPECT_EQ(model.entries()->count(), 20);
    EXPECT_EQ(model.listRows()->count(), 12);
    EXPECT_EQ(model.chartItems().size(), 20);
    EXPECT_EQ(model.largeFiles()->count(), 2);
    EXPECT_EQ(model.largeFiles()->rows()[0].value("folder"), "/home/ann/Movies");
    EXPECT_EQ(model.breadcrumbs().size(), 3);
    EXPECT_EQ(model.breadcrumbs().last().toMap().value("current"), true);
    EXPECT_TRUE(model.totalsLine().endsWith(s(" · 48211 files")));

    const struct {
        qint64 size;
        qint64 largest;
        double relative;
    } shares[] = {{5, 10, 0.5}, {0, 0, 0}, {3, 0, 0}, {10, 10, 1}, {0, 10, 0}};
    for (const auto& c : shares)
        EXPECT_DOUBLE_EQ(DiskMapScreenModel::relative(c.size, c.largest), c.relative);

    // Ticking selects, ticking again clears, another moves the selection.
    // The move shows at once and can be pressed once the rules allow it.
    model.toggle("/home/ann/notes.txt");
    EXPECT_EQ(model.selectionName(), "notes.txt");
    EXPECT_TRUE(model.moveChecking());
    ASSERT_TRUE(waitUntil([&] { return !f.store->judging(); }));
    EXPECT_FALSE(model.moveChecking());
    EXPECT_TRUE(model.offersTrash());
    model.toggle("/home/ann/Movies");
    EXPECT_EQ(model.selectedId(), "/home/ann/Movies");
    model.toggle("/home/ann/Movies");
    EXPECT_FALSE(model.hasSelection());
    // A protected entry shows why and offers nothing.
    model.toggle("/home/ann/Documents");
    ASSERT_TRUE(waitUntil([&] { return !f.store->judging(); }));
    EXPECT_FALSE(model.refusalText().isEmpty());
    EXPECT_FALSE(model.offersTrash());
    EXPECT_FALSE(model.moveChecking());

    // A folder row opens it and turns Back on.
    model.open("/home/ann/Movies");
    EXPECT_TRUE(model.backEnabled());
    model.open("/nowhere"); // no such entry: nothing
}

TEST(DiskMapScreenModel, OneQuestionIsAskedOnceAndAnsweredThroughTheStore)
{
    Folder f;
    Prompts prompts;
    DiskMapScreenModel model;
    model.setFolder(f.store.get());
    f.measure(scanOf("/home/ann", 10));

    model.toggle("/home/ann/notes.txt");
    model.requestTrash();
    ASSERT_TRUE(waitUntil([&] { return prompts.asked.size() == 1; }));
    EXPECT_TRUE(prompts.asked[0].startsWith(s("Move “notes.txt” (")));
    EXPECT_EQ(f.store->trashPrompt(), std::nullopt); // cancelled
    // The same question again after a cancel is asked again.
    model.requestTrash();
    EXPECT_TRUE(waitUntil([&] { return prompts.asked.size() == 2; }));

    prompts.answer = ConfirmPrompt::Choice::proceed;
    model.requestTrash();
    EXPECT_TRUE(waitUntil([&] { return prompts.asked.size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return !model.lastResult().isEmpty(); }));
    EXPECT_EQ(model.lastResult(), s("Moved “notes.txt” to the Trash."));
    EXPECT_EQ(model.entries()->count(), 9);
}

TEST(DiskMapScreenModel, ARevealSwitchesToTheWholeDiskPane)
{
    Folder f;
    SpaceMapStore wholeDisk("/home/ann", "/home/ann");
    wholeDisk.show("/home/ann/x"); // before the screen: does not count
    DiskMapScreenModel model;
    model.setFolder(f.store.get());
    model.setWholeDisk(&wholeDisk);
    EXPECT_EQ(model.pane(), "folder");
    wholeDisk.show("/home/ann/y");
    EXPECT_EQ(model.pane(), "wholeDisk");
    model.setPane("folder");
    model.setPane("sideways"); // not a pane
    EXPECT_EQ(model.pane(), "folder");
    model.setMode("list");
    model.setMode("pie");
    EXPECT_EQ(model.mode(), "list");
    // Whole disk and back: the Folder pane starts at Treemap again.
    model.setPane("wholeDisk");
    model.setPane("folder");
    EXPECT_EQ(model.mode(), "treemap");
}

struct ScopedAppearance {
    explicit ScopedAppearance(Appearance appearance) { AppearanceSource::instance().force(appearance); }
    ~ScopedAppearance() { AppearanceSource::instance().force(std::nullopt); }
};

// Every state of the screen loads without a warning and is rendered in both
// appearances for review.
TEST(DiskMapView, EveryStateLoadsCleanlyInBothAppearances)
{
    const struct State {
        const char* name;
        std::function<void(Folder&)> prepare;
        QString mode = QStringLiteral("treemap");
    } states[] = {
        {"measuring", [](Folder& f) { f.blocks = true; f.answer = scanOf("/home/ann", 8); f.store->load(); }},
        {"failed", [](Folder& f) { f.store->load(); waitUntil([&] { return f.store->phase().isFailed(); }); }},
        {"empty", [](Folder& f) { f.measure(scanOf("/home/ann/Empty", 0)); }},
        {"treemap", [](Folder& f) { f.measure(scanOf("/home/ann", 12)); }},
        {"sunburst", [](Folder& f) { f.measure(scanOf("/home/ann", 12)); }, QStringLiteral("sunburst")},
        {"list", [](Folder& f) { f.measure(scanOf("/home/ann", 20)); }, QStringLiteral("list")},
        {"refused", [](Folder& f) {
             f.measure(scanOf("/home/ann", 12));
             f.pick(*f.store->entry("/home/ann/Documents"));
         }},
        {"checking", [](Folder& f) {
             f.measure(scanOf("/home/ann", 12));
             f.holdVerdicts = true;
             f.store->select(*f.store->entry("/home/ann/notes.txt"));
         }},
        {"cloud", [](Folder& f) {
             ZiveDiskScan scan = scanOf("/home/ann/Library/Mobile Documents/com~apple~CloudDocs", 6);
             f.measure(scan);
             f.pick(scan.entries[5]);
         }},
        {"toast", [](Folder& f) {
             f.measure(scanOf("/home/ann", 12));
             f.store->select(*f.store->entry("/home/ann/notes.txt"));
             f.store->requestTrash();
             waitUntil([&] { return f.store->trashPrompt().has_value(); });
             f.store->confirmTrash();
             waitUntil([&] { return f.store->lastResult().has_value(); });
         }},
        {"failure", [](Folder& f) {
             f.measure(scanOf("/home/ann", 12));
             f.moveFailure = SpaceMapTrashError{SpaceMapTrashError::Kind::failed, s("The disk is locked.")};
             f.store->select(*f.store->entry("/home/ann/notes.txt"));
             f.store->requestTrash();
             waitUntil([&] { return f.store->trashPrompt().has_value(); });
             f.store->confirmTrash();
             waitUntil([&] { return f.store->trashFailure().has_value(); });
         }},
    };
    for (const State& state : states) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(std::string(state.name) + (appearance == Appearance::dark ? " dark" : " light"));
            ScopedAppearance scoped(appearance);
            Folder f;
            state.prepare(f);
            SpaceMapStore wholeDisk("/home/ann", "/home/ann");
            QmlHarness harness;
            const QVariantMap stores{{"folderMap", QVariant::fromValue<QObject*>(f.store.get())},
                                     {"analyze", QVariant::fromValue<QObject*>(&wholeDisk)}};
            ASSERT_TRUE(harness.load(kScreen, {{"store", stores}, {"width", 1000}, {"height", 1300}}, {1000, 1300}))
                << harness.warnings().join('\n').toStdString();
            auto* model = harness.root()->property("model").value<DiskMapScreenModel*>();
            ASSERT_NE(model, nullptr);
            model->setMode(state.mode);
            harness.settle(150);
            EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
            EXPECT_TRUE(harness.savePng(renderDirectory() + "/disk-map-" + state.name + "-"
                                        + (appearance == Appearance::dark ? "dark" : "light") + ".png"));
        }
    }
}

// Hovering eases a tile or sector into its hovered look and the one left
// out of it; with motion reduced both change at once.
template <typename View>
void hoverEasesInAndOut(View& view)
{
    SCOPED_TRACE(view.metaObject()->className());
    view.setSize(QSizeF(400, 300));
    view.setItems(TreemapItems::toVariant({TreemapItem{"a", "a", 60, "blue", false},
                                           TreemapItem{"b", "b", 40, "green", false}}));
    view.setHoveredId("a");
    EXPECT_EQ(view.hoverLevel("a"), 0); // not at once
    ASSERT_TRUE(waitUntil([&] { return view.hoverLevel("a") > 0 && view.hoverLevel("a") < 1; }));
    ASSERT_TRUE(waitUntil([&] { return view.hoverLevel("a") == 1; }));
    view.setHoveredId("b");
    EXPECT_EQ(view.hoverLevel("a"), 1);
    EXPECT_EQ(view.hoverLevel("b"), 0);
    ASSERT_TRUE(waitUntil([&] { return view.hoverLevel("a") == 0 && view.hoverLevel("b") == 1; }));

    view.setAnimates(false);
    view.setHoveredId("a");
    EXPECT_EQ(view.hoverLevel("a"), 1);
    EXPECT_EQ(view.hoverLevel("b"), 0);
    view.setHoveredId("");
    EXPECT_EQ(view.hoverLevel("a"), 0);
}

// Sizes on tiles, sectors and in the centre figure are drawn in the design's
// system family, whose default digits are all of one width (Qt 6.4 cannot
// ask a font for tabular figures): "111 MB" and "888 MB" take the same room.
TEST(DiskMapCharts, SizeFiguresHaveDigitsOfOneWidth)
{
    FontTokens::loadBundled();
    for (const QFont& font : {ChartPaint::systemFont(11), ChartPaint::systemFont(10),
                              FontTokens::system(20, QFont::DemiBold)}) {
        SCOPED_TRACE(font.toString().toStdString());
        const QFontMetricsF metrics(font);
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_EQ(metrics.horizontalAdvance(QChar(digit)), metrics.horizontalAdvance(QChar('0'))) << digit;
    }
}

TEST(DiskMapCharts, HoverEasesInAndOutUnlessMotionIsReduced)
{
    TreemapView treemap;
    hoverEasesInAndOut(treemap);
    SunburstView sunburst;
    hoverEasesInAndOut(sunburst);
}

// A chart's hover fade that ends just as a scroll bar starts to fade out
// (the design's controls wait 450 ms before that fade: an animation that
// begins with a pause) leaves no warning. Two animation timers ending and
// starting in that order had Qt stop its animation driver twice
// ("QUnifiedTimer::stopAnimationDriver: driver is not running").
TEST(DiskMapCharts, AHoverFadeEndingAsAPausedAnimationStartsLeavesNoWarning)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(R"(
import QtQuick
Item {
    width: 100; height: 100
    property alias fadeOut: fadeOut
    Rectangle { id: bar; width: 6; height: 40 }
    SequentialAnimation {
        id: fadeOut
        PauseAnimation { duration: 40 }
        NumberAnimation { target: bar; property: "opacity"; to: 0; duration: 20 }
    }
}
)"));
    auto* fadeOut = harness.root()->property("fadeOut").value<QObject*>();
    ASSERT_NE(fadeOut, nullptr);
    bool started = false;
    std::unique_ptr<HoverFade> fade;
    fade = std::make_unique<HoverFade>([&] {
        // The fade's last step: the scroll bar's fade begins just after it.
        if (!started && fade && fade->level("a") == 1) {
            started = true;
            QTimer::singleShot(0, fadeOut, [fadeOut] { QMetaObject::invokeMethod(fadeOut, "start"); });
        }
    });
    fade->setHovered("a");
    ASSERT_TRUE(waitUntil([&] { return started && !fadeOut->property("running").toBool() && !fade->isRunning(); }));
    harness.settle(50);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The tile the keyboard is on: the first until the arrows move it or a tile
// is selected, kept while it is drawn, and back to the selected or the first
// one when it goes; only the arrows are the views' keys.
TEST(DiskMapCharts, TheKeyboardsTileFollowsTheArrowsAndStaysDrawn)
{
    const QVariantList three = TreemapItems::toVariant({TreemapItem{"a", "a", 60, "blue", false},
                                                        TreemapItem{"b", "b", 30, "green", false},
                                                        TreemapItem{"c", "c", 10, "red", false}});
    TreemapView treemap;
    treemap.setSize(QSizeF(400, 300));
    EXPECT_EQ(treemap.keyId(), QString());
    EXPECT_TRUE(treemap.keyFrame().isEmpty());
    treemap.setItems(three);
    EXPECT_EQ(treemap.keyId(), "a");
    EXPECT_FALSE(treemap.moveKey(Qt::Key_Return));
    EXPECT_TRUE(treemap.moveKey(Qt::Key_Left)); // an arrow, though nothing lies that way
    EXPECT_EQ(treemap.keyId(), "a");
    EXPECT_TRUE(treemap.moveKey(Qt::Key_Right));
    EXPECT_NE(treemap.keyId(), "a");
    const QString moved = treemap.keyId();
    for (const QVariant& tile : treemap.tileList()) {
        const QVariantMap map = tile.toMap();
        if (map.value("id").toString() == moved) {
            EXPECT_TRUE(treemap.keyFrame().contains(QPointF(map.value("x").toDouble() + 1, map.value("y").toDouble() + 1)));
        }
    }
    treemap.setSelectedId("c");
    EXPECT_EQ(treemap.keyId(), moved) << "a selection moved the keyboard's tile";
    treemap.setItems(TreemapItems::toVariant({TreemapItem{"a", "a", 60, "blue", false},
                                              TreemapItem{"c", "c", 10, "red", false}}));
    // Its tile gone, the keyboard is on the selected one.
    EXPECT_EQ(treemap.keyId(), moved == "b" ? "c" : moved);

    SunburstView sunburst;
    sunburst.setSize(QSizeF(300, 300));
    sunburst.setItems(three);
    EXPECT_EQ(sunburst.keyId(), "a");
    EXPECT_TRUE(sunburst.moveKey(Qt::Key_Down));
    EXPECT_EQ(sunburst.keyId(), "b");
    EXPECT_TRUE(sunburst.moveKey(Qt::Key_Up));
    EXPECT_TRUE(sunburst.moveKey(Qt::Key_Left));
    EXPECT_EQ(sunburst.keyId(), "c");
    EXPECT_FALSE(sunburst.moveKey(Qt::Key_Space));
    sunburst.setItems(TreemapItems::toVariant({TreemapItem{"a", "a", 60, "blue", false}}));
    EXPECT_EQ(sunburst.keyId(), "a");
}

// What is wrong with one label as drawn in `width`: more lines than two, a
// line wider than its room, a line that ends inside a word (where no line
// may break), an elided line that is not the last, or a name cut short
// without the ellipsis. Empty when all is well.
QString labelFault(const QString& name, const QStringList& lines, double width, const QFont& font)
{
    const QString ellipsis(QChar(0x2026));
    const QString whole = name.simplified();
    const QFontMetricsF metrics(font);
    if (lines.isEmpty() || lines.size() > 2)
        return QStringLiteral("%1 lines").arg(lines.size());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, whole);
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (metrics.horizontalAdvance(line) > width + 0.5)
            return QStringLiteral("\"%1\" is wider than %2").arg(line).arg(width);
        if (line.endsWith(ellipsis))
            return i + 1 == lines.size() ? QString() : QStringLiteral("\"%1\" is elided but not last").arg(line);
        if (!whole.mid(at).startsWith(line))
            return QStringLiteral("\"%1\" is not the name's next part").arg(line);
        at += line.size();
        while (at < whole.size() && whole.at(at).isSpace())
            ++at;
        breaks.setPosition(int(at));
        if (at < whole.size() && !breaks.isAtBoundary())
            return QStringLiteral("\"%1\" ends inside a word").arg(line);
    }
    return at < whole.size() ? QStringLiteral("\"%1\" is cut short without an ellipsis").arg(lines.last()) : QString();
}

// Where a treemap tile's size line lies past the room its label has (its
// bottom edge cuts the line), as drawn one point under the name's lines;
// empty when it fits whole or none is drawn.
QString sizeLineFault(const TreemapGeometry::Tile& tile, const QString& size, qsizetype nameLines)
{
    if (size.isEmpty())
        return {};
    const QRectF room = tile.frame.adjusted(9, 8, -9, -8);
    const double top = room.top() + QFontMetricsF(ChartPaint::systemFont(11.5, QFont::DemiBold)).height() * double(nameLines) + 1;
    const double bottom = top + QFontMetricsF(ChartPaint::systemFont(11)).height();
    return bottom > room.bottom() + 0.5
        ? QStringLiteral("\"%1\" runs %2 past its room's bottom").arg(size).arg(bottom - room.bottom())
        : QString();
}

// The charts' labels, drawn at many widths of the chart in QML, break
// between words only: a word wider than its line ("Downloads" on a narrow
// tile, a file name with no space) is elided, never split over two lines,
// and a label that does not fit ends in an ellipsis. A tile's size line
// shows only where it fits whole under the name.
TEST(DiskMapCharts, LabelsBreakBetweenWordsAndElideWhatDoesNotFit)
{
    const QVariantList items = TreemapItems::toVariant({
        {"/h/Applications", "Applications", 120e6, "blue", false},
        {"/h/Movies", "Movies", 78e6, "teal", false},
        {"/h/Documents", "Documents", 64e6, "purple", false},
        {"/h/Downloads", "Downloads", 40e6, "yellow", false},
        {"/h/ExampleInstaller.dmg", "ExampleInstaller.dmg", 30e6, "orange", false},
        {"/h/Library", "Library", 24e6, "pink", false},
        {"/h/long", "A folder with a rather long name of its own", 22e6, "green", false},
        {"/h/site-export.zip", "site-export.zip", 12e6, "indigo", false},
    });
    int elided = 0;
    int wrapped = 0;
    int sized = 0;
    int unsized = 0;
    for (const QString& chart : {QStringLiteral("TreemapChart"), QStringLiteral("SunburstChart")}) {
        QmlHarness harness;
        ASSERT_TRUE(harness.loadText("import QtQuick\nimport Larkspan.DiskMap\n" + chart.toUtf8() + " {}\n",
                                     {{"items", items}, {"width", 900}, {"height", 322}}, {900, 322}))
            << harness.warnings().join('\n').toStdString();
        auto* root = qobject_cast<QQuickItem*>(harness.root());
        QQuickItem* view = harness.item(chart == u"TreemapChart" ? s("treemap") : s("sunburst"));
        ASSERT_TRUE(root && view);
        for (int width = 200; width <= 900; width += 10) {
            root->setWidth(width);
            root->setHeight(width < 400 ? 200 : 322);
            const auto* treemap = qobject_cast<TreemapView*>(view);
            const auto* sunburst = qobject_cast<SunburstView*>(view);
            for (const QVariant& each : items) {
                const QVariantMap item = each.toMap();
                const QString id = item.value("id").toString();
                const QStringList lines = treemap ? treemap->labelLines(id) : sunburst->labelLines(id);
                if (lines.isEmpty())
                    continue;
                double room = 0;
                if (treemap) {
                    for (const TreemapGeometry::Tile& tile : treemap->shapes()) {
                        if (tile.tile.id != id)
                            continue;
                        room = tile.frame.width() - 18;
                        const QString size = treemap->labelSize(id);
                        const QString cut = sizeLineFault(tile, size, lines.size());
                        EXPECT_TRUE(cut.isEmpty()) << width << " wide, " << id.toStdString() << ": " << cut.toStdString();
                        sized += !size.isEmpty();
                        unsized += size.isEmpty();
                    }
                } else {
                    room = (sunburst->ring().outer - sunburst->ring().inner) * 1.4;
                }
                const QFont font = ChartPaint::systemFont(treemap ? 11.5 : 11, QFont::DemiBold);
                const QString name = item.value("name").toString();
                const QString fault = labelFault(name, lines, room, font);
                EXPECT_TRUE(fault.isEmpty()) << chart.toStdString() << " " << width << " wide, " << name.toStdString()
                                             << " as [" << lines.join(" | ").toStdString() << "]: "
                                             << fault.toStdString();
                elided += lines.last().endsWith(QChar(0x2026));
                wrapped += lines.size() == 2;
            }
        }
        root->setWidth(560);
        root->setHeight(322);
        harness.settle(50);
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
        harness.renderBoth("disk-map-labels-" + chart.toLower());
    }
    // The widths tried met both kinds of label, and tiles with and without
    // the room for their size.
    EXPECT_GT(elided, 0);
    EXPECT_GT(wrapped, 0);
    EXPECT_GT(sized, 0);
    EXPECT_GT(unsized, 0);
}

// Whether a point lies within the sector's span of angles round the centre.
bool withinSpan(const SunburstGeometry::Ring& ring, const SunburstSector& sector, const QPointF& point)
{
    double angle = std::atan2(point.y() - ring.centre.y(), point.x() - ring.centre.x()) * 180 / std::numbers::pi;
    while (angle < sector.startDeg - 1e-9)
        angle += 360;
    while (angle > sector.startDeg + 360)
        angle -= 360;
    return angle <= sector.endDeg + 1e-9;
}

// A sunburst's labels as drawn, each set round the sector's label centre: the
// name's lines and the size under it, with the shadow a point below.
struct DrawnLabel {
    SunburstGeometry::Sector sector;
    QStringList lines;
    QString size;
    QRectF box;
};

QList<DrawnLabel> drawnLabels(const SunburstView& view)
{
    const QFontMetricsF name(ChartPaint::systemFont(11, QFont::DemiBold));
    const QFontMetricsF size(ChartPaint::systemFont(10));
    QList<DrawnLabel> out;
    for (const SunburstGeometry::Sector& sector : view.ring().sectors) {
        DrawnLabel label{sector, view.labelLines(sector.sector.id), view.labelSize(sector.sector.id), {}};
        if (label.lines.isEmpty()) {
            EXPECT_TRUE(label.size.isEmpty()) << "a size without a name";
            continue;
        }
        double width = label.size.isEmpty() ? 0 : size.horizontalAdvance(label.size);
        for (const QString& line : label.lines)
            width = std::max(width, name.horizontalAdvance(line));
        const double height = name.height() * double(label.lines.size()) + (label.size.isEmpty() ? 0 : size.height() + 1);
        const QPointF c = sector.labelCentre;
        label.box = QRectF(c.x() - width / 2, c.y() - height / 2, width, height + 1);
        out.append(label);
    }
    return out;
}

// Sunburst labels stay within their own sectors wherever the sectors lie
// round the ring: narrow neighbours (17 to 30 degrees) at the top, the
// bottom and the sides, and a folder's files as the demo has them, at sizes
// from the smallest chart up. No label reaches past its sector's edges or
// meets another; where its box is narrow the name is elided (never split
// inside a word) and the size line goes, and at the chart's usual size every
// sector of 20 degrees or more still shows its name.
TEST(DiskMapCharts, SunburstLabelsStayWithinTheirSectors)
{
    const QStringList names{"IMG_2041.jpg", "PhotoTool-2.3.dmg", "Interview (hard link).m4a", "conference-talk.mp4",
                            "ExampleInstaller.dmg", "notes", "A folder with a rather long name of its own"};
    // A lead sector, then `count` sectors of `sweep` degrees, then what is
    // left of the ring (no more than `sweep`).
    struct Ring {
        const char* name;
        double lead;
        double sweep;
        int count;
    };
    const Ring rings[] = {
        {"17 degrees all round", 0, 360.0 / 21, 21},
        {"20 degrees all round", 0, 20, 18},
        {"24 degrees all round", 0, 24, 15},
        {"27.7 degrees all round", 0, 360.0 / 13, 13},
        {"30 degrees all round", 0, 30, 12},
        {"20 degrees up to the top", 240, 20, 6},
        {"22 degrees across the bottom", 169, 22, 8},
        {"18 degrees across the right", 81, 18, 15},
        {"26 degrees across the left", 257, 26, 3},
        {"29 degrees across the bottom", 165, 29, 6},
    };
    QList<std::pair<QString, QVariantList>> sets;
    for (const Ring& ring : rings) {
        QList<TreemapItem> items;
        const auto add = [&](double weight) {
            const QString name = names[items.size() % names.size()];
            items.append(TreemapItem{QString::number(items.size()), name, weight, "blue", false});
        };
        if (ring.lead > 0)
            add(ring.lead);
        for (int i = 0; i < ring.count; ++i)
            add(ring.sweep);
        if (const double left = 360 - ring.lead - ring.sweep * ring.count; left > 0.01)
            add(left);
        sets.append({QString::fromLatin1(ring.name), TreemapItems::toVariant(items)});
    }
    sets.append({"a downloads folder", TreemapItems::toVariant({{"1", "conference-talk.mp4", 25e6, "blue", false},
                                                                {"2", "Interview (1).m4a", 5e6, "teal", false},
                                                                {"3", "Interview (hard link).m4a", 5e6, "purple", false},
                                                                {"4", "ExampleInstaller.dmg", 4.2e6, "orange", false},
                                                                {"5", "PhotoTool-2.3.dmg", 3.1e6, "pink", false},
                                                                {"6", "IMG_2041.jpg", 2e6, "green", false},
                                                                {"7", "small-photos.zip", 0.5e6, "indigo", false},
                                                                {"8", "notes.txt", 4e3, "yellow", false}})});

    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nimport Larkspan.DiskMap\nSunburstChart {}\n",
                                 {{"width", 760}, {"height", 322}}, {760, 322}))
        << harness.warnings().join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(harness.root());
    auto* view = qobject_cast<SunburstView*>(harness.item(s("sunburst")));
    ASSERT_TRUE(root && view);
    const QFont font = ChartPaint::systemFont(11, QFont::DemiBold);
    int sized = 0;
    int elided = 0;
    for (const auto& [setName, items] : sets) {
        root->setProperty("items", items);
        for (const QSizeF size : {QSizeF(300, 200), QSizeF(400, 250), QSizeF(900, 322), QSizeF(500, 400), QSizeF(700, 600)}) {
            root->setSize(size);
            const std::string where = setName.toStdString() + " at " + std::to_string(int(size.width())) + " x "
                                      + std::to_string(int(size.height())) + ": ";
            const SunburstGeometry::Ring& ring = view->ring();
            ASSERT_EQ(ring.sectors.size(), items.size()) << where;
            const QList<DrawnLabel> labels = drawnLabels(*view);
            for (const SunburstGeometry::Sector& sector : ring.sectors) {
                const double sweep = sector.sector.endDeg - sector.sector.startDeg;
                const bool labelled = std::any_of(labels.begin(), labels.end(), [&](const DrawnLabel& label) {
                    return label.sector.sector.id == sector.sector.id;
                });
                if (sweep <= 16 || (sweep >= 20 && size.height() >= 322)) {
                    EXPECT_EQ(labelled, sweep > 16) << where << sector.sector.item.name.toStdString() << " of "
                                                    << sweep << " degrees";
                }
            }
            for (qsizetype at = 0; at < labels.size(); ++at) {
                const DrawnLabel& label = labels[at];
                const std::string what = where + "\"" + label.lines.join(" | ").toStdString() + "\"";
                const QString fault = labelFault(label.sector.sector.item.name, label.lines,
                                                 (ring.outer - ring.inner) * 1.4, font);
                EXPECT_TRUE(fault.isEmpty()) << what << ": " << fault.toStdString();
                EXPECT_TRUE(label.size.isEmpty() || label.sector.sector.endDeg - label.sector.sector.startDeg > 28)
                    << what;
                sized += !label.size.isEmpty();
                elided += label.lines.last().endsWith(QChar(0x2026));
                // Round the box's edge, a point at a time.
                const QRectF& box = label.box;
                const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft(), box.topLeft()};
                bool inside = true;
                for (int edge = 0; edge < 4 && inside; ++edge) {
                    const QPointF from = corners[edge];
                    const QPointF to = corners[edge + 1];
                    const int steps = int(std::ceil(QLineF(from, to).length())) + 1;
                    for (int i = 0; i <= steps && inside; ++i)
                        inside = withinSpan(ring, label.sector.sector, from + (to - from) * (double(i) / steps));
                }
                EXPECT_TRUE(inside) << what << " reaches past its sector of " << label.sector.sector.startDeg << " to "
                                    << label.sector.sector.endDeg << " degrees";
                for (const DrawnLabel& other : labels.mid(at + 1))
                    EXPECT_FALSE(other.box.intersects(box))
                        << what << " and \"" << other.lines.join(" | ").toStdString() << "\" are drawn over each other";
            }
        }
    }
    // The sets and sizes met both a size line shown and a name elided.
    EXPECT_GT(sized, 0);
    EXPECT_GT(elided, 0);
    // The folder as the Disk Map shows it at the smallest window.
    root->setProperty("items", sets.last().second);
    root->setSize(QSizeF(760, 322));
    harness.settle(50);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    harness.renderBoth("disk-map-sunburst-labels");
}

TEST(DiskMapView, ChartsStayInTheirRectangleWithOddEntries)
{
    Folder f;
    ZiveDiskScan scan = scanOf("/home/ann", 3);
    scan.entries << entry("/home/ann", s("line\nbreak \u202Eevil.txt"), 9'000'000'000'000'000'000LL)
                 << entry("/home/ann", "negative", -5) << entry("/home/ann", "again", 10) << entry("/home/ann", "again", 10);
    for (int i = 0; i < 20000; ++i)
        scan.entries << entry("/home/ann", QStringLiteral("many-%1").arg(i), 1000 + i);
    f.measure(scan);
    SpaceMapStore wholeDisk("/home/ann", "/home/ann");
    for (const QString mode : {"treemap", "sunburst", "list"}) {
        QmlHarness harness;
        const QVariantMap stores{{"folderMap", QVariant::fromValue<QObject*>(f.store.get())},
                                 {"analyze", QVariant::fromValue<QObject*>(&wholeDisk)}};
        ASSERT_TRUE(harness.load(kScreen, {{"store", stores}, {"width", 1000}, {"height", 1300}}, {1000, 1300}));
        harness.root()->property("model").value<DiskMapScreenModel*>()->setMode(mode);
        harness.settle(100);
        EXPECT_TRUE(harness.warnings().isEmpty()) << qPrintable(mode) << harness.warnings().join('\n').toStdString();
        if (auto* chart = qobject_cast<QQuickItem*>(harness.find(mode))) {
            const QRectF inWindow = chart->mapRectToScene(QRectF(0, 0, chart->width(), chart->height()));
            EXPECT_LE(inWindow.width(), 1000);
            EXPECT_EQ(chart->height(), 322);
        }
        harness.savePng(renderDirectory() + "/disk-map-odd-" + mode + ".png");
    }
}

} // namespace
