#pragma once

#include <QString>

#include <optional>

// The technical text under a failure, shown as it is under "Details". Built
// only through customer(), so it never holds a line that names the engine
// and never shows a user's home folder.
struct FailureDetails {
    QString text;

    bool operator==(const FailureDetails&) const = default;

    // From raw technical text (an error's detail, an engine transcript):
    // engine lines dropped (each written to standard error), every user's
    // home folder shortened to "~", white space trimmed; nothing when
    // nothing is left.
    static std::optional<FailureDetails> customer(const QString& raw);
};
