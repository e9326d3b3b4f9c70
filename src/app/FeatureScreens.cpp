/*
 * Turns a Feature into the resource address of the QML file that draws its screen, through one
 * fixed switch that keeps no state and loads nothing itself.
 */
#include "app/FeatureScreens.h"

namespace FeatureScreens {

QUrl screen(Feature feature)
{
    // Each screen's module must be linked into the application (its QML
    // plugin imported in the entry point).
    switch (feature) {
    // The folder is the screen's module, not the feature's name: history sits in Overview beside
    // dashboard and status, and clean gives qrc:/Larkspan/Junk/CleanView.qml. The address is plain
    // text here, so a renamed or moved QML file still compiles and fails only when loaded.
    case Feature::dashboard: return QUrl(QStringLiteral("qrc:/Larkspan/Overview/DashboardView.qml"));
    case Feature::status: return QUrl(QStringLiteral("qrc:/Larkspan/Overview/StatusView.qml"));
    case Feature::clean: return QUrl(QStringLiteral("qrc:/Larkspan/Junk/CleanView.qml"));
    case Feature::uninstall: return QUrl(QStringLiteral("qrc:/Larkspan/Uninstall/UninstallView.qml"));
    case Feature::history: return QUrl(QStringLiteral("qrc:/Larkspan/Overview/HistoryView.qml"));
    case Feature::purge: return QUrl(QStringLiteral("qrc:/Larkspan/Maintenance/PurgeView.qml"));
    case Feature::installers: return QUrl(QStringLiteral("qrc:/Larkspan/Maintenance/InstallersView.qml"));
    case Feature::optimize: return QUrl(QStringLiteral("qrc:/Larkspan/Maintenance/OptimizeView.qml"));
    case Feature::startup: return QUrl(QStringLiteral("qrc:/Larkspan/Startup/StartupView.qml"));
    case Feature::driveHealth: return QUrl(QStringLiteral("qrc:/Larkspan/Health/DriveHealthView.qml"));
    case Feature::analyze: return QUrl(QStringLiteral("qrc:/Larkspan/DiskMap/DiskMapView.qml"));
    case Feature::duplicates: return QUrl(QStringLiteral("qrc:/Larkspan/Duplicates/DuplicatesView.qml"));
    case Feature::bigForgotten: return QUrl(QStringLiteral("qrc:/Larkspan/BigForgotten/BigForgottenView.qml"));
    // A Feature without a case gets an empty QUrl, for which isEmpty() is true.
    default:
        return {};
    }
}

} // namespace FeatureScreens
