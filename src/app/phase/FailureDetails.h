#pragma once

#include <QString>

// The technical text under a failure, shown as it is under "Details". Whoever
// builds it has already shortened home paths to "~" and removed engine lines.
struct FailureDetails {
    QString text;

    bool operator==(const FailureDetails&) const = default;
};
