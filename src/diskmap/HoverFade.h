#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QVariantAnimation;

// How far each item of a chart is into its hovered look, from 0 (at rest)
// to 1 (hovered): when the hovered item changes, the new one eases in and
// the one left eases out over 0.15 s, each from where it was. With motion
// reduced the change is at once. GUI thread.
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
    void step(double eased);

    std::function<void()> m_repaint;
    QVariantAnimation* m_animation;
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
