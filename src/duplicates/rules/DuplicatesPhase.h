#pragma once

// The phase of the Duplicates screen.
enum class DuplicatesPhase {
    ready,    // no scan has finished yet
    scanning,
    results,  // the last scan finished and found groups
    empty,    // the last scan found no group
    partial,  // the last scan ended early but found groups
};
