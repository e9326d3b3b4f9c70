#pragma once

#include <QtQml/QQmlExtensionPlugin>

// Every QML module the program loads, imported into the binary that includes
// this header once: the entry point, and the support of the scenario tests
// that start the same program.
Q_IMPORT_QML_PLUGIN(Larkspan_AppPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_QuickLookPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_JunkPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_OverviewPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HealthPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_UninstallPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_MaintenancePlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_StartupPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DiskMapPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_DuplicatesPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_BigForgottenPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_HelpPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_SettingsPlugin)
