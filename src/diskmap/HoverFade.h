#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// How far each item of a chart is into its hovered look, from 0 (at rest)
// to 1 (hovered): when the hovered item changes, the new one eases in and
// the one left eases out over 0.15 s, each from where it was. With motion
// reduced the change is at once. GUI thread.
//
// The fade steps on a timer of its own, not on Qt's animation classes: those
// run on an animation timer beside the one QML's animations share, and in
// Qt 6.4 one of them ending just as the other starts with a pause (a scroll
// bar's fade-out waits first) has Qt stop its animation driver twice, which
// it reports as a warning.
class HoverFade : public QObject {
    Q_OBJECT

public:
    static constexpr int kMilliseconds = 150;

    // `repaint` is called on every step of the fade.
    explicit HoverFade(std::function<void()> repaint, QObject* parent = nullptr);

    void setAnimates(bool animates);
    bool animates() const { return m_animates; }
    // The item now hovered; empty for none.
    void setHovered(const QString& id);
    // 0 to 1.
    double level(const QString& id) const;
    bool isRunning() const;

private:
    void tick();
    void step(double eased);

    std::function<void()> m_repaint;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_hovered;
    bool m_animates = true;
    // Where each item's fade started and where it goes; items at rest are
    // not kept.
    struct Fade {
        double from = 0;
        double to = 0;
        double now = 0;
    };
    QHash<QString, Fade> m_fades;
};
