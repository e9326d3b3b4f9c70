/*
 * Builds the feature stores, wires them to each other and to navigation, and drives the search for
 * the engine and its installation. The constructor makes the stores, applies the stored settings,
 * connects the callbacks and only then queues bootstrap(), which either starts the screens that
 * need the engine or begins an install. Slow engine work runs on the wait pool with copies of what
 * it needs, and its continuations update the members here. Setters store the new value before they
 * emit, and stay silent when nothing changed. A Cancel is carried by two members:
 * m_cancelBeforeStart until an install runs, and the shared flag m_installCancel from then on.
 */
#include "app/AppState.h"

#include "platform/Afterwards.h"

#include "platform/ProcessWaitPool.h"

#include <QCoreApplication>

#include "app/HelpRouter.h"
#include "app/LegacyMigration.h"
#include "app/ShellCopy.h"
#include "app/shell/StoredSettings.h"
#include "bigforgotten/BigForgottenStore.h"
#include "diskmap/AnalyzeStore.h"
#include "diskmap/SpaceMapStore.h"
#include "duplicates/DuplicatesStore.h"
#include "engine/BrandCopy.h"
#include "engine/ZiveCLI.h"
#include "health/HealthNavigation.h"
#include "junk/CleanStore.h"
#include "maintenance/InstallerStore.h"
#include "maintenance/OptimizeStore.h"
#include "maintenance/PurgeStore.h"
#include "overview/HistoryStore.h"
#include "overview/StatusStore.h"
#include "platform/ChildProcess.h"
#include "platform/Preferences.h"
#include "startup/StartupInventory.h"
#include "startup/StartupProbes.h"
#include "startup/StartupStore.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/trash/VolumeRemeasure.h"
#include "uninstall/UninstallStore.h"

#include <QDir>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// 900 seconds, so an install may take 15 minutes before the installer's time limit applies.
constexpr auto kInstallTimeout = std::chrono::seconds(900);

// Engine look-ups and installs wait on child processes: they leave the GUI
// thread for the pool of such waits, so a hung engine never starves a scan.
// Once the application ends that pool is closed, and the answer is a
// cancelled future that no handler sees.
template <typename Function>
auto offGuiThread(Function&& function)
{
    return QtConcurrent::run(ProcessWaitPool::pool(), std::forward<Function>(function));
}

// An already completed future for branches with nothing to wait for. It lets every branch of a
// continuation return QFuture<void>, which unwrap() then flattens into one future.
QFuture<void> finished()
{
    return QtFuture::makeReadyFuture();
}

// Carries live lines from the installer's reading thread to the GUI thread.
// Deleted on the GUI thread whichever thread lets it go last.
class LiveLineRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void line(const QString& text);
};

} // namespace

