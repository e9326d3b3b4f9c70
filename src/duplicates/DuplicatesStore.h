#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The Duplicates store. This is its least form: nothing found yet, so
// nothing to reclaim; the scan and the moves come with its screen.
class DuplicatesStore : public QObject {
    Q_OBJECT

public:
    // Where the folder list and history live; none: the program's own folder.
    explicit DuplicatesStore(std::optional<QString> supportDirectory = std::nullopt, QObject* parent = nullptr);

    // The bytes that removing every extra copy would free, while results
    // are shown; 0 otherwise.
    double reclaimableBytes() const { return m_reclaimableBytes; }
    void setReclaimableBytes(double bytes);
    // Spoken form of the badge: empty when nothing is reclaimable.
    QString badgeSpeech() const;

    // Awaited after each move of duplicates to the Trash; the application
    // state sets it.
    std::function<QFuture<void>()> onDidMove;

Q_SIGNALS:
    void reclaimableBytesChanged();

private:
    std::optional<QString> m_supportDirectory;
    double m_reclaimableBytes = 0;
};
