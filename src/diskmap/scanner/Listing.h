#pragma once

#include "platform/BulkEntry.h"

#include <vector>

// What reading one folder gave.
struct Listing {
    std::vector<BulkEntry> entries; // in the order returned, without "." and ".."; names as their bytes
    bool timedOut = false;          // the open was given up (the folder is reported with ETIMEDOUT)
    bool opened = false;            // the open succeeded (also true when timed out)
    qint32 openErrno = 0;
    bool readFailed = false;        // reading failed after some or no entries
    qint32 readErrno = 0;
    bool malformed = false;         // a record could not be read; the rest of its batch was dropped

    bool operator==(const Listing&) const = default;

    static Listing givenUp()
    {
        Listing listing;
        listing.timedOut = true;
        listing.opened = true;
        return listing;
    }
};
