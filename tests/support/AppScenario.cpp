/*
 * Launches the whole program inside a test process against a generated home folder and drives it
 * through the window system's own event entry points. A scenario calls start() first; the lookups,
 * clicks, key presses and checks then work on the windows of the ApplicationRoot that start()
 * builds. Input helpers find an item, draw a frame, send events and pump the event loop, so an
 * item found earlier may be gone after any of them. The checks build on this: tab rounds compare
 * what the keyboard reaches with what a mouse can press, and layout walks scroll views and collect
 * LayoutCheck's faults. Process-wide state is changed along the way, and the destructor puts it
 * back for the next test.
 */
#include "support/AppScenario.h"

#include "app/ProgramPlugins.h"

#include "app/HelpRouter.h"
#include "support/LayoutCheck.h"
#include "design/AppearanceSource.h"
#include "support/DemoHome.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/VerifyWindowPreferences.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QQuickItem>

#include <algorithm>
#include <QQuickWindow>
#include <QTimer>
#include <QWidget>
#include <QWheelEvent>
#include <QtTest/qtestkeyboard.h>

#include <utility>

// What QTest's mouse helpers call; they themselves take the application for
// a widgets one when widgets are linked.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers modifiers, int timestamp);

namespace {

// Mouse events go in as the platform hands them over, each later than the
// one before and far enough apart never to make a double click.
void mouse(QWindow* window, QEvent::Type type, Qt::MouseButton button, QPoint point, int after = 600)
{
    // The clock and the held buttons are shared by all calls in the process, so events sent to
    // different windows still form one ordered stream. A press without its release would leave the
    // button held in every later event.
    static int timestamp = 0;
    static Qt::MouseButtons held;
    timestamp += after;
    // The held set changes before the event goes out, since Qt expects a press to list its own
    // button as down and a release to list it as already up.
    if (type == QEvent::MouseButtonPress)
        held |= button;
    else if (type == QEvent::MouseButtonRelease)
        held &= ~button;
    qt_handleMouseEvent(window, point, window->mapToGlobal(point), held, button, type, {}, timestamp);
    QCoreApplication::processEvents();
}

// Searches depth first, a parent before its children, and prefers a match that isShown accepts.
// The first match that is not shown is kept in firstHidden for the caller to fall back on, so the
// caller must set that pointer to null beforehand.
QQuickItem* findShown(QQuickItem* item, const QString& objectName, QQuickItem** firstHidden)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName) {
        if (AppScenario::isShown(item))
            return item;
        if (!*firstHidden)
            *firstHidden = item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findShown(child, objectName, firstHidden))
            return found;
    }
    return nullptr;
}

// Depth first, parent before children, so an outer item wins over one nested inside it when both
// satisfy the test.
QQuickItem* findFirst(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted)
{
    if (!item)
        return nullptr;
    if (wanted(item))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findFirst(child, wanted))
            return found;
    }
    return nullptr;
}

// One way a flickable scrolls: its position, where its content starts, how
// long it is and the margins at either end.
struct ScrollAxis {
    // Properties are read and written by name, which lets one walk serve both directions without
    // the private Flickable headers.
    const char* position;
    const char* origin;
    const char* length;
    const char* leading;
    const char* trailing;
    const char* word;
    bool vertical;
};

constexpr ScrollAxis kDown{"contentY", "originY", "contentHeight", "topMargin", "bottomMargin", "down", true};
constexpr ScrollAxis kAcross{"contentX", "originX", "contentWidth", "leftMargin", "rightMargin", "across", false};

// What scrolls under something drawn over a view meets it over a span of
// positions no shorter than the two together, a text's line and an icon at
// the least: a step this short lands inside every such span.
constexpr qreal kFineScrollStep = 12;
// A view walked further than this many steps is not ending.
constexpr int kMostScrollSteps = 3000;

qreal realOf(const QQuickItem* item, const char* name)
{
    // A property the item does not have reads as an invalid QVariant and so gives 0.
    return item->property(name).toReal();
}

// Where the view's position runs from and to along the axis, as it stands
// now (a list works out its length again as it makes rows).
std::pair<qreal, qreal> scrollRange(const QQuickItem* view, const ScrollAxis& axis)
{
    const qreal size = axis.vertical ? view->height() : view->width();
    // A flickable whose content size was never set reports -1; it then counts as exactly as long
    // as the view, which leaves nothing to scroll.
    const qreal length = realOf(view, axis.length) < 0 ? size : realOf(view, axis.length);
    const qreal start = realOf(view, axis.origin) - realOf(view, axis.leading);
    // With a view 400 high, content 1000 long, origin 0 and margins of 10, the position runs from
    // -10 to 1000 + 10 - 400 = 610.
    const qreal end = realOf(view, axis.origin) + length + realOf(view, axis.trailing) - size;
    // Content shorter than the view would put the end before the start. Raising it to the start
    // gives an empty range and keeps the bounds ordered for std::clamp.
    return {start, std::max(start, end)};
}

bool scrollsAlong(const QQuickItem* view, const ScrollAxis& axis)
{
    const auto [start, end] = scrollRange(view, axis);
    // Half a unit of slack keeps rounding in the content size from counting as scrolling.
    return end - start > 0.5;
}

// The views that scroll below the item (itself included) that no other
// view below it holds, in drawing order.
void outermostScrolling(QQuickItem* item, QList<QQuickItem*>& found)
{
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return;
    // The search stops at a view that scrolls; walkScrolling looks for the views inside it later,
    // once it can bring each one into sight. A flickable with nothing to scroll is passed through
    // like a plain item.
    if (item->inherits("QQuickFlickable") && (scrollsAlong(item, kDown) || scrollsAlong(item, kAcross))) {
        found.append(item);
        return;
    }
    for (QQuickItem* child : item->childItems())
        outermostScrolling(child, found);
}

