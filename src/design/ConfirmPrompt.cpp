/*
 * Routes confirmation requests to one installed presenter and implements that presenter in QML.
 * The free present() functions pick a host window and pass the request on. QmlConfirmPresenter
 * then creates the sheet or window and ties it to a Session, which collects the answer from the
 * QML signal, the key filter or the destruction of the sheet. All of these end in
 * Session::finish(), which takes the prompt down and runs the completion. Wherever no prompt can
 * be shown, the completion gets cancel.
 */
#include "design/ConfirmPrompt.h"

#include "platform/ProgramIdentity.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

namespace ConfirmPrompt {

namespace {

// Holds the one presenter pointer for the whole program. It is not owned, so a presenter must
// uninstall itself before it dies.
Presenter*& current()
{
    static Presenter* presenter = nullptr;
    return presenter;
}

// Gives the string that the QML side receives as its tint property, so these words must match what
// the QML compares against.
QString toString(Tint tint)
{
    switch (tint) {
    case Tint::destructive:
        return QStringLiteral("destructive");
    case Tint::trash:
        return QStringLiteral("trash");
    case Tint::standard:
        break;
    }
    return QStringLiteral("standard");
}

} // namespace

void installPresenter(Presenter* presenter) { current() = presenter; }
Presenter* installedPresenter() { return current(); }

void present(const QString& title, const QString& message, const QString& proceed, bool destructive, QWindow* on,
             Completion completion)
{
    present(Request{title, message, proceed, Style::warning, destructive ? Tint::destructive : Tint::standard}, on,
            std::move(completion));
}

void present(const Request& request, QWindow* on, Completion completion)
{
    // The host may still be null here, when no window qualifies; the presenter must cope with
    // that.
    QWindow* host = on ? on : featureWindow();
    if (Presenter* presenter = current()) {
        presenter->present(request, host, std::move(completion));
        return;
    }
    if (completion)
        completion(Choice::cancel);
}

QWindow* featureWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows)
        if (window->objectName() == QLatin1String(ProgramIdentity::kMainWindowName))
            return window;
    if (QWindow* focused = QGuiApplication::focusWindow())
        return focused;
    for (QWindow* window : windows)
        if (window->isVisible())
            return window;
    return nullptr;
}

} // namespace ConfirmPrompt

// One prompt on screen: its QML object, the key filter and the completion,
// which runs exactly once.
class QmlConfirmPresenter::Session : public QObject {
    Q_OBJECT

public:
    explicit Session(ConfirmPrompt::Completion completion) : m_completion(std::move(completion))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Deleting an unanswered session counts as cancel. After an answer this does nothing, because
    // finish() runs only once.
    ~Session() override { finish(ConfirmPrompt::Choice::cancel); }

    QPointer<QQuickItem> sheet;
    QPointer<QQuickItem> previousFocus; // gets the keyboard back afterwards
    QPointer<QQuickWindow> window;
    // Null for a sheet; for a modal window it points to the loop on present()'s stack. It also
    // decides who deletes the session: finish() does so for a sheet, present() for a window.
    QEventLoop* loop = nullptr;

    Q_INVOKABLE void answer(bool proceed)
    {
        finish(proceed ? ConfirmPrompt::Choice::proceed : ConfirmPrompt::Choice::cancel);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        // No shortcut of the window behind fires while the prompt is up.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the override tells Qt that the key is wanted as plain input, so it arrives
            // as a key press instead of triggering a shortcut.
            event->accept();
            return true;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            answer(false);
            return true;
        }
        // The sheet keeps the keyboard: Tab would walk on to the controls
        // under it, where a Space could tick or press what the prompt is about.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && sheet && sheet->window()
            && watched == sheet->window())
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    // The single way out for every answer. The sheet or window is hidden at once, but its deletion
    // is deferred, because the call may come from a signal of that very object.
    void finish(ConfirmPrompt::Choice choice)
    {
        if (m_done)
            return;
        // Set before anything else, because the steps below can lead back here, for example when
        // the sheet's destruction reports another cancel.
        m_done = true;
        // The filter goes before the caller hears the answer.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        if (sheet) {
            sheet->setVisible(false);
            sheet->deleteLater();
        }
        if (previousFocus)
            previousFocus->forceActiveFocus();
        if (window) {
            window->hide();
            window->deleteLater();
        }
        if (loop)
            loop->quit();
        // Moved to a local, so the session no longer holds the callback or what it captured while
        // it runs.
        ConfirmPrompt::Completion completion = std::move(m_completion);
        if (completion)
            completion(choice);
        // Deferred, because this may be running inside the session's own event filter or slot.
        if (!loop)
            deleteLater();
    }

    ConfirmPrompt::Completion m_completion;
    bool m_done = false;
};

