/*
 * Exposes an item to assistive technology through a custom accessible interface. The first
 * SpokenControl installs a factory, through which Qt obtains a SpokenControlAccessible for a
 * control; that object keeps no copy of the state and reads title, value and enabled from the
 * control when asked. Changes travel the other way through announce, and a press from the screen
 * reader comes back through doAction as the pressed signal.
 */
#include "design/SpokenControl.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>

#include <mutex>

namespace {

class SpokenControlAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit SpokenControlAccessible(SpokenControl* control) : QAccessibleObject(control) {}

    SpokenControl* control() const { return static_cast<SpokenControl*>(object()); }

    QWindow* window() const override { return control()->window(); }

    // Climbs the visual parents to the nearest one with an accessible interface, then falls back
    // to the window, and to null when the control is in no window.
    QAccessibleInterface* parent() const override
    {
        for (QQuickItem* item = control()->parentItem(); item; item = item->parentItem()) {
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item))
                return iface;
        }
        return control()->window() ? QAccessible::queryAccessibleInterface(control()->window()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Maps from item to scene to screen coordinates; the last step needs a window, so without one
    // the rectangle is empty.
    QRect rect() const override
    {
        const SpokenControl* c = control();
        if (!c->window())
            return {};
        const QRectF scene = c->mapRectToScene(c->boundingRect());
        return QRect(c->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
    }

    QAccessible::Role role() const override
    {
        return control()->textual() ? QAccessible::StaticText : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.disabled = !control()->isEnabled();
        s.invisible = !control()->isVisible();
        s.focusable = false;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return control()->title();
        case QAccessible::Value: return control()->spokenValue();
        default: return {};
        }
    }

    // The action interface is a second base class at its own address, so the cast must be made
    // before the pointer becomes void*; otherwise the caller would use the wrong part of the
    // object.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction())
            control()->accessibilityPerformPress();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt tries the class names up the inheritance chain, so a subclass is matched here too. Null
// leaves the object to other factories, and Qt's accessibility cache takes ownership of the
// returned interface.
QAccessibleInterface* spokenControlFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("SpokenControl")) {
        if (auto* control = qobject_cast<SpokenControl*>(object))
            return new SpokenControlAccessible(control);
    }
    return nullptr;
}

} // namespace

SpokenControl::SpokenControl(QQuickItem* parent) : QQuickItem(parent)
{
    // Factories are registered for the whole process, so a second control must not install this
    // one again.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(spokenControlFactory); });
    // enabledChanged also fires when an enclosing item is switched, so inherited changes are
    // announced too.
    connect(this, &QQuickItem::enabledChanged, this, [this] { announce(QAccessible::StateChanged); });
}

void SpokenControl::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT changed();
    announce(QAccessible::NameChanged);
}

void SpokenControl::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
    announce(QAccessible::ValueChanged);
}

void SpokenControl::setIdentifier(const QString& identifier)
{
    if (identifier == objectName())
        return;
    setObjectName(identifier);
    Q_EMIT changed();
}

void SpokenControl::setTextual(bool textual)
{
    if (textual == m_textual)
        return;
    m_textual = textual;
    Q_EMIT changed();
}

void SpokenControl::setNamedButton(bool named)
{
    if (named == m_namedButton)
        return;
    m_namedButton = named;
    Q_EMIT changed();
}

QString SpokenControl::spokenValue() const
{
    return m_textual && m_value.isEmpty() ? m_title : m_value;
}

bool SpokenControl::accessibilityPerformPress()
{
    // Checked here as well as reported in state(), since a client may still send a press to a
    // disabled control.
    if (!isEnabled())
        return false;
    Q_EMIT pressed();
    return true;
}

// Takes an int so that the header needs no QAccessible include; the value must be a
// QAccessible::Event.
void SpokenControl::announce(int eventType)
{
    if (!QAccessible::isActive())
        return;
    if (eventType == QAccessible::StateChanged) {
        // This marks which state bits changed, not their new values, so disabled is set both when
        // enabling and when disabling; listeners read the new value from state().
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessibleEvent event(this, QAccessible::Event(eventType));
    QAccessible::updateAccessibility(&event);
}
