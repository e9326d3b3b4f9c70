#pragma once

#include "design/ConfirmPrompt.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

// The one question asked before a move to the Trash, for a Disk Map pane:
// each new question its store publishes goes on screen once (a request that
// repeats the question on screen opens no second one), and the answer goes
// back to the store: "Move to Trash" confirms, anything else declines, so
// the next request asks again.
class TrashQuestion {
public:
    // The store's question when the pane takes it up is not asked again.
    void start(const std::optional<QString>& pending)
    {
        m_seen = pending;
    }

    // Called whenever the store publishes; `Store` has trashPrompt(),
    // confirmTrash() and declineTrash().
    template <class Store>
    void follow(Store* store)
    {
        const std::optional<QString> prompt = store ? store->trashPrompt() : std::nullopt;
        if (prompt == m_seen)
            return;
        m_seen = prompt;
        if (!prompt || prompt == *m_shown)
            return;
        *m_shown = prompt;
        const std::shared_ptr<std::optional<QString>> shown = m_shown;
        const QPointer<Store> target(store);
        ConfirmPrompt::present(*prompt, QString(), QStringLiteral("Move to Trash"), true, nullptr,
                               [shown, target](ConfirmPrompt::Choice choice) {
                                   shown->reset();
                                   if (!target)
                                       return;
                                   if (choice == ConfirmPrompt::Choice::proceed)
                                       target->confirmTrash();
                                   else
                                       target->declineTrash();
                               });
    }

private:
    std::optional<QString> m_seen;
    // Shared with the open prompt, which clears it when answered.
    std::shared_ptr<std::optional<QString>> m_shown = std::make_shared<std::optional<QString>>();
};