// A fault as said at any place: where the items lie left out.
QString faultKey(const QString& fault)
{
    // Both "label cut at (10, 20, 30 x 40)" and the same fault at (10, 8, 30 x 40) become "label
    // cut", so a fault that merely moves with the scrolling is recognised as the same one.
    static const QRegularExpression places(QStringLiteral(R"( at \(-?\d+, -?\d+, -?\d+ x -?\d+\))"));
    return QString(fault).remove(places);
}

// Counts the requests to end the event loop that reach the application.
class QuitWatch : public QObject {
public:
    int requests = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object sees the events of other objects too, so the target
        // is checked as well as the type.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
            ++requests;
        // The event is only counted and still goes on to the application, so a loop that is
        // running ends as usual.
        return false;
    }
};

// What of the window an item's clipping ancestors (and its own clip) let
// through, in the window's coordinates.
QRectF seenThrough(const QQuickItem* item)
{
    // Starts from the whole window and narrows it with each clipping item on the way up. The item
    // must be in a window, as its size is read without a check.
    QRectF seen(QPointF(0, 0), QSizeF(item->window()->size()));
    for (const QQuickItem* each = item; each; each = each->parentItem())
        if (each->clip())
            seen = seen.intersected(each->mapRectToScene(QRectF(0, 0, each->width(), each->height())));
    return seen;
}

QRectF sceneBox(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isRing(const QQuickItem* item)
{
    // Types written in QML get a generated suffix on their class name, so only the start of it is
    // compared. The object name test catches rings drawn with a plain type.
    return QByteArray(item->metaObject()->className()).startsWith("FocusRing")
        || item->objectName().endsWith(QLatin1String("FocusRing"), Qt::CaseInsensitive);
}

// Whether the whole of the item is in sight: no clipping item and no window
// edge takes more than `tolerance` off any side.
bool inSightWhole(const QQuickItem* item, qreal tolerance)
{
    // This also makes sure the item has a window, which seenThrough relies on.
    if (!AppScenario::isShown(item))
        return false;
    const QRectF box = sceneBox(item);
    const QRectF seen = seenThrough(item);
    return box.left() >= seen.left() - tolerance && box.right() <= seen.right() + tolerance
        && box.top() >= seen.top() - tolerance && box.bottom() <= seen.bottom() + tolerance;
}

// A ring shows when each of its sides is drawn: a clip may shave less than
// its stroke off a side (the rest of the line still reads), never more. A
// ring cut back to its control's edge shows only its rounded corners.
bool ringShownWhole(const QQuickItem* ring)
{
    // The stroke is taken as 2 when the ring has no border object to ask.
    qreal stroke = 2;
    if (const QObject* border = ring->property("border").value<QObject*>())
        stroke = border->property("width").toReal();
    // A stroke of 2 allows 1.5 to be cut from a side and a stroke of 3 allows 2.5, so half a unit
    // of line is left. A stroke of 1 or thinner gets the floor of 0.5.
    return inSightWhole(ring, std::max<qreal>(0.5, stroke - 0.5));
}

// Counts the resize events the window is sent.
std::unique_ptr<QObject> watchResizes(QWindow* window, int& resized)
{
    // Holds a reference to the caller's counter, so the counter must outlive the returned watcher.
    // Destroying the watcher also takes it off the window.
    class Watch : public QObject {
    public:
        explicit Watch(int& count) : m_count(count) {}

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                ++m_count;
            return false;
        }

    private:
        int& m_count;
    };
    auto watch = std::make_unique<Watch>(resized);
    window->installEventFilter(watch.get());
    return watch;
}

void pump(int milliseconds)
{
    // Without a flag to wait for more events this returns as soon as the queue is empty; the time
    // only limits how long a busy queue is worked on. Waiting is therefore done by the callers'
    // loops.
    QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
    // Outside the program's own loop deleteLater never happens by itself.
    QmlHarness::flushDeferredDeletes();
}

} // namespace

AppScenario::AppScenario() : AppScenario(Options{}) {}

AppScenario::AppScenario(Options options) : m_options(std::move(options)) {}

AppScenario::~AppScenario()
{
    // The program goes first, while the state it uses is still in place, and its deferred
    // deletions are flushed before the shared settings are reset. The folder and the quit watch
    // are members, so they outlive it until this body is done.
    m_root.reset();
    QmlHarness::flushDeferredDeletes();
    AppearanceSource::instance().force(std::nullopt);
    HelpRouter::shared().setTopic(HelpTopic::welcome);
    // True is Qt's own default, and the empty desktop file name below clears whatever the run set.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QGuiApplication::setDesktopFileName(QString());
    VerifyWindowPreferences::resetForTesting();
    LarkspanRuntime::resetForTesting();
    ProcessWaitPool::reopenForTesting();
}

