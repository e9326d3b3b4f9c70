#pragma once

#include <QString>

#include <variant>

// The signer of a startup item as its row shows it.
struct StartupSigner {
    struct Developer {
        QString name;
        QString teamID;
        bool operator==(const Developer&) const = default;
    };
    struct Checking { // while the signature is still being read
        bool operator==(const Checking&) const = default;
    };
    struct Apple {
        bool operator==(const Apple&) const = default;
    };
    struct MacAppStore {
        bool operator==(const MacAppStore&) const = default;
    };
    struct AdHoc {
        bool operator==(const AdHoc&) const = default;
    };
    struct Unsigned {
        bool operator==(const Unsigned&) const = default;
    };
    struct Broken {
        bool operator==(const Broken&) const = default;
    };
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };
    struct Script {
        bool operator==(const Script&) const = default;
    };

    std::variant<Developer, Checking, Apple, MacAppStore, AdHoc, Unsigned, Broken, Unreadable, Script>
        value;
    bool operator==(const StartupSigner&) const = default;

    // The one line that names a developer: "Name (TEAMID)", the name alone when
    // it already carries the team in parentheses or there is no team, the
    // team alone without a name, and "Signed" when both are blank.
    static QString developerLine(const QString& name, const QString& teamID);
};
