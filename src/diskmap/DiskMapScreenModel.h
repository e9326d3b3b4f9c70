#pragma once

#include "app/phase/LoadPhase.h"
#include "diskmap/AnalyzeStore.h"
#include "diskmap/MapRowsModel.h"
#include "diskmap/SpaceMapStore.h"
#include "diskmap/TrashQuestion.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the Disk Map screen and its Folder pane show and do, over the folder
// store and the whole-disk store: the pane and view pickers, the map card's
// breadcrumbs, totals and chart items, the selection card, the contents and
// largest-files lists, the notices, and the one confirmation before a move.
// The screen makes one for its lifetime: the pane starts at Folder and the
// view at Treemap every time the screen is built.
class DiskMapScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AnalyzeStore* folder READ folder WRITE setFolder NOTIFY storesChanged)
    Q_PROPERTY(SpaceMapStore* wholeDisk READ wholeDisk WRITE setWholeDisk NOTIFY storesChanged)

    Q_PROPERTY(QString pane READ pane WRITE setPane NOTIFY paneChanged)
    Q_PROPERTY(QStringList panes READ panes CONSTANT)
    Q_PROPERTY(QStringList paneTitles READ paneTitles CONSTANT)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QStringList modes READ modes CONSTANT)
    Q_PROPERTY(QStringList modeTitles READ modeTitles CONSTANT)

    // The Folder pane, following the folder store.
    Q_PROPERTY(LoadPhase phase READ phase NOTIFY folderChanged)
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY folderChanged)
    Q_PROPERTY(QVariantList breadcrumbs READ breadcrumbs NOTIFY folderChanged)
    Q_PROPERTY(QString totalsLine READ totalsLine NOTIFY folderChanged)
    Q_PROPERTY(QVariantList chartItems READ chartItems NOTIFY folderChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY folderChanged)
    Q_PROPERTY(MapRowsModel* listRows READ listRows CONSTANT)
    Q_PROPERTY(MapRowsModel* entries READ entries CONSTANT)
    Q_PROPERTY(MapRowsModel* largeFiles READ largeFiles CONSTANT)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY folderChanged)
    Q_PROPERTY(QString selectionName READ selectionName NOTIFY folderChanged)
    Q_PROPERTY(QString selectionPath READ selectionPath NOTIFY folderChanged)
    Q_PROPERTY(QString selectionSize READ selectionSize NOTIFY folderChanged)
    Q_PROPERTY(QString refusalText READ refusalText NOTIFY folderChanged)
    Q_PROPERTY(QString cloudWarning READ cloudWarning NOTIFY folderChanged)
    Q_PROPERTY(bool offersTrash READ offersTrash NOTIFY folderChanged)
    // The move shows, not yet pressable, while the rules judge the entry.
    Q_PROPERTY(bool moveChecking READ moveChecking NOTIFY folderChanged)
    Q_PROPERTY(QString trashFailure READ trashFailure NOTIFY folderChanged)
    Q_PROPERTY(QString lastResult READ lastResult NOTIFY folderChanged)

    // Fixed texts.
    Q_PROPERTY(QString mapLabel READ mapLabel CONSTANT)
    Q_PROPERTY(QString viewLabel READ viewLabel CONSTANT)
    Q_PROPERTY(QString contentsTitle READ contentsTitle CONSTANT)
    Q_PROPERTY(QString clickToOpen READ clickToOpen CONSTANT)
    Q_PROPERTY(QString emptyContentsTitle READ emptyContentsTitle CONSTANT)
    Q_PROPERTY(QString largestFilesTitle READ largestFilesTitle CONSTANT)
    Q_PROPERTY(QString noLargeFilesTitle READ noLargeFilesTitle CONSTANT)
    Q_PROPERTY(QString noLargeFilesDetail READ noLargeFilesDetail CONSTANT)
    Q_PROPERTY(QString moveToTrashTitle READ moveToTrashTitle CONSTANT)
    Q_PROPERTY(QString cleanableTitle READ cleanableTitle CONSTANT)
    Q_PROPERTY(QString openTitle READ openTitle CONSTANT)
    Q_PROPERTY(QString revealTitle READ revealTitle CONSTANT)
    Q_PROPERTY(QString backTitle READ backTitle CONSTANT)

