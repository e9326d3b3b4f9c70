#pragma once

#include "design/ConfirmPrompt.h"
#include "junk/CleanStore.h"
#include "junk/CleanViewCopy.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the System Junk screen shows and does, over one store: every text,
// every enabled state and every action with its confirmation. The screen
// makes one for its lifetime, so the open category cards are forgotten when
// the screen is left, while the store and its plan stay.
class CleanScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CleanStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool fullDiskAccessDenied READ fullDiskAccessDenied WRITE setFullDiskAccessDenied NOTIFY
                   fullDiskAccessDeniedChanged)
    Q_PROPERTY(QStringList expandedKinds READ expandedKinds NOTIFY expandedKindsChanged)

    // Texts that follow the store.
    Q_PROPERTY(QString moveButtonTitle READ moveButtonTitle NOTIFY textsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    Q_PROPERTY(QString safetyNote READ safetyNote NOTIFY textsChanged)
    Q_PROPERTY(QString trashLine READ trashLine NOTIFY textsChanged)
    Q_PROPERTY(QString trashButton READ trashButton NOTIFY textsChanged)
    Q_PROPERTY(QString settingsButton READ settingsButton NOTIFY textsChanged)
    Q_PROPERTY(QString trashHelper READ trashHelper NOTIFY textsChanged)
    Q_PROPERTY(bool showsTrashEyebrow READ showsTrashEyebrow NOTIFY textsChanged)
    Q_PROPERTY(QString emptyTrashAccessLabel READ emptyTrashAccessLabel NOTIFY textsChanged)
    Q_PROPERTY(QString transcriptText READ transcriptText NOTIFY transcriptTextChanged)
    Q_PROPERTY(bool showsNoticeDetail READ showsNoticeDetail NOTIFY textsChanged)

    // States that follow the store.
    Q_PROPERTY(bool moveEnabled READ moveEnabled NOTIFY textsChanged)
    Q_PROPERTY(bool emptyTrashEnabled READ emptyTrashEnabled NOTIFY textsChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY textsChanged)
    Q_PROPERTY(bool showsCompletionFigure READ showsCompletionFigure NOTIFY textsChanged)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY textsChanged)

    // Fixed texts.
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(QString safetyTitle READ safetyTitle CONSTANT)
    Q_PROPERTY(QString safetyText READ safetyText CONSTANT)
    Q_PROPERTY(QString dryRunLabel READ dryRunLabel CONSTANT)
    Q_PROPERTY(QString dryRunHelp READ dryRunHelp CONSTANT)
    Q_PROPERTY(QString rescanTitle READ rescanTitle CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    Q_PROPERTY(QString fullDiskAccessBanner READ fullDiskAccessBanner CONSTANT)
    Q_PROPERTY(QString openPrivacySettingsTitle READ openPrivacySettingsTitle CONSTANT)
    // The privacy pane's buttons, only where the pane can open.
    Q_PROPERTY(bool opensSystemSettings READ opensSystemSettings CONSTANT)
    Q_PROPERTY(QString showInTrashTitle READ showInTrashTitle CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDetail READ emptyDetail CONSTANT)
    Q_PROPERTY(QString transcriptTitle READ transcriptTitle CONSTANT)
    Q_PROPERTY(QString trashEyebrow READ trashEyebrow CONSTANT)
    Q_PROPERTY(QString emptyingLine READ emptyingLine CONSTANT)
    Q_PROPERTY(QString emptyingEllipsis READ emptyingEllipsis CONSTANT)
    Q_PROPERTY(QString emptyTrashHint READ emptyTrashHint CONSTANT)
    Q_PROPERTY(QString reclaimedWord READ reclaimedWord CONSTANT)
    Q_PROPERTY(QString protectTitle READ protectTitle CONSTANT)
    Q_PROPERTY(QString stopProtectingTitle READ stopProtectingTitle CONSTANT)
    Q_PROPERTY(QString revealTitle READ revealTitle CONSTANT)
    Q_PROPERTY(QString copyPathTitle READ copyPathTitle CONSTANT)
    // The completion figure's own colours: a dark plum that stays the same in
    // both appearances, and the glow behind its bolt.
    Q_PROPERTY(QColor figureBackground READ figureBackground CONSTANT)
    Q_PROPERTY(QColor glowColor READ glowColor CONSTANT)

public:
    explicit CleanScreenModel(QObject* parent = nullptr);

    CleanStore* store() const { return m_store; }
    void setStore(CleanStore* store);
    bool fullDiskAccessDenied() const { return m_fullDiskAccessDenied; }
    void setFullDiskAccessDenied(bool denied);
    QStringList expandedKinds() const { return m_expanded; }

    QString moveButtonTitle() const;
    QString subtitle() const;
    QString safetyNote() const;
    QString trashLine() const;
    QString trashButton() const;
    QString settingsButton() const;
    QString trashHelper() const;
    bool showsTrashEyebrow() const;
    QString emptyTrashAccessLabel() const;
    QString transcriptText() const;
    bool showsNoticeDetail() const;
    bool moveEnabled() const;
    bool emptyTrashEnabled() const;
    bool showsEmptyState() const;
    bool showsCompletionFigure() const;
    bool canCancel() const;

    QString caption() const { return CleanViewCopy::caption(); }
    QString safetyTitle() const { return CleanViewCopy::safetyTitle(); }
    QString safetyText() const { return CleanViewCopy::safetyText(); }
    QString dryRunLabel() const { return CleanViewCopy::dryRunLabel(); }
    QString dryRunHelp() const { return CleanViewCopy::dryRunHelp(); }
    QString rescanTitle() const { return CleanViewCopy::rescanTitle(); }
    QString footer() const { return CleanViewCopy::footer(); }
    QString fullDiskAccessBanner() const { return CleanViewCopy::fullDiskAccessBanner(); }
    QString openPrivacySettingsTitle() const { return CleanViewCopy::openPrivacySettingsTitle(); }
    static bool opensSystemSettings();
    QString showInTrashTitle() const { return CleanViewCopy::showInTrashTitle(); }
    QString emptyTitle() const { return CleanViewCopy::emptyTitle(); }
    QString emptyDetail() const { return CleanViewCopy::emptyDetail(); }
    QString transcriptTitle() const { return CleanViewCopy::transcriptTitle(); }
    QString trashEyebrow() const { return CleanViewCopy::trashEyebrow(); }
    QString emptyingLine() const { return CleanViewCopy::emptyingLine(); }
    QString emptyingEllipsis() const { return QStringLiteral("\u2026"); }
    QString emptyTrashHint() const { return CleanViewCopy::emptyTrashHint(); }
    QString reclaimedWord() const { return CleanViewCopy::reclaimedWord(); }
    QString protectTitle() const { return QStringLiteral("Protect"); }
    QString stopProtectingTitle() const { return QStringLiteral("Stop Protecting"); }
    QString revealTitle() const { return QStringLiteral("Reveal in Finder"); }
    QString copyPathTitle() const { return QStringLiteral("Copy Path"); }
    QColor figureBackground() const { return QColor(0x2A, 0x12, 0x38); }
    QColor glowColor() const { return QColor::fromRgbF(1.0f, 122 / 255.0f, 77 / 255.0f, 0.35f); }

    // The screen's visible copy, for checks of what the user reads.
    CleanViewCopy::Readout readout() const;
    // The standard confirmation before a clean (dry run or not).
    ConfirmPrompt::Request cleanConfirmRequest() const;
    // The confirmation before simulator runtimes are deleted for good.
    static ConfirmPrompt::Request runtimeConfirmRequest(const SystemJunkRuntimePrompt& prompt);

    // ---- Actions --------------------------------------------------------------

    // The screen came on: the first visit scans, every visit re-reads the Trash.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void rescan();
    // The move button: confirms (the runtime alert when runtimes are ticked),
    // then cleans.
    Q_INVOKABLE void moveToTrash();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void emptyTrash();
    Q_INVOKABLE void toggleExpanded(const QString& kind);
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE void copyPath(const QString& path);
    Q_INVOKABLE void showInTrash();
    Q_INVOKABLE void showEmptyLeftovers();
    Q_INVOKABLE void openPrivacySettings();

Q_SIGNALS:
    void storeChanged();
    void fullDiskAccessDeniedChanged();
    void expandedKindsChanged();
    void textsChanged();
    void transcriptTextChanged();

private:
    QPointer<CleanStore> m_store;
    bool m_fullDiskAccessDenied = false;
    QStringList m_expanded;
    QList<QMetaObject::Connection> m_connections;           // to textsChanged
    QList<QMetaObject::Connection> m_transcriptConnections; // to transcriptTextChanged
};
