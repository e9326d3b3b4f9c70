/*
 * Shows QML in a window, drives it with clicks and keys, saves pictures of it and gathers the
 * warnings raised meanwhile. Both load methods meet in finish(), which creates the root, puts an
 * item root into a window of its own and settles the scene; lookups and clicks then work on that
 * root and window. Settling runs events and deferred deletions for a while and then waits for a
 * drawn frame, so checks see the final layout. The warning record and message handler are shared
 * by the whole process, guarded by one mutex and counted by living logs.
 */
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include "design/AppearanceSource.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <utility>

namespace {

QMutex g_warningsMutex;
QStringList g_warnings;
int g_harnessCount = 0;
QtMessageHandler g_previousHandler = nullptr;

void recordingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Debug and info messages are passed on but not recorded. The lock covers only the append and
    // is released before the previous handler runs.
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker lock(&g_warningsMutex);
        g_warnings.append(message);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

QString renderDirectory()
{
    QString dir = qEnvironmentVariable("LARKSPAN_RENDER_DIR");
    if (dir.isEmpty())
        dir = TestEnvironment::binaryDir() + QStringLiteral("/renders");
    QDir().mkpath(dir);
    return dir;
}

WarningLog::WarningLog()
{
    QMutexLocker lock(&g_warningsMutex);
    // Only the first living log clears the record and installs the handler. Installing it again
    // for a second log would make the handler its own predecessor, and it would call itself
    // without end.
    if (g_harnessCount++ == 0) {
        g_warnings.clear();
        g_previousHandler = qInstallMessageHandler(recordingHandler);
    }
}

WarningLog::~WarningLog()
{
    QMutexLocker lock(&g_warningsMutex);
    // The last log to go puts the earlier handler back; with two logs alive, destroying one
    // changes nothing. The lines recorded stay until the next first log clears them.
    if (--g_harnessCount == 0)
        qInstallMessageHandler(g_previousHandler);
}

void WarningLog::watch(QQmlEngine& engine)
{
    // The engine is also the connection's context, so the connection ends with it.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& errors) {
        QMutexLocker lock(&g_warningsMutex);
        for (const QQmlError& e : errors)
            g_warnings.append(e.toString());
    });
}

void WarningLog::add(const QString& line)
{
    QMutexLocker lock(&g_warningsMutex);
    g_warnings.append(line);
}

QStringList WarningLog::all() const
{
    // The copy is taken under the lock, so the caller can read it while other threads still
    // append.
    QMutexLocker lock(&g_warningsMutex);
    return g_warnings;
}

// m_log is declared before m_engine, so it is already recording while the engine is made and still
// recording when the engine is destroyed.
QmlHarness::QmlHarness() : m_engine(std::make_unique<QQmlEngine>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_log.watch(*m_engine);
}

// Objects go before the engine they were created by, and each stage is followed by a flush for the
// deletions it posted. Deleting the window also takes an item root, which is its child; m_root is
// deleted directly only when it is neither a window nor an item, or is null.
QmlHarness::~QmlHarness()
{
    flushDeferredDeletes();
    if (m_ownsWindow)
        delete m_window;
    else
        delete m_root;
    flushDeferredDeletes();
    m_engine.reset();
    flushDeferredDeletes();
}

