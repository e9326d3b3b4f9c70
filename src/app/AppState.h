#pragma once

#include "app/LaunchOptions.h"
#include "app/OnboardingChoice.h"
#include "app/shell/Feature.h"
#include "app/shell/SettingsTab.h"
#include "app/shell/ZiveSetupPhase.h"
#include "engine/ZiveInstallError.h"
#include "engine/ZiveInstallPlan.h"
#include "engine/ZiveApp.h"
#include "engine/ZiveInstaller.h"
#include "health/StorageHealthStore.h"
#include "platform/Expected.h"
#include "system/runtime/SystemAccess.h"

#include <QFuture>
#include <QObject>
#include "diskmap/AnalyzeStore.h"
#include "diskmap/SpaceMapStore.h"
#include <QString>
#include <QVariant>
#include <QtQml/qqml.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BigForgottenStore;
class CleanStore;
class DuplicatesStore;
class HistoryStore;
class InstallerStore;
class OptimizeStore;
class PurgeStore;
class StartupStore;
class StatusStore;
class UninstallStore;

// ZiveSetupPhase as a QML value type (`property ziveSetupPhase phase`).
struct ZiveSetupPhaseForeign {
    Q_GADGET
    QML_FOREIGN(ZiveSetupPhase)
    QML_VALUE_TYPE(ziveSetupPhase)
};

// The composition root: owns every feature store for the life of the
// process, holds the navigation, engine and permission state, wires the
// stores' callbacks, applies the stored settings and drives the engine's
// bootstrap and its one automatic install per launch.
//
// GUI thread only. Work that blocks (the engine's location and version, the
// installer) runs on the thread pool; its result comes back here.
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application")

    Q_PROPERTY(QString feature READ featureName NOTIFY featureChanged)
    // The Disk Map's two stores, which its screen reaches through this state.
    Q_PROPERTY(SpaceMapStore* analyze READ analyze CONSTANT)
    Q_PROPERTY(AnalyzeStore* folderMap READ folderMap CONSTANT)
    Q_PROPERTY(QString settingsTab READ settingsTabName NOTIFY settingsTabChanged)
    Q_PROPERTY(bool isZiveInstalled READ isZiveInstalled NOTIFY engineChanged)
    Q_PROPERTY(QString ziveVersion READ ziveVersionText NOTIFY engineChanged)
    // A version is known (it may still be empty); the Settings window tells
    // an unknown version from an empty one.
    Q_PROPERTY(bool hasZiveVersion READ hasZiveVersion NOTIFY engineChanged)
    Q_PROPERTY(ZiveSetupPhase setupPhase READ setupPhase NOTIFY setupPhaseChanged)
    Q_PROPERTY(bool previewSetup READ previewSetup CONSTANT)
    Q_PROPERTY(bool needsPermissionsAttention READ needsPermissionsAttention NOTIFY accessChanged)
    Q_PROPERTY(bool showsFullDiskAccessOnboarding READ showsFullDiskAccessOnboarding NOTIFY accessChanged)
    Q_PROPERTY(bool fdaOnboardingDismissed READ fdaOnboardingDismissed NOTIFY accessChanged)
    Q_PROPERTY(bool fullDiskAccessDenied READ fullDiskAccessDenied NOTIFY accessChanged)
    // "granted", "denied" or "unknown".
    Q_PROPERTY(QString fullDiskAccessName READ fullDiskAccessName NOTIFY accessChanged)
    Q_PROPERTY(bool hasDownloadsDesktopAccess READ hasDownloadsDesktopAccess NOTIFY accessChanged)