// Fills each dependency with a function that reaches the real system. The shared objects are
// looked up when a function is called, not when this set is made, so making it starts no engine
// search and reads no setting.
AppState::Dependencies AppState::Dependencies::live()
{
    Dependencies d;
    d.engineInstalled = [] { return ZiveCLI::shared().isInstalled(); };
    // Tries the override first, then the well-known paths; an override that is not executable does
    // not end the search. A false is provisional: detectEngine() asks isInstalled() later and may
    // still find the engine.
    d.engineFoundWithoutShell = [] {
        if (const std::optional<QString> path = ZiveCLI::shared().overridePath();
            path && ChildProcess::isExecutableFile(*path))
            return true;
        for (const QString& path : ZiveCLI::wellKnownPaths()) {
            if (ChildProcess::isExecutableFile(path))
                return true;
        }
        return false;
    };
    d.forgetEngineLocation = [] { ZiveCLI::shared().resetCachedExecutable(); };
    d.setEngineOverride = [](const std::optional<QString>& path) { ZiveCLI::shared().setOverridePath(path); };
    d.engineVersion = [] { return ZiveCLI::shared().version(); };
    d.installPlan = [] { return ZiveInstallPlan::make(); };
    d.install = [](const ZiveInstallPlan& plan, const ZiveInstaller::OutputHandler& onOutput,
                   std::shared_ptr<std::atomic_bool> cancel) {
        return ZiveInstaller::shared().install(plan, kInstallTimeout, onOutput, std::move(cancel));
    };
    d.cancelRunningInstall = [] { ZiveInstaller::shared().cancel(); };
    // Outside unit tests probing is always allowed. In a unit test the doubles are prepared under
    // the runtime's lock, and a false makes recheckSystemAccess() return before it touches any
    // state.
    d.accessProbeAllowed = [] {
        if (!LarkspanRuntime::isRunningUnitTests())
            return true;
        QMutexLocker locker(&LarkspanRuntime::lock());
        return LarkspanRuntime::prepareDoublesLocked();
    };
    d.fullDiskAccess = [] { return SystemAccess::fullDiskAccess(); };
    d.downloadsDesktopAccess = [] { return SystemAccess::hasDownloadsDesktopAccess(); };
    d.storedSetting = [](const QString& key) { return Preferences().value(key); };
    d.isExecutableFile = [](const QString& path) { return ChildProcess::isExecutableFile(path); };
    d.isRunningUnitTests = [] { return LarkspanRuntime::isRunningUnitTests(); };
    // With a fixture home the migration is handed only that folder, and no Preferences object is
    // made here. Otherwise it gets the home and the preferences together.
    d.migrate = [] {
        const QString home = LarkspanRuntime::homeURL();
        if (LarkspanRuntime::fixtureHome()) {
            LegacyMigration::migrateConfined(home);
            return;
        }
        Preferences defaults;
        LegacyMigration::migrateOnce(home, defaults);
    };
    // The temporary byte array lives until the end of the full expression, so the pointer passed
    // to fputs stays valid for the call.
    d.log = [](const QString& line) {
        std::fputs((QStringLiteral("Larkspan: ") + line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    };
    d.storageHealthProbes = [] { return StorageHealthProbes::live(); };
    return d;
}

AppState::AppState(std::optional<OnboardingChoice> onboardingChoice, Dependencies dependencies,
                   LaunchOptions options, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_options(std::move(options))
{
    // 1. Published defaults. The first look for the engine skips the login
    // shell, which can take seconds; the bootstrap's full search on the
    // thread pool settles the answer.
    m_isZiveInstalled = m_deps.engineFoundWithoutShell();

    // 2. The stores, each made once and never replaced.
    const QString home = LarkspanRuntime::homeURL();
    const bool unitTests = m_deps.isRunningUnitTests();
    m_status = new StatusStore(this);
    m_clean = new CleanStore(this);
    m_uninstall = new UninstallStore(UninstallStore::administratorOwnedByDefault, this);
    m_purge = new PurgeStore(this);
    m_installers = new InstallerStore(this);
    // The launch factory hands over an owning pointer. release() gives up that ownership and the
    // next line passes it to this object as QObject parent; without setParent nobody would delete
    // the store.
    m_analyze = SpaceMapStore::forLaunch().release();
    m_analyze->setParent(this);
    m_folderMap = new AnalyzeStore(home, this);
    m_bigForgotten = new BigForgottenStore(home, this);
    m_duplicates = new DuplicatesStore(std::nullopt, {}, this);
    m_optimize = new OptimizeStore(this);
    m_startup = new StartupStore(home, unsigned(::getuid()), this);
    m_history = new HistoryStore(this);
    // Unit tests get idle probes and temporary files, which keeps them off the user's own ledger
    // and settings in Application Support. Elsewhere an empty storageHealthProbes function falls
    // back to the live probes, because calling an empty std::function would throw.
    m_storageHealth =
        unitTests ? new StorageHealthStore(StorageHealthProbes::idle(), StorageHealthFiles::temporary(), this)
                  : new StorageHealthStore(m_deps.storageHealthProbes ? m_deps.storageHealthProbes()
                                                                      : StorageHealthProbes::live(),
                                           StorageHealthFiles{QDir::cleanPath(home) +
                                                              QStringLiteral("/Library/Application Support/Larkspan")},
                                           this);

    // 4. Where the onboarding flag is kept.
    if (onboardingChoice)
        m_onboardingChoice = std::move(*onboardingChoice);
    else if (unitTests)
        m_onboardingChoice = OnboardingChoice::memory(std::make_shared<OnboardingMemory>());
    else
        m_onboardingChoice = OnboardingChoice::standard();

    // 5. Every activation re-probes the permissions.
    observeActivation();

    // 6. Startup Items' readers of this home: the installed applications
    // (the store's default reads the home it was made with, which is this
    // one) and the probes, each the one shared reader.
    StartupStore::Dependencies& startup = m_startup->dependencies();
    // `home` is captured by value because the function is kept by the store and runs long after
    // this constructor's local is gone.
    startup.apps = [home] { return StartupInventory::apps(home, false); };
    startup.team = [](const QString& path) { return StartupInventory::teamID(path); };
    startup.enrolled = [] { return StartupProbes::readEnrolled(); };
    startup.extensionList = [] { return StartupProbes::readExtensionList(); };
    startup.requiresApproval = [](const QString& path) { return StartupProbes::requiresApproval(path); };

    // 7. Big & Forgotten Files may reuse the Disk Map's finished scan.
    SpaceMapStore* map = m_analyze;
    // The snapshot is asked for at the time of each call, so a Disk Map scan that finishes later
    // is still found.
    m_bigForgotten->cachedSnapshot = [map] { return map->snapshot(); };
    // The callbacks hold a QPointer, which turns null once this object is destroyed; a call
    // arriving after that does nothing.
    QPointer<AppState> self(this);
    m_bigForgotten->showInDiskMap = [self](const QString& folder) {
        if (self)
            self->showInDiskMap(folder);
    };
    m_bigForgotten->uninstallInstead = [self](const QString& application) {
        if (self)
            self->uninstallInstead(application);
    };

    // 8. Drive Health asks to navigate through here.
    m_storageHealth->onRoute = [self](const StorageHealthRoute& route) {
        if (self)
            self->routeStorageHealth(route);
    };
    // Drive Health's "Turn on alerts" raises the Settings window on its tab.
    HealthNavigation::setSettingsOpener(this, [self] {
        if (self)
            self->openSettingsWindow();
    });

    // After the Trash was emptied, whoever shows the data volume measures it
    // again, and History lists the emptying.
    connect(m_clean, &CleanStore::remeasureVolume, this, [this] {
        VolumeRemeasure::shared().post();
        m_history->load();
    });

    // 9. A test instance reads the onboarding flag and nothing else.
    if (unitTests) {
        m_fdaOnboardingDismissed = m_onboardingChoice.read();
        // Leaving here also skips the migration, the store callbacks, the Drive Health start and
        // the queued bootstrap, so a test instance starts no engine search or install by itself.
        return;
    }

    // 10.-11. The earlier product's settings once, then the stored ones.
    m_deps.migrate();
    // Must follow the migration, so that carried-over settings are seen, and precede the setup
    // phase below, because a stored engine path can change m_isZiveInstalled.
    applyStoredSettings();

    // 12.-13.
    m_fdaOnboardingDismissed = m_onboardingChoice.read();
    // Runs after the onboarding flag was read: when access is granted,
    // storeOnboardingDismissed(false) compares with that member and would miss a stored true if it
    // were not loaded yet.
    recheckSystemAccess();

    // 14. The first setup phase.
    if (m_options.previewSetup) {
        // The preview acts as if the engine were missing, whatever the first look found;
        // bootstrap() keeps to the same pretence and starts no install.
        m_isZiveInstalled = false;
        m_setupPhase = ZiveSetupPhase::installing(ShellCopy::installTitleScript(),
                                                  ShellCopy::installingNeutralLine());
    } else if (!m_isZiveInstalled) {
        // Only shows the installing screen; nothing is being installed yet. If the bootstrap's
        // fuller search finds the engine, startEngineScreens() sets the phase back to idle.
        m_setupPhase = ZiveSetupPhase::installing(installTitle(m_deps.installPlan().method));
    }

    // 15.-17.
    installStoreCallbacks();
    m_storageHealth->start();
    // The queued call runs when the event loop turns, after the constructor has returned, so
    // whoever made this object can connect to its signals first. With `this` as context the call
    // is dropped if the object is destroyed before then.
    QMetaObject::invokeMethod(this, [this] { bootstrap(); }, Qt::QueuedConnection);
}

// The cancel flag is shared with the install on the pool, so setting it reaches that install even
// though this object goes away.
AppState::~AppState()
{
    HealthNavigation::clearSettingsOpener(this);
    QObject::disconnect(m_activationObserver);
    if (m_installCancel)
        m_installCancel->store(true);
}

// ---- Navigation ----

void AppState::go(Feature feature)
{
    if (feature == m_feature)
        return;
    m_feature = feature;
    Q_EMIT featureChanged();
}

// A name that matches no feature is ignored and the current page stays.
void AppState::goTo(const QString& featureName)
{
    if (const std::optional<Feature> feature = featureFromString(featureName))
        go(*feature);
}

// The mark has to be set before go(), whose featureChanged signal may lead a listener straight to
// takeDiskMapPane().
void AppState::showInDiskMap(const QString& folder)
{
    m_analyze->show(folder);
    m_diskMapOpensWholeDisk = true;
    go(Feature::analyze);
}

// Reading uses the mark up: after showInDiskMap() the first call answers "wholeDisk" and the next
// one "folder".
QString AppState::takeDiskMapPane()
{
    const bool wholeDisk = std::exchange(m_diskMapOpensWholeDisk, false);
    return wholeDisk ? QStringLiteral("wholeDisk") : QStringLiteral("folder");
}

// Both sides go through the same prefix removal, so an application listed with the prefix matches
// a path given without it, and the reverse. The first match wins. The result is an index into
// `apps` and holds only while that list is unchanged.
std::optional<qsizetype> AppState::applicationAt(const QList<ZiveApp>& apps, const QString& path)
{
    const QString key = SpaceMapProtection::withoutDataPrefix(path);
    for (qsizetype i = 0; i < apps.size(); ++i)
        if (SpaceMapProtection::withoutDataPrefix(apps.at(i).path) == key)
            return i;
    return std::nullopt;
}

// An application that is not in the list, for instance because the list is still empty, gets no
// focus, but the Uninstall page opens all the same.
void AppState::uninstallInstead(const QString& application)
{
    if (const std::optional<qsizetype> found = applicationAt(m_uninstall->apps(), application))
        (void)m_uninstall->focus(m_uninstall->apps().at(*found));
    go(Feature::uninstall);
}

void AppState::setSettingsTab(SettingsTab tab)
{
    if (tab == m_settingsTab)
        return;
    m_settingsTab = tab;
    Q_EMIT settingsTabChanged();
}

void AppState::rescanCleanup()
{
    m_clean->scan();
}

void AppState::refreshStatus()
{
    m_status->refresh();
}

void AppState::revealOperationsLog()
{
    m_history->revealLog();
}

// The tab is chosen before the window is requested, so the window can open on it directly. The
// request is sent even when the tab was already the current one.
void AppState::openSettings(SettingsTab tab)
{
    setSettingsTab(tab);
    Q_EMIT settingsWindowRequested();
}

void AppState::selectSettingsTab(const QString& tabName)
{
    if (const std::optional<SettingsTab> tab = settingsTabFromString(tabName))
        setSettingsTab(*tab);
}

// Answers null for an unknown name. The stores stay children of this object, so a caller must not
// delete what it gets.
QObject* AppState::storeFor(const QString& featureName) const
{
    const std::optional<Feature> feature = featureFromString(featureName);
    if (!feature)
        return nullptr;
    // There is no default label, which lets the compiler's switch warning point out a Feature
    // added without a case.
    switch (*feature) {
    // The Dashboard reads several stores and navigates, and the Disk Map
    // shows two: their store is the application state itself.
    case Feature::dashboard:
    case Feature::analyze: return const_cast<AppState*>(this);
    case Feature::status: return m_status;
    case Feature::driveHealth: return m_storageHealth;
    case Feature::clean: return m_clean;
    case Feature::uninstall: return m_uninstall;
    case Feature::bigForgotten: return m_bigForgotten;
    case Feature::duplicates: return m_duplicates;
    case Feature::purge: return m_purge;
    case Feature::installers: return m_installers;
    case Feature::startup: return m_startup;
    case Feature::optimize: return m_optimize;
    case Feature::history: return m_history;
    }
    return nullptr;
}

// A route carries either a feature or a help topic. The topic is set before the change of page, so
// Drive Health finds it in place when it appears.
void AppState::routeStorageHealth(const StorageHealthRoute& route)
{
    if (const auto* feature = std::get_if<Feature>(&route.target)) {
        go(*feature);
    } else if (const auto* topic = std::get_if<HelpTopic>(&route.target)) {
        HelpRouter::shared().setTopic(*topic);
        go(Feature::driveHealth);
    }
}

// ---- Settings ----

void AppState::applyStoredSettings()
{
    // An invalid QVariant means nothing was stored, and is passed over silently. A stored value
    // that cannot be used is logged, and the store keeps the interval it already had.
    const QVariant interval = m_deps.storedSetting(QStringLiteral("statusInterval"));
    if (const std::optional<double> seconds = StoredSettings::statusInterval(interval))
        m_status->setInterval(*seconds);
    else if (interval.isValid())
        m_deps.log(QStringLiteral("ignoring the stored status interval, which is not a number of seconds from 1 to 10"));

    const QVariant path = m_deps.storedSetting(QStringLiteral("ziveBinaryPath"));
    if (const std::optional<QString> engine = StoredSettings::ziveBinaryPath(path)) {
        if (!m_deps.isExecutableFile(*engine))
            m_deps.log(QStringLiteral("the stored engine path is not an executable file; looking for the engine "
                                      "in the usual places: ") + *engine);
        // The runner itself ignores an override that is not executable.
        m_deps.setEngineOverride(*engine);
        // The new override can change the answer, so the quick look from the start of the
        // constructor is repeated. The member is set without a signal, as this runs during
        // construction.
        m_isZiveInstalled = m_deps.engineFoundWithoutShell();
    } else if (path.isValid() && !(path.typeId() == QMetaType::QString && path.toString().isEmpty())) {
        // An absent value or an empty text counts as no setting and leaves no line in the log.
        m_deps.log(QStringLiteral("ignoring the stored engine path, which is not a text"));
    }
}

// ---- Permissions ----

bool AppState::needsPermissionsAttention() const
{
    // Full Disk Access asks for attention only when it is known to be denied; Unknown does not
    // count. Missing Downloads and Desktop access is enough by itself.
    return m_fullDiskAccess == FullDiskAccess::Denied || !m_hasDownloadsDesktopAccess;
}

QString AppState::fullDiskAccessName() const
{
    switch (m_fullDiskAccess) {
    case FullDiskAccess::Granted: return QStringLiteral("granted");
    case FullDiskAccess::Denied: return QStringLiteral("denied");
    case FullDiskAccess::Unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

bool AppState::showsFullDiskAccessOnboarding() const
{
    return m_isZiveInstalled && m_fullDiskAccess == FullDiskAccess::Denied && !m_fdaOnboardingDismissed;
}

void AppState::recheckSystemAccess()
{
    if (!m_deps.accessProbeAllowed())
        return;
    // Both probes run and both members are stored before the signal, so a change in both gives one
    // accessChanged, and its handlers never see one new value beside an old one.
    const FullDiskAccess access = m_deps.fullDiskAccess();
    const bool downloads = m_deps.downloadsDesktopAccess();
    const bool changed = access != m_fullDiskAccess || downloads != m_hasDownloadsDesktopAccess;
    m_fullDiskAccess = access;
    m_hasDownloadsDesktopAccess = downloads;
    if (changed)
        Q_EMIT accessChanged();
    // Granted clears the dismissed mark, so the onboarding returns if
    // access is withdrawn later.
    if (access == FullDiskAccess::Granted)
        storeOnboardingDismissed(false);
}

// The early return keeps repeated activations with access granted from writing the preference each
// time. accessChanged is the right signal because showsFullDiskAccessOnboarding() depends on this
// flag.
void AppState::storeOnboardingDismissed(bool dismissed)
{
    if (dismissed == m_fdaOnboardingDismissed)
        return;
    m_fdaOnboardingDismissed = dismissed;
    m_onboardingChoice.write(dismissed);
    Q_EMIT accessChanged();
}

void AppState::dismissOnboarding()
{
    storeOnboardingDismissed(true);
}

void AppState::showSetupAgain()
{
    storeOnboardingDismissed(false);
}

void AppState::observeActivation()
{
    // Under a plain QCoreApplication, as in a command-line run, the cast gives null and no
    // activation is observed.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    m_activationObserver = connect(application, &QGuiApplication::applicationStateChanged, this,
                                   [this](Qt::ApplicationState state) {
                                       if (state == Qt::ApplicationActive)
                                           recheckSystemAccess();
                                   });
}

// ---- Store callbacks ----

void AppState::installStoreCallbacks()
{
    QPointer<AppState> self(this);
    m_clean->onDidClean = [self] {
        if (!self)
            return;
        // The Drive Health check waits for the history to load. `self` is tested again inside
        // because the object may be destroyed between the two steps.
        afterwards(self.data(), self->m_history->load(), [self] {
            if (self)
                self->m_storageHealth->check(CheckReason::afterClean);
        });
    };
    // Hands back the future of the history load, so the caller can wait until the move is listed.
    m_duplicates->onDidMove = [self]() -> QFuture<void> { return self ? self->m_history->load() : finished(); };
}

// ---- Engine ----

void AppState::setZiveInstalled(bool installed)
{
    if (installed == m_isZiveInstalled)
        return;
    m_isZiveInstalled = installed;
    Q_EMIT engineChanged();
    Q_EMIT accessChanged(); // the onboarding needs the engine
}

void AppState::setZiveVersion(std::optional<QString> version)
{
    if (version == m_ziveVersion)
        return;
    m_ziveVersion = std::move(version);
    Q_EMIT engineChanged();
}

// Equal phases are dropped, so live output that leaves the shown text unchanged emits nothing.
void AppState::setSetupPhase(ZiveSetupPhase phase)
{
    if (phase == m_setupPhase)
        return;
    m_setupPhase = std::move(phase);
    Q_EMIT setupPhaseChanged();
}

QString AppState::installTitle(ZiveInstallMethod method)
{
    return method == ZiveInstallMethod::homebrew ? ShellCopy::installTitleHomebrew() : ShellCopy::installTitleScript();
}

// Turns an installer's description into a headline with optional details. One of the four fixed
// sentences is shown as it is. A text made of the could-not-start prefix followed by "abc" becomes
// the could-not-start sentence with "abc" as its detail. Anything else becomes the
// exited-with-error sentence with the whole text as detail. The exact match comes first, so a
// fixed sentence that happens to begin with the prefix is not cut apart.
ZiveSetupPhase AppState::installFailure(const QString& description)
{
    const QString own[] = {ShellCopy::installerExitedWithError(), ShellCopy::installerTookTooLong(),
                           ShellCopy::installerCouldNotStart(), ShellCopy::installationCancelled()};
    for (const QString& sentence : own) {
        if (description == sentence)
            return ZiveSetupPhase::failed(description);
    }
    const QString prefix = ShellCopy::installerCouldNotStartPrefix();
    if (description.startsWith(prefix))
        return ZiveSetupPhase::failed(ShellCopy::installerCouldNotStart(),
                                      FailureDetails::customer(description.mid(prefix.size())));
    return ZiveSetupPhase::failed(ShellCopy::installerExitedWithError(), FailureDetails::customer(description));
}

QFuture<void> AppState::bootstrap()
{
    if (m_options.previewSetup) {
        setZiveInstalled(false);
        return finished();
    }
    return afterwards(this, detectEngine(),
              [this](bool installed) -> QFuture<void> {
                  setZiveInstalled(installed);
                  recheckSystemAccess();
                  if (installed) {
                      // With the engine found there is no install left to stop; a mark left set
                      // would silently cancel a later one.
                      m_cancelBeforeStart = false;
                      return startEngineScreens();
                  }
                  return installZiveIfNeeded();
              })
        .unwrap();
}

// Forgets the remembered location before asking, otherwise an engine installed or removed since
// the last look could go unnoticed. The worker gets copies of the two functions and not `this`, so
// it does not depend on the object's lifetime.
QFuture<bool> AppState::detectEngine() const
{
    return offGuiThread([forget = m_deps.forgetEngineLocation, installed = m_deps.engineInstalled] {
        forget();
        return installed();
    });
}

// Leaves the setup screen at once, then fetches the version off the GUI thread. Status and History
// start only after that answer has arrived.
QFuture<void> AppState::startEngineScreens()
{
    setSetupPhase(ZiveSetupPhase::idle());
    return afterwards(this, offGuiThread(m_deps.engineVersion),
              [this](std::optional<QString> version) {
                  setZiveVersion(std::move(version));
                  m_status->start();
                  return m_history->load();
              })
        .unwrap();
}

QFuture<void> AppState::installZiveIfNeeded()
{
    // m_didAttemptInstall allows one automatic attempt; only retryInstall() clears it. Without it,
    // a bootstrap that still finds no engine could start another install after a failure.
    if (m_options.previewSetup || m_isZiveInstalled || m_didAttemptInstall)
        return finished();
    m_didAttemptInstall = true;

    const ZiveInstallPlan plan = m_deps.installPlan();
    const QString title = installTitle(plan.method);
    setSetupPhase(ZiveSetupPhase::installing(title));

    // A Cancel pressed while the install was only about to run holds: the
    // switch starts set, and the installer launches nothing.
    auto cancel = std::make_shared<std::atomic_bool>(std::exchange(m_cancelBeforeStart, false));
    // The member and the worker share one flag: cancelInstall() and the destructor set it through
    // the member, and the install reads its own reference.
    m_installCancel = cancel;

    // deleteLater posts the deletion to the event loop of the thread that made the relay, so the
    // last reference may be dropped on the pool. The queued connection likewise moves each line
    // from the reading thread to this one before it touches the setup phase.
    std::shared_ptr<LiveLineRelay> relay(new LiveLineRelay, [](LiveLineRelay* r) { r->deleteLater(); });
    connect(relay.get(), &LiveLineRelay::line, this, [this, title](const QString& line) { showLiveLine(title, line); },
            Qt::QueuedConnection);
    // The handler holds its own reference to the relay, which therefore lives as long as the
    // installer can still emit a line.
    ZiveInstaller::OutputHandler onOutput = [relay](const QString& line) { Q_EMIT relay->line(line); };

    auto work = [install = m_deps.install, plan, onOutput, cancel] { return install(plan, onOutput, cancel); };
    return afterwards(this, offGuiThread(std::move(work)),
              [this, cancel](Expected<Done, ZiveInstallError> outcome) -> QFuture<void> {
                  // Clears the member only if it still holds this install's flag; a newer install
                  // may have put its own there, and that one must stay cancellable.
                  if (m_installCancel == cancel)
                      m_installCancel.reset();
                  // A cancelled install is never taken for a success.
                  if (cancel->load() || (!outcome && outcome.error().kind == ZiveInstallError::Kind::cancelled)) {
                      setSetupPhase(ZiveSetupPhase::idle());
                      return finished();
                  }
                  if (!outcome) {
                      setSetupPhase(installFailure(outcome.error().description()));
                      return finished();
                  }
                  // The installer's success is not enough by itself: the engine is looked for
                  // again, and if it is still missing the phase becomes a failure rather than
                  // idle.
                  return afterwards(this, detectEngine(),
                            [this](bool installed) -> QFuture<void> {
                                setZiveInstalled(installed);
                                if (installed)
                                    return startEngineScreens();
                                setSetupPhase(ZiveSetupPhase::failed(ShellCopy::engineStillMissing()));
                                return finished();
                            })
                      .unwrap();
              })
        .unwrap();
}

void AppState::showLiveLine(const QString& title, const QString& line)
{
    if (m_setupPhase.kind() != ZiveSetupPhase::Kind::installing)
        return; // the install has ended: a late line is dropped
    QString shown = line;
    // A line that names the engine goes to the log, and the neutral sentence is shown in its
    // place. Several such lines in a row give equal phases, so setSetupPhase() emits only for the
    // first.
    if (BrandCopy::mentionsEngine(line)) {
        BrandCopy::logHiddenLine(line);
        shown = ShellCopy::installingNeutralLine();
    }
    setSetupPhase(ZiveSetupPhase::installing(title, shown));
}

// Clearing both marks lets the install guard pass and keeps an earlier Cancel from stopping the
// new attempt. The engine is looked for first, since it may have been installed by hand meanwhile;
// if so, no installer runs and bootstrap() opens the screens.
QFuture<void> AppState::retryInstall()
{
    m_didAttemptInstall = false;
    m_cancelBeforeStart = false;
    return afterwards(this, detectEngine(),
              [this](bool installed) -> QFuture<void> {
                  setZiveInstalled(installed);
                  return installed ? bootstrap() : installZiveIfNeeded();
              })
        .unwrap();
}

void AppState::cancelInstall()
{
    // The preview has no install behind it, so Cancel only takes the installing screen away.
    if (m_options.previewSetup) {
        setSetupPhase(ZiveSetupPhase::idle());
        return;
    }
    if (m_installCancel) {
        // The flag is set before the running installer is told to stop, so the outcome handler
        // finds it set whatever result comes back. The phase is left alone here; that handler sets
        // it to idle once the install has ended.
        m_installCancel->store(true);
        m_deps.cancelRunningInstall();
        return;
    }
    // The install shown as about to run has not been asked for yet.
    if (m_setupPhase.kind() == ZiveSetupPhase::Kind::installing)
        m_cancelBeforeStart = true;
}

#include "AppState.moc"