bool AppScenario::start()
{
    m_warnings = std::make_unique<WarningLog>();
    // Installed before the program exists, so quit requests made during the launch are counted as
    // well.
    auto watch = std::make_unique<QuitWatch>();
    QCoreApplication::instance()->installEventFilter(watch.get());
    m_quitWatch = std::move(watch);
    AppearanceSource::instance().force(Appearance::light);

    // The demo home lies where Trash emptying may delete under tests.
    const QString fixtures = LarkspanRuntime::unitTestFixturesFolder();
    QDir().mkpath(fixtures);
    m_folder.emplace(fixtures + QStringLiteral("/scenario-XXXXXX"));
    // Each early return in this function leaves its reason in m_problems, which report() puts
    // ahead of the logged warnings.
    if (!m_folder->isValid()) {
        m_problems = QStringLiteral("no temporary folder under ") + fixtures;
        return false;
    }
    m_home = m_folder->path() + QStringLiteral("/home");
    QString problem;
    if (!DemoHome::make(m_home, m_options.largeHome, &problem)) {
        m_problems = QStringLiteral("the demo home was not made: ") + problem;
        return false;
    }

    // The files are taken out after the home is made and before the program is built, so the
    // launch already starts without them.
    if (m_options.withoutEngine) {
        QFile::remove(m_home + QStringLiteral("/.local/bin/mo"));
        QFile::remove(m_home + QStringLiteral("/Library/Preferences/app.larkspan.Larkspan.verify.plist"));
    }

    // As the entry point does with "--fixture-home <home>".
    LarkspanRuntime::resetForTesting();
    LarkspanRuntime::Environment environment = LarkspanRuntime::processEnvironment();
    // The demo home's own answers, as scripts/run-demo.sh passes them.
    for (const auto& [key, file] : {std::pair{"LARKSPAN_SIMCTL_JSON", "/.larkspan-demo-simctl.json"},
                                    std::pair{"LARKSPAN_STATUS_JSON", "/.larkspan-demo-status.json"}}) {
        // A home that lacks one of these files gets no variable for it, rather than one pointing
        // at nothing.
        if (QFile::exists(m_home + QLatin1String(file)))
            environment.insert(QLatin1String(key), m_home + QLatin1String(file));
    }
    // Administrator prompts answer yes there too (the commands are only recorded).
    environment.insert(QStringLiteral("LARKSPAN_ADMIN_GRANTED"), QStringLiteral("1"));
    // The test's own entries go in last, so they replace any value set above under the same key,
    // the administrator answer included.
    for (auto it = m_options.environment.cbegin(); it != m_options.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    // The arguments and environment are handed over before the ApplicationRoot below is
    // constructed, so its construction already finds them in place.
    ApplicationRoot::adoptProcess({QStringLiteral("--fixture-home"), m_home}, environment);

    // The state takes the launch's path, not a unit test's: it migrates,
    // reads its stored settings, probes and bootstraps. Everything below
    // it still runs in test mode (nothing reaches the desktop).
    ApplicationRoot::Parts parts;
    parts.dependencies.isRunningUnitTests = [] { return false; };
    // Runs after the default above is set, so a test can replace that answer along with the other
    // dependencies.
    if (m_options.system)
        m_options.system(parts.dependencies);
    if (!m_options.desktopTray) {
        parts.tray.available = [] { return true; };
        parts.tray.show = [this](std::function<void(QRect)> onActivated) { m_trayClick = std::move(onActivated); };
        parts.tray.hide = [this] { m_trayClick = nullptr; };
    }
    m_root = std::make_unique<ApplicationRoot>(m_options.launch, std::move(parts));
    // The engine is watched before start() makes the main window, so warnings raised while it
    // loads are caught.
    m_warnings->watch(m_root->engine());

    QQuickWindow* main = m_root->start();
    if (!main) {
        m_problems = QStringLiteral("the main window was not made: ") + warnings().join(QLatin1Char('\n'));
        return false;
    }
    AppState& state = m_root->app();
    // The launch ends in one of two ways: a version is known, or nothing is installed and an
    // install has been attempted. Waiting for the version alone would time out in a scenario that
    // runs without the engine.
    const bool settled = waitUntil([&] {
        return state.hasZiveVersion() || (!state.isZiveInstalled() && state.didAttemptInstall());
    });
    if (!settled) {
        m_problems = QStringLiteral("the launch did not settle");
        return false;
    }
    // Gives work that was queued as the state settled a moment to reach the windows.
    settle(200);
    return true;
}

QQuickWindow* AppScenario::window(const QString& identifier) const
{
    // Gives null before start() has built the program, which lets the lookups below answer "not
    // found" instead of failing.
    return m_root ? m_root->windows().window(identifier) : nullptr;
}

QQuickWindow* AppScenario::target(QQuickWindow* in) const
{
    // A null window argument means the default window throughout this class; the result can still
    // be null, so callers check it.
    return in ? in : window();
}

// Returns a shown match if there is one, otherwise the first hidden match, and null only if the
// name is not found at all. A non-null result therefore does not mean the item can be clicked;
// reach() tests that.
QQuickItem* AppScenario::item(const QString& objectName, QQuickWindow* in) const
{
    QQuickWindow* window = target(in);
    if (!window)
        return nullptr;
    QQuickItem* hidden = nullptr;
    if (QQuickItem* shown = findShown(window->contentItem(), objectName, &hidden))
        return shown;
    return hidden;
}

QQuickItem* AppScenario::itemIn(QQuickItem* within, const QString& objectName)
{
    QQuickItem* hidden = nullptr;
    if (QQuickItem* shown = findShown(within, objectName, &hidden))
        return shown;
    return hidden;
}

QList<QQuickItem*> AppScenario::shownItemsIn(QQuickItem* within, const QString& objectName)
{
    QList<QQuickItem*> found;
    // Unlike item(), this goes on past each match, so it collects every row or tile that shares a
    // name, in tree order. Hidden branches are entered too, but isShown keeps their items out.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == objectName && isShown(item))
            found.append(item);
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    if (within)
        walk(within);
    return found;
}

QObject* AppScenario::object(const QString& objectName, QQuickWindow* in) const
{
    QQuickWindow* window = target(in);
    if (!window)
        return nullptr;
    // Items are tried first because item() prefers a shown one. The second search goes by QObject
    // ownership and so also finds objects that are not items and never appear among childItems().
    if (QQuickItem* found = item(objectName, window))
        return found;
    return window->findChild<QObject*>(objectName);
}

QString AppScenario::text(const QString& objectName, QQuickWindow* in) const
{
    const QObject* found = object(objectName, in);
    // An absent object and an object with empty text both give an empty string, so a test for
    // empty text should also check that the object exists.
    return found ? found->property("text").toString() : QString();
}

QQuickItem* AppScenario::itemWithText(const QString& text, QQuickWindow* in) const
{
    QQuickWindow* window = target(in);
    // The whole text must match exactly, and hidden items with the same text are skipped.
    return window ? findFirst(window->contentItem(),
                              [&](QQuickItem* each) { return isShown(each) && each->property("text").toString() == text; })
                  : nullptr;
}

QQuickItem* AppScenario::menuBarEntry(const QString& menuObjectName, QQuickWindow* in) const
{
    QQuickWindow* window = target(in);
    return window ? findFirst(window->contentItem(),
                              [&](QQuickItem* each) {
                                  // The bar's entries are made by the menu bar and are found
                                  // through the menu they open, since it is the menu's object name
                                  // that is compared.
                                  if (!each->inherits("QQuickMenuBarItem"))
                                      return false;
                                  const QObject* menu = each->property("menu").value<QObject*>();
                                  return menu && menu->objectName() == menuObjectName && isShown(each);
                              })
                  : nullptr;
}

// An item counts as shown when it has a size, it and its ancestors are not transparent, and its
// centre lies inside the window. Clipping is not looked at; inSightWhole and withinReach do that.
bool AppScenario::isShown(const QQuickItem* item)
{
    if (!item || !item->window() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    // isVisible() already takes the ancestors into account, but opacity() is the item's own value,
    // so a faded parent has to be looked for on the way up.
    for (const QQuickItem* each = item; each; each = each->parentItem()) {
        if (each->opacity() <= 0)
            return false;
    }
    // In a window 800 wide, an item 100 wide at x = 740 has its centre at 790 and counts; at x =
    // 760 the centre is at 810 and it does not.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return QRectF(QPointF(0, 0), QSizeF(item->window()->size())).contains(centre);
}

bool AppScenario::isShown(const QString& objectName, QQuickWindow* in) const
{
    return isShown(item(objectName, in));
}

bool AppScenario::click(const QString& objectName, QQuickWindow* in)
{
    return click(item(objectName, in));
}

bool AppScenario::rightClick(const QString& objectName, QQuickWindow* in)
{
    return click(item(objectName, in), Qt::RightButton);
}

// Shared first half of every pointer action: draws a frame so that the layout is current, checks
// that the item survived and is shown, then moves the pointer there. Returns the point in window
// coordinates, or nothing if the item cannot be pointed at; `at` is in the item's own coordinates.
std::optional<QPoint> AppScenario::reach(QQuickItem* item, std::optional<QPointF> at)
{
    // Waiting for a frame runs the event loop: a delegate found before it
    // (a map tile, a list row) may be rebuilt and deleted meanwhile.
    const QPointer<QQuickItem> alive(item);
    if (item)
        QmlHarness::drawFrame(item->window());
    if (!alive || !isShown(item))
        return std::nullopt;
    const QPoint point = item->mapToScene(at.value_or(QPointF(item->width() / 2, item->height() / 2))).toPoint();
    // The pointer arrives first, as a hand on a mouse would bring it.
    mouse(item->window(), QEvent::MouseMove, Qt::NoButton, point);
    return point;
}

bool AppScenario::click(QQuickItem* item, Qt::MouseButton button, std::optional<QPointF> at)
{
    // The window is noted before reach() runs, since the item may be deleted while the frame is
    // drawn or the pointer moves. From here on only the window and the point are used.
    QQuickWindow* window = item ? item->window() : nullptr;
    const std::optional<QPoint> point = reach(item, at);
    if (!point)
        return false;
    mouse(window, QEvent::MouseButtonPress, button, *point);
    mouse(window, QEvent::MouseButtonRelease, button, *point);
    settle(30);
    return true;
}

bool AppScenario::doubleClick(QQuickItem* item)
{
    QQuickWindow* window = item ? item->window() : nullptr;
    const std::optional<QPoint> point = reach(item, std::nullopt);
    if (!point)
        return false;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonRelease})
        mouse(window, type, Qt::LeftButton, *point, 10);
    settle(30);
    return true;
}

