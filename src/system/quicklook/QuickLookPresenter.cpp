/*
 * Connects a preview controller to its QML window. The constructor puts a callback to present()
 * into the panel's dependencies, and the panel calls it once a preview is ready. present() builds
 * the window when there is none and otherwise reuses it.
 */
#include "system/quicklook/QuickLookPresenter.h"

#include "design/WindowPlacement.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <utility>


namespace {

QStringList drawableImageTypes()
{
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        types.append(QString::fromLatin1(type));
    return types;
}

} // namespace

QuickLookPresenter::QuickLookPresenter(QQmlEngine& engine, QuickLookPanel& panel, QObject* parent)
    : QObject(parent), m_engine(engine), m_panel(panel)
{
    // Edits a copy of the current dependencies, so the opener already set there is kept.
    QuickLookPanel::Dependencies dependencies = m_panel.dependencies();
    dependencies.presentPanel = [this] { present(); };
    dependencies.imageTypes = drawableImageTypes();
    m_panel.setDependencies(std::move(dependencies));
}

QuickLookPresenter::~QuickLookPresenter()
{
    // The callback captures this presenter; left in place, the next showItem() would call into a
    // destroyed object.
    QuickLookPanel::Dependencies dependencies = m_panel.dependencies();
    dependencies.presentPanel = nullptr;
    m_panel.setDependencies(std::move(dependencies));
    // The QPointer is null if the window is already gone, and deleting null does nothing.
    delete m_window.data();
}

void QuickLookPresenter::present()
{
    if (!m_window) {
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Larkspan/QuickLook/QuickLookWindow.qml")));
        QObject* made = component.createWithInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(&m_panel)}});
        m_window = qobject_cast<QQuickWindow*>(made);
        if (!m_window) {
            // m_window stays null here, so the next call tries to build the window again.
            delete made;
            return;
        }
    }
    // A window that is already up only needs to come forward; one that is
    // not comes up in front by being shown, on the screen the user works on.
    if (m_window->isVisible()) {
        m_window->raise();
    } else {
        WindowPlacement::place(m_window, QGuiApplication::focusWindow(), false);
        m_window->show();
    }
    m_window->requestActivate();
}
