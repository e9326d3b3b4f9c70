/*
 * Backs the Settings window: it turns stored preferences and values bound in by the window into
 * texts, pills and button states, and carries the user's changes back out. Outside effects such as
 * preferences, the engine runner and file checks go through the callables in Dependencies, so
 * other ones can be passed in. The stored settings are not cached here; getters read them again on
 * each call, which is why setters write before they emit. Locating the engine is the one
 * asynchronous path: refreshLocation sends it to a pool, and a generation counter keeps the newest
 * answer.
 */
#include "app/settings/SettingsModel.h"

#include "app/settings/SettingsCopy.h"
#include "app/shell/StoredSettings.h"
#include "engine/ZiveCLI.h"
#include "junk/SystemJunkCopy.h"
#include "platform/Afterwards.h"
#include "platform/Preferences.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/SystemAccess.h"
#include "platform/SystemSettings.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// These keys name values already saved on users' machines; renaming one makes the saved choice
// read as unset.
const QString kShowMenuBarHUD = QStringLiteral("showMenuBarHUD");
const QString kStatusInterval = QStringLiteral("statusInterval");
const QString kZiveBinaryPath = QStringLiteral("ziveBinaryPath");

} // namespace

SettingsModel::Dependencies SettingsModel::Dependencies::live()
{
    Dependencies d;
    // Builds a Preferences object per call, so the callable captures nothing and depends on no
    // object's lifetime.
    d.read = [](const QString& key) { return Preferences().value(key); };
    d.write = [](const QString& key, const QVariant& value) {
        Preferences preferences;
        preferences.setValue(key, value);
        // Flushes at once instead of leaving the new value to a later write-back.
        preferences.sync();
    };
    d.setEngineOverride = [](const std::optional<QString>& path) { ZiveCLI::shared().setOverridePath(path); };
    d.locateEngine = [] { return ZiveCLI::shared().locate(); };
    d.pathFacts = [](const QString& path) { return SettingsRules::pathFacts(path); };
    d.openPrivacySettings = [] { SystemAccess::openPrivacySettings(); };
    d.openFilesAndFolders = [] { SystemAccess::openFilesAndFolders(); };
    return d;
}

SettingsModel::SettingsModel(QObject* parent) : SettingsModel(Dependencies::live(), parent) {}

// The read, write, setEngineOverride and pathFacts callables are invoked without a check, and an
// empty std::function throws when called, so callers must fill them. The locateEngine callable and
// the two openers may be left empty.
SettingsModel::SettingsModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

// ---- Inputs ----

void SettingsModel::setStatusStore(QObject* store)
{
    if (store == m_statusStore)
        return;
    // Held through a QPointer, so a store destroyed elsewhere reads as null here instead of
    // dangling.
    m_statusStore = store;
    Q_EMIT inputsChanged();
}

void SettingsModel::setZiveVersion(const QString& version)
{
    if (version == m_ziveVersion)
        return;
    m_ziveVersion = version;
    Q_EMIT inputsChanged();
    // The location is looked up again only while it is on show, as the lookup can be slow; a
    // hidden one is refreshed by togglePath when it is next opened.
    if (m_showsPath)
        refreshLocation();
}

// A QString property cannot tell "no version" from an empty one, so this flag travels beside
// ziveVersion and version() joins the two.
void SettingsModel::setHasZiveVersion(bool has)
{
    if (has == m_hasZiveVersion)
        return;
    m_hasZiveVersion = has;
    Q_EMIT inputsChanged();
    if (m_showsPath)
        refreshLocation();
}

void SettingsModel::setZiveInstalled(bool installed)
{
    if (installed == m_isZiveInstalled)
        return;
    m_isZiveInstalled = installed;
    Q_EMIT inputsChanged();
    // A finished bootstrap changes this: the location may have moved.
    if (m_showsPath)
        refreshLocation();
}

