/*
 * Opens the Help, Settings and About windows through one presenter each, and lets the Help window
 * call the main window forward. A topic or tab is written into the router or the app state before
 * the window is presented, so a window reads its starting point from shared state. The constructor
 * hooks the Help and Settings windows' signals when their presenters report them created, since no
 * window exists before that.
 */
#include "app/HelpCommands.h"

#include "app/AppState.h"
#include "app/HelpRouter.h"
#include "app/help/HelpCopy.h"
#include "app/help/WindowPresenter.h"
#include "app/settings/SettingsModel.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>

namespace {

const QUrl kHelpWindow(QStringLiteral("qrc:/Larkspan/Help/HelpWindow.qml"));
const QUrl kAboutWindow(QStringLiteral("qrc:/Larkspan/Help/AboutWindow.qml"));
const QUrl kSettingsWindow(QStringLiteral("qrc:/Larkspan/Settings/SettingsWindow.qml"));

} // namespace

HelpCommands::HelpCommands(QQmlEngine& engine, AppState& app, HelpRouter& router, QObject* parent)
    : QObject(parent), m_app(app), m_router(router)
{
    m_help = new WindowPresenter(engine, kHelpWindow,
                                 {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(&app)},
                                  {QStringLiteral("router"), QVariant::fromValue<QObject*>(&router)}},
                                 this);
    m_settings =
        new WindowPresenter(engine, kSettingsWindow, {{QStringLiteral("appState"), QVariant::fromValue<QObject*>(&app)}}, this);
    m_about = new WindowPresenter(engine, kAboutWindow, {}, this);
    // The title card's "Show …" button has already selected the screen.
    connect(m_help, &WindowPresenter::created, this, [this](QQuickWindow* window) {
        // QQuickWindow declares no such signal, so it is looked up by name at run time: renaming
        // the signal or the slot still compiles, and the connection then fails with only a
        // warning.
        connect(window, SIGNAL(mainWindowRequested()), this, SLOT(raiseMainWindow()));
    });
    connect(m_settings, &WindowPresenter::created, this, [this](QQuickWindow* window) {
        // The cast gives null when the window has no `model` of this type; the switch is then
        // simply not forwarded.
        auto* model = qvariant_cast<SettingsModel*>(window->property("model"));
        if (!model)
            return;
        // With the model as sender and this object as context, the connection ends when either
        // dies, which keeps both captured pointers valid.
        connect(model, &SettingsModel::showMenuBarHUDChanged, this,
                [this, model] { Q_EMIT showMenuBarHUDChanged(model->showMenuBarHUD()); });
    });
}

HelpCommands::~HelpCommands() = default;

void HelpCommands::openHelp(HelpTopic topic)
{
    m_router.setTopic(topic);
    m_help->present();
}

void HelpCommands::openHelpTopic(const QString& topicName)
{
    if (const std::optional<HelpTopic> topic = helpTopicFromString(topicName))
        m_router.setTopic(*topic);
    m_help->present();
}

void HelpCommands::presentSettings()
{
    m_settings->present();
}

void HelpCommands::presentSettings(SettingsTab tab)
{
    m_app.setSettingsTab(tab);
    m_settings->present();
}

void HelpCommands::presentAbout()
{
    m_about->present();
}

QVariantList HelpCommands::helpMenu() const
{
    QVariantList items;
    for (const HelpCopy::MenuItem& item : HelpCopy::helpMenu()) {
        // An item without a topic is a separator: its row gets an empty `topic` and `separator`
        // true.
        items.append(QVariantMap{{QStringLiteral("title"), item.title},
                                 {QStringLiteral("shortcut"), item.shortcut},
                                 {QStringLiteral("topic"), item.topic ? toString(*item.topic) : QString()},
                                 {QStringLiteral("separator"), !item.topic.has_value()}});
    }
    return items;
}

QStringList HelpCommands::helpShortcuts() const
{
    return HelpCopy::helpShortcuts();
}

void HelpCommands::raiseMainWindow()
{
    // The first top-level window with the name is taken. A visible one is raised, a hidden one
    // shown, and both then ask for focus; without a match nothing happens.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() != QLatin1String("mainWindow"))
            continue;
        if (window->isVisible())
            window->raise();
        else
            window->show();
        window->requestActivate();
        return;
    }
}
