#pragma once

// A copy re-checked just before a move.
enum class DuplicateMemberState {
    unchanged, // present and identical to the recording
    changed,   // present but different
    missing,   // gone, unreadable, or refused by the scan gate
    locked,    // carries an immutable flag
    ejected,   // its volume is not connected
};
