#pragma once

#include "duplicates/DuplicatesCopyRows.h"
#include "duplicates/DuplicatesStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

// What the Duplicates side panel shows and does for the selected group: its
// header, the rule menu, the last-copy notice, the copy rows, the totals over
// every tick and the move button. Texts come from DuplicatesPanelCopy; every
// tick and the move itself are the store's.
class DuplicatesPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DuplicatesStore* store READ store WRITE setStore NOTIFY changed)
    // The fixed texts, by name.
    Q_PROPERTY(QVariantMap text READ text CONSTANT)
    // The rule menu: entries with `key`, `title` and `name` (the objectName),
    // and dividers (`divider` true).
    Q_PROPERTY(QVariantList ruleMenu READ ruleMenu CONSTANT)
    Q_PROPERTY(DuplicatesCopyRows* rows READ rows CONSTANT)

    // The panel is open and has a group to show.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString eachLine READ eachLine NOTIFY changed)
    Q_PROPERTY(QString keptLine READ keptLine NOTIFY changed)
    Q_PROPERTY(QString ruleMenuTitle READ ruleMenuTitle NOTIFY changed)
    Q_PROPERTY(bool quickLookEnabled READ quickLookEnabled NOTIFY changed)
    Q_PROPERTY(bool hasGuard READ hasGuard NOTIFY changed)
    Q_PROPERTY(QString guardBody READ guardBody NOTIFY changed)
    Q_PROPERTY(bool offersKeepOther READ offersKeepOther NOTIFY changed)
    Q_PROPERTY(QString guardSpoken READ guardSpoken NOTIFY changed)
    Q_PROPERTY(QString ruleResult READ ruleResult NOTIFY changed)
    Q_PROPERTY(QString groupTotals READ groupTotals NOTIFY changed)
    Q_PROPERTY(QString allTotals READ allTotals NOTIFY changed)
    Q_PROPERTY(QString allTotalsSpoken READ allTotalsSpoken NOTIFY changed)
    Q_PROPERTY(QString estimate READ estimate NOTIFY changed)
    Q_PROPERTY(QString moveTitle READ moveTitle NOTIFY changed)
    Q_PROPERTY(bool moveEnabled READ moveEnabled NOTIFY changed)
    // A move runs: Stop is offered.
    Q_PROPERTY(bool moving READ moving NOTIFY changed)
    // Ctrl+. stops the move; while a scan runs the key stops the scan.
    Q_PROPERTY(bool stopsByKey READ stopsByKey NOTIFY changed)
    // The folder chooser of "Keep the Copy in Folder…" is up.
    Q_PROPERTY(bool folderChooserOpen READ folderChooserOpen NOTIFY changed)

public:
    // What the ticks add up to, over the shown group and over every group.
    struct Totals {
        qsizetype groupTicked = 0;
        std::int64_t groupBytes = 0;
        qsizetype copies = 0;
        qsizetype groups = 0;
        std::int64_t bytes = 0;
        qsizetype clones = 0; // ticked copies of groups that may free less
        bool operator==(const Totals&) const = default;
    };
    static Totals totals(const QList<DuplicateGroup>& groups, const QSet<QString>& ticks,
                         const std::optional<DuplicateGroup>& shown);

    explicit DuplicatesPanelModel(QObject* parent = nullptr);

    DuplicatesStore* store() const { return m_store; }
    void setStore(DuplicatesStore* store);

    static QVariantMap text();
    static QVariantList ruleMenu();
    DuplicatesCopyRows* rows() { return &m_rows; }

    bool shown() const { return m_shown; }
    QString title() const { return m_title; }
    QString eachLine() const { return m_eachLine; }
    QString keptLine() const;
    QString ruleMenuTitle() const;
    bool quickLookEnabled() const { return m_shown && !m_quickLookPath.isEmpty(); }
    bool hasGuard() const;
    QString guardBody() const;
    bool offersKeepOther() const;
    QString guardSpoken() const;
    QString ruleResult() const;
    QString groupTotals() const;
    QString allTotals() const;
    QString allTotalsSpoken() const;
    QString estimate() const;
    QString moveTitle() const;
    bool moveEnabled() const;
    bool moving() const;
    bool stopsByKey() const;
    bool folderChooserOpen() const { return m_folderChooserOpen; }

    // ---- Actions -------------------------------------------------------------------
    // "esc": closes the panel.
    Q_INVOKABLE void close();
    // A copy row: ticks or unticks it, or raises the last-copy notice.
    Q_INVOKABLE void toggle(const QString& path);
    // An entry of the rule menu, by key; the folder rules open the chooser.
    Q_INVOKABLE void chooseRule(const QString& key);
    // The chooser's answer: a local folder applies the folder rule.
    Q_INVOKABLE void folderChosen(const QUrl& folder);
    // The chooser went away without a folder: nothing is applied.
    Q_INVOKABLE void folderCancelled();
    Q_INVOKABLE void keepTheOtherCopy();
    // "OK" on the notice.
    Q_INVOKABLE void dismissGuard();
    // Previews the group's first copy, whichever row has the focus.
    Q_INVOKABLE void quickLook();
    // "Clear Ticks": the shown group's.
    Q_INVOKABLE void clearTicks();
    // The move button: asks the store for the confirmation.
    Q_INVOKABLE void requestMove();
    // "Stop": the running move stops after the copy it is moving.
    Q_INVOKABLE void stopMove();

Q_SIGNALS:
    void changed();

private:
    bool has() const { return m_store != nullptr; }
    // Takes the store's state in: the group, its rows and the totals.
    void refresh();
    void applyRule(const DuplicateKeepRule& rule, bool toAll);

    QPointer<DuplicatesStore> m_store;
    QMetaObject::Connection m_connection;
    DuplicatesCopyRows m_rows;
    bool m_shown = false;
    QString m_title;
    QString m_eachLine;
    qsizetype m_groupCopies = 0;
    QString m_quickLookPath;
    Totals m_totals;
    bool m_folderChooserOpen = false;
    bool m_folderToAll = false;
};
