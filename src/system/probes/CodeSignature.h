#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <variant>

#include "platform/CodeSigning.h"

// The static code signature of a file or bundle on disk, condensed to who
// signed it, or why no signer could be named.
struct CodeSignature {
    struct Signed {
        QString teamID;   // trimmed; empty when the signature names no team
        QString subject;  // leaf certificate's subject summary, trimmed; empty without one
        bool adHoc = false;
        bool apple = false;       // satisfies the system maker's own anchor
        bool macAppStore = false; // satisfies the store anchor; never with `apple`
        bool operator==(const Signed&) const = default;
    };
    // Missing, not readable, or not something that can be opened as code.
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };
    struct Unsigned {
        bool operator==(const Unsigned&) const = default;
    };
    // Signed, but the signature does not verify or its details cannot be read.
    struct Invalid {
        bool operator==(const Invalid&) const = default;
    };

    std::variant<Signed, Unreadable, Unsigned, Invalid> value;
    bool operator==(const CodeSignature&) const = default;
};

// Reads signatures; stores take one so that tests can hand them signed answers.
class CodeSignatureReading {
public:
    virtual ~CodeSignatureReading() = default;
    // Never fails: every failure is one of the signature's cases. May block
    // while the code is validated; safe on any thread.
    virtual CodeSignature read(const QString& path) const = 0;
};

// The production reader, over the system's code-signing facility.
class SecurityCodeSignatureReader final : public CodeSignatureReading {
public:
    // The questions the reader asks of the file system and the facility.
    struct Facility {
        std::function<bool(const QString&)> fileExists;
        std::function<bool(const QString&)> isReadable;
        std::function<bool(const QString&)> canOpen;
        std::function<int(const QString&)> checkValidity;
        std::function<std::optional<int>(const QString&, const QString&)> checkRequirement;
        std::function<std::optional<CodeSigning::SigningInformation>(const QString&)>
            signingInformation;

        static Facility system();
    };

    SecurityCodeSignatureReader();
    explicit SecurityCodeSignatureReader(Facility facility);

    CodeSignature read(const QString& path) const override;

    static const QString& appleRequirement();
    static const QString& macAppStoreRequirement();

private:
    Facility m_facility;
};
