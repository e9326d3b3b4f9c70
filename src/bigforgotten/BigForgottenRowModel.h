#pragma once

#include "bigforgotten/BigForgottenStore.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The rows of the current view as the list draws them. Texts are made when
// a row is drawn, never for every row at once, so a scan of half a million
// files lists as fast as a few; a new projection resets the list, a tick or a
// phase change only redraws the rows on screen.
class BigForgottenRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Big & Forgotten screen model has one.")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // "<device>:<file>"
        NameRole,
        FolderRole,
        SourceRole,   // "from <host>", or empty
        SymbolRole,   // "shippingbox" or "doc"
        SizeRole,
        ActivityRole,
        SpokenLabelRole,
        SpokenValueRole,
        CheckStateRole, // "on" or "off"
        CheckableRole,
        BadgesRole, // [{text, tone, tooltip}]
        MenuRole,   // [{title, action}]
    };

    explicit BigForgottenRowModel(QObject* parent = nullptr);

    void setStore(BigForgottenStore* store);
    // Follows the store: resets when the rows shown changed, else redraws.
    void refresh(bool confirming);
    // The candidate of a key, when it is listed.
    std::optional<BigForgotten::Candidate> candidate(const QString& key) const;

    static QString key(const BigForgotten::ItemID& id);
    static std::optional<BigForgotten::ItemID> idOf(const QString& key);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QPointer<BigForgottenStore> m_store;
    QList<BigForgotten::Candidate> m_candidates; // shared with the store's list
    QList<qsizetype> m_indices;
    bool m_confirming = false;
};
