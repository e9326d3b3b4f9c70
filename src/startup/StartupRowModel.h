#pragma once

#include "startup/rules/StartupItems.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The Startup Items rows as the screen lists them: grouped under their
// sections, with every text a row shows. A refresh that keeps the same rows
// in the same order changes only what differs (the ten-second load-state
// poll never rebuilds the list); other changes reset it.
class StartupRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Startup Items screen model has one.")

public:
    enum Role {
        RowIDRole = Qt::UserRole + 1,
        SectionRole,
        LabelRole,
        StateLineRole, // owner and state
        SignerTextRole,
        SignerFlaggedRole, // shown in orange
        ProgramRole,       // empty: no program line
        HintRole,          // empty: no hint
        CheckableRole,     // the row can be chosen for the Trash
        CheckStateRole,    // "on" or "off"
        ButtonsRole,       // [{title, call, name}], in order
    };

    // What one row shows.
    struct Shown {
        QString id;
        QString section;
        QString label;
        QString stateLine;
        QString signerText;
        bool signerFlagged = false;
        QString program;
        QString hint;
        bool checkable = false;
        bool checked = false;
        QVariantList buttons;
        bool operator==(const Shown&) const = default;
    };
    static Shown shown(const StartupItems::Rules::Listed& row, bool chosen, bool settingsAvailable);

    explicit StartupRowModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Shown>& rows() const { return m_rows; }
    // The rows in the order they are listed.
    void setRows(QList<Shown> rows);

private:
    QList<Shown> m_rows;
};
