#include "bigforgotten/SpaceKeyCatcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QQuickWindow>

namespace {

// A confirmation sheet is laid over the window's content by the prompt
// presenter; while one is up the key is the sheet's.
bool showsSheet(const QQuickWindow* window)
{
    const QQuickItem* content = window->contentItem();
    if (!content)
        return false;
    const QList<QQuickItem*> children = content->childItems();
    return std::any_of(children.cbegin(), children.cend(), [](const QQuickItem* child) {
        return child->isVisible() && child->objectName() == QLatin1String("confirmSheet");
    });
}

// A popup (a menu, a tooltip that took the focus) lives in the window's
// overlay; while one has the keyboard it keeps the key.
bool focusInPopup(const QQuickWindow* window)
{
    for (const QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem())
        if (item->inherits("QQuickOverlay"))
            return true;
    return false;
}

bool takesText(QObject* focus)
{
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

SpaceKeyCatcher::SpaceKeyCatcher(QQuickItem* parent) : QQuickItem(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

SpaceKeyCatcher::~SpaceKeyCatcher()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool SpaceKeyCatcher::catches(const QQuickWindow* window, const QObject* receiver, const QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !window || receiver != window)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space)
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (QWindow* modal = QGuiApplication::modalWindow(); modal && modal != window)
        return false;
    if (showsSheet(window) || focusInPopup(window))
        return false;
    return !takesText(const_cast<QQuickWindow*>(window)->focusObject());
}

bool SpaceKeyCatcher::eventFilter(QObject* watched, QEvent* event)
{
    // The event reaches the window first, then its focused item: deciding at
    // the window keeps every item from seeing a caught press.
    if (!catches(window(), watched, event))
        return QQuickItem::eventFilter(watched, event);
    Q_EMIT spacePressed();
    return true;
}
