#pragma once

#include "bigforgotten/BigForgottenRowModel.h"
#include "bigforgotten/BigForgottenStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the Big & Forgotten Files screen shows and does over its store: the
// header row, the banners, the filter card, the tiles, the list with its
// header and empty state, and the review panel. Every text comes from
// BigForgottenViewCopy; every control writes the store's query or calls one
// of its operations. Holds no state of its own but the rows' model.
class BigForgottenScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* store READ storeObject WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(BigForgottenRowModel* rows READ rows CONSTANT)

    // Header row and banners.
    Q_PROPERTY(QString nameContains READ nameContains NOTIFY changed)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY changed)
    Q_PROPERTY(bool primaryIsStop READ primaryIsStop NOTIFY changed)
    Q_PROPERTY(QStringList viewTitles READ viewTitles CONSTANT)
    Q_PROPERTY(int viewIndex READ viewIndex NOTIFY changed)
    Q_PROPERTY(bool showsAccessBanner READ showsAccessBanner NOTIFY changed)
    Q_PROPERTY(bool showsOpenPrivacySettings READ showsOpenPrivacySettings NOTIFY changed)
    Q_PROPERTY(bool showsLastOpenedBanner READ showsLastOpenedBanner NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)

    // Filter card.
    Q_PROPERTY(QString scopeTitle READ scopeTitle NOTIFY changed)
    Q_PROPERTY(QVariantList scopes READ scopes NOTIFY changed) // [{name, path, enabled, current}]
    Q_PROPERTY(bool counting READ counting NOTIFY changed)
    Q_PROPERTY(QString countingText READ countingText NOTIFY changed)
    Q_PROPERTY(bool showsPartial READ showsPartial NOTIFY changed)
    Q_PROPERTY(bool showsUnreadable READ showsUnreadable NOTIFY changed)
    Q_PROPERTY(QString resultsLine READ resultsLine NOTIFY changed)
    Q_PROPERTY(QStringList sizeEntries READ sizeEntries CONSTANT)
    Q_PROPERTY(int sizeIndex READ sizeIndex NOTIFY changed)
    Q_PROPERTY(QStringList ageEntries READ ageEntries CONSTANT)
    Q_PROPERTY(int ageIndex READ ageIndex NOTIFY changed)
    Q_PROPERTY(bool showCloudOnly READ showCloudOnly NOTIFY changed)
    Q_PROPERTY(QStringList kindEntries READ kindEntries CONSTANT)
    Q_PROPERTY(int kindIndex READ kindIndex NOTIFY changed)
    Q_PROPERTY(QStringList locationEntries READ locationEntries CONSTANT)
    Q_PROPERTY(int locationIndex READ locationIndex NOTIFY changed)
    Q_PROPERTY(bool hideUnindexed READ hideUnindexed NOTIFY changed)
    Q_PROPERTY(bool showsClearFilters READ showsClearFilters NOTIFY changed)

    // Tiles: [{title, bytes, count, spoken, selected}], Big, Forgotten, Both.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)

    // List header.
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(QString selectedBytes READ selectedBytes NOTIFY changed)
    Q_PROPERTY(QString selectAllState READ selectAllState NOTIFY changed)
    Q_PROPERTY(bool selectAllEnabled READ selectAllEnabled NOTIFY changed)
    Q_PROPERTY(QString selectAllTip READ selectAllTip NOTIFY changed)
    Q_PROPERTY(bool revealEnabled READ revealEnabled NOTIFY changed)
    Q_PROPERTY(bool showsRevealInTrash READ showsRevealInTrash NOTIFY changed)
    Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY changed)
    Q_PROPERTY(bool reviewEnabled READ reviewEnabled NOTIFY changed)
    Q_PROPERTY(bool moveEnabled READ moveEnabled NOTIFY changed)

    // Empty state.
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY changed)
    Q_PROPERTY(QString emptyActionTitle READ emptyActionTitle NOTIFY changed)

    // Review panel: [{key, name, paths, detail, removeLabel}].
    Q_PROPERTY(bool showsReview READ showsReview NOTIFY changed)
    Q_PROPERTY(QVariantList reviewItems READ reviewItems NOTIFY changed)
    Q_PROPERTY(QString reviewTotal READ reviewTotal NOTIFY changed)
    Q_PROPERTY(QString reviewReclaim READ reviewReclaim NOTIFY changed)

    // Fixed texts.
    Q_PROPERTY(QVariantMap text READ text CONSTANT)

