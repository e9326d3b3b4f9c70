#include "app/LaunchOptions.h"

LaunchOptions LaunchOptions::parse(const QStringList& arguments)
{
    LaunchOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--fixture-home")) {
            if (i + 1 < arguments.size()) {
                const QString& path = arguments.at(i + 1);
                if (!path.isEmpty() && !path.startsWith(QLatin1Char('-'))) {
                    options.fixtureHome = path;
                    ++i;
                }
            }
        } else if (argument == QLatin1String("--preview-setup")) {
            options.previewSetup = true;
        } else if (argument == QLatin1String("--bp4-project")) {
            options.projectBenchmark = true;
        }
    }
    return options;
}