public:
    // What the state needs of the system; tests replace members.
    struct Dependencies {
        // The engine runner. `engineInstalled` may wait on the login shell,
        // so bootstrap runs it on the thread pool.
        std::function<bool()> engineInstalled;
        // The same answer from the override and the fixed install places
        // only, without asking the login shell: cheap enough for the GUI
        // thread at start.
        std::function<bool()> engineFoundWithoutShell;
        std::function<void()> forgetEngineLocation;
        std::function<void(const std::optional<QString>& path)> setEngineOverride;
        std::function<std::optional<QString>()> engineVersion; // blocks: thread pool only
        // The installer. `install` blocks until the installer has ended.
        std::function<ZiveInstallPlan()> installPlan;
        std::function<Expected<Done, ZiveInstallError>(const ZiveInstallPlan& plan,
                                                       const ZiveInstaller::OutputHandler& onOutput,
                                                       std::shared_ptr<std::atomic_bool> cancel)>
            install;
        std::function<void()> cancelRunningInstall;
        // Privacy permissions. Under unit tests they are probed only when the
        // switchboard has simulated answers ready.
        std::function<bool()> accessProbeAllowed;
        std::function<FullDiskAccess()> fullDiskAccess;
        std::function<bool()> downloadsDesktopAccess;
        // Settings and the run.
        std::function<QVariant(const QString& key)> storedSetting;
        std::function<bool(const QString& path)> isExecutableFile;
        std::function<bool()> isRunningUnitTests;
        // The earlier product's settings, carried over once.
        std::function<void()> migrate;
        // Lines for standard error.
        std::function<void(const QString& line)> log;
        // What drive health reads and sends outside unit tests.
        std::function<StorageHealthProbes()> storageHealthProbes;

        static Dependencies live();
    };

    explicit AppState(std::optional<OnboardingChoice> onboardingChoice = std::nullopt,
                      Dependencies dependencies = Dependencies::live(), LaunchOptions options = {},
                      QObject* parent = nullptr);
    ~AppState() override;

    // ---- Navigation ----
    Feature feature() const { return m_feature; }
    QString featureName() const { return toString(m_feature); }
    // Selects a screen; selecting the current one publishes nothing.
    void go(Feature feature);
    Q_INVOKABLE void goTo(const QString& featureName);
    // A Big & Forgotten row's "Show in Disk Map": selects the folder in the
    // whole-disk store and opens the Disk Map on its Whole disk pane.
    void showInDiskMap(const QString& folder);
    // The pane the Disk Map screen opens on, asked once as it is made:
    // "wholeDisk" right after showInDiskMap, else "folder".
    Q_INVOKABLE QString takeDiskMapPane();
    // A Big & Forgotten row's "Uninstall Instead": focuses the listed
    // application at that path, if any, and opens Uninstall.
    void uninstallInstead(const QString& application);
    // The first listed application whose path is this one, compared
    // without letter case and without the data volume's prefix.
    static std::optional<qsizetype> applicationAt(const QList<ZiveApp>& apps, const QString& path);
    SettingsTab settingsTab() const { return m_settingsTab; }
    QString settingsTabName() const { return toString(m_settingsTab); }
    void setSettingsTab(SettingsTab tab);
    // Sets the tab, then asks for the Settings window (opened or raised by
    // the application).
    void openSettings(SettingsTab tab);
    Q_INVOKABLE void openSettingsWindow() { Q_EMIT settingsWindowRequested(); }
    // A tab by its case name; any other text changes nothing.
    Q_INVOKABLE void selectSettingsTab(const QString& tabName);

    // ---- Engine ----
    bool isZiveInstalled() const { return m_isZiveInstalled; }
    const std::optional<QString>& ziveVersion() const { return m_ziveVersion; }
    QString ziveVersionText() const { return m_ziveVersion.value_or(QString()); }
    bool hasZiveVersion() const { return m_ziveVersion.has_value(); }
    const ZiveSetupPhase& setupPhase() const { return m_setupPhase; }
    bool previewSetup() const { return m_options.previewSetup; }
    bool didAttemptInstall() const { return m_didAttemptInstall; }

    // Finds the engine again; with it, reads its version and starts Live
    // Status and History; without it, makes the launch's one install attempt.
    QFuture<void> bootstrap();
    // The one automatic install attempt of this launch.
    QFuture<void> installZiveIfNeeded();
    // Allows one more attempt and makes it (or bootstraps when the engine
    // turned up meanwhile).
    QFuture<void> retryInstall();
    // Ends the running install; one that has not started yet never starts.
    Q_INVOKABLE void cancelInstall();
    // The failed phase for an installer error's description.
    static ZiveSetupPhase installFailure(const QString& description);
    // The headline of an install by this method.
    static QString installTitle(ZiveInstallMethod method);

    // The Cleanup menu's commands, whatever screen is selected.
    Q_INVOKABLE void rescanCleanup();
    Q_INVOKABLE void refreshStatus();
    Q_INVOKABLE void revealOperationsLog();

    // For views: the same operations without a result.
    Q_INVOKABLE void requestBootstrap() { bootstrap(); }
    Q_INVOKABLE void requestRetryInstall() { retryInstall(); }

    // ---- Permissions ----
    FullDiskAccess fullDiskAccess() const { return m_fullDiskAccess; }
    bool fullDiskAccessDenied() const { return m_fullDiskAccess == FullDiskAccess::Denied; }
    QString fullDiskAccessName() const;
    bool hasDownloadsDesktopAccess() const { return m_hasDownloadsDesktopAccess; }
    bool fdaOnboardingDismissed() const { return m_fdaOnboardingDismissed; }
    bool needsPermissionsAttention() const;
    bool showsFullDiskAccessOnboarding() const;
    Q_INVOKABLE void recheckSystemAccess();
    Q_INVOKABLE void dismissOnboarding();
    Q_INVOKABLE void showSetupAgain();

    // ---- Stores ----
    StatusStore* status() const { return m_status; }
    CleanStore* clean() const { return m_clean; }
    UninstallStore* uninstall() const { return m_uninstall; }
    PurgeStore* purge() const { return m_purge; }
    InstallerStore* installers() const { return m_installers; }
    SpaceMapStore* analyze() const { return m_analyze; }
    AnalyzeStore* folderMap() const { return m_folderMap; }
    BigForgottenStore* bigForgotten() const { return m_bigForgotten; }
    DuplicatesStore* duplicates() const { return m_duplicates; }
    OptimizeStore* optimize() const { return m_optimize; }
    StartupStore* startup() const { return m_startup; }
    HistoryStore* history() const { return m_history; }
    StorageHealthStore* storageHealth() const { return m_storageHealth; }
    Q_INVOKABLE QObject* storeFor(const QString& featureName) const;

