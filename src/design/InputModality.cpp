#include "design/InputModality.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

// Watches every event of the application (a window sees a key before its
// items do), so the answer is settled before the press moves the focus.
class ModalityWatch : public QObject {
    Q_OBJECT

public:
    explicit ModalityWatch(QCoreApplication* app) : QObject(app) { app->installEventFilter(this); }

    bool keyboard = false;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (const std::optional<bool> now = InputModality::keyboardAfter(*event); now && *now != keyboard) {
            keyboard = *now;
            Q_EMIT changed();
        }
        return QObject::eventFilter(watched, event);
    }
};

// One watch for the process, made with the first engine that asks and gone
// with the application.
ModalityWatch* watch()
{
    static QPointer<ModalityWatch> shared;
    if (!shared) {
        if (QCoreApplication* app = QCoreApplication::instance())
            shared = new ModalityWatch(app);
    }
    return shared.data();
}

} // namespace

InputModality::InputModality(QObject* parent) : QObject(parent)
{
    if (ModalityWatch* each = watch())
        connect(each, &ModalityWatch::changed, this, &InputModality::changed);
}

bool InputModality::keyboard() const
{
    const ModalityWatch* each = watch();
    return each && each->keyboard;
}

std::optional<bool> InputModality::keyboardAfter(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
        switch (static_cast<const QKeyEvent&>(event).key()) {
        // Holding a modifier (to click with it, say) is not using the keyboard.
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
            return std::nullopt;
        default:
            return true;
        }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return false;
    default:
        return std::nullopt;
    }
}

#include "InputModality.moc"
