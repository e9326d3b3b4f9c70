#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Whether the desktop composes windows, so that a window's clear pixels show
// what lies behind it. An X11 screen without a compositing manager shows them
// black: windows with a clear margin (the menu-bar panel's shadow room) are
// drawn without one there.
class ScreenCompositing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Read when a window is made: a compositor started later changes the
    // next window, not the one on screen.
    Q_PROPERTY(bool clearWindows READ clearWindows CONSTANT)

public:
    explicit ScreenCompositing(QObject* parent = nullptr) : QObject(parent) {}

    // True on X11 while a compositing manager holds the screen's selection,
    // and on every other platform. GUI thread.
    static bool clearWindows();

    // Replaces the answer (nullopt gives the platform's back). Tests only.
    static void setForTesting(std::optional<bool> clear);
};
