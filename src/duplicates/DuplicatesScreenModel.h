#pragma once

#include "duplicates/DuplicatesGroupRows.h"
#include "duplicates/DuplicatesStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the Duplicates screen shows and does over its store: the header row
// and its search field, the banners, the pane of the phase (ready, scanning,
// empty, results) with its texts, the folder chips and notes, the summary and
// what was skipped, the group table, the move confirmation, the success card,
// the done list, the undo toast and the footer. Texts come from
// DuplicatesViewCopy; every action is the store's.
class DuplicatesScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(DuplicatesStore* store READ store WRITE setStore NOTIFY changed)
    // The fixed texts, by name.
    Q_PROPERTY(QVariantMap text READ text CONSTANT)

    // "ready", "scanning", "empty" or "results" (a partial scan's too).
    Q_PROPERTY(QString pane READ pane NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY changed)
    Q_PROPERTY(bool scanEnabled READ scanEnabled NOTIFY changed)

    // Banners.
    Q_PROPERTY(QString partialBanner READ partialBanner NOTIFY changed)
    Q_PROPERTY(QString unreadableBanner READ unreadableBanner NOTIFY changed)
    Q_PROPERTY(bool showsOpenPrivacySettings READ showsOpenPrivacySettings NOTIFY changed)
    Q_PROPERTY(QString storeBanner READ storeBanner NOTIFY changed)
    Q_PROPERTY(bool offersDetails READ offersDetails NOTIFY changed)
    Q_PROPERTY(QStringList changedNames READ changedNames NOTIFY changed)

    // The scope section.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QStringList minimumLabels READ minimumLabels CONSTANT)
    Q_PROPERTY(int minimumIndex READ minimumIndex NOTIFY changed)
    Q_PROPERTY(QString minimumLabel READ minimumLabel NOTIFY changed)
    Q_PROPERTY(QStringList externalNotes READ externalNotes NOTIFY changed)
    Q_PROPERTY(QStringList missingNotes READ missingNotes NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)

    // The scanning pane.
    Q_PROPERTY(QString scanningCaption READ scanningCaption NOTIFY changed)
    Q_PROPERTY(QString scanningSpoken READ scanningSpoken NOTIFY changed)
    Q_PROPERTY(QVariantList stages READ stages NOTIFY changed)

    // The empty state.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString checkedLine READ checkedLine NOTIFY changed)

    // The results pane.
    Q_PROPERTY(bool showsSummary READ showsSummary NOTIFY changed)
    Q_PROPERTY(bool hasOutcome READ hasOutcome NOTIFY changed)
    Q_PROPERTY(QString summaryCaption READ summaryCaption NOTIFY changed)
    Q_PROPERTY(QString summaryFigure READ summaryFigure NOTIFY changed)
    Q_PROPERTY(QString summaryScope READ summaryScope NOTIFY changed)
    Q_PROPERTY(QString scanTime READ scanTime NOTIFY changed)
    Q_PROPERTY(QStringList skippedLines READ skippedLines NOTIFY changed)
    Q_PROPERTY(QString noMatches READ noMatches NOTIFY changed)
    Q_PROPERTY(bool showsDone READ showsDone NOTIFY changed)
    Q_PROPERTY(bool showsPanel READ showsPanel NOTIFY changed)
    Q_PROPERTY(DuplicatesGroupRows* groupRows READ groupRows CONSTANT)
    Q_PROPERTY(DuplicatesGroupRows* doneRows READ doneRows CONSTANT)
    Q_PROPERTY(QString doneHeader READ doneHeader NOTIFY changed)
    Q_PROPERTY(bool offersSearch READ offersSearch NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)

    // The success card, while there is an outcome.
    Q_PROPERTY(QString successFigure READ successFigure NOTIFY changed)
    Q_PROPERTY(QString successLine READ successLine NOTIFY changed)
    Q_PROPERTY(QString cloneNote READ cloneNote NOTIFY changed)

    // The move confirmation, while there is one.
    Q_PROPERTY(QString sheetTitle READ sheetTitle NOTIFY changed)
    Q_PROPERTY(QString sheetSubtitle READ sheetSubtitle NOTIFY changed)
    Q_PROPERTY(QStringList sheetLines READ sheetLines NOTIFY changed)
    // [{shown: on one line, spoken: in full}]
    Q_PROPERTY(QVariantList sheetPaths READ sheetPaths NOTIFY changed)
    Q_PROPERTY(bool sheetShowsPaths READ sheetShowsPaths NOTIFY changed)
    Q_PROPERTY(QString sheetDisclosure READ sheetDisclosure NOTIFY changed)

    // The undo toast and the footer.
    Q_PROPERTY(QString toast READ toast NOTIFY changed)
    // Undo stays while the last move can still be put back: not on the
    // toast that tells how an undo went.
    Q_PROPERTY(bool offersUndo READ offersUndo NOTIFY changed)
    Q_PROPERTY(QString footerHint READ footerHint NOTIFY changed)

    // What the rest of the screen places.
    Q_PROPERTY(bool sheetPresented READ sheetPresented NOTIFY changed)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY changed)
    Q_PROPERTY(QString guardPath READ guardPath NOTIFY changed)

