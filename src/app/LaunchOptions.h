#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of this launch. The fixture home is the
// runtime switchboard's to read (LarkspanRuntime::adopt).
struct LaunchOptions {
    bool previewSetup = false; // show the engine setup screen without installing
    bool projectBenchmark = false;

    bool operator==(const LaunchOptions&) const = default;

    // Reads the arguments after the program name.
    static LaunchOptions parse(const QStringList& arguments);
};