QmlConfirmPresenter::QmlConfirmPresenter(QQmlEngine& engine, QObject* parent) : QObject(parent), m_engine(engine)
{
    ConfirmPrompt::installPresenter(this);
}

QmlConfirmPresenter::~QmlConfirmPresenter()
{
    // Another presenter may have been installed since; only this one's own registration is
    // cleared. It goes before the session is deleted, so a prompt requested from the cancelled
    // completion no longer reaches this object.
    if (ConfirmPrompt::installedPresenter() == this)
        ConfirmPrompt::installPresenter(nullptr);
    delete m_session.data();
}

QQuickItem* QmlConfirmPresenter::activeSheet() const { return m_session ? m_session->sheet.data() : nullptr; }
QQuickWindow* QmlConfirmPresenter::activeWindow() const { return m_session ? m_session->window.data() : nullptr; }

void QmlConfirmPresenter::present(const ConfirmPrompt::Request& request, QWindow* host,
                                  ConfirmPrompt::Completion completion)
{
    // One prompt at a time: a second request while one is open is declined.
    if (m_session) {
        if (completion)
            completion(ConfirmPrompt::Choice::cancel);
        return;
    }
    const QVariantMap properties{
        {QStringLiteral("title"), request.title},
        {QStringLiteral("message"), request.message},
        {QStringLiteral("proceedText"), request.proceed},
        {QStringLiteral("informational"), request.style == ConfirmPrompt::Style::informational},
        {QStringLiteral("tint"), ConfirmPrompt::toString(request.tint)},
    };
    // A host that is not a QQuickWindow has no content item to hold a sheet, so it is treated like
    // no host and gets the modal window.
    auto* quickHost = qobject_cast<QQuickWindow*>(host);
    const QString file = quickHost ? QStringLiteral("ConfirmSheet.qml") : QStringLiteral("ConfirmWindow.qml");
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Larkspan/Design/") + file));
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        qWarning("ConfirmPrompt: %s", qPrintable(component.errorString()));
        if (completion)
            completion(ConfirmPrompt::Choice::cancel);
        return;
    }
    auto* session = new Session(std::move(completion));
    // A QPointer, so it clears itself when the session is deleted and the next request is let
    // through.
    m_session = session;
    // Connected by name, because the signal is declared in QML and has no C++ member to point to.
    // Both QML files must provide answered(bool).
    connect(object, SIGNAL(answered(bool)), session, SLOT(answer(bool)));

    if (quickHost) {
        auto* sheet = qobject_cast<QQuickItem*>(object);
        session->sheet = sheet;
        // Must be read before the sheet takes the focus below, or the sheet itself would be
        // remembered.
        session->previousFocus = quickHost->activeFocusItem();
        // Two parents with two jobs: the QObject parent destroys the sheet along with the window's
        // content, and the parent item places it in the scene.
        sheet->setParent(quickHost->contentItem());
        sheet->setParentItem(quickHost->contentItem());
        sheet->forceActiveFocus();
        // A window that goes away takes its sheet along: that is a Cancel.
        connect(sheet, &QObject::destroyed, session, [session] { session->answer(false); });
        return;
    }

    auto* window = qobject_cast<QQuickWindow*>(object);
    session->window = window;
    QEventLoop loop;
    session->loop = &loop;
    window->show();
    window->requestActivate();
    // The presenter, and with it the session, may go while the loop runs
    // (its destructor answers Cancel and ends the loop): after the loop only
    // what is still alive is touched.
    const QPointer<Session> running(session);
    // Blocks here while events are still handled. finish() ends the loop and runs the completion,
    // so the caller has its answer before present() returns.
    loop.exec();
    if (running) {
        running->loop = nullptr;
        // If the loop ended without an answer, as when the application quits, the destructor still
        // reports cancel.
        delete running.data();
    }
}

#include "ConfirmPrompt.moc"
