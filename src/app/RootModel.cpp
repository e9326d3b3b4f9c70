/*
 * Derives what the main window shows from the one AppState it points at and caches none of it. Its
 * getters ask the state afresh, and changed is what tells bindings to read them again. setApp
 * feeds four of the state's signals into that one notification.
 */
#include "app/RootModel.h"

#include "app/AppState.h"
#include "app/FeatureScreens.h"
#include "app/ShellRules.h"
#include "overview/StatusStore.h"
#include "platform/SignalRelay.h"

RootModel::RootModel(QObject* parent) : QObject(parent) {}

void RootModel::setApp(AppState* app)
{
    if (app == m_app)
        return;
    // A QPointer turns null when the AppState is destroyed, and the getters then answer false,
    // empty or null.
    m_app = app;
    relaySignals(m_connections, app,
                 {&AppState::featureChanged, &AppState::engineChanged, &AppState::setupPhaseChanged,
                  &AppState::accessChanged},
                 this, &RootModel::changed);
    Q_EMIT changed();
}

bool RootModel::showsOnboarding() const
{
    return m_app && m_app->showsFullDiskAccessOnboarding();
}

bool RootModel::showsSetup() const
{
    return m_app && !m_app->isZiveInstalled();
}

QString RootModel::feature() const
{
    return m_app ? m_app->featureName() : QString();
}

QString RootModel::title() const
{
    // The leading :: is needed: inside the class a plain title would find this member, which takes
    // no argument.
    return m_app ? ::title(m_app->feature()) : QString();
}

QString RootModel::subtitle() const
{
    return m_app ? ShellRules::subtitle(m_app->feature(), m_app->status()->status()) : QString();
}

QUrl RootModel::screen() const
{
    return m_app ? FeatureScreens::screen(m_app->feature()) : QUrl();
}

QObject* RootModel::store() const
{
    return m_app ? m_app->storeFor(m_app->featureName()) : nullptr;
}

bool RootModel::fullDiskAccessDenied() const
{
    return m_app && m_app->fullDiskAccessDenied();
}