bool AppScenario::hover(QQuickItem* item)
{
    if (!reach(item, std::nullopt))
        return false;
    settle(30);
    return true;
}

bool AppScenario::wheel(QQuickItem* over, int notches)
{
    QQuickWindow* window = over ? over->window() : nullptr;
    const std::optional<QPoint> point = reach(over, std::nullopt);
    if (!point)
        return false;
    // Qt counts 120 as one wheel notch, so -2 notches give a vertical angle of -240. Positive
    // values turn the wheel away from the user, which scrolls towards the top.
    QWheelEvent event(QPointF(*point), QPointF(window->mapToGlobal(*point)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    settle(100);
    return true;
}

bool AppScenario::scrollIntoView(QQuickItem* item)
{
    if (!item)
        return false;
    // Works outwards from the innermost flickable and stops as soon as the item is shown. Only the
    // vertical position is changed.
    for (QQuickItem* each = item->parentItem(); each && !isShown(item); each = each->parentItem()) {
        if (!each->inherits("QQuickFlickable"))
            continue;
        const auto* content = each->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const qreal centre = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
        const qreal most = std::max<qreal>(0, each->property("contentHeight").toReal() - each->height());
        // Puts the item's centre in the middle of the view as far as the content allows. With a
        // view 400 high and content 1000 long, a centre at 700 gives position 500, while one at
        // 950 is held at the limit of 600.
        each->setProperty("contentY", std::clamp(centre - each->height() / 2, qreal(0), most));
        // The frame lets the new position take effect before isShown is asked again.
        QmlHarness::drawFrame(item->window());
    }
    return isShown(item);
}

bool AppScenario::screensAtRest() const
{
    QQuickWindow* main = window();
    if (!main)
        return true;
    // Each of these objects belongs to a screen, its parent. One on a hidden screen is ignored, so
    // work going on out of sight does not hold up a test; on a visible screen both flags must be
    // clear.
    for (const QObject* presence : main->findChildren<QObject*>(QStringLiteral("busyPresence"))) {
        const auto* screen = qobject_cast<const QQuickItem*>(presence->parent());
        if (screen && screen->isVisible()
            && (presence->property("busy").toBool() || presence->property("shown").toBool()))
            return false;
    }
    return !isShown(QStringLiteral("busyPanel")) && !isShown(QStringLiteral("busyWaitShield"));
}

QQuickWindow* AppScenario::openSettings()
{
    press(Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow* settings = window(QStringLiteral("settings"));
    // Null stands both for a window that was never made and for one that did not become visible in
    // time.
    return settings && waitUntil([&] { return settings->isVisible(); }) ? settings : nullptr;
}

void AppScenario::press(Qt::Key key, Qt::KeyboardModifiers modifiers, QQuickWindow* in)
{
    QQuickWindow* window = target(in);
    if (!window)
        return;
    // A shown window takes the focus when asked; a hidden one never does,
    // and the key goes to it as it is.
    window->requestActivate();
    // A window that does not get the focus within the wait still receives the key, because the
    // result is not checked.
    if (window->isVisible())
        waitUntil([window] { return QGuiApplication::focusWindow() == window; });
    // QTest's own key helpers take the application for a widgets one when
    // widgets are linked: the events go in as the platform hands them over.
    QString text;
    // Only printable ASCII keys pressed without Ctrl, Alt or Meta carry text: Key_A types "a",
    // while Ctrl+comma reaches the window as a shortcut with no text.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde && !(modifiers & ~Qt::ShiftModifier))
        text = QChar(key).toLower();
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
    settle(30);
}

QQuickWindow* AppScenario::clickTrayIcon()
{
    if (!m_trayClick)
        return nullptr;
    m_trayClick(kTrayIcon);
    settle(100);
    return window(QStringLiteral("panel"));
}

bool AppScenario::resizeWindow(QSize size, QQuickWindow* in)
{
    QQuickWindow* window = target(in);
    if (!window)
        return false;
    window->resize(size);
    // The size is polled because the platform may apply it later or not at all. The result tells
    // whether the exact size was reached at some point during the wait.
    const bool taken = waitUntil([&] { return window->size() == size; });
    settle(100);
    return taken;
}

std::optional<QRect> AppScenario::desktopTrayIcon()
{
    // The tray's icon is a widget the tray holds in a window of its own.
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys") && widget->isVisible() && widget->width() > 1)
            return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
    return std::nullopt;
}

QPoint AppScenario::globalCentre(const QQuickItem* item)
{
    // In screen coordinates, unlike the points reach() gives, which are relative to the window.
    return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

bool AppScenario::waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // any events, and one that comes true during the last pump still counts.
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        pump(5);
    }
    return true;
}

bool AppScenario::waitForItem(const QString& objectName, QQuickWindow* in, int milliseconds)
{
    return waitUntil([&] { return isShown(objectName, in); }, milliseconds);
}

void AppScenario::settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Always runs for the full time, whatever happens meanwhile. Where there is something definite
    // to wait for, waitUntil ends sooner.
    while (timer.elapsed() < milliseconds)
        pump(10);
}

bool AppScenario::runUntilQuit(const std::function<void()>& action, int milliseconds)
{
    // Reserved to mean that the watchdog fired; a program that itself ended with status 99 would
    // be reported as not having quit.
    constexpr int kNotEnded = 99;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kNotEnded); });
    watchdog.start(milliseconds);
    // The action is queued so that it runs inside the program's loop. Called directly, it could
    // ask to quit before exec() had begun, when there is no loop to end.
    QTimer::singleShot(0, m_root.get(), action);
    const int status = m_root->exec();
    watchdog.stop();
    // The loop's end closed the child waits' pool; the test goes on.
    ProcessWaitPool::reopenForTesting();
    return status != kNotEnded;
}

