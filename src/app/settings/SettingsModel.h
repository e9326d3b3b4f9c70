#pragma once

#include "app/settings/SettingsRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqml.h>

#include <functional>
#include <optional>

// The Settings window's view model. The window binds the application
// state's engine and permission values into it and routes its requests
// (bootstrap, recheck, show setup again) back to the application state; the
// three stored settings, the engine override and the texts live here.
//
// GUI thread only. Locating the engine may wait on the login shell, so the
// Location row's answer is found on the process-wait pool.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs, bound by the window.
    Q_PROPERTY(QObject* statusStore READ statusStore WRITE setStatusStore NOTIFY inputsChanged)
    Q_PROPERTY(QString ziveVersion READ ziveVersion WRITE setZiveVersion NOTIFY inputsChanged)
    Q_PROPERTY(bool hasZiveVersion READ hasZiveVersion WRITE setHasZiveVersion NOTIFY inputsChanged)
    Q_PROPERTY(bool isZiveInstalled READ isZiveInstalled WRITE setZiveInstalled NOTIFY inputsChanged)
    Q_PROPERTY(QString fullDiskAccess READ fullDiskAccessName WRITE setFullDiskAccessName NOTIFY inputsChanged)
    Q_PROPERTY(bool hasDownloadsDesktopAccess READ hasDownloadsDesktopAccess WRITE setDownloadsDesktopAccess
                   NOTIFY inputsChanged)

    // Texts and tabs.
    Q_PROPERTY(QVariantMap text READ text CONSTANT)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    // The buttons that open a privacy pane, only where the panes can open.
    Q_PROPERTY(bool opensSystemSettings READ opensSystemSettings CONSTANT)

    // General.
    Q_PROPERTY(bool showMenuBarHUD READ showMenuBarHUD WRITE setShowMenuBarHUD NOTIFY showMenuBarHUDChanged)
    Q_PROPERTY(double statusInterval READ statusInterval NOTIFY statusIntervalChanged)
    Q_PROPERTY(QString intervalLine READ intervalLine NOTIFY statusIntervalChanged)

    // Cleanup Engine.
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY inputsChanged)
    Q_PROPERTY(bool versionKnown READ versionKnown NOTIFY inputsChanged)
    Q_PROPERTY(bool showsInstalledPill READ showsInstalledPill NOTIFY inputsChanged)
    Q_PROPERTY(bool showsPath READ showsPath NOTIFY showsPathChanged)
    Q_PROPERTY(QString pathButton READ pathButton NOTIFY showsPathChanged)
    Q_PROPERTY(QString locationText READ locationText NOTIFY locationChanged)
    // The stored engine path ("ziveBinaryPath"), empty for the detected one.
    Q_PROPERTY(QString storedEnginePath READ storedEnginePath NOTIFY enginePathChanged)
    Q_PROPERTY(QUrl storedEngineFile READ storedEngineFile NOTIFY enginePathChanged)
    Q_PROPERTY(bool canUseDetected READ canUseDetected NOTIFY enginePathChanged)
    Q_PROPERTY(QString chooserRefusal READ chooserRefusal NOTIFY enginePathChanged)

    // Storage Alerts: the drive-health settings pane's component, which the
    // tab loads with the storage-health store as `store`; while it is empty
    // the tab shows its title only.
    Q_PROPERTY(QUrl storageAlertsPane READ storageAlertsPane CONSTANT)

    // Permissions.
    Q_PROPERTY(QString fullDiskAccessPill READ fullDiskAccessPillText NOTIFY inputsChanged)
    Q_PROPERTY(QString fullDiskAccessTone READ fullDiskAccessTone NOTIFY inputsChanged)
    Q_PROPERTY(QString downloadsDesktopPill READ downloadsDesktopPillText NOTIFY inputsChanged)
    Q_PROPERTY(QString downloadsDesktopTone READ downloadsDesktopTone NOTIFY inputsChanged)

