// Time from process start to the main window's first frame, on the demo
// fixture home, offscreen with the software renderer. Each run is a fresh
// process; the figures are the kernel's start time to the first swapped
// frame, as the application itself reports them.
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("demo-home"));
    if (QProcess::execute(QStringLiteral(LARKSPAN_DEMO_HOME_TOOL), {home}) != 0) {
        std::fprintf(stderr, "could not make the demo home\n");
        return 1;
    }

    static const QRegularExpression figure(QStringLiteral(R"(first frame ([0-9.]+) ms)"));
    QList<double> figures;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("LARKSPAN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(LARKSPAN_BINARY), {QStringLiteral("--fixture-home"), home});
        if (!app.waitForFinished(60000)) {
            app.kill();
            std::fprintf(stderr, "run %d did not finish\n", i);
            return 1;
        }
        const auto match = figure.match(QString::fromLocal8Bit(app.readAllStandardOutput()));
        if (!match.hasMatch()) {
            std::fprintf(stderr, "run %d reported no first frame\n", i);
            return 1;
        }
        if (i > 0) // the first run warms the file cache
            figures.append(match.captured(1).toDouble());
    }
    std::sort(figures.begin(), figures.end());
    std::printf("startup to first frame over %lld runs (demo home, offscreen, software renderer):\n",
                static_cast<long long>(figures.size()));
    std::printf("  min %.1f ms  median %.1f ms  max %.1f ms\n", figures.first(), figures[figures.size() / 2],
                figures.last());
    return 0;
}