Q_SIGNALS:
    void featureChanged();
    void settingsTabChanged();
    void engineChanged();
    void setupPhaseChanged();
    void accessChanged();
    void settingsWindowRequested();

private:
    void setZiveInstalled(bool installed);
    void setZiveVersion(std::optional<QString> version);
    void setSetupPhase(ZiveSetupPhase phase);
    void storeOnboardingDismissed(bool dismissed);
    void applyStoredSettings();
    void observeActivation();
    void installStoreCallbacks();
    void routeStorageHealth(const StorageHealthRoute& route);
    bool m_diskMapOpensWholeDisk = false;
    void showLiveLine(const QString& title, const QString& line);
    // Engine found: idle, version, Live Status, History.
    QFuture<void> startEngineScreens();
    // Forgets the remembered engine location and looks again, off the GUI thread.
    QFuture<bool> detectEngine() const;

    Dependencies m_deps;
    LaunchOptions m_options;
    OnboardingChoice m_onboardingChoice;

    Feature m_feature = Feature::dashboard;
    SettingsTab m_settingsTab = SettingsTab::general;
    std::optional<QString> m_ziveVersion;
    bool m_isZiveInstalled = false;
    ZiveSetupPhase m_setupPhase;
    FullDiskAccess m_fullDiskAccess = FullDiskAccess::Unknown;
    bool m_hasDownloadsDesktopAccess = false;
    bool m_fdaOnboardingDismissed = false;

    bool m_didAttemptInstall = false;
    // The cancel switch of the install in flight (none when none is).
    std::shared_ptr<std::atomic_bool> m_installCancel;
    // Cancel pressed while the install was about to run but not yet asked for.
    bool m_cancelBeforeStart = false;
    QMetaObject::Connection m_activationObserver;

    StatusStore* m_status = nullptr;
    CleanStore* m_clean = nullptr;
    UninstallStore* m_uninstall = nullptr;
    PurgeStore* m_purge = nullptr;
    InstallerStore* m_installers = nullptr;
    SpaceMapStore* m_analyze = nullptr;
    AnalyzeStore* m_folderMap = nullptr;
    BigForgottenStore* m_bigForgotten = nullptr;
    DuplicatesStore* m_duplicates = nullptr;
    OptimizeStore* m_optimize = nullptr;
    StartupStore* m_startup = nullptr;
    HistoryStore* m_history = nullptr;
    StorageHealthStore* m_storageHealth = nullptr;
};
