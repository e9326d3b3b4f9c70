#pragma once

#include "app/phase/LoadPhase.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

// The engine setup screen: which face it shows, what it may say, and its
// buttons. Engine text is checked as it is drawn; nothing filtered is stored
// back.
class SetupScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
    Q_PROPERTY(LoadPhase busyPhase READ busyPhase NOTIFY changed)
    Q_PROPERTY(bool hasLiveLine READ hasLiveLine NOTIFY changed)
    Q_PROPERTY(QString liveLine READ liveLine NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    // Whether "Details" is open: closed for each new failure.
    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(QString installLabel READ installLabel NOTIFY changed)
    Q_PROPERTY(QString installSpoken READ installSpoken NOTIFY changed)

public:
    explicit SetupScreenModel(QObject* parent = nullptr);

    AppState* app() const { return m_app; }
    void setApp(AppState* app);

    bool installing() const;
    LoadPhase busyPhase() const;
    bool hasLiveLine() const { return !liveLine().isEmpty(); }
    QString liveLine() const;
    bool failed() const;
    QString bannerText() const;
    bool hasDetails() const;
    QString details() const;
    bool detailsOpen() const { return m_detailsOpen && hasDetails(); }
    Q_INVOKABLE void toggleDetails();
    bool working() const { return m_working; }
    QString installLabel() const;
    QString installSpoken() const;

    // Install cleanup engine, Check Again: each disables both buttons until
    // the operation it started has ended.
    Q_INVOKABLE void install();
    Q_INVOKABLE void checkAgain();
    Q_INVOKABLE void cancel();
    // Opens Settings on its Cleanup Engine tab.
    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void changed();

private:
    void setWorking(bool working);
    void refresh();

    QPointer<AppState> m_app;
    QMetaObject::Connection m_connection;
    bool m_working = false;
    bool m_detailsOpen = false;
    // The texts drawn for the current phase, checked once per phase.
    std::optional<QString> m_liveLine;
    std::optional<QString> m_banner;
};
