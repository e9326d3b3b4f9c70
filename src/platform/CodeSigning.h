#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The system's code-signing facility: opening an item as code, validating its
// signature, checking it against a requirement written in the requirement
// language, and reading who signed it.
//
// This machine has no such facility: its executables and bundles carry no
// signature we could verify. Every existing item opens as code and validates
// as unsigned, so callers take their "unsigned" path and never see a signer.
namespace CodeSigning {

// Validation statuses: 0 is valid; any other non-zero status means the
// signature does not verify.
inline constexpr int statusValid = 0;
inline constexpr int statusUnsigned = -67062;

// The ad-hoc bit of the signature flags.
inline constexpr std::uint32_t adHocFlag = 0x2;

// What the signature says about its signer. A field is absent when the
// signature does not carry it in the expected form.
struct SigningInformation {
    std::optional<QString> teamIdentifier;
    std::optional<std::uint32_t> flags;
    // The subject summary of the first certificate of the chain, when the
    // chain's first element is a certificate.
    std::optional<QString> leafSubject;
    bool operator==(const SigningInformation&) const = default;
};

// Whether the item at `path` can be opened as code.
bool canOpen(const QString& path);

// Validates the code without a requirement.
int checkValidity(const QString& path);

// Validates the code against `requirement`; nothing when the requirement text
// cannot be compiled.
std::optional<int> checkRequirement(const QString& path, const QString& requirement);

// The signer details, or nothing when they cannot be read.
std::optional<SigningInformation> signingInformation(const QString& path);

} // namespace CodeSigning
