/*
 * Models a phase as a variant in which each case carries just its own data, so a fraction cannot
 * exist outside working nor details outside failed. Stores build values through the static
 * factories, and QML reads them through the gadget's properties, which have no setters or change
 * signals: a new phase means a new value. The kind is not stored but derived from the variant's
 * index, which ties the enum to the order of the cases.
 */
#pragma once

#include "app/phase/FailureDetails.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>
#include <variant>

// The phase of a feature store. Stores set it; the screen scaffold and the busy
// panel only read it. QML sees a value with the case's name and fields.
class LoadPhase {
    Q_GADGET
    Q_PROPERTY(QString kind READ kindName)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(double fraction READ fraction)
    Q_PROPERTY(bool hasDetails READ hasDetails)
    Q_PROPERTY(QString details READ detailsText)
    Q_PROPERTY(bool busy READ isBusy)
    Q_PROPERTY(bool failed READ isFailed)

public:
    struct Scanning {
        QString message;
        bool operator==(const Scanning&) const = default;
    };
    struct Working {
        QString message;
        // Stored as given; neither the factory nor the getter clamps it.
        double fraction = 0; // 0 to 1
        bool operator==(const Working&) const = default;
    };
    struct Failed {
        QString message;
        std::optional<FailureDetails> details;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Ready {
        bool operator==(const Ready&) const = default;
    };
    using Case = std::variant<Scanning, Working, Failed, Idle, Ready>;

    // Must list the cases in the order of the variant above, since kind() casts the index: a
    // Failed value has index 2 and becomes Kind::failed. Reordering one alone would mislabel
    // phases without a compile error.
    enum class Kind { scanning, working, failed, idle, ready };

    LoadPhase() = default;
    // Not explicit, so a bare case such as Ready{} converts to a phase.
    LoadPhase(Case value) : m_value(std::move(value)) {}

    static LoadPhase scanning(const QString& message) { return LoadPhase(Scanning{message}); }
    static LoadPhase working(const QString& message, double fraction)
    {
        return LoadPhase(Working{message, fraction});
    }
    static LoadPhase failed(const QString& message, std::optional<FailureDetails> details = std::nullopt)
    {
        return LoadPhase(Failed{message, std::move(details)});
    }
    static LoadPhase idle() { return LoadPhase(Idle{}); }
    static LoadPhase ready() { return LoadPhase(Ready{}); }

    const Case& value() const { return m_value; }
    Kind kind() const { return Kind(m_value.index()); }
    QString kindName() const;

    // The message of scanning, working and failed; empty otherwise.
    QString message() const;
    // The fraction of working; 0 otherwise.
    double fraction() const;
    bool hasDetails() const;
    QString detailsText() const;
    bool isBusy() const { return kind() == Kind::scanning || kind() == Kind::working; }
    bool isFailed() const { return kind() == Kind::failed; }

    bool operator==(const LoadPhase&) const = default;

private:
    // Without this initializer the variant would start as its first alternative, Scanning, and a
    // fresh phase would count as busy.
    Case m_value = Idle{};
};

QString toString(LoadPhase::Kind kind);
std::optional<LoadPhase::Kind> loadPhaseKindFromString(const QString& text);

Q_DECLARE_METATYPE(LoadPhase)
