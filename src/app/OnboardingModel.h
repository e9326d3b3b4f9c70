#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

// The Full Disk Access onboarding: its fixed brand colours, the step badges'
// colours for the appearance, the glow rule and its three actions.
class OnboardingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast NOTIFY changed)
    Q_PROPERTY(QColor panelColor READ panelColor CONSTANT)
    Q_PROPERTY(QColor panelTextColor READ panelTextColor CONSTANT)
    Q_PROPERTY(QColor glowColor READ glowColor CONSTANT)
    Q_PROPERTY(bool glows READ glows NOTIFY changed)
    Q_PROPERTY(QColor stepDigitColor READ stepDigitColor NOTIFY changed)
    Q_PROPERTY(QColor stepTopColor READ stepTopColor NOTIFY changed)
    Q_PROPERTY(QColor stepBottomColor READ stepBottomColor NOTIFY changed)
    Q_PROPERTY(QString tileSymbol READ tileSymbol CONSTANT)
    // "Open Privacy Settings" is offered only where the pane can open.
    Q_PROPERTY(bool opensSystemSettings READ opensSystemSettings CONSTANT)

public:
    explicit OnboardingModel(QObject* parent = nullptr);

    AppState* app() const { return m_app; }
    void setApp(AppState* app);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool increaseContrast() const { return m_increaseContrast; }
    void setIncreaseContrast(bool on);

    QColor panelColor() const;
    QColor panelTextColor() const;
    QColor glowColor() const;
    // This desktop offers no Reduce Transparency; Increase Contrast drops it.
    bool glows() const;
    QColor stepDigitColor() const;
    QColor stepTopColor() const;
    QColor stepBottomColor() const;
    QString tileSymbol() const { return QStringLiteral("bolt.fill"); }
    static bool opensSystemSettings();

    Q_INVOKABLE void openPrivacySettings();
    Q_INVOKABLE void recheck();
    Q_INVOKABLE void continueLimited();

Q_SIGNALS:
    void changed();

private:
    QPointer<AppState> m_app;
    bool m_dark = false;
    bool m_increaseContrast = false;
};
