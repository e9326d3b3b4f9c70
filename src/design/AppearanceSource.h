#pragma once

#include "design/ColorToken.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

// Decides whether the program draws in its light or its dark appearance.
// Qt 6.4 has no colour-scheme query, so the platform palette's window colour
// decides (a dark window means a dark desktop), unless the user's setting or
// the LARKSPAN_APPEARANCE variable names "light" or "dark". It also holds the
// Reduce Motion and Increase Contrast wishes and the desktop's accent colour,
// and follows all of them while the program runs: a change of the desktop's
// palette or of one of the settings is applied at once.
class AppearanceSource : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kVariable = "LARKSPAN_APPEARANCE";
    static constexpr const char* kSettingKey = "appearance";

    // The one process-wide source; lives as long as the process.
    static AppearanceSource& instance();

    Appearance appearance() const { return m_appearance; }
    bool isDark() const { return m_appearance == Appearance::dark; }
    bool increaseContrast() const { return m_increaseContrast; }
    bool reduceMotion() const { return m_reduceMotion; }
    // The desktop's accent colour: its palette's highlight.
    QColor systemAccent() const { return m_systemAccent; }

    // Pins the appearance (tests, screenshots); nothing returns to deciding.
    void force(std::optional<Appearance> appearance);

    // Reads the sources again; emits changed() when an answer differs.
    void refresh();

    // The rule: the variable's word, else the setting's word ("light" or
    // "dark", any case; other words defer), else a window colour of
    // lightness below one half means dark.
    static Appearance decide(const std::optional<QString>& variable, const std::optional<QString>& setting,
                             int windowLightness);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppearanceSource();

    void settingChanged(const QString& key);

    Appearance m_appearance = Appearance::light;
    bool m_increaseContrast = false;
    bool m_reduceMotion = false;
    QColor m_systemAccent;
    std::optional<Appearance> m_forced;
};
