#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of this launch.
struct LaunchOptions {
    QString fixtureHome;      // empty: the real home
    bool previewSetup = false; // show the engine setup screen without installing
    bool projectBenchmark = false;

    bool operator==(const LaunchOptions&) const = default;

    // Reads the arguments after the program name. A fixture path that is
    // missing, empty or looks like another option is ignored.
    static LaunchOptions parse(const QStringList& arguments);
};