QString SettingsModel::fullDiskAccessName() const
{
    switch (m_fullDiskAccess) {
    case FullDiskAccess::Granted: return QStringLiteral("granted");
    case FullDiskAccess::Denied: return QStringLiteral("denied");
    case FullDiskAccess::Unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

void SettingsModel::setFullDiskAccessName(const QString& name)
{
    // The match is exact and case-sensitive: "Granted" with a capital gives Unknown, as does an
    // empty string.
    const FullDiskAccess access = name == QLatin1String("granted")  ? FullDiskAccess::Granted
                                  : name == QLatin1String("denied") ? FullDiskAccess::Denied
                                                                    : FullDiskAccess::Unknown;
    if (access == m_fullDiskAccess)
        return;
    m_fullDiskAccess = access;
    Q_EMIT inputsChanged();
}

void SettingsModel::setDownloadsDesktopAccess(bool granted)
{
    if (granted == m_downloads)
        return;
    m_downloads = granted;
    Q_EMIT inputsChanged();
}

// ---- Texts ----

QVariantMap SettingsModel::text() const
{
    // The property is declared CONSTANT, so QML bindings do not read it again; a text that can
    // change while the window lives needs a property with its own signal, as pathButton has.
    return {
        {QStringLiteral("windowTitle"), SettingsCopy::windowTitle()},
        {QStringLiteral("generalIntro"), SettingsCopy::generalIntro()},
        {QStringLiteral("showInMenuBar"), SettingsCopy::showInMenuBar()},
        {QStringLiteral("statusRefresh"), SettingsCopy::statusRefresh()},
        {QStringLiteral("sliderMinimum"), SettingsCopy::sliderMinimum()},
        {QStringLiteral("sliderMaximum"), SettingsCopy::sliderMaximum()},
        {QStringLiteral("engineIntro"), SettingsCopy::engineIntro()},
        {QStringLiteral("versionLabel"), SettingsCopy::versionLabel()},
        {QStringLiteral("installedPill"), SettingsCopy::installedPill()},
        {QStringLiteral("locationLabel"), SettingsCopy::locationLabel()},
        {QStringLiteral("hiddenByDefault"), SettingsCopy::hiddenByDefault()},
        {QStringLiteral("choose"), SettingsCopy::choose()},
        {QStringLiteral("useDetected"), SettingsCopy::useDetected()},
        {QStringLiteral("diskVerificationNote"), SettingsCopy::diskVerificationNote()},
        {QStringLiteral("engineUntouchedNote"), SettingsCopy::engineUntouchedNote()},
        {QStringLiteral("permissionsIntro"), SettingsCopy::permissionsIntro()},
        {QStringLiteral("fullDiskAccessLabel"), SettingsCopy::fullDiskAccessLabel()},
        {QStringLiteral("fullDiskAccessNeed"), SettingsCopy::fullDiskAccessNeed()},
        {QStringLiteral("fullDiskAccessWhere"), SettingsCopy::fullDiskAccessWhere(opensSystemSettings())},
        {QStringLiteral("downloadsDesktopLabel"), SettingsCopy::downloadsDesktopLabel()},
        {QStringLiteral("downloadsDesktopNote"), SettingsCopy::downloadsDesktopNote(opensSystemSettings())},
        {QStringLiteral("openPrivacySettings"), SettingsCopy::openPrivacySettings()},
        {QStringLiteral("openFilesAndFolders"), SettingsCopy::openFilesAndFolders()},
        {QStringLiteral("recheck"), SettingsCopy::recheck()},
        {QStringLiteral("showSetupAgain"), SettingsCopy::showSetupAgain()},
        {QStringLiteral("storageAlertsTitle"), SettingsCopy::tabTitle(SettingsTab::storageAlerts)},
    };
}

QVariantList SettingsModel::tabs() const
{
    QVariantList result;
    for (SettingsTab tab : kAllSettingsTabs) {
        result.append(QVariantMap{{QStringLiteral("name"), toString(tab)},
                                  {QStringLiteral("title"), SettingsCopy::tabTitle(tab)},
                                  {QStringLiteral("symbol"), SettingsCopy::tabSymbol(tab)}});
    }
    return result;
}

// ---- General ----

bool SettingsModel::showMenuBarHUD() const
{
    const QVariant stored = m_deps.read(kShowMenuBarHUD);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // The settings file keeps Booleans as text.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("false"))
            return false;
        if (text == QLatin1String("true"))
            return true;
    }
    // Shown is the default: no stored value, a value of another type, or text other than exactly
    // "true" or "false" all end here. A stored "0", for example, reads as true.
    return true;
}

void SettingsModel::setShowMenuBarHUD(bool shown)
{
    // The validity test matters when nothing is stored: the getter already answers true, so
    // setting true would look like no change, yet the user's explicit choice must still be
    // written.
    if (shown == showMenuBarHUD() && m_deps.read(kShowMenuBarHUD).isValid())
        return;
    m_deps.write(kShowMenuBarHUD, shown);
    Q_EMIT showMenuBarHUDChanged();
}

double SettingsModel::statusInterval() const
{
    return SettingsRules::shownStatusInterval(m_deps.read(kStatusInterval));
}

QString SettingsModel::intervalLine() const
{
    return SettingsRules::intervalLine(statusInterval());
}

void SettingsModel::moveStatusInterval(double seconds)
{
    // Rounds and limits before anything is stored or pushed, so 3.4 becomes 3 and 14 becomes 10.
    const double value = SettingsRules::clampedStatusInterval(seconds);
    // Must be worked out before the write, because statusInterval() reads the store; afterwards
    // the two would compare equal and the signal would be lost.
    const bool changed = value != statusInterval();
    // Written even when the shown value stays the same, so a default of 2 that the user settles on
    // becomes a stored choice.
    m_deps.write(kStatusInterval, value);
    // The store is known here just as a QObject, so the value goes in by property name; renaming
    // its `interval` property would break this without a compile error.
    if (m_statusStore)
        m_statusStore->setProperty("interval", value);
    if (changed)
        Q_EMIT statusIntervalChanged();
}

// ---- Cleanup Engine ----

std::optional<QString> SettingsModel::version() const
{
    // No version and an empty version differ: the first makes versionKnown false, the second
    // leaves it true.
    if (!m_hasZiveVersion)
        return std::nullopt;
    return m_ziveVersion;
}

QString SettingsModel::pathButton() const
{
    return m_showsPath ? SettingsCopy::hidePath() : SettingsCopy::showPath();
}

void SettingsModel::togglePath()
{
    m_showsPath = !m_showsPath;
    // The row opens at once with the last located text, and the new answer replaces it when it
    // arrives.
    Q_EMIT showsPathChanged();
    if (m_showsPath)
        refreshLocation();
}

void SettingsModel::refreshLocation()
{
    // Marks this request as the newest. If request 1 is still running when request 2 starts, the
    // counter stands at 2, so answer 1 is dropped below even if it arrives last.
    const quint64 generation = ++m_locationGeneration;
    // The callable is copied so that the pool thread never touches the model, which belongs to the
    // GUI thread and may be destroyed during the wait.
    auto locate = m_deps.locateEngine;
    // Locating may wait on the login shell: a child-process wait, kept on
    // the pool for such waits and off the GUI thread.
    afterwards(this,
               QtConcurrent::run(ProcessWaitPool::pool(),
                                 [locate]() -> std::optional<QString> { return locate ? locate() : std::nullopt; }),
               [this, generation](const std::optional<QString>& path) {
                   if (generation != m_locationGeneration)
                       return;
                   const QString shown = SystemJunkCopy::displayedExecutable(path);
                   if (shown == m_locationText)
                       return;
                   m_locationText = shown;
                   Q_EMIT locationChanged();
               });
}

QString SettingsModel::storedEnginePath() const
{
    // Read by the same rule that makes it the runner's override at launch.
    return StoredSettings::ziveBinaryPath(m_deps.read(kZiveBinaryPath)).value_or(QString());
}

QUrl SettingsModel::storedEngineFile() const
{
    const QString path = storedEnginePath();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

bool SettingsModel::canUseDetected() const
{
    return !storedEnginePath().isEmpty();
}

void SettingsModel::chooseEngine(const QUrl& file)
{
    // A URL that is not a local file becomes an empty path, which skips the file check and uses
    // default PathFacts. Those say the file does not exist, so the choice is refused as missing.
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    const SettingsRules::EngineChoice choice =
        SettingsRules::engineChoice(path.isEmpty() ? SettingsRules::PathFacts{} : m_deps.pathFacts(path));
    const QString refusal = SettingsRules::refusal(choice);
    if (choice != SettingsRules::EngineChoice::accepted) {
        // A refusal leaves the stored path and the override alone; the signal is sent just when
        // the message differs, so choosing two folders in a row announces it once.
        if (refusal != m_refusal) {
            m_refusal = refusal;
            Q_EMIT enginePathChanged();
        }
        return;
    }
    // Cleared before the signal below, since chooserRefusal is announced by the same
    // enginePathChanged as the path.
    m_refusal.clear();
    // The write and the override come before the signal and the lookup: bindings read the path
    // back from the store, and the lookup asks the runner, so both must already hold the new
    // choice.
    m_deps.write(kZiveBinaryPath, path); // always text
    m_deps.setEngineOverride(path);
    Q_EMIT enginePathChanged();
    // The runner now answers with the chosen file: a shown location follows.
    if (m_showsPath)
        refreshLocation();
    Q_EMIT bootstrapRequested();
}

void SettingsModel::useDetected()
{
    // With no chosen engine there is nothing to forget, so no write, signal or new search happens.
    if (!canUseDetected())
        return;
    m_refusal.clear();
    // Stores empty text rather than an invalid value, which would remove the key;
    // storedEnginePath() then comes back empty, and so canUseDetected turns false.
    m_deps.write(kZiveBinaryPath, QString());
    m_deps.setEngineOverride(std::nullopt);
    Q_EMIT enginePathChanged();
    if (m_showsPath)
        refreshLocation();
    Q_EMIT bootstrapRequested();
}

// ---- Storage Alerts ----

QUrl SettingsModel::storageAlertsPane() const
{
    // Drive health's own pane, by resource address: this module does not
    // import its neighbour.
    return QUrl(QStringLiteral("qrc:/Larkspan/Health/StorageAlertsPane.qml"));
}

// ---- Permissions ----

QString SettingsModel::fullDiskAccessPillText() const
{
    // Text and tone come from the same Pill and share inputsChanged, so the two stay in step when
    // the access value changes.
    return SettingsRules::fullDiskAccessPill(m_fullDiskAccess).text;
}

QString SettingsModel::fullDiskAccessTone() const
{
    return SettingsRules::fullDiskAccessPill(m_fullDiskAccess).tone;
}

QString SettingsModel::downloadsDesktopPillText() const
{
    return SettingsRules::downloadsDesktopPill(m_downloads).text;
}

QString SettingsModel::downloadsDesktopTone() const
{
    return SettingsRules::downloadsDesktopPill(m_downloads).tone;
}

bool SettingsModel::opensSystemSettings()
{
    return SystemSettings::available();
}

void SettingsModel::openPrivacySettings()
{
    if (m_deps.openPrivacySettings)
        m_deps.openPrivacySettings();
}

void SettingsModel::openFilesAndFolders()
{
    if (m_deps.openFilesAndFolders)
        m_deps.openFilesAndFolders();
}
