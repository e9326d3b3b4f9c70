#pragma once

#include <QObject>

// The shell's own setting that windows follow while the program runs:
// whether the menu-bar extra is shown ("showMenuBarHUD", default on). A write
// of the key from anywhere in the process (the Settings window's switch)
// applies at once.
class ShellSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showMenuBarHUD READ showMenuBarHUD WRITE setShowMenuBarHUD NOTIFY showMenuBarHUDChanged)

public:
    explicit ShellSettings(QObject* parent = nullptr);

    bool showMenuBarHUD() const { return m_showMenuBarHUD; }
    void setShowMenuBarHUD(bool shown);

Q_SIGNALS:
    void showMenuBarHUDChanged();

private:
    bool m_showMenuBarHUD = true;
};
