#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

class QQuickItem;
class QWindow;
class QQuickWindow;

// Records every warning or error Qt reports while at least one log lives,
// and the QML errors of the engines it watches. Logs share one record,
// cleared when the first of them is made.
class WarningLog {
public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    void watch(QQmlEngine& engine);
    void add(const QString& line);
    QStringList all() const;
};

// Loads one QML component offscreen with the software renderer and records
// every warning or error Qt reports while it lives. Tests assert that the list
// stays empty: a screen that warns is a broken screen.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    QQmlEngine& engine() { return *m_engine; }

    // Loads a component from a URL ("qrc:/Larkspan/App/Main.qml") or from
    // inline QML text. Items are placed in an offscreen window of the given
    // size; a Window root is used as it is. False when creation failed.
    bool load(const QUrl& url, const QVariantMap& initialProperties = {}, QSize size = {800, 600});
    bool loadText(const QByteArray& qml, const QVariantMap& initialProperties = {}, QSize size = {800, 600});

    QObject* root() const { return m_root; }
    QQuickWindow* window() const { return m_window; }

    // The first object with this objectName under the root (or the root).
    QObject* find(const QString& objectName) const;
    QVariant property(const QString& objectName, const char* name) const;

    // The first item with this objectName at or below `root`, searched
    // through child items: delegates and Repeater rows, which are no child
    // objects of the view, are found too.
    static QQuickItem* findItem(QQuickItem* root, const QString& objectName);
    // Every item so named at or below `root` (only the visible ones with
    // `visibleOnly`), in tree order.
    static QList<QQuickItem*> findItems(QQuickItem* root, const QString& objectName, bool visibleOnly = false);
    // findItem() from the window's content item.
    QQuickItem* item(const QString& objectName) const;
    // What the item so named shows as its text, or a marker naming it when
    // there is none.
    QString textOf(const QString& objectName) const;
    // A key press and release as the platform hands them to the window, with
    // no activation asked first. (QTest's key helpers take the application
    // for a widgets one when widgets are linked, which the undefined-
    // behaviour checker stops.)
    static void clickKey(QWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // Clicks the middle of `target` and lets the scene settle for a moment;
    // a test failure when there is no target.
    void click(QQuickItem* target, int settleMs = 30, Qt::MouseButton button = Qt::LeftButton);

    // Writes <renderDirectory()>/<stem>-light.png and -dark.png of the scene
    // as it stands, and leaves the light appearance in force.
    void renderBoth(const QString& stem);

    // Lets pending bindings, timers and frames run for a moment, and ends
    // once a frame has been drawn after it (however loaded the machine).
    void settle(int milliseconds = 50);
    // Draws a frame of the window and waits for it: every item is then where
    // its layout puts it. Nothing while the window is not on screen.
    static void drawFrame(QQuickWindow* window);

    // Renders the window and writes it as PNG; false on failure.
    bool savePng(const QString& path);

    // Warnings and errors seen since construction.
    QStringList warnings() const;

    // Carries out every pending deleteLater now, as the event loop would.
    static void flushDeferredDeletes();

private:
    bool finish(class QQmlComponent& component, const QVariantMap& initialProperties, QSize size);

    WarningLog m_log;
    std::unique_ptr<QQmlEngine> m_engine;
    QObject* m_root = nullptr;
    QQuickWindow* m_window = nullptr;
    bool m_ownsWindow = false;
};

// Where review PNGs go: $LARKSPAN_RENDER_DIR, else <build>/renders.
QString renderDirectory();
