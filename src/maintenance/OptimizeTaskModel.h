#pragma once

#include "maintenance/optimize/OptimizePlan.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The Optimize tasks as list rows, in display order (failed first). Reads
// the plan its store holds; the store tells it when the plan was replaced
// and which task's tick changed.
class OptimizeTaskModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Optimize store has one.")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        LineRole,       // the note, or the detail
        EmphasisedRole, // the name in the full text colour
        StatusRole,     // the pill's text
        ToneRole,
        CheckStateRole,
        ChoosableRole,
        AdminRole, // needs an administrator password
    };

    explicit OptimizeTaskModel(const OptimizePlan* plan, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the plan: `change` swaps what this model reads.
    void replacePlan(const std::function<void()>& change);
    // The task with this key was ticked or unticked.
    void tickChanged(const QString& key);

private:
    void reorder();

    const OptimizePlan* m_plan;
    QList<qsizetype> m_order; // display row -> index in the plan
};
