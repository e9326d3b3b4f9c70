#pragma once

#include "platform/BulkEntry.h"

#include <vector>

// What reading one folder gave. Moved, never copied: the entries' names
// live in its arena.
struct Listing {
    std::vector<BulkEntry> entries; // in the order returned, without "." and ".."; names as their bytes
    NameArena names;                // the bytes of the entries' names
    bool timedOut = false;          // the open was given up (the folder is reported with ETIMEDOUT)
    bool opened = false;            // the open succeeded (also true when timed out)
    qint32 openErrno = 0;
    bool readFailed = false;        // reading failed after some or no entries
    qint32 readErrno = 0;
    bool malformed = false;         // a record could not be read; the rest of its batch was dropped

    // Entry by entry (names by their bytes) and every outcome.
    bool operator==(const Listing& other) const
    {
        return entries == other.entries && timedOut == other.timedOut && opened == other.opened
               && openErrno == other.openErrno && readFailed == other.readFailed && readErrno == other.readErrno
               && malformed == other.malformed;
    }

    // Forgets what was read, keeping the storage for the next folder.
    void reset()
    {
        entries.clear();
        names.clear();
        timedOut = false;
        opened = false;
        openErrno = 0;
        readFailed = false;
        readErrno = 0;
        malformed = false;
    }

    static Listing givenUp()
    {
        Listing listing;
        listing.timedOut = true;
        listing.opened = true;
        return listing;
    }
};
