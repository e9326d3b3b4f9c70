#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// An invisible item that lets its screen answer the space bar. While it
// exists it watches every key press of the application; a space press is
// caught (the signal fires and no control sees the key) only when it is
// meant for the screen: no Control, Alt or Meta held (Shift does not
// matter), pressed in the catcher's own window, no sheet, popup or modal
// window open there, and the focus on nothing that takes text. Everything else
// passes unchanged, so a search field still types a space and another
// window keeps its keys.
class SpaceKeyCatcher : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SpaceKeyCatcher(QQuickItem* parent = nullptr);
    ~SpaceKeyCatcher() override;

    // Whether a key event sent to `receiver` is a space press meant for a
    // catcher in `window`.
    static bool catches(const QQuickWindow* window, const QObject* receiver, const QEvent* event);

Q_SIGNALS:
    void spacePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
