/*
 * Turns the launch arguments into flags and problem lines in one pass from left to right. No
 * argument stops the parse, and the file check is passed in, so the pass itself never touches the
 * disk.
 */
#include "app/LaunchOptions.h"

#include <QFileInfo>

LaunchOptions LaunchOptions::parse(const QStringList& arguments)
{
    return parse(arguments, [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() && !info.isDir();
    });
}

LaunchOptions LaunchOptions::parse(const QStringList& arguments, const std::function<bool(const QString&)>& isFile)
{
    LaunchOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--preview-setup")) {
            options.previewSetup = true;
        } else if (argument == QLatin1String("--bp4-project")) {
            options.projectBenchmark = true;
        } else if (argument == QLatin1String("--fixture-home")) {
            // A leading dash means the folder was left out: in "--fixture-home --preview-setup"
            // the first is reported and the second still read as a flag.
            const bool hasValue = i + 1 < arguments.size() && !arguments[i + 1].isEmpty() &&
                                  !arguments[i + 1].startsWith(QLatin1Char('-'));
            if (!hasValue) {
                options.problems.append(QStringLiteral("--fixture-home needs a folder; starting without one"));
                continue;
            }
            // Steps onto the value, so the loop does not read it again as an argument of its own.
            ++i;
            if (isFile(arguments[i]))
                options.problems.append(QStringLiteral("--fixture-home names a file, not a folder: ") + arguments[i]);
        } else if (argument.startsWith(QLatin1Char('-'))) {
            options.problems.append(QStringLiteral("ignoring an unknown launch argument: ") + argument);
        }
    }
    return options;
}
