/*
 * Fills in application rows from what their bundles, Homebrew and the App Store receipt tell.
 * prepareAll reads every bundle's identity first, reconciles them as one set, and then hands each
 * row with its reconciled identity to annotate. A fixture home changes where the last-used date
 * comes from and turns the Homebrew lookup off.
 */
#include "uninstall/AppListAnnotation.h"

#include "leftovers/AppUsage.h"
#include "leftovers/LeftoverFiles.h"
#include "system/probes/HomebrewCasks.h"
#include "system/runtime/LarkspanRuntime.h"

#include <QFileInfo>

namespace AppListAnnotation {

namespace {

// The bundle's own modification time, the last use a fixture home can tell.
std::optional<QDateTime> modified(const QString& path)
{
    const std::optional<LeftoverFiles::Facts> facts = LeftoverFiles::facts(path);
    if (!facts)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(facts->modifiedMs, Qt::UTC);
}

} // namespace

ZiveApp annotate(ZiveApp app, const std::optional<AppLeftovers::AppIdentity>& identity)
{
    const bool fixture = LarkspanRuntime::fixtureHome().has_value();
    if (!fixture)
        app.lastUsedDate = AppUsage::lastUsed(app.path);
    else if (!app.path.isEmpty())
        app.lastUsedDate = modified(app.path);

    // The caller's identity wins; the bundle is read here only when none was passed and there is a
    // path.
    std::optional<AppLeftovers::AppIdentity> known = identity;
    if (!known && !app.path.isEmpty())
        known = AppLeftovers::readIdentity(app.path);
    if (known) {
        // Only blanks are filled, so a version or name the row already carries stays.
        if (app.version.isEmpty())
            app.version = known->version;
        if (app.name.isEmpty())
            app.name = known->name;
    }

    if (!fixture) {
        if (const std::optional<QString> token = HomebrewCasks::token(app.path)) {
            app.source = QStringLiteral("Homebrew");
            // An uninstall name equal to the display name counts as unset and gives way to the
            // cask token. The name must be filled in before this comparison.
            if (app.uninstallName.isEmpty() || app.uninstallName == app.name)
                app.uninstallName = *token;
            // Returning here lets a cask win over a receipt in the same bundle.
            return app;
        }
    }
    if (!app.path.isEmpty() && QFileInfo::exists(app.path + QStringLiteral("/Contents/_MASReceipt/receipt")))
        app.source = QStringLiteral("App Store");
    else if (app.source.isEmpty() || app.source == QLatin1String("App"))
        app.source = QStringLiteral("Other");
    return app;
}

QList<Prepared> prepareAll(const QList<ZiveApp>& apps)
{
    QList<std::optional<AppLeftovers::AppIdentity>> read;
    QList<AppLeftovers::AppIdentity> found;
    for (const ZiveApp& app : apps) {
        std::optional<AppLeftovers::AppIdentity> identity;
        if (!app.path.isEmpty())
            identity = AppLeftovers::readIdentity(app.path);
        if (identity)
            found.append(*identity);
        // Failed reads are appended too, so that index i means the same row in both lists.
        read.append(identity);
    }
    // Reconciliation takes all the found identities together, which is why reading and annotating
    // are separate loops.
    const QList<AppLeftovers::AppIdentity> reconciled = AppLeftovers::reconcileSharedHelpers(found);

    QList<Prepared> prepared;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        std::optional<AppLeftovers::AppIdentity> identity;
        if (read.at(i)) {
            // When several rows share a bundle, the last reconciled one.
            for (const AppLeftovers::AppIdentity& candidate : reconciled) {
                if (candidate.path == read.at(i)->path)
                    identity = candidate;
            }
        }
        // A row left without an identity still goes through annotate, which tries the bundle once
        // more; Prepared keeps the empty identity.
        prepared.append(Prepared{annotate(apps.at(i), identity), identity});
    }
    return prepared;
}

} // namespace AppListAnnotation
