/*
 * Turns the state's setup phase into the texts and flags of the engine setup screen, and starts
 * the operations behind its buttons. A phase change calls refresh, which stores the live line and
 * the banner and emits changed; the getters then read those or ask the phase. A separate working
 * flag spans an install or a check, and neither starts while it is set.
 */
#include "app/SetupScreenModel.h"

#include "platform/Afterwards.h"

#include "app/AppState.h"
#include "app/ShellCopy.h"
#include "app/ShellRules.h"

SetupScreenModel::SetupScreenModel(QObject* parent) : QObject(parent) {}

void SetupScreenModel::setApp(AppState* app)
{
    if (app == m_app)
        return;
    // Without this the previous state would go on refreshing the model with its own phase changes.
    // On the first call the connection is empty and nothing happens.
    disconnect(m_connection);
    m_app = app;
    if (m_app)
        m_connection = connect(m_app, &AppState::setupPhaseChanged, this, &SetupScreenModel::refresh);
    // Also run for a null state, which clears the texts left by the previous one.
    refresh();
}

void SetupScreenModel::refresh()
{
    // Checked here, once per phase, so a withheld line is logged once.
    m_liveLine = m_app ? ShellRules::shownLiveLine(m_app->setupPhase()) : std::nullopt;
    m_banner = m_app ? ShellRules::shownFailureMessage(m_app->setupPhase()) : std::nullopt;
    // A new phase, a new failure: its details start folded.
    m_detailsOpen = false;
    Q_EMIT changed();
}

bool SetupScreenModel::installing() const
{
    return m_app && m_app->setupPhase().kind() == ZiveSetupPhase::Kind::installing;
}

LoadPhase SetupScreenModel::busyPhase() const
{
    return LoadPhase::scanning(m_app ? m_app->setupPhase().title() : QString());
}

QString SetupScreenModel::liveLine() const
{
    return m_liveLine.value_or(QString());
}

bool SetupScreenModel::failed() const
{
    return m_banner.has_value();
}

QString SetupScreenModel::bannerText() const
{
    return m_banner.value_or(QString());
}

bool SetupScreenModel::hasDetails() const
{
    return failed() && m_app->setupPhase().hasDetails();
}

QString SetupScreenModel::details() const
{
    return hasDetails() ? m_app->setupPhase().detailsText() : QString();
}

void SetupScreenModel::toggleDetails()
{
    if (!hasDetails())
        return;
    m_detailsOpen = !m_detailsOpen;
    Q_EMIT changed();
}

QString SetupScreenModel::installLabel() const
{
    return m_working ? ShellCopy::installingButton() : ShellCopy::installButton();
}

QString SetupScreenModel::installSpoken() const
{
    return m_working ? ShellCopy::installingSpoken() : ShellCopy::installButton();
}

void SetupScreenModel::setWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    Q_EMIT changed();
}

void SetupScreenModel::install()
{
    if (!m_app || m_working)
        return;
    // Set before the operation starts, so a second press of either button returns at the guard
    // above until the callback clears it.
    setWorking(true);
    afterwards(this, m_app->retryInstall(), [this] { setWorking(false); });
}

void SetupScreenModel::checkAgain()
{
    if (!m_app || m_working)
        return;
    setWorking(true);
    afterwards(this, m_app->bootstrap(), [this] { setWorking(false); });
}

void SetupScreenModel::cancel()
{
    // Leaves the working flag alone: it falls when the operation begun by install ends.
    if (m_app)
        m_app->cancelInstall();
}

void SetupScreenModel::openSettings()
{
    if (m_app)
        m_app->openSettings(SettingsTab::cleanupEngine);
}
