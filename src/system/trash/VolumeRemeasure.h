#pragma once

#include <QObject>
#include <QString>

// The in-process notice that the data volume's figures changed (posted after
// the Trash is emptied); the sidebar measures the volume again when it
// arrives. GUI thread only.
class VolumeRemeasure : public QObject {
    Q_OBJECT

public:
    static VolumeRemeasure& shared();

    // The notice's name: the bundle identifier's prefix with
    // ".remeasureVolume" ("app.larkspan.remeasureVolume").
    static QString name();

    void post() { Q_EMIT requested(); }

Q_SIGNALS:
    void requested();
};
