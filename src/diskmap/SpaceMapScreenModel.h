#pragma once

#include "app/phase/LoadPhase.h"
#include "diskmap/SpaceMapStore.h"
#include "diskmap/TrashQuestion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the Disk Map's Whole disk pane shows and does, over the whole-disk
// store: the Full Disk Access banner, the full-pane message, the headline
// with its volume menu and figures, the map card with its breadcrumb,
// status and tiles, the review card, the status strip and the toast, and
// the one confirmation before a move. The pane makes one for its lifetime.
class SpaceMapScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SpaceMapStore* store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(LoadPhase phase READ phase NOTIFY changed)
    // The pane's fixed texts, by name.
    Q_PROPERTY(QVariantMap text READ text CONSTANT)

    // Full Disk Access.
    Q_PROPERTY(bool showsAccessBanner READ showsAccessBanner NOTIFY changed)
    Q_PROPERTY(QString accessBanner READ accessBanner CONSTANT)
    Q_PROPERTY(bool showsOpenPrivacySettings READ showsOpenPrivacySettings CONSTANT)

    // The full-pane message, when one replaces the cards.
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY changed)
    Q_PROPERTY(QString messageSymbol READ messageSymbol NOTIFY changed)
    Q_PROPERTY(QString messageTitle READ messageTitle NOTIFY changed)
    Q_PROPERTY(QString messageDetail READ messageDetail NOTIFY changed)
    Q_PROPERTY(QString messageAction READ messageAction NOTIFY changed)
    Q_PROPERTY(bool messageOffersBack READ messageOffersBack NOTIFY changed)
    Q_PROPERTY(bool messageOffersScan READ messageOffersScan NOTIFY changed)

    // The headline.
    Q_PROPERTY(QStringList volumeNames READ volumeNames NOTIFY changed)
    Q_PROPERTY(int volumeIndex READ volumeIndex NOTIFY changed)
    Q_PROPERTY(QString volumeTitle READ volumeTitle NOTIFY changed)
    Q_PROPERTY(QVariantList figures READ figures NOTIFY changed)
    Q_PROPERTY(QString snapshotLine READ snapshotLine NOTIFY changed)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY changed)
    Q_PROPERTY(bool showsCapacity READ showsCapacity NOTIFY changed)
    Q_PROPERTY(QString freeLine READ freeLine NOTIFY changed)
    Q_PROPERTY(double capacity READ capacity NOTIFY changed)
    Q_PROPERTY(double available READ available NOTIFY changed)
    Q_PROPERTY(double purgeable READ purgeable NOTIFY changed)
    Q_PROPERTY(QVariant attributed READ attributed NOTIFY changed)

    // The map card.
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY changed)
    Q_PROPERTY(QString breadcrumb READ breadcrumb NOTIFY changed)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QString statusAction READ statusAction NOTIFY changed)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY changed)
    Q_PROPERTY(bool showsUnreadableLine READ showsUnreadableLine NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(QString groupButton READ groupButton NOTIFY changed)

    // The review card.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString reviewTitle READ reviewTitle NOTIFY changed)
    Q_PROPERTY(QString reviewPath READ reviewPath NOTIFY changed)
    Q_PROPERTY(QString reviewSize READ reviewSize NOTIFY changed)
    Q_PROPERTY(QString unreadableNote READ unreadableNote NOTIFY changed)
    Q_PROPERTY(QVariantList groupMembers READ groupMembers NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QString linkNote READ linkNote NOTIFY changed)
    Q_PROPERTY(QString refusalText READ refusalText NOTIFY changed)
    Q_PROPERTY(QString cloudWarning READ cloudWarning NOTIFY changed)
    Q_PROPERTY(bool offersTrash READ offersTrash NOTIFY changed)
    // The move shows, not yet pressable, while the rules judge the item.
    Q_PROPERTY(bool moveChecking READ moveChecking NOTIFY changed)
    Q_PROPERTY(bool offersOpen READ offersOpen NOTIFY changed)

    // The strip and the toast.
    Q_PROPERTY(bool showsStrip READ showsStrip NOTIFY changed)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY changed)
    Q_PROPERTY(QString toast READ toast NOTIFY changed)
    Q_PROPERTY(bool offersUndo READ offersUndo NOTIFY changed)
    Q_PROPERTY(bool toastOffersUndo READ toastOffersUndo NOTIFY changed)
    Q_PROPERTY(bool offersRevealInTrash READ offersRevealInTrash NOTIFY changed)

