#pragma once

#include "duplicates/DuplicatesStore.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The groups of the Duplicates screen as a list draws them: the table's
// visible groups, or the groups a move has finished. Texts are made when a
// row is drawn, never for every group at once, so ten thousand groups list
// as fast as three; a change of which groups are listed resets the list,
// any other change of the store only redraws the rows on screen.
class DuplicatesGroupRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Duplicates screen model has them.")

public:
    enum class Which { visible, done };

    enum Role {
        GroupIdRole = Qt::UserRole + 1,
        NameRole,        // on one line
        FoldersRole,     // on one line
        CopiesRole,      // "1 of 3 ticked", "3 copies"
        EachRole,        // the size of one copy
        ReclaimableRole, // the size of every copy but one
        KeptRole,        // "1 copy kept"
        SelectedRole,
        SpokenLabelRole, // the name in full
        SpokenValueRole,
    };

    explicit DuplicatesGroupRows(Which which, QObject* parent = nullptr);

    void setStore(DuplicatesStore* store);
    // Follows the store: resets when the groups listed changed, else redraws.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<DuplicateGroup> listed() const;

    Which m_which;
    QPointer<DuplicatesStore> m_store;
    QList<DuplicateGroup> m_groups;
};