public:
    explicit DuplicatesScreenModel(QObject* parent = nullptr);
    // A screen that goes while the pointer rests on the toast lets go of it.
    ~DuplicatesScreenModel() override;

    DuplicatesStore* store() const { return m_store; }
    void setStore(DuplicatesStore* store);

    static QVariantMap text();

    QString pane() const;
    bool scanning() const;
    QString scanTitle() const;
    bool scanEnabled() const;

    QString partialBanner() const;
    QString unreadableBanner() const;
    // With the unreadable banner, where the system has a settings pane to open.
    bool showsOpenPrivacySettings() const;
    QString storeBanner() const;
    bool offersDetails() const;
    QStringList changedNames() const;

    QVariantList chips() const;
    static QStringList minimumLabels();
    int minimumIndex() const;
    QString minimumLabel() const;
    QStringList externalNotes() const;
    QStringList missingNotes() const;
    QString notice() const;

    QString scanningCaption() const;
    QString scanningSpoken() const;
    QVariantList stages() const;

    QString emptyTitle() const;
    QString checkedLine() const;

    bool showsSummary() const;
    bool hasOutcome() const;
    QString summaryCaption() const;
    QString summaryFigure() const;
    QString summaryScope() const;
    QString scanTime() const;
    QStringList skippedLines() const;
    QString noMatches() const;
    bool showsDone() const;
    bool showsPanel() const;
    DuplicatesGroupRows* groupRows() const { return m_groupRows; }
    DuplicatesGroupRows* doneRows() const { return m_doneRows; }
    QString doneHeader() const;
    bool offersSearch() const;
    QString query() const;

    QString successFigure() const;
    QString successLine() const;
    QString cloneNote() const;

    QString sheetTitle() const;
    QString sheetSubtitle() const;
    QStringList sheetLines() const;
    QVariantList sheetPaths() const;
    bool sheetShowsPaths() const;
    QString sheetDisclosure() const;

    QString toast() const;
    bool offersUndo() const;
    QString footerHint() const;

    bool sheetPresented() const;
    bool hasToast() const;
    QString guardPath() const;

    // ---- Actions --------------------------------------------------------------
    // The screen is shown: folders that went or came back are marked.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void scan();
    // Asks the running scan to stop; nothing when none runs.
    Q_INVOKABLE void stopScan();
    Q_INVOKABLE void toggleFolder(const QString& path);
    Q_INVOKABLE void removeFolder(const QString& path);
    // The folder chooser's answer; an empty or non-local one adds nothing.
    Q_INVOKABLE void addFolder(const QUrl& folder);
    // A choice of the minimum picker, ignored while a scan runs.
    Q_INVOKABLE void chooseMinimum(int index);
    Q_INVOKABLE void showDetails();
    Q_INVOKABLE void openPrivacySettings();
    Q_INVOKABLE void clearSearch();
    // Escape on the screen: the sheet, else the alert, else the panel.
    Q_INVOKABLE void escape();
    // The sheet went away other than by its own buttons.
    Q_INVOKABLE void dismissSheet();
    // A row of the group table: its group goes to the side panel and the
    // last-copy alert goes.
    Q_INVOKABLE void select(const QString& groupId);
    // Every edit of the search field.
    Q_INVOKABLE void search(const QString& text);
    // The sheet's buttons and its path list.
    Q_INVOKABLE void cancelSheet();
    Q_INVOKABLE void confirmMove();
    Q_INVOKABLE void showSheetPaths(bool shows);
    // The success card's buttons.
    Q_INVOKABLE void closeOutcome();
    // Shows the last copy moved in the file manager; nothing once the undo
    // toast has gone.
    Q_INVOKABLE void showInTrash();
    // The toast's Undo, while it is offered; the pointer over the toast
    // holds its countdown.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void pauseToast(bool paused);

    // Shows paths in the file manager (tests replace it).
    std::function<void(const QStringList& paths)> revealer;

Q_SIGNALS:
    void changed();

private:
    bool has() const { return m_store != nullptr; }

    // Lets go of the toast's countdown if this screen holds it.
    void releaseToast();

    QPointer<DuplicatesStore> m_store;
    QMetaObject::Connection m_connection;
    bool m_holdsToast = false; // the pointer rests on this screen's toast
    DuplicatesGroupRows* m_groupRows;
    DuplicatesGroupRows* m_doneRows;
};
