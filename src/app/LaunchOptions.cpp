#include "app/LaunchOptions.h"

LaunchOptions LaunchOptions::parse(const QStringList& arguments)
{
    LaunchOptions options;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--preview-setup")) {
            options.previewSetup = true;
        } else if (argument == QLatin1String("--bp4-project")) {
            options.projectBenchmark = true;
        }
    }
    return options;
}
