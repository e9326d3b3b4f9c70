/*
 * Settles the current appearance, the two accessibility wishes and the accent colour, and tells
 * listeners when one of them changes. Palette events caught by the event filter, setting changes
 * and force() all lead to refresh(), which reads every source afresh, compares the result with the
 * stored members and emits changed() if something differs. Getters only return those stored
 * members, so what they report is as recent as the last refresh().
 */
#include "design/AppearanceSource.h"

#include "platform/AccessibilityPreferences.h"
#include "platform/PreferenceChanges.h"
#include "platform/Preferences.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

// Trims and lowercases before comparing, so " Dark " counts as dark; a missing text or another
// word such as "auto" gives nothing, which lets decide() go on to its next source.
std::optional<Appearance> word(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString lowered = text->trimmed().toLower();
    if (lowered == u"dark")
        return Appearance::dark;
    if (lowered == u"light")
        return Appearance::light;
    return std::nullopt;
}

} // namespace

AppearanceSource& AppearanceSource::instance()
{
    // Never destroyed: QML singletons of every engine read it until exit.
    static AppearanceSource* source = new AppearanceSource;
    return *source;
}

AppearanceSource::AppearanceSource()
{
    if (QCoreApplication::instance()) {
        // The first call to instance() may come from another thread. The move has to come before
        // the filter is installed, since Qt only filters events between objects of the same
        // thread.
        moveToThread(QCoreApplication::instance()->thread());
        QCoreApplication::instance()->installEventFilter(this);
    }
    connect(&PreferenceChanges::instance(), &PreferenceChanges::changed, this, &AppearanceSource::settingChanged);
    refresh();
}

void AppearanceSource::settingChanged(const QString& key)
{
    // Other keys are ignored, so unrelated preference writes cost no re-read.
    if (key == QLatin1String(kSettingKey) || key == QLatin1String(AccessibilityPreferences::kReduceMotionKey)
        || key == QLatin1String(AccessibilityPreferences::kIncreaseContrastKey))
        refresh();
}

Appearance AppearanceSource::decide(const std::optional<QString>& variable, const std::optional<QString>& setting,
                                    int windowLightness)
{
    if (const auto chosen = word(variable))
        return *chosen;
    if (const auto chosen = word(setting))
        return *chosen;
    // Lightness runs from 0 to 255, so 127 gives dark and 128 gives light.
    return windowLightness < 128 ? Appearance::dark : Appearance::light;
}

void AppearanceSource::force(std::optional<Appearance> appearance)
{
    m_forced = appearance;
    refresh();
}

void AppearanceSource::refresh()
{
    Appearance next;
    if (m_forced) {
        next = *m_forced;
    } else {
        std::optional<QString> variable;
        if (qEnvironmentVariableIsSet(kVariable))
            variable = qEnvironmentVariable(kVariable);
        std::optional<QString> setting;
        const QVariant stored = Preferences().value(QString::fromLatin1(kSettingKey));
        if (stored.isValid())
            setting = stored.toString();
        // Without a QGuiApplication there is no palette to ask; 255 stands for a white window, so
        // decide() falls back to light.
        const int lightness = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                  ? QGuiApplication::palette().color(QPalette::Window).lightness()
                                  : 255;
        next = decide(variable, setting, lightness);
    }
    const bool contrast = AccessibilityPreferences::increaseContrast();
    const bool motion = AccessibilityPreferences::reduceMotion();
    const QColor accent = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight)
                              : QColor(0x30, 0x8C, 0xC6);
    if (next != m_appearance || contrast != m_increaseContrast || motion != m_reduceMotion
        || accent != m_systemAccent) {
        // Every member is stored before the signal goes out, so a slot that reads several getters
        // sees one consistent state.
        m_appearance = next;
        m_increaseContrast = contrast;
        m_reduceMotion = motion;
        m_systemAccent = accent;
        Q_EMIT changed();
    }
}

bool AppearanceSource::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class's answer is returned, so the application still
    // handles it.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        refresh();
    return QObject::eventFilter(watched, event);
}