bool AppScenario::savePng(const QString& name, QQuickWindow* in)
{
    QQuickWindow* window = target(in);
    if (!window)
        return false;
    // Leaves time for a change just made, such as the appearance savePngs forces, to be drawn
    // before the window is grabbed.
    settle(150);
    const QImage image = window->grabWindow();
    if (image.isNull())
        return false;
    // The name "home" in the light appearance gives scenario-home-light.png. The appearance is
    // part of the name so that the two pictures of savePngs do not overwrite each other.
    return image.save(renderDirectory() + QStringLiteral("/scenario-") + name + QLatin1Char('-') + m_appearance
                          + QStringLiteral(".png"),
                      "PNG");
}

bool AppScenario::savePngs(const QString& name, QQuickWindow* in)
{
    bool saved = true;
    for (const auto& [appearance, word] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        AppearanceSource::instance().force(appearance);
        m_appearance = QString::fromLatin1(word);
        // The call stands before `&& saved` so that the dark picture is still taken when the light
        // one failed.
        saved = savePng(name, in) && saved;
    }
    AppearanceSource::instance().force(Appearance::light);
    m_appearance = QStringLiteral("light");
    settle(50);
    return saved;
}

bool AppScenario::focusShown(QQuickItem* item)
{
    // A caret shows where the field itself is in sight.
    if (item->property("cursorVisible").toBool())
        return inSightWhole(item, 1.5);
    // Looks through the item and everything below it, as the ring may be a part nested deep inside
    // the control. One ring that shows on all its sides is enough.
    QList<QQuickItem*> stack{item};
    while (!stack.isEmpty()) {
        QQuickItem* each = stack.takeLast();
        if (isRing(each) && ringShownWhole(each))
            return true;
        stack.append(each->childItems());
    }
    return false;
}

QList<QQuickItem*> AppScenario::ringsShown(QQuickWindow* window)
{
    QList<QQuickItem*> rings;
    if (!window)
        return rings;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        // Looser than ringShownWhole on purpose of the count: a ring counts if any part of it
        // shows, so a second ring that is half cut off is still noticed.
        if (isRing(item) && isShown(item) && sceneBox(item).intersects(seenThrough(item)))
            rings.append(item);
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    return rings;
}

