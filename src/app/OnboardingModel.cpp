/*
 * Gives the onboarding screen its colours and passes its buttons on to the app state or to
 * SystemAccess. Colours are worked out from ShellRules at each read, so nothing here can go stale;
 * the appearance setters only store a flag and emit the one `changed` signal that makes bindings
 * read again.
 */
#include "app/OnboardingModel.h"

#include "app/AppState.h"
#include "app/ShellRules.h"
#include "platform/SystemSettings.h"
#include "system/runtime/SystemAccess.h"

OnboardingModel::OnboardingModel(QObject* parent) : QObject(parent) {}

void OnboardingModel::setApp(AppState* app)
{
    m_app = app;
    Q_EMIT changed();
}

void OnboardingModel::setDark(bool dark)
{
    // An unchanged value emits nothing, which spares the bindings on `changed` a needless round.
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

void OnboardingModel::setIncreaseContrast(bool on)
{
    if (on == m_increaseContrast)
        return;
    m_increaseContrast = on;
    Q_EMIT changed();
}

QColor OnboardingModel::panelColor() const { return ShellRules::welcomePanelColor(); }
QColor OnboardingModel::panelTextColor() const { return ShellRules::welcomeTextColor(); }
QColor OnboardingModel::glowColor() const { return ShellRules::glowColor(); }
bool OnboardingModel::glows() const { return ShellRules::brandGlows(false, m_increaseContrast); }
QColor OnboardingModel::stepDigitColor() const { return ShellRules::stepBadgeColors(m_dark, m_increaseContrast).digit; }
QColor OnboardingModel::stepTopColor() const { return ShellRules::stepBadgeColors(m_dark, m_increaseContrast).top; }
QColor OnboardingModel::stepBottomColor() const
{
    return ShellRules::stepBadgeColors(m_dark, m_increaseContrast).bottom;
}

bool OnboardingModel::opensSystemSettings()
{
    return SystemSettings::available();
}

void OnboardingModel::openPrivacySettings()
{
    // Nothing opens on this desktop; in fixture mode the request is recorded.
    SystemAccess::openPrivacySettings();
}

void OnboardingModel::recheck()
{
    // m_app is a QPointer and turns null when the state is destroyed, so the button then does
    // nothing.
    if (m_app)
        m_app->recheckSystemAccess();
}

void OnboardingModel::continueLimited()
{
    if (m_app)
        m_app->dismissOnboarding();
}
