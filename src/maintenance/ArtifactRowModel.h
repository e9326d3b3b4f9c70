#pragma once

#include "maintenance/artifacts/ProjectArtifact.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>
#include <QtQml/qqmlregistration.h>

// The Dev Artifacts rows as list rows, largest first. Reads the rows its
// store holds; the store tells it which rows changed.
class ArtifactRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Dev Artifacts store has one.")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the row's identity: its folders' paths
        ProjectNameRole,
        ProjectPathRole, // shortened against the home
        KindsRole,
        AgeRole,
        RecentRole, // touched in the last seven days: the age shows in orange
        SizeRole,
        CheckStateRole,
    };

    explicit ArtifactRowModel(const QList<ProjectArtifact>* rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows: `change` swaps the list this model reads.
    void replaceRows(const std::function<void()>& change);
    // A row's tick changed.
    void tickChanged(qsizetype row);

private:
    const QList<ProjectArtifact>* m_rows;
};
