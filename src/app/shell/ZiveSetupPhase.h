#pragma once

#include "app/phase/FailureDetails.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>
#include <variant>

// The state of the engine's setup: published by the application state, drawn
// by the engine setup screen. QML sees a value with the case's name and fields.
class ZiveSetupPhase {
    Q_GADGET
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(bool hasLiveLine READ hasLiveLine)
    Q_PROPERTY(QString liveLine READ liveLineText)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(bool hasDetails READ hasDetails)
    Q_PROPERTY(QString details READ detailsText)

public:
    // An install is running (or shown in preview): the title names the
    // method, the live line is the latest filtered output line.
    struct Installing {
        QString title;
        std::optional<QString> liveLine;
        bool operator==(const Installing&) const = default;
    };
    // The install failed, or the engine is still missing afterwards.
    struct Failed {
        QString message;
        std::optional<FailureDetails> details;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using Case = std::variant<Installing, Failed, Idle>;

    enum class Kind { installing, failed, idle };

    ZiveSetupPhase() = default;
    ZiveSetupPhase(Case value) : m_value(std::move(value)) {}

    static ZiveSetupPhase installing(const QString& title, std::optional<QString> liveLine = std::nullopt)
    {
        return ZiveSetupPhase(Installing{title, std::move(liveLine)});
    }
    static ZiveSetupPhase failed(const QString& message, std::optional<FailureDetails> details = std::nullopt)
    {
        return ZiveSetupPhase(Failed{message, std::move(details)});
    }
    static ZiveSetupPhase idle() { return ZiveSetupPhase(Idle{}); }

    const Case& value() const { return m_value; }
    Kind kind() const { return Kind(m_value.index()); }
    QString kindName() const;

    // The title of installing; empty otherwise.
    QString title() const;
    bool hasLiveLine() const;
    QString liveLineText() const;
    // The message of failed; empty otherwise.
    QString message() const;
    bool hasDetails() const;
    QString detailsText() const;

    bool operator==(const ZiveSetupPhase&) const = default;

private:
    Case m_value = Idle{};
};

QString toString(ZiveSetupPhase::Kind kind);
std::optional<ZiveSetupPhase::Kind> ziveSetupPhaseKindFromString(const QString& text);

Q_DECLARE_METATYPE(ZiveSetupPhase)
