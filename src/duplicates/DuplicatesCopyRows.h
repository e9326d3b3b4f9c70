#pragma once

#include "duplicates/rules/DuplicateGroup.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The copy rows of the Duplicates side panel: one per member of the shown
// group, in member order, with what the row draws and says. A change of
// ticks redraws only the rows it touched; another group replaces them all.
class DuplicatesCopyRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Duplicates panel model.")

    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString path;        // the copy, as the store knows it
        QString fileName;    // its last component, on one line
        QString shownPath;   // the path on one line
        QString symbol;      // "lock", "checkmark.square" or "square"
        bool ticked = false;
        bool lastCopy = false; // the only unticked copy of its group
        QString mark;        // "Trash" or "Keep"
        QString pill;        // "Last copy · kept" on the last copy, else empty
        QString spokenLabel; // the name and the full path
        QString spokenValue;
        QString spokenHint;
        bool operator==(const Row&) const = default;
    };

    enum Role {
        PathRole = Qt::UserRole,
        FileNameRole,
        ShownPathRole,
        SymbolRole,
        TickedRole,
        LastCopyRole,
        MarkRole,
        PillRole,
        SpokenLabelRole,
        SpokenValueRole,
        SpokenHintRole,
    };

    explicit DuplicatesCopyRows(QObject* parent = nullptr);

    // The rows of a group under these ticks.
    static QList<Row> make(const DuplicateGroup& group, const QSet<QString>& ticks);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    void setRows(QList<Row> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};