// Tells whether a user could bring the item into sight by scrolling, where isShown only asks about
// the present position. Nothing is actually scrolled; the centre is moved on paper instead.
bool AppScenario::withinReach(const QQuickItem* item)
{
    if (!item || !item->window() || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* each = item; each; each = each->parentItem())
        if (each->opacity() <= 0)
            return false;
    // Where the item's centre comes to lie once each scrolling view round it,
    // innermost first, has brought it in along the ways it scrolls; a clip
    // that cannot scroll and leaves the centre out hides it for good (a
    // closed fold).
    QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    for (const QQuickItem* each = item->parentItem(); each; each = each->parentItem()) {
        const QRectF box = sceneBox(each);
        if (each->inherits("QQuickFlickable")) {
            // Only a direction in which the content is longer than the view can bring the centre
            // in. For a view spanning 100 to 500, a centre at 900 moves to 499. The margin of 1
            // keeps it clear of the edge, and the inner max keeps the bounds ordered for a view
            // less than 2 across.
            if (each->property("contentWidth").toReal() > each->width() + 0.5)
                centre.setX(std::clamp(centre.x(), box.left() + 1, std::max(box.left() + 1, box.right() - 1)));
            if (each->property("contentHeight").toReal() > each->height() + 0.5)
                centre.setY(std::clamp(centre.y(), box.top() + 1, std::max(box.top() + 1, box.bottom() - 1)));
        }
        // Tested after the move above, so a scrolling view passes in the directions it scrolls,
        // while a plain clip judges the centre where it stands.
        if (each->clip() && !box.contains(centre))
            return false;
    }
    return QRectF(QPointF(0, 0), QSizeF(item->window()->size())).contains(centre);
}

bool AppScenario::tabTo(const QString& objectName, QQuickWindow* in)
{
    for (int presses = 0; presses < 40; ++presses) {
        QQuickItem* found = item(objectName, in);
        if (found && found->hasActiveFocus())
            return true;
        press(Qt::Key_Tab, {}, in);
    }
    // The loop looks before each press, so the result of the fortieth is checked here.
    QQuickItem* found = item(objectName, in);
    return found && found->hasActiveFocus();
}

// Presses Tab, or Shift+Tab, until the round closes and returns the items in the order they took
// the focus. Findings are added to `unseen` and `doubled` without clearing them, so several rounds
// can share the lists.
QList<QQuickItem*> AppScenario::tabRound(QStringList& unseen, QQuickWindow* in, bool backwards, int limit,
                                         QStringList* doubled)
{
    QQuickWindow* window = target(in);
    QList<QQuickItem*> reached;
    if (!window)
        return reached;
    for (int presses = 0; presses < limit; ++presses) {
        // Where nothing else takes Tab the focus stays: the round is over.
        const QQuickItem* before = window->activeFocusItem();
        if (backwards)
            press(Qt::Key_Backtab, Qt::ShiftModifier, window);
        else
            press(Qt::Key_Tab, {}, window);
        QQuickItem* focused = window->activeFocusItem();
        // Starting on A with stops A, B and C, the presses reach B, C, A and then B again, which
        // ends the round with B, C, A. The starting item is thus included, but only once the focus
        // returns to it.
        if (!focused || focused == before || reached.contains(focused))
            break;
        reached.append(focused);
        if (!focusShown(focused))
            unseen.append(described(focused));
        // Each stop should show one ring. The rings' owners are named by the nearest ancestor with
        // an object name, since the ring itself often has none.
        if (const QList<QQuickItem*> rings = ringsShown(window); doubled && rings.size() > 1) {
            QStringList where;
            for (const QQuickItem* ring : rings) {
                const QQuickItem* named = ring;
                while (named->objectName().isEmpty() && named->parentItem())
                    named = named->parentItem();
                where.append(described(named));
            }
            doubled->append(described(focused) + QStringLiteral(" (rings on ") + where.join(u", ")
                            + QLatin1Char(')'));
        }
    }
    return reached;
}

QStringList AppScenario::notReached(const QList<QQuickItem*>& reached, QQuickWindow* in) const
{
    QQuickWindow* window = target(in);
    QStringList missed;
    if (!window)
        return missed;
    // Decides what a mouse user would take for something to press. A bare mouse area counts only
    // with the pointing hand cursor, as many areas serve other ends such as hovering.
    const auto pressable = [](QQuickItem* item) {
        if (item->inherits("QQuickAbstractButton") || item->inherits("SpokenControl"))
            return true;
        if (item->inherits("QQuickMouseArea"))
            return item->property("cursorShape").toInt() == Qt::PointingHandCursor;
        // Tap handlers are not items, so they appear among children() and not among childItems().
        for (QObject* child : item->children())
            if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
                return true;
        return false;
    };
    // A row of a list that Tab reaches as one stop stands for the whole
    // list: its arrows move to the other rows.
    QList<QQuickItem*> stops;
    for (QQuickItem* each : reached) {
        QQuickItem* stop = each;
        // The climb does not stop at the first match, so with nested lists the outermost one that
        // takes Tab becomes the stop.
        for (QQuickItem* above = each->parentItem(); above; above = above->parentItem())
            if (above->inherits("QQuickItemView") && above->activeFocusOnTab())
                stop = above;
        stops.append(stop);
    }
    const auto covered = [&](QQuickItem* item) {
        return std::any_of(stops.begin(), stops.end(), [&](QQuickItem* stop) {
            // Either may contain the other: a hit area inside a focused button is covered by the
            // button, and a pressable card is covered by the focused control it holds.
            return stop == item || stop->isAncestorOf(item) || item->isAncestorOf(stop);
        });
    };
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // A hidden, disabled or transparent item ends the walk for everything below it, since
        // nothing there can be pressed.
        if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0)
            return;
        // Menus are opened by their keys and by F10, not by Tab.
        if (item->inherits("QQuickPopupItem") || item->inherits("QQuickMenuBar"))
            return;
        if (pressable(item) && withinReach(item) && !covered(item)) {
            // A spoken stand-in or a hit area answers for the item it sits in.
            QQuickItem* named = item;
            while (named->objectName().isEmpty() && named->parentItem())
                named = named->parentItem();
            missed.append(described(named));
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    // While a sheet covers the window, only what is on the sheet is expected to be reachable.
    QQuickItem* layer = modalLayer(window);
    walk(layer ? layer : window->contentItem());
    missed.removeDuplicates();
    return missed;
}

