#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QWindow;

// The one confirmation every destructive or system-changing action passes
// through. The caller supplies the texts and receives the choice. The keys
// can only cancel: Return and Escape both choose Cancel, and proceeding takes
// a click (or an accessibility press) on the proceed button.
namespace ConfirmPrompt {

enum class Choice { cancel, proceed };

// How the alert looks: the caution look of the common prompt, or the plain
// look with the application's mark (the Empty Trash alert).
enum class Style { warning, informational };

// The proceed button's label colour: the text colour, the destructive red,
// or the Empty Trash red that follows the appearance and contrast setting.
enum class Tint { standard, destructive, trash };

struct Request {
    QString title;   // names the amount
    QString message; // may be empty
    QString proceed; // "Move to Trash", "Reset", "Run Optimization" ...
    Style style = Style::warning;
    Tint tint = Tint::standard;
    bool operator==(const Request&) const = default;
};

using Completion = std::function<void(Choice)>;

// Shows a request and calls the completion exactly once, on the GUI thread.
// With a host window it returns at once (a sheet on that window); without
// one it returns after the user has answered (a modal window).
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void present(const Request& request, QWindow* host, Completion completion) = 0;
};

// The presenter in use; without one every prompt answers Cancel at once.
void installPresenter(Presenter* presenter);
Presenter* installedPresenter();

// The common prompt: warning look, the proceed button destructive or not.
// `on` is the window to attach to; without it, featureWindow().
void present(const QString& title, const QString& message, const QString& proceed, bool destructive, QWindow* on,
             Completion completion);
void present(const Request& request, QWindow* on, Completion completion);

// The window prompts attach to: the main window (object name
// ProgramIdentity::kMainWindowName), else the focused window, else the first
// visible top-level window; else none.
QWindow* featureWindow();

} // namespace ConfirmPrompt

// Presents prompts as QML: ConfirmSheet.qml over the host window's content,
// or ConfirmWindow.qml as an application-modal window with a nested event
// loop when there is no host. While a sheet is shown, an application-wide
// key filter turns Return and Escape into Cancel and keeps them from every
// other view. Installs itself for its lifetime; answers Cancel for a prompt
// still open when it goes. The engine must outlive it.
class QmlConfirmPresenter : public QObject, public ConfirmPrompt::Presenter {
    Q_OBJECT

public:
    explicit QmlConfirmPresenter(QQmlEngine& engine, QObject* parent = nullptr);
    ~QmlConfirmPresenter() override;

    void present(const ConfirmPrompt::Request& request, QWindow* host, ConfirmPrompt::Completion completion) override;

    // The sheet or modal window on screen, if any (tests press its buttons).
    QQuickItem* activeSheet() const;
    QQuickWindow* activeWindow() const;

private:
    class Session;
    QQmlEngine& m_engine;
    QPointer<Session> m_session;
};