public:
    explicit BigForgottenScreenModel(QObject* parent = nullptr);

    QObject* storeObject() const { return m_store; }
    BigForgottenStore* store() const { return m_store; }
    void setStore(QObject* store);
    BigForgottenRowModel* rows() const { return m_rows; }

    QString nameContains() const;
    QString primaryTitle() const;
    bool primaryIsStop() const;
    QStringList viewTitles() const;
    int viewIndex() const;
    bool showsAccessBanner() const;
    bool showsOpenPrivacySettings() const;
    bool showsLastOpenedBanner() const;
    QString notice() const;

    QString scopeTitle() const;
    QVariantList scopes() const;
    bool counting() const;
    QString countingText() const;
    bool showsPartial() const;
    bool showsUnreadable() const;
    QString resultsLine() const;
    QStringList sizeEntries() const;
    int sizeIndex() const;
    QStringList ageEntries() const;
    int ageIndex() const;
    bool showCloudOnly() const;
    QStringList kindEntries() const;
    int kindIndex() const;
    QStringList locationEntries() const;
    int locationIndex() const;
    bool hideUnindexed() const;
    bool showsClearFilters() const;

    QVariantList tiles() const;

    QString selectedText() const;
    QString selectedBytes() const;
    QString selectAllState() const;
    bool selectAllEnabled() const;
    QString selectAllTip() const;
    bool revealEnabled() const;
    bool showsRevealInTrash() const;
    bool undoEnabled() const;
    bool reviewEnabled() const;
    bool moveEnabled() const;

    bool showsEmptyState() const;
    QString emptySymbol() const;
    QString emptyTitle() const;
    QString emptyDetail() const;
    QString emptyActionTitle() const;

    bool showsReview() const;
    QVariantList reviewItems() const;
    QString reviewTotal() const;
    QString reviewReclaim() const;

    QVariantMap text() const;

    // ---- Actions -----------------------------------------------------------
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void left();
    // "Scan" and "Refresh" start a scan; "Stop" ends a running one and, when
    // the scan has just ended by itself, does nothing.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void pickView(int index);
    Q_INVOKABLE void chooseScope(int index);
    // The folder panel's answer; nothing for a cancelled panel.
    Q_INVOKABLE void chooseFolder(const QString& path);
    Q_INVOKABLE void chooseFolderAt(const QUrl& folder);
    // Where the folder panel opens: the home folder.
    Q_INVOKABLE QUrl homeUrl() const;
    Q_INVOKABLE void openPrivacySettings();
    Q_INVOKABLE void scanAgain();
    Q_INVOKABLE void pickSize(int index);
    Q_INVOKABLE void pickAge(int index);
    Q_INVOKABLE void setShowCloudOnly(bool on);
    Q_INVOKABLE void pickKind(int index);
    Q_INVOKABLE void pickLocation(int index);
    Q_INVOKABLE void setHideUnindexed(bool on);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void emptyAction();

    // The selection, the review and the moves.
    Q_INVOKABLE void toggle(const QString& key);
    // "All files": clears a selection, else ticks what the view allows.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void reveal();
    Q_INVOKABLE void revealInTrash();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void review();
    Q_INVOKABLE void closeReview();
    Q_INVOKABLE void move();
    // A row menu's entry ("reveal", "quickLook", "showInDiskMap", "uninstallInstead").
    Q_INVOKABLE void rowAction(const QString& key, const QString& action);
    // The space bar: previews the first ticked row, if any.
    Q_INVOKABLE void previewFirstTicked();

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    void follow();
    void setQuery(const BigForgotten::Query& query);
    BigForgotten::SelectAll selectAllAnswer() const;

    QPointer<BigForgottenStore> m_store;
    BigForgottenRowModel* m_rows;
    QList<QMetaObject::Connection> m_connections;
};