public:
    explicit DiskMapScreenModel(QObject* parent = nullptr);

    // The list mode's rows and the chart's items.
    static constexpr int kListRows = 12;

    AnalyzeStore* folder() const { return m_folder; }
    void setFolder(AnalyzeStore* store);
    SpaceMapStore* wholeDisk() const { return m_wholeDisk; }
    void setWholeDisk(SpaceMapStore* store);

    QString pane() const { return m_pane; }
    void setPane(const QString& pane);
    QStringList panes() const { return {QStringLiteral("folder"), QStringLiteral("wholeDisk")}; }
    QStringList paneTitles() const { return {QStringLiteral("Folder"), QStringLiteral("Whole disk")}; }
    QString mode() const { return m_mode; }
    void setMode(const QString& mode);
    QStringList modes() const { return {QStringLiteral("treemap"), QStringLiteral("sunburst"), QStringLiteral("list")}; }
    QStringList modeTitles() const { return {QStringLiteral("Treemap"), QStringLiteral("Sunburst"), QStringLiteral("List")}; }

    LoadPhase phase() const;
    bool backEnabled() const;
    QVariantList breadcrumbs() const;
    QString totalsLine() const;
    QVariantList chartItems() const;
    QString selectedId() const;
    MapRowsModel* listRows() const { return m_listRows; }
    MapRowsModel* entries() const { return m_entries; }
    MapRowsModel* largeFiles() const { return m_largeFiles; }
    bool hasSelection() const;
    QString selectionName() const;
    QString selectionPath() const;
    QString selectionSize() const;
    QString refusalText() const;
    QString cloudWarning() const;
    bool offersTrash() const;
    bool moveChecking() const;
    QString trashFailure() const;
    QString lastResult() const;

    QString mapLabel() const { return QStringLiteral("Map"); }
    QString viewLabel() const { return QStringLiteral("View"); }
    QString contentsTitle() const { return QStringLiteral("Contents"); }
    QString clickToOpen() const { return QStringLiteral("Click to open"); }
    QString emptyContentsTitle() const { return QStringLiteral("Nothing measurable here"); }
    QString largestFilesTitle() const { return QStringLiteral("Largest Files"); }
    QString noLargeFilesTitle() const { return QStringLiteral("No standout files"); }
    QString noLargeFilesDetail() const { return QStringLiteral("Large files appear when a specific folder is scanned."); }
    QString moveToTrashTitle() const { return QStringLiteral("Move to Trash"); }
    QString cleanableTitle() const { return QStringLiteral("cleanable"); }
    QString openTitle() const { return QStringLiteral("Open"); }
    QString revealTitle() const { return QStringLiteral("Reveal in Finder"); }
    QString backTitle() const { return QStringLiteral("Back"); }

    // The entry's share of the largest entry (0 when the largest is below 1).
    static double relative(qint64 size, qint64 largest);
    // A name or path from the engine on one line: line breaks, controls and
    // direction marks (which could reorder what the user reads) as spaces.
    static QString oneLine(const QString& text);

    // ---- Actions --------------------------------------------------------

    // The Folder pane came on: measures the folder unless it has entries.
    Q_INVOKABLE void folderAppeared();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void openCrumb(const QString& path);
    // A tile, sector or row: a folder is measured, a file shown in the file
    // manager; an id that is no entry does nothing.
    Q_INVOKABLE void open(const QString& path);
    // The row's check box: selects it, or clears the selection when it is
    // the selected one.
    Q_INVOKABLE void toggle(const QString& path);
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE void requestTrash();

Q_SIGNALS:
    void storesChanged();
    void paneChanged();
    void modeChanged();
    void folderChanged();

private:
    void folderStateChanged();
    void wholeDiskRevealed();

    QPointer<AnalyzeStore> m_folder;
    QPointer<SpaceMapStore> m_wholeDisk;
    QString m_pane = QStringLiteral("folder");
    QString m_mode = QStringLiteral("treemap");
    MapRowsModel* m_listRows;
    MapRowsModel* m_entries;
    MapRowsModel* m_largeFiles;
    // The confirmation on screen, so one question is shown once.
    TrashQuestion m_question;
    int m_seenRevealGeneration = 0;
    QMetaObject::Connection m_folderConnection;
    QMetaObject::Connection m_revealConnection;
};
