#pragma once

#include <QFuture>
#include <QObject>

// The History store. This is its least form: it counts the loads asked of
// it; reading the engine's history and the program's history files comes
// with the History screen.
class HistoryStore : public QObject {
    Q_OBJECT

public:
    explicit HistoryStore(QObject* parent = nullptr);

    // Reloads the history. Nothing to read yet: finishes at once.
    QFuture<void> load();
    int loadCount() const { return m_loadCount; }

    // Shows the engine's operations log; there is no loaded history naming
    // one yet, so nothing happens.
    void revealLog();

Q_SIGNALS:
    void loaded();

private:
    int m_loadCount = 0;
};
