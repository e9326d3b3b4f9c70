#pragma once

#include "system/quicklook/QuickLookPanel.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class QQmlEngine;

// Gives a preview controller its window: made from QuickLookWindow.qml with
// the application's engine the first time a file is shown, kept, and shown
// or raised at every later show, so that closing and reopening finds the
// same controller and its last file. Installs itself into the controller's
// dependencies for its own lifetime; the engine must outlive it.
class QuickLookPresenter : public QObject {
    Q_OBJECT

public:
    explicit QuickLookPresenter(QQmlEngine& engine, QuickLookPanel& panel = QuickLookPanel::shared(),
                                QObject* parent = nullptr);
    ~QuickLookPresenter() override;

    // Shows the window, making it first when needed.
    void present();

    // The window, once made.
    QQuickWindow* window() const { return m_window; }

private:
    QQmlEngine& m_engine;
    QuickLookPanel& m_panel;
    QPointer<QQuickWindow> m_window;
};