// Finds the topmost direct child of the content item that lies over the entire window and takes
// its clicks, or null when no such layer is open. tabFaults and notReached use it to decide which
// items should take Tab.
QQuickItem* AppScenario::modalLayer(QQuickWindow* window)
{
    if (!window)
        return nullptr;
    // In a window of 800 x 600 a layer must cover 1.5 to 798.5 across and 1.5 to 598.5 down, so a
    // rounded position or thin border at the edge does not disqualify it.
    const QRectF whole = QRectF(QPointF(0, 0), QSizeF(window->size())).adjusted(1.5, 1.5, -1.5, -1.5);
    const auto coversAll = [&](const QQuickItem* item) {
        return AppScenario::isShown(item) && sceneBox(item).contains(whole);
    };
    QQuickItem* top = nullptr;
    for (QQuickItem* child : window->contentItem()->childItems()) {
        // Of two layers with the same z the later one wins, because Qt Quick draws later siblings
        // on top.
        if (child->z() <= 0 || !coversAll(child) || (top && child->z() < top->z()))
            continue;
        // It takes the clicks meant for what lies under it.
        const QList<QQuickItem*> parts = child->childItems();
        if (std::any_of(parts.begin(), parts.end(), [&](QQuickItem* part) {
                return part->inherits("QQuickMouseArea") && part->isEnabled() && coversAll(part);
            }))
            top = child;
    }
    return top;
}

// The prefix is matched against the reached item and all its ancestors, so a name given to a
// container is met by any stop inside it, and "row" is met by "row3".
bool AppScenario::reaches(const QList<QQuickItem*>& reached, const QString& prefix)
{
    return std::any_of(reached.begin(), reached.end(), [&](QQuickItem* item) {
        for (QQuickItem* each = item; each; each = each->parentItem())
            if (each->objectName().startsWith(prefix))
                return true;
        return false;
    });
}

