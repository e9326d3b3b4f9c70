#pragma once

#include "maintenance/installers/InstallerFile.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The Installers files as list rows, in the store's order (largest first).
// Reads the files its store holds; the store tells it which rows changed.
class InstallerRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Installers store has one.")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the file's path
        NameRole,                   // the file's name as it is
        ShownNameRole,              // the name on one line
        FolderRole,                 // the folder, shortened against the home
        KindRole,                   // the extension in capitals, for the tile
        TintRole,                   // the tile's colour token
        AgeRole,
        RecentRole, // modified under 14 days ago: the age shows in orange
        SizeRole,
        CheckStateRole,
    };

    explicit InstallerRowModel(const QList<InstallerFile>* files, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows: `change` swaps the list this model reads.
    void replaceRows(const std::function<void()>& change);
    // These rows' ticks changed.
    void ticksChanged(qsizetype first, qsizetype last);

private:
    const QList<InstallerFile>* m_files;
    QString m_home; // read once per list, not per row
};
