/*
 * Lists the missing permissions for a callout and routes each row's button to its settings pane.
 * Nothing is stored but the app state: `shown` and the rows are computed from it at each read, and
 * its accessChanged signal is passed on as `changed` so that bindings read them again.
 */
#include "app/PermissionsCalloutModel.h"

#include "app/AppState.h"
#include "app/ShellCopy.h"
#include "app/ShellRules.h"
#include "platform/SystemSettings.h"
#include "system/runtime/SystemAccess.h"

#include <QVariantMap>

PermissionsCalloutModel::PermissionsCalloutModel(QObject* parent) : QObject(parent) {}

void PermissionsCalloutModel::setApp(AppState* app)
{
    if (app == m_app)
        return;
    // Without this the former state would go on triggering `changed`. On the first call the
    // connection is empty and disconnecting it has no effect.
    disconnect(m_connection);
    m_app = app;
    if (m_app)
        m_connection = connect(m_app, &AppState::accessChanged, this, &PermissionsCalloutModel::changed);
    Q_EMIT changed();
}

bool PermissionsCalloutModel::shown() const
{
    return m_app && m_app->needsPermissionsAttention();
}

QVariantList PermissionsCalloutModel::rows() const
{
    QVariantList rows;
    // Also covers a null m_app, which the loop below dereferences.
    if (!shown())
        return rows;
    for (const ShellRules::PermissionRow row :
         ShellRules::permissionRows(m_app->fullDiskAccessDenied(), m_app->hasDownloadsDesktopAccess())) {
        // The `row` texts chosen from this are the ones openSettingsFor compares with, so both
        // must change together.
        const bool fda = row == ShellRules::PermissionRow::fullDiskAccess;
        rows.append(QVariantMap{
            {QStringLiteral("row"), fda ? QStringLiteral("fullDiskAccess") : QStringLiteral("downloadsDesktop")},
            {QStringLiteral("title"), fda ? ShellCopy::fdaRowTitle() : ShellCopy::downloadsRowTitle()},
            {QStringLiteral("detail"), fda ? ShellCopy::fdaRowDetail() : ShellCopy::downloadsRowDetail()},
        });
    }
    return rows;
}

void PermissionsCalloutModel::recheck()
{
    if (m_app)
        m_app->recheckSystemAccess();
}

void PermissionsCalloutModel::openSettingsFor(const QString& row)
{
    if (row == QLatin1String("fullDiskAccess"))
        SystemAccess::openPrivacySettings();
    else if (row == QLatin1String("downloadsDesktop"))
        SystemAccess::openFilesAndFolders();
}

bool PermissionsCalloutModel::opensSystemSettings()
{
    return SystemSettings::available();
}
