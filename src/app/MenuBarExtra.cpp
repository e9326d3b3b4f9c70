/*
 * Keeps the tray icon in step with a setting. follow runs once at construction and again at each
 * change of the setting, and calls the tray only when the wanted state differs from m_inserted, so
 * show and hide alternate.
 */
#include "app/MenuBarExtra.h"

#include "app/ShellSettings.h"
#include "platform/ProgramIdentity.h"

#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>

MenuBarExtra::Tray MenuBarExtra::Tray::system()
{
    // The show and hide functions share this one pointer, even when the Tray is copied. It turns
    // null when hide deletes the icon, so the next show makes a new one.
    auto icon = std::make_shared<QPointer<QSystemTrayIcon>>();
    Tray tray;
    tray.available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    tray.show = [icon](std::function<void(QRect)> onActivated) {
        if (!*icon) {
            auto* made = new QSystemTrayIcon(QIcon(QStringLiteral(":/Larkspan/Design/assets/larkspan-mark.svg")));
            made->setToolTip(ProgramIdentity::name());
            QObject::connect(made, &QSystemTrayIcon::activated, made,
                             [made, onActivated](QSystemTrayIcon::ActivationReason) { onActivated(made->geometry()); });
            *icon = made;
        }
        (*icon)->show();
    };
    tray.hide = [icon] {
        if (*icon)
            delete icon->data();
    };
    return tray;
}

MenuBarExtra::MenuBarExtra(ShellSettings& settings, Tray tray, QObject* parent)
    : QObject(parent), m_settings(settings), m_tray(std::move(tray))
{
    connect(&m_settings, &ShellSettings::showMenuBarHUDChanged, this, &MenuBarExtra::follow);
    follow();
}

MenuBarExtra::~MenuBarExtra()
{
    if (m_inserted)
        m_tray.hide();
}

void MenuBarExtra::follow()
{
    const bool wanted = m_settings.showMenuBarHUD() && m_tray.available();
    if (wanted == m_inserted)
        return;
    if (wanted) {
        // The tray keeps this callback and may outlive the object; a late click then finds a null
        // pointer and does nothing.
        QPointer<MenuBarExtra> self(this);
        m_tray.show([self](QRect geometry) {
            if (self)
                Q_EMIT self->activated(geometry);
        });
    } else {
        m_tray.hide();
    }
    m_inserted = wanted;
}
