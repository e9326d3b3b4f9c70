#pragma once

#include "app/phase/LoadPhase.h"
#include "junk/rules/RunningAppSnapshot.h"
#include "uninstall/UninstallStore.h"
#include "uninstall/UninstallViewCopy.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The rows of the application list, built lazily by the view as they
// scroll into sight. Each row: its key, texts, tick and running state.
class UninstallAppRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Uninstall screen model makes its rows.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString key;
        QString name;
        QString bundleId;
        QString lastUsed;
        QString lastUsedKind; // "running", "unused" or "plain"
        QString source;
        QString sourceTone;
        QString size;
        QString checkState; // "on" or "off"
        bool focused = false;
        QString monogram;
        int tint = 0;
        bool operator==(const Row&) const = default;
    };

    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        BundleIdRole,
        LastUsedRole,
        LastUsedKindRole,
        SourceRole,
        SourceToneRole,
        SizeRole,
        CheckStateRole,
        FocusedRole,
        MonogramRole,
        TintRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }

    // The same rows in the same order update in place; others replace all.
    void show(QList<Row> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

// What the Uninstall screen shows and does over one store: the toolbar, the
// list pane and the detail pane, their texts and states, and the two prompts
// (one at a time). Running tests come from one look at the process table,
// taken off the GUI thread whenever the store's running revision, the list or
// the focus changes, and every few seconds while the screen is up.
class UninstallScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(UninstallStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool fullDiskAccessDenied READ fullDiskAccessDenied WRITE setFullDiskAccessDenied NOTIFY changed)
    Q_PROPERTY(bool presentingConsent READ presentingConsent NOTIFY changed)
    Q_PROPERTY(UninstallAppRows* rows READ rows CONSTANT)

    // Toolbar.
    Q_PROPERTY(QStringList modeTitles READ modeTitles CONSTANT)
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    Q_PROPERTY(QStringList filterTitles READ filterTitles CONSTANT)
    Q_PROPERTY(int filterIndex READ filterIndex NOTIFY changed)
    Q_PROPERTY(bool showsFilter READ showsFilter NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(QString searchPrompt READ searchPrompt NOTIFY changed)
    Q_PROPERTY(bool hasPill READ hasPill NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(QString trashTitle READ trashTitle NOTIFY changed)
    Q_PROPERTY(bool trashEnabled READ trashEnabled NOTIFY changed)
    Q_PROPERTY(QString rescanTitle READ rescanTitle CONSTANT)

    // List pane.
    Q_PROPERTY(LoadPhase phase READ phase NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // "list", "none" (busy with nothing listed), "failed" or "empty".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(bool showsLeftoverLine READ showsLeftoverLine NOTIFY changed)
    Q_PROPERTY(QString leftoverLine READ leftoverLine NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    // The last removal's result, and "success" when everything chosen moved.
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(QString resultKind READ resultKind NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY changed)
    Q_PROPERTY(QStringList columnTitles READ columnTitles CONSTANT)
    Q_PROPERTY(bool showsNoMatch READ showsNoMatch NOTIFY changed)
    Q_PROPERTY(QString noMatchText READ noMatchText CONSTANT)
    Q_PROPERTY(bool checkboxesEnabled READ checkboxesEnabled NOTIFY changed)
    // Where the focused application is in the list as shown, or -1.
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY changed)
    Q_PROPERTY(QString revealTitle READ revealTitle CONSTANT)
    Q_PROPERTY(QString openTitle READ openTitle CONSTANT)

    // Detail pane.
    Q_PROPERTY(bool showsPrivacyMessage READ showsPrivacyMessage NOTIFY changed)
    Q_PROPERTY(QString privacyMessage READ privacyMessage NOTIFY changed)
    Q_PROPERTY(QString privacyKind READ privacyKind NOTIFY changed)
    Q_PROPERTY(bool showsPrivacyReset READ showsPrivacyReset NOTIFY changed)
    Q_PROPERTY(QString privacyResetTitle READ privacyResetTitle CONSTANT)
    Q_PROPERTY(QString fullDiskAccessNotice READ fullDiskAccessNotice CONSTANT)
    Q_PROPERTY(QString openPrivacySettingsTitle READ openPrivacySettingsTitle CONSTANT)
    // Whether this desktop can open the privacy pane at all; its button shows only then.
    Q_PROPERTY(bool opensSystemSettings READ opensSystemSettings CONSTANT)
    // "app", or the empty state's "select", "failed", "empty".
    Q_PROPERTY(QString detailState READ detailState NOTIFY changed)
    Q_PROPERTY(QString detailSymbol READ detailSymbol NOTIFY changed)
    Q_PROPERTY(QString detailTitle READ detailTitle NOTIFY changed)
    Q_PROPERTY(QString detailText READ detailText NOTIFY changed)
    Q_PROPERTY(QString focusedName READ focusedName NOTIFY changed)
    Q_PROPERTY(QString identityLine READ identityLine NOTIFY changed)
    Q_PROPERTY(QString focusedMonogram READ focusedMonogram NOTIFY changed)
    Q_PROPERTY(int focusedTint READ focusedTint NOTIFY changed)
    Q_PROPERTY(QString lastUsedLine READ lastUsedLine NOTIFY changed)
    Q_PROPERTY(bool lastUsedUnused READ lastUsedUnused NOTIFY changed)
    // "force", "running" or "none".
    Q_PROPERTY(QString runningKind READ runningKind NOTIFY changed)
    Q_PROPERTY(QString runningNotice READ runningNotice NOTIFY changed)
    Q_PROPERTY(bool quitEnabled READ quitEnabled NOTIFY changed)
    Q_PROPERTY(bool showsAdministrator READ showsAdministrator NOTIFY changed)
    Q_PROPERTY(bool showsAutomationHint READ showsAutomationHint NOTIFY changed)
    Q_PROPERTY(QString administratorNotice READ administratorNotice CONSTANT)
    Q_PROPERTY(QString showInFinderTitle READ showInFinderTitle CONSTANT)
    Q_PROPERTY(QString automationHint READ automationHint CONSTANT)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    Q_PROPERTY(QString workingOutText READ workingOutText NOTIFY changed)
    // Each: {key, name, value}.
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY changed)
    Q_PROPERTY(QString totalTitle READ totalTitle CONSTANT)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString leftoverTitle READ leftoverTitle NOTIFY changed)
    Q_PROPERTY(bool noLeftovers READ noLeftovers NOTIFY changed)
    Q_PROPERTY(QString noLeftoversText READ noLeftoversText CONSTANT)
    // Each: {key, name, bytes, items: [{key, path, name, detail, size, checkState, enabled, pill, pillTone,
    // personal, personalPill}]}.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool leftoverChecksEnabled READ leftoverChecksEnabled NOTIFY changed)
    Q_PROPERTY(QString tickedNotice READ tickedNotice CONSTANT)
    Q_PROPERTY(QString receiptsNotice READ receiptsNotice CONSTANT)
    Q_PROPERTY(QString forceQuitTitle READ forceQuitTitle CONSTANT)
    Q_PROPERTY(QString cancelTitle READ cancelTitle CONSTANT)
    Q_PROPERTY(QString quitTitle READ quitTitle CONSTANT)

public:
    // What the model asks of the desktop (a look at what runs, the file
    // manager, the privacy pane, the home in force); tests replace members.
    struct Desktop {
        // A look at the running programs (called on the thread pool).
        std::function<RunningAppSnapshot()> running;
        // Shows paths in the file manager; opens a folder with the desktop.
        std::function<void(const QStringList& paths)> reveal;
        std::function<void(const QString& folder)> open;
        std::function<void()> openPrivacySettings;
        // The home in force (the fixture's in fixture mode).
        std::function<QString()> home;
        // How often the running state is looked at again while shown.
        int refreshMilliseconds = 5000;
    };
    static Desktop realDesktop();

    explicit UninstallScreenModel(QObject* parent = nullptr);
    UninstallScreenModel(Desktop desktop, QObject* parent = nullptr);

    UninstallStore* store() const { return m_store; }
    void setStore(UninstallStore* store);
    bool fullDiskAccessDenied() const { return m_fullDiskAccessDenied; }
    void setFullDiskAccessDenied(bool denied);
    bool presentingConsent() const { return m_presentingConsent; }
    UninstallAppRows* rows() const { return m_rows; }

    QStringList modeTitles() const { return UninstallViewCopy::modeTitles(); }
    int modeIndex() const;
    QStringList filterTitles() const { return UninstallViewCopy::filterTitles(); }
    int filterIndex() const;
    bool showsFilter() const;
    QString searchText() const;
    QString searchPrompt() const;
    bool hasPill() const;
    QString pillText() const;
    QString trashTitle() const;
    bool trashEnabled() const;
    QString rescanTitle() const { return UninstallViewCopy::rescan(); }

    LoadPhase phase() const;
    bool busy() const;
    QString listState() const;
    bool showsLeftoverLine() const;
    QString leftoverLine() const;
    QString bannerText() const;
    QString resultText() const;
    QString resultKind() const;
    QString emptySymbol() const;
    QString emptyTitle() const;
    QString emptyDetail() const;
    QStringList columnTitles() const { return UninstallViewCopy::columnTitles(); }
    bool showsNoMatch() const;
    QString noMatchText() const { return UninstallViewCopy::noMatch(); }
    bool checkboxesEnabled() const;
    int focusedRow() const;
    QString revealTitle() const { return UninstallViewCopy::revealInFinder(); }
    QString openTitle() const { return UninstallViewCopy::open(); }

    bool showsPrivacyMessage() const;
    QString privacyMessage() const;
    QString privacyKind() const;
    bool showsPrivacyReset() const;
    QString privacyResetTitle() const { return UninstallViewCopy::privacyResetButton(); }
    QString fullDiskAccessNotice() const { return UninstallViewCopy::fullDiskAccessNotice(); }
    QString openPrivacySettingsTitle() const { return UninstallViewCopy::openPrivacySettings(); }
    static bool opensSystemSettings();
    QString detailState() const;
    QString detailSymbol() const;
    QString detailTitle() const;
    QString detailText() const;
    QString focusedName() const;
    QString identityLine() const;
    QString focusedMonogram() const;
    int focusedTint() const;
    QString lastUsedLine() const;
    bool lastUsedUnused() const;
    QString runningKind() const;
    QString runningNotice() const;
    bool quitEnabled() const { return !busy(); }
    bool showsAdministrator() const;
    bool showsAutomationHint() const;
    QString administratorNotice() const { return UninstallViewCopy::administratorNotice(); }
    QString showInFinderTitle() const { return UninstallViewCopy::showInFinder(); }
    QString automationHint() const { return UninstallViewCopy::automationHint(opensSystemSettings()); }
    bool hasPreview() const;
    QString workingOutText() const;
    QVariantList breakdown() const;
    QString totalTitle() const { return UninstallViewCopy::total(); }
    QString totalText() const;
    QString leftoverTitle() const;
    bool noLeftovers() const;
    QString noLeftoversText() const { return UninstallViewCopy::noLeftovers(); }
    QVariantList groups() const;
    bool leftoverChecksEnabled() const { return checkboxesEnabled(); }
    QString tickedNotice() const { return UninstallViewCopy::tickedNotice(); }
    QString receiptsNotice() const { return UninstallViewCopy::receiptsNotice(); }
    QString forceQuitTitle() const { return UninstallViewCopy::forceQuit(); }
    QString cancelTitle() const { return UninstallViewCopy::cancel(); }
    QString quitTitle() const { return UninstallViewCopy::quit(); }

    // What the consent prompt would say now.
    UninstallViewCopy::Situation situation() const;
    QString runningName() const;
    QString confirmTitle() const;
    QString confirmMessage() const;
    UninstallViewCopy::Proceed proceedAction() const;

    // The screen was shown: lists the applications once.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void pickMode(int index);
    Q_INVOKABLE void pickFilter(int index);
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void focus(const QString& key);
    // The list's keys: focuses the row `delta` rows from the focused one in
    // the list as shown (held at either end; with none focused there, Down
    // starts at the first row and Up at the last) and answers its index;
    // ticks or unticks the focused row.
    Q_INVOKABLE int step(int delta);
    Q_INVOKABLE void toggleFocused();
    Q_INVOKABLE void reveal(const QString& key);
    Q_INVOKABLE void open(const QString& key);
    Q_INVOKABLE void toggleLeftover(const QString& path);
    Q_INVOKABLE void presentConsent();
    Q_INVOKABLE void presentPrivacyReset();
    Q_INVOKABLE void quitFocused();
    Q_INVOKABLE void forceQuitFocused();
    Q_INVOKABLE void cancelForceQuit();
    Q_INVOKABLE void showFocusedInFinder();
    Q_INVOKABLE void openPrivacySettings();
    // Looks at the running programs again (off the GUI thread).
    Q_INVOKABLE void refreshRunning();

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    std::optional<ZiveApp> app(const QString& key) const;
    UninstallViewCopy::Mode mode() const;
    bool isRunning(const ZiveApp& app) const;
    bool forceWaiting() const;
    bool selectionRuns() const;
    void rebuild();
    void rebuildRows();
    // What a consent prompt named: the store's terms, its situation and
    // what it saw running (and would close, for a force quit).
    struct Agreed {
        UninstallStore::PassTerms terms;
        UninstallViewCopy::Situation situation = UninstallViewCopy::Situation::plain;
        UninstallStore::QuitConsent consent;
    };
    Agreed agreedNow() const;
    // Starts the pass the consent prompt named, only while its terms hold.
    void startAgreedPass(const Agreed& agreed);
    // Runs `then` with a fresh look at the running programs.
    void withFreshRunning(std::function<void()> then);
    // Reads on the pool whether the application's privacy may be reset, and
    // offers the reset when it is still the one the reset would apply to.
    void checkPrivacyReset(const ZiveApp& app);

    Desktop m_desktop;
    QPointer<UninstallStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    UninstallAppRows* m_rows = nullptr;
    QTimer m_refresh;
    UninstallStore::RunningFacts m_running;
    quint64 m_runningGeneration = 0;
    bool m_fullDiskAccessDenied = false;
    bool m_presentingConsent = false;
    // The last confirmed pass did not start: what it named changed first.
    bool m_termsChanged = false;
    bool m_rebuildQueued = false;
    bool m_showsPrivacyReset = false;
    // The last answer read for each bundle path: may its privacy be reset.
    QHash<QString, bool> m_privacyResettable;
};
