#pragma once

#include <QString>

#include <optional>

// Why the scan left a path out, or why a copy found again on disk no longer
// matches the one recorded. toString() is the text shown to the user.
enum class DuplicateSkipReason {
    outsideFixture,
    systemRoot,
    protected_, // "protected" is a keyword of the language
    symlink,
    dataless,
    package,
    otherVolume,
    hardLink,
    unreadable,
    changedSize,
    changedModification,
    changedInode,
    changedHash,
    networkVolume,
};

QString toString(DuplicateSkipReason reason);
// Exactly the texts of toString(); any other text gives none.
std::optional<DuplicateSkipReason> duplicateSkipReasonFromString(const QString& text);

// A file or folder the scan left out.
struct DuplicateSkip {
    QString path;
    DuplicateSkipReason reason = DuplicateSkipReason::unreadable;
    bool operator==(const DuplicateSkip&) const = default;
};