QString AppScenario::described(const QQuickItem* item)
{
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

QStringList AppScenario::tabFaults(const QStringList& named, QQuickWindow* in, const QStringList& clickOnly)
{
    QStringList faults;
    QStringList unseen;
    QStringList doubled;
    // The second round sets out from wherever the first one left the focus. Both are closed
    // rounds, so they are compared as sets below and the starting point does not matter.
    const QList<QQuickItem*> forwards = tabRound(unseen, in, false, 80, &doubled);
    const QList<QQuickItem*> backwards = tabRound(unseen, in, true, 80, &doubled);
    unseen.removeDuplicates();
    if (!unseen.isEmpty())
        faults.append(QStringLiteral("no ring on ") + unseen.join(u", "));
    doubled.removeDuplicates();
    for (const QString& each : doubled)
        faults.append(QStringLiteral("two rings at once on ") + each);
    for (QQuickItem* each : forwards)
        if (!backwards.contains(each))
            faults.append(QStringLiteral("reached by Tab only: ") + described(each));
    for (QQuickItem* each : backwards)
        if (!forwards.contains(each))
            faults.append(QStringLiteral("reached by Shift+Tab only: ") + described(each));
    // Under a sheet nothing takes a click, and nothing may take a key.
    if (QQuickItem* layer = modalLayer(target(in))) {
        for (QQuickItem* each : forwards + backwards)
            if (!layer->isAncestorOf(each))
                faults.append(QStringLiteral("reached under ") + described(layer) + QStringLiteral(": ")
                              + described(each));
        faults.removeDuplicates();
    }
    for (const auto& [round, way] : {std::pair{&forwards, "Tab"}, std::pair{&backwards, "Shift+Tab"}}) {
        QStringList never = notReached(*round, in);
        // These names are compared in full, while the names in `named` are prefixes.
        never.removeIf([&](const QString& name) { return clickOnly.contains(name); });
        if (!never.isEmpty())
            faults.append(QString::fromLatin1(way) + QStringLiteral(" never reaches ") + never.join(u", "));
        for (const QString& name : named)
            if (!reaches(*round, name))
                faults.append(QString::fromLatin1(way) + QStringLiteral(" does not reach ") + name);
    }
    return faults;
}

QStringList AppScenario::layoutFaults(QQuickWindow* in) const
{
    QQuickWindow* window = target(in);
    if (window)
        QmlHarness::drawFrame(window);
    return LayoutCheck::faults(window);
}

QStringList AppScenario::walkedLayoutFaults(QQuickWindow* in)
{
    QQuickWindow* window = target(in);
    // The window is checked as it stands first. These faults carry no scroll position, and their
    // keys go into `seen` so that the walk adds only what scrolling brings out.
    QStringList faults = layoutFaults(window);
    if (!window || !window->contentItem())
        return faults;
    QSet<QString> seen;
    for (const QString& fault : std::as_const(faults))
        seen.insert(faultKey(fault));
    QList<QQuickItem*> views;
    outermostScrolling(window->contentItem(), views);
    for (QQuickItem* view : std::as_const(views))
        walkScrolling(window, view, QString(), faults, seen);
    return faults;
}

// Scrolls one view from end to end in each direction, checking the whole window at every stop,
// then does the same for the views inside it. `way` names the outer views already scrolled, so a
// fault can be found again by hand. The positions are put back afterwards.
void AppScenario::walkScrolling(QQuickWindow* window, QQuickItem* view, const QString& way, QStringList& faults,
                                QSet<QString>& seen)
{
    // Every frame drawn can rebuild delegates and delete this view, so the guard is asked before
    // each further use.
    const QPointer<QQuickItem> guard(view);
    const QPointF rest(realOf(view, kAcross.position), realOf(view, kDown.position));
    const auto restore = [&] {
        if (!guard)
            return;
        view->setProperty(kAcross.position, rest.x());
        view->setProperty(kDown.position, rest.y());
        QmlHarness::drawFrame(window);
    };
    for (const ScrollAxis& axis : {kDown, kAcross}) {
        if (!guard || !scrollsAlong(view, axis))
            continue;
        // Where nothing lies over the view, each screenful shows the next
        // part of it; what lies over it is met at every place.
        const qreal page = axis.vertical ? view->height() : view->width();
        // An uncovered view 400 high with content 1000 long is checked at 0, 400 and 600. With
        // something drawn over it, it is checked every 12 units instead.
        const qreal step = LayoutCheck::drawnOver(window, view) ? kFineScrollStep : std::max(kFineScrollStep, page);
        const qreal start = scrollRange(view, axis).first;
        qreal at = start;
        for (int steps = 0; guard && steps < kMostScrollSteps; ++steps) {
            view->setProperty(axis.position, at);
            QmlHarness::drawFrame(window);
            // The distance is counted from the start of the range, so with a top margin of 10 the
            // position 390 reads as "scrolled down 400".
            const QString place = QStringLiteral("%1%2 scrolled %3 %4: ")
                                      .arg(way, described(view), QString::fromLatin1(axis.word))
                                      .arg(qRound(at - start));
            for (const QString& fault : LayoutCheck::faults(window)) {
                if (!seen.contains(faultKey(fault))) {
                    seen.insert(faultKey(fault));
                    faults.append(place + fault);
                }
            }
            // Read again after each frame, because a list corrects its estimated length as rows
            // are made; the end taken before the loop could stop the walk too early or never be
            // reached.
            const qreal end = scrollRange(view, axis).second;
            if (at >= end - 0.5)
                break;
            // The last step is shortened to land exactly on the end, where the check above then
            // leaves the loop.
            at = std::min(at + step, end);
        }
        restore();
    }
    // The views inside it, each walked with this one scrolled to show it.
    if (!guard)
        return;
    auto* content = view->property("contentItem").value<QQuickItem*>();
    QList<QQuickItem*> inner;
    if (content)
        for (QQuickItem* child : content->childItems())
            outermostScrolling(child, inner);
    // Weak pointers, since walking one inner view can delete the others.
    const QList<QPointer<QQuickItem>> held(inner.begin(), inner.end());
    for (const QPointer<QQuickItem>& each : held) {
        if (!guard || !each)
            continue;
        // Measured in the content's coordinates, which are those of contentX and contentY, so the
        // value can serve directly as a position.
        const QPointF top = each->mapToItem(content, QPointF(0, 0));
        for (const ScrollAxis& axis : {kDown, kAcross}) {
            const auto [start, end] = scrollRange(view, axis);
            view->setProperty(axis.position, std::clamp(axis.vertical ? top.y() : top.x(), start, end));
        }
        QmlHarness::drawFrame(window);
        if (each)
            walkScrolling(window, each, way + described(view) + QStringLiteral(" showing "), faults, seen);
        // Each inner view starts from the outer view's resting position, so one walk does not
        // affect the next.
        restore();
    }
}

// Checks the window at its smallest size and then at its present one, in both appearances, saving
// a picture of each. The present size comes last, so the window is asked back to it before
// returning.
QStringList AppScenario::checkLayouts(const QString& name, QQuickWindow* in)
{
    QQuickWindow* window = target(in);
    if (!window)
        return {QStringLiteral("no window to check")};
    const QSize present = window->size();
    QList<std::pair<QString, QSize>> sizes;
    const QSize smallest = window->minimumSize();
    // A window without a minimum in both directions, or one already at it, is checked at the
    // present size only.
    if (smallest.width() > 0 && smallest.height() > 0 && smallest != present)
        sizes.append({QStringLiteral("smallest"), smallest});
    sizes.append({QStringLiteral("default"), present});
    QStringList faults;
    for (const auto& [word, size] : sizes) {
        // The platform answers a resize with a resize event; a window that
        // then stands at another size (its content asked more, or it set its
        // own) did not take the size, and what is drawn at it is not that size.
        if (window->size() != size) {
            int resized = 0;
            // Declared after the counter it refers to, so it is destroyed first.
            const std::unique_ptr<QObject> watch = watchResizes(window, resized);
            window->resize(size);
            // Waits for the event and not for the size, since a window that picks another size
            // would never match and would use up the whole wait.
            waitUntil([&] { return resized > 0; });
            // What the window does on its resize (set a size of its own) is
            // posted in turn.
            QCoreApplication::processEvents();
        }
        QmlHarness::drawFrame(window);
        if (window->size() != size) {
            faults.append(QStringLiteral("[%1 x %2] the window did not take the size: it stands at %3 x %4")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(window->width())
                              .arg(window->height()));
            // Pictures and faults would be filed under a size the window does not have, so this
            // size is left at the one fault.
            continue;
        }
        for (const auto& [appearance, look] :
             {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            AppearanceSource::instance().force(appearance);
            m_appearance = QString::fromLatin1(look);
            // The wait inside savePng also gives the new appearance time to be drawn before the
            // layouts are walked.
            savePng(name + QLatin1Char('-') + word, window);
            // Reads as "[800 x 600 dark] " in front of the fault, which tells apart the same fault
            // found at several sizes.
            const QString where = QStringLiteral("[%1 x %2 %3] ").arg(size.width()).arg(size.height()).arg(m_appearance);
            for (const QString& fault : walkedLayoutFaults(window))
                faults.append(where + fault);
        }
    }
    AppearanceSource::instance().force(Appearance::light);
    m_appearance = QStringLiteral("light");
    settle(50);
    return faults;
}

int AppScenario::quitRequests() const
{
    // The watcher's type is known only in this file, so it is kept as a QObject and cast back
    // here. Before start() there is none and the count is 0.
    return m_quitWatch ? static_cast<const QuitWatch*>(m_quitWatch.get())->requests : 0;
}

std::string AppScenario::report() const
{
    return QString(m_problems + QLatin1Char('\n') + warnings().join(QLatin1Char('\n'))).toStdString();
}

QStringList AppScenario::warnings() const
{
    // Works on a copy, so the log itself keeps the lines removed here.
    QStringList own = m_warnings ? m_warnings->all() : QStringList();
    // Qt prints this line on platforms whose plugin cannot raise a window; it says nothing about
    // the program under test.
    own.removeIf([](const QString& line) { return line.contains(QLatin1String("does not support raise()")); });
    return own;
}
