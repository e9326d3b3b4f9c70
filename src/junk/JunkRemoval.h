#pragma once

#include <QString>

#include <variant>

// How a System Junk item is removed. Engine and Trash items both go to the
// Trash by this program's own move (the engine never removes anything); only
// simulator runtimes are deleted permanently, by their runtime identifier.
struct JunkRemoval {
    struct Simulator {
        QString identifier;
        bool operator==(const Simulator&) const = default;
    };
    struct Engine {
        bool operator==(const Engine&) const = default;
    };
    struct Trash {
        bool operator==(const Trash&) const = default;
    };

    std::variant<Simulator, Engine, Trash> value = Trash{};

    static JunkRemoval simulator(const QString& identifier) { return {Simulator{identifier}}; }
    static JunkRemoval engine() { return {Engine{}}; }
    static JunkRemoval trash() { return {Trash{}}; }

    // The runtime identifier of a simulator removal, else null.
    const QString* simulatorIdentifier() const
    {
        const auto* simulator = std::get_if<Simulator>(&value);
        return simulator ? &simulator->identifier : nullptr;
    }

    bool operator==(const JunkRemoval&) const = default;
};
