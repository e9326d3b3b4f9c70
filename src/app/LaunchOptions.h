#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the command line asks of this launch. The fixture home is the
// runtime switchboard's to read (LarkspanRuntime::adopt).
struct LaunchOptions {
    bool previewSetup = false; // show the engine setup screen without installing
    bool projectBenchmark = false;
    // One line per argument that was not understood, for standard error.
    QStringList problems;

    bool operator==(const LaunchOptions&) const = default;

    // Reads the arguments after the program name. `isFile` tells whether a
    // path names an existing file that is not a folder (a fixture home must
    // be a folder).
    static LaunchOptions parse(const QStringList& arguments);
    static LaunchOptions parse(const QStringList& arguments, const std::function<bool(const QString&)>& isFile);
};