public:
    struct Dependencies {
        std::function<QVariant(const QString& key)> read;
        std::function<void(const QString& key, const QVariant& value)> write; // invalid: remove
        // The engine runner's override; setting it also forgets the cached
        // location (under the runner's lock).
        std::function<void(const std::optional<QString>& path)> setEngineOverride;
        // May wait on the login shell: thread pool only.
        std::function<std::optional<QString>()> locateEngine;
        std::function<SettingsRules::PathFacts(const QString& path)> pathFacts;
        std::function<void()> openPrivacySettings;
        std::function<void()> openFilesAndFolders;

        static Dependencies live();
    };

    explicit SettingsModel(QObject* parent = nullptr);
    SettingsModel(Dependencies dependencies, QObject* parent = nullptr);

    // Inputs.
    QObject* statusStore() const { return m_statusStore; }
    void setStatusStore(QObject* store);
    QString ziveVersion() const { return m_ziveVersion; }
    void setZiveVersion(const QString& version);
    bool hasZiveVersion() const { return m_hasZiveVersion; }
    void setHasZiveVersion(bool has);
    bool isZiveInstalled() const { return m_isZiveInstalled; }
    void setZiveInstalled(bool installed);
    QString fullDiskAccessName() const;
    void setFullDiskAccessName(const QString& name); // "granted", "denied", anything else unknown
    bool hasDownloadsDesktopAccess() const { return m_downloads; }
    void setDownloadsDesktopAccess(bool granted);

    QVariantMap text() const;
    static bool opensSystemSettings();
    QVariantList tabs() const;

    // General.
    bool showMenuBarHUD() const;
    void setShowMenuBarHUD(bool shown);
    double statusInterval() const;
    QString intervalLine() const;
    // The user moved the slider: stores the value and pushes it into Live
    // Status at once. Opening the window pushes nothing.
    Q_INVOKABLE void moveStatusInterval(double seconds);

    // Cleanup Engine.
    std::optional<QString> version() const;
    QString versionLine() const { return SettingsRules::versionLine(version()).text; }
    bool versionKnown() const { return SettingsRules::versionLine(version()).known; }
    bool showsInstalledPill() const { return SettingsRules::showsInstalledPill(m_isZiveInstalled, version()); }
    bool showsPath() const { return m_showsPath; }
    QString pathButton() const;
    QString locationText() const { return m_locationText; }
    Q_INVOKABLE void togglePath();
    QString storedEnginePath() const;
    QUrl storedEngineFile() const;
    bool canUseDetected() const;
    QString chooserRefusal() const { return m_refusal; }
    // The chooser closed on a file: an acceptable one becomes the override
    // and the engine is looked for again; any other changes nothing and
    // explains why.
    Q_INVOKABLE void chooseEngine(const QUrl& file);
    // Forgets the chosen engine and looks for the engine again.
    Q_INVOKABLE void useDetected();

    QUrl storageAlertsPane() const;

    // Permissions.
    QString fullDiskAccessPillText() const;
    QString fullDiskAccessTone() const;
    QString downloadsDesktopPillText() const;
    QString downloadsDesktopTone() const;
    Q_INVOKABLE void openPrivacySettings();
    Q_INVOKABLE void openFilesAndFolders();

Q_SIGNALS:
    void inputsChanged();
    void showMenuBarHUDChanged();
    void statusIntervalChanged();
    void showsPathChanged();
    void locationChanged();
    void enginePathChanged();
    // The engine should be looked for again (the application state's
    // bootstrap); the window routes it.
    void bootstrapRequested();

private:
    void refreshLocation();

    Dependencies m_deps;
    QPointer<QObject> m_statusStore;
    QString m_ziveVersion;
    bool m_hasZiveVersion = false;
    bool m_isZiveInstalled = false;
    FullDiskAccess m_fullDiskAccess = FullDiskAccess::Unknown;
    bool m_downloads = false;
    bool m_showsPath = false;
    QString m_locationText;
    QString m_refusal;
    // Drops a location answer that a newer request has overtaken.
    quint64 m_locationGeneration = 0;
};
