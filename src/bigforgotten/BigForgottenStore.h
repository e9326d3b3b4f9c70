#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class SpaceMapSnapshot;

// The Big & Forgotten Files store. This is its least form: the home it
// scans and the source of a finished whole-disk scan it may reuse; the scan
// comes with its screen.
class BigForgottenStore : public QObject {
    Q_OBJECT

public:
    explicit BigForgottenStore(QString home, QObject* parent = nullptr);

    const QString& home() const { return m_home; }

    // Gives a finished whole-disk scan to reuse, or none. The application
    // state points it at the Disk Map.
    std::function<std::shared_ptr<const SpaceMapSnapshot>()> cachedSnapshot;

private:
    QString m_home;
};
