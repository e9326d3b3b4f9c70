#pragma once

#include <QObject>
#include <QRect>

#include <functional>

class ShellSettings;

// The menu-bar extra: the program's mark in the desktop's tray while
// "showMenuBarHUD" is on, added or removed as soon as the setting changes.
// A click opens the panel next to the icon. Where the desktop has no tray
// nothing is shown and nothing fails.
class MenuBarExtra : public QObject {
    Q_OBJECT

public:
    // What the extra asks of the desktop; tests replace it.
    struct Tray {
        std::function<bool()> available;
        std::function<void(std::function<void(QRect iconGeometry)> onActivated)> show;
        std::function<void()> hide;

        static Tray system();
    };

    MenuBarExtra(ShellSettings& settings, Tray tray = Tray::system(), QObject* parent = nullptr);
    ~MenuBarExtra() override;

    bool isInserted() const { return m_inserted; }

Q_SIGNALS:
    // The icon was clicked: open the panel next to this screen rectangle.
    void activated(QRect iconGeometry);

private:
    void follow();

    ShellSettings& m_settings;
    Tray m_tray;
    bool m_inserted = false;
};