void QmlHarness::flushDeferredDeletes()
{
    // Tests run outside any event loop, where processEvents never carries
    // out deleteLater: a Repeater's or Loader's released items would wait
    // for it until the application object is destroyed, and then meet a
    // font database that is gone. The real loop deletes them at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool QmlHarness::load(const QUrl& url, const QVariantMap& initialProperties, QSize size)
{
    QQmlComponent component(m_engine.get(), url);
    return finish(component, initialProperties, size);
}

bool QmlHarness::loadText(const QByteArray& qml, const QVariantMap& initialProperties, QSize size)
{
    QQmlComponent component(m_engine.get());
    // The address is the base for relative names in the text and the file name shown in its
    // errors.
    component.setData(qml, QUrl(QStringLiteral("qrc:/harness/Inline.qml")));
    return finish(component, initialProperties, size);
}

// Errors from compiling and from creating both go into the log, so warnings() tells why a load
// returned false.
bool QmlHarness::finish(QQmlComponent& component, const QVariantMap& initialProperties, QSize size)
{
    if (component.isError()) {
        for (const QQmlError& e : component.errors())
            m_log.add(e.toString());
        return false;
    }
    // Initial properties are set before creation completes, which lets a component with required
    // properties load.
    m_root = component.createWithInitialProperties(initialProperties);
    if (!m_root) {
        for (const QQmlError& e : component.errors())
            m_log.add(e.toString());
        return false;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(m_root)) {
        m_window = window;
        m_ownsWindow = true;
        if (size.isValid() && window->width() <= 0)
            window->resize(size);
    } else if (auto* item = qobject_cast<QQuickItem*>(m_root)) {
        m_window = new QQuickWindow;
        m_ownsWindow = true;
        // The item's own size counts only when both sides are positive: 400 x 300 is kept, while
        // 400 x 0 gives the window the whole of `size`.
        m_window->resize(item->width() > 0 && item->height() > 0
                             ? QSize(int(item->width()), int(item->height()))
                             : size);
        // The first parent makes the item appear in the window, the second makes the window delete
        // it.
        item->setParentItem(m_window->contentItem());
        item->setParent(m_window);
        m_window->setColor(Qt::transparent);
    }
    if (m_window) {
        m_window->show();
    }
    settle();
    return true;
}

QObject* QmlHarness::find(const QString& objectName) const
{
    if (!m_root)
        return nullptr;
    if (m_root->objectName() == objectName)
        return m_root;
    if (QObject* found = m_root->findChild<QObject*>(objectName))
        return found;
    // Last resort, for objects that belong to the content item and not to the root.
    if (m_window && m_window->contentItem())
        return m_window->contentItem()->findChild<QObject*>(objectName);
    return nullptr;
}

QVariant QmlHarness::property(const QString& objectName, const char* name) const
{
    QObject* object = find(objectName);
    // A missing object and a missing property both give an invalid QVariant, so a test cannot tell
    // them apart by this value.
    return object ? object->property(name) : QVariant();
}

QQuickItem* QmlHarness::findItem(QQuickItem* root, const QString& objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    // Goes through a child's whole subtree before the next child, so the first match in tree order
    // wins, not the shallowest.
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

QList<QQuickItem*> QmlHarness::findItems(QQuickItem* root, const QString& objectName, bool visibleOnly)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    if (root->objectName() == objectName && (!visibleOnly || root->isVisible()))
        found.append(root);
    for (QQuickItem* child : root->childItems())
        found += findItems(child, objectName, visibleOnly);
    return found;
}

QQuickItem* QmlHarness::item(const QString& objectName) const
{
    return m_window ? findItem(m_window->contentItem(), objectName) : nullptr;
}

QString QmlHarness::textOf(const QString& objectName) const
{
    QQuickItem* found = item(objectName);
    // textOf("title") gives "<missing title>" when no such item exists, so a failed comparison
    // names it. An item without a text property gives an empty string.
    return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(objectName);
}

void QmlHarness::clickKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers);
    QCoreApplication::processEvents();
}

void QmlHarness::click(QQuickItem* target, int settleMs, Qt::MouseButton button)
{
    // A failed assertion returns from this method only; the calling test goes on.
    ASSERT_NE(target, nullptr);
    // A 100 x 40 item whose corner is at (10, 20) in the scene is clicked at (60, 40).
    QTest::mouseClick(m_window, button, Qt::NoModifier,
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    settle(settleMs);
}

void QmlHarness::renderBoth(const QString& stem)
{
    for (const auto& [look, suffix] : {std::pair{Appearance::light, "-light.png"}, std::pair{Appearance::dark, "-dark.png"}}) {
        AppearanceSource::instance().force(look);
        // Gives the bindings time to take up the new look before the picture is taken.
        settle(60);
        EXPECT_TRUE(savePng(renderDirectory() + QLatin1Char('/') + stem + QLatin1String(suffix))) << stem.toStdString();
    }
    // The appearance source is one shared instance, so a look left forced would carry over into
    // later tests.
    AppearanceSource::instance().force(Appearance::light);
}

// With 0 milliseconds the loop is skipped and only the frame is awaited. Deletions are flushed in
// each round because processEvents leaves them pending here.
void QmlHarness::settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        flushDeferredDeletes();
    }
    drawFrame(m_window);
}

void QmlHarness::drawFrame(QQuickWindow* shown)
{
    // Layouts place their items, and views make and drop their rows, as a
    // frame is prepared. On a loaded machine a timed wait can pass without
    // one, and a check or a click after it would meet the places from before
    // the last change.
    const QPointer<QQuickWindow> window(shown);
    // A window that is not exposed swaps no frames, so waiting for one would only use up the time
    // limit.
    if (!window || !window->isVisible() || !window->isExposed())
        return;
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
    // Asks for a frame even when nothing in the scene has changed; otherwise no swap might come.
    window->update();
    // Events handled during the wait may destroy the window; the QPointer then turns null and ends
    // it.
    TestEnvironment::waitUntil([&] {
        flushDeferredDeletes();
        return swapped || !window;
    });
    // The slot refers to the local `swapped`, so it must be gone before this method returns, or a
    // later frame would write to a dead variable.
    QObject::disconnect(connection);
}

bool QmlHarness::savePng(const QString& path)
{
    if (!m_window)
        return false;
    settle(20);
    const QImage image = m_window->grabWindow();
    if (image.isNull())
        return false;
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

QStringList QmlHarness::warnings() const
{
    // The record is shared, so with two harnesses alive each also sees the other's warnings.
    return m_log.all();
}
