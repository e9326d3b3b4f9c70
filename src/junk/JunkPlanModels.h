#pragma once

#include "junk/SystemJunkPlan.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The items of one category of the System Junk plan, as list rows. Reads the
// plan its store holds; the store tells it which rows changed.
class JunkItemModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each category of the System Junk store has one.")

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        TitleRole,
        PathLineRole,
        DetailRole,
        SourceLineRole,
        OwningAppRole,
        LastUsedRole,
        StatusRole,
        ToneRole,
        SizeRole,
        CheckStateRole,
        ShowsTickRole,   // false for Trash entries: they cannot be ticked at all
        TickableRole,    // the box is enabled: no protection
        CanProtectRole,  // "Protect" is offered
        CanReleaseRole,  // "Stop Protecting" is offered
    };

    JunkItemModel(const SystemJunkPlan* plan, qsizetype category, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void rowsChanged(qsizetype first, qsizetype last);
    // The plan this model read is gone: no rows from now on.
    void detach();

private:
    const SystemJunkPlan* m_plan;
    qsizetype m_category;
};

// The categories of the System Junk plan, in plan order, each with the
// model of its items.
class JunkCategoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The System Junk store has one.")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        TitleRole,
        SymbolRole,
        TintRole, // a colour token name
        CheckStateRole,
        TickableRole, // false for the Trash: it cannot be ticked as a whole
        CountLineRole,
        RelativeSizeRole,
        SizeRole,
        ItemsRole,
        ItemCountRole,
    };

    explicit JunkCategoryModel(const SystemJunkPlan* plan, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The plan was replaced: every row and item model anew.
    void reset();
    // Ticks or protections changed in a category: its check box.
    void selectionChanged(qsizetype category);
    JunkItemModel* items(qsizetype category) const;

private:
    const SystemJunkPlan* m_plan;
    QList<JunkItemModel*> m_items;
    QList<double> m_relative;
};
