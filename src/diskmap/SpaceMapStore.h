#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class SpaceMapSnapshot;

// The whole-disk map store. This is its least form: the root and home it
// will scan and the last finished scan (none yet); the scan itself comes
// with the Disk Map screen.
class SpaceMapStore : public QObject {
    Q_OBJECT

public:
    SpaceMapStore(QString scanRoot, QString home, QObject* parent = nullptr);

    // The store for this launch: its root and home follow fixture mode.
    static std::unique_ptr<SpaceMapStore> forLaunch();

    // The one question asked before a move to the Trash: "Move “a”, “b” and
    // “c” (1.2 GB) to the Trash?", naming at most three items and counting
    // the rest, "this item" when no name is given.
    static QString trashConfirmation(const QStringList& names, qint64 bytes);

    const QString& scanRoot() const { return m_scanRoot; }
    const QString& home() const { return m_home; }

    // The last finished whole-disk scan, or none.
    std::shared_ptr<const SpaceMapSnapshot> snapshot() const { return m_snapshot; }

Q_SIGNALS:
    void snapshotChanged();

private:
    QString m_scanRoot;
    QString m_home;
    std::shared_ptr<const SpaceMapSnapshot> m_snapshot;
};
