#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Whether the scaffold's busy panel is on screen. Work that ends within
// `showDelay` never brings it up; once up it stays `minimumShown`, so a short
// scan shows the panel whole or not at all, never as a flash. A screen made
// while its store is already busy shows the panel at once: that work has
// been running for a while.
class BusyPresence : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int showDelay READ showDelay WRITE setShowDelay NOTIFY timingChanged)
    Q_PROPERTY(int minimumShown READ minimumShown WRITE setMinimumShown NOTIFY timingChanged)

public:
    static constexpr int defaultShowDelay = 250;
    static constexpr int defaultMinimumShown = 700;

    explicit BusyPresence(QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    bool shown() const { return m_shown; }
    int showDelay() const { return m_delay.interval(); }
    void setShowDelay(int milliseconds);
    int minimumShown() const { return m_hold.interval(); }
    void setMinimumShown(int milliseconds);

    void classBegin() override { m_completing = true; }
    void componentComplete() override;

Q_SIGNALS:
    void busyChanged();
    void shownChanged();
    void timingChanged();

private:
    void show();
    void setShown(bool shown);

    bool m_busy = false;
    bool m_shown = false;
    bool m_completing = false;
    QTimer m_delay;
    QTimer m_hold;
};