public:
    explicit SpaceMapScreenModel(QObject* parent = nullptr);

    SpaceMapStore* store() const { return m_store; }
    void setStore(SpaceMapStore* store);

    LoadPhase phase() const;
    static QVariantMap text();
    bool showsAccessBanner() const;
    // Left out where the system has no settings pane to open.
    bool showsOpenPrivacySettings() const;
    QString accessBanner() const;

    bool hasMessage() const { return primary().has_value(); }
    QString messageSymbol() const;
    QString messageTitle() const;
    QString messageDetail() const;
    QString messageAction() const;
    bool messageOffersBack() const;
    bool messageOffersScan() const;

    QStringList volumeNames() const;
    int volumeIndex() const;
    // The menu's entry for the scan root; a root the menu does not list (a
    // fixture home, a folder shown from elsewhere) reads as its own name.
    QString volumeTitle() const;
    QVariantList figures() const;
    QString snapshotLine() const;
    QString progressLine() const;
    bool showsCapacity() const;
    QString freeLine() const;
    double capacity() const;
    double available() const;
    double purgeable() const;
    QVariant attributed() const;

    bool backEnabled() const;
    QString breadcrumb() const;
    QString statusTitle() const;
    QString statusAction() const;
    QString statusDetail() const;
    bool showsUnreadableLine() const;
    QVariantList tiles() const;
    QString selectedId() const;
    QString groupButton() const;

    bool hasSelection() const;
    QString reviewTitle() const;
    QString reviewPath() const;
    QString reviewSize() const;
    QString unreadableNote() const;
    QVariantList groupMembers() const;
    QString failureText() const;
    QString linkNote() const;
    QString refusalText() const;
    QString cloudWarning() const;
    bool offersTrash() const;
    bool moveChecking() const;
    bool offersOpen() const;

    bool showsStrip() const;
    bool hasToast() const;
    QString toast() const;
    bool offersUndo() const;
    bool toastOffersUndo() const;
    bool offersRevealInTrash() const;

    // ---- Rules, as pure functions of their inputs ---------------------

    // "Data" for the data volume's root, else its last component.
    static QString rootName(const QString& scanRoot);
    // The root's name followed by what the displayed folder adds to the
    // root ("/" between when needed).
    static QString breadcrumbFor(const QString& scanRoot, const QString& displayedPath);
    // "1 local snapshot", "3 local snapshots"; empty when unknown.
    static QString snapshotText(std::optional<int> count);
    // "System (not readable) · 3 folders".
    static QString groupButtonTitle(const QString& name, qsizetype members);
    // A size as the review card writes it: "≥ " while it is a lower bound.
    static QString sizeText(qint64 bytes, bool lowerBound);

    // ---- Actions --------------------------------------------------------

    // The pane came on: follows volumes and scans when there is no map.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void goUp();
    Q_INVOKABLE void chooseVolume(int index);
    Q_INVOKABLE void select(const QString& path);
    Q_INVOKABLE void selectGroup();
    Q_INVOKABLE void open();
    Q_INVOKABLE void requestTrash();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void revealInTrash();
    Q_INVOKABLE void openPrivacySettings();
    // The message's action, and the status's Stop or Rescan.
    Q_INVOKABLE void messageActionPressed();
    Q_INVOKABLE void statusActionPressed();

Q_SIGNALS:
    void changed();

private:
    std::optional<SpaceMapScreen> primary() const;
    std::optional<SpaceMapNode> unreadableGroup() const;
    void storeChanged();

    QPointer<SpaceMapStore> m_store;
    TrashQuestion m_question;
    QList<QMetaObject::Connection> m_connections;
};
