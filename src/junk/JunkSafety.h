#pragma once

#include <QString>

#include <optional>

// How safe it is to remove a System Junk item; decides whether it starts
// ticked. The persisted text of each is its case name.
enum class JunkSafety {
    safe,   // ticked by default
    review, // not ticked by default; counted in the review figures
    risky,  // not ticked by default, and left alone by ticking a whole category
};

QString toString(JunkSafety safety);
std::optional<JunkSafety> junkSafetyFromString(const QString& text);
