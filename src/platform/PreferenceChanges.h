#pragma once

#include <QObject>
#include <QString>

// Announces every change this process makes to a setting, so that what was
// read from one (the appearance, Reduce Motion, Increase Contrast) can
// follow it while the program runs. Preferences emits it from the thread
// that wrote; receivers on the GUI thread hear it queued.
class PreferenceChanges : public QObject {
    Q_OBJECT

public:
    // The one process-wide notifier; lives as long as the process.
    static PreferenceChanges& instance();

Q_SIGNALS:
    void changed(const QString& key);

private:
    PreferenceChanges() = default;
};
