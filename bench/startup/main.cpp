// Time from process start to the main window's first frame (its colour and
// menu bar) and to the first frame that shows its screens, on the demo
// fixture home, the way a user starts it: the platform's default window
// system and renderer under the display the session has. Without a display
// the benchmark runs itself again under a virtual X server (one for every
// run), as the demo does. Each run is a fresh process; the figures are the
// kernel's start time to the swapped frames, as the application itself
// reports them: medians with their spread, against the goal of half a second
// to the first frame with the screens.
#include "rounds/Rounds.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (qEnvironmentVariableIsSet("LARKSPAN_BENCH_UNDER_XVFB")) {
            std::fprintf(stderr, "no display even under xvfb-run\n");
            return 1;
        }
        qputenv("LARKSPAN_BENCH_UNDER_XVFB", "1");
        return QProcess::execute(QStringLiteral("/usr/bin/xvfb-run"),
                                 {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
                                  QCoreApplication::applicationFilePath(), QString::number(runs)});
    }
    BenchRounds::printLoad("start");

    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("demo-home"));
    if (QProcess::execute(BenchRounds::sourceDir() + QStringLiteral("/tools/demo-home/make-demo-home.sh"), {home}) != 0) {
        std::fprintf(stderr, "could not make the demo home\n");
        return 1;
    }

    static const QRegularExpression firstFigure(QStringLiteral(R"(first frame ([0-9.]+) ms)"));
    static const QRegularExpression contentFigure(QStringLiteral(R"(content frame ([0-9.]+) ms)"));
    QList<double> firsts;
    QList<double> contents;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
        environment.insert(QStringLiteral("LARKSPAN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        app.setProcessEnvironment(environment);
        app.start(BenchRounds::program(), {QStringLiteral("--fixture-home"), home});
        if (!app.waitForFinished(60000)) {
            app.kill();
            std::fprintf(stderr, "run %d did not finish\n", i);
            return 1;
        }
        const QString output = QString::fromLocal8Bit(app.readAllStandardOutput());
        const auto first = firstFigure.match(output);
        const auto content = contentFigure.match(output);
        if (!first.hasMatch() || !content.hasMatch()) {
            std::fprintf(stderr, "run %d reported no first frame or no frame with the screens\n", i);
            return 1;
        }
        if (i > 0) { // the first run warms the file cache
            firsts.append(first.captured(1).toDouble());
            contents.append(content.captured(1).toDouble());
        }
    }
    const BenchRounds::Figures first = BenchRounds::figuresOf(std::vector<double>(firsts.begin(), firsts.end()));
    const BenchRounds::Figures content = BenchRounds::figuresOf(std::vector<double>(contents.begin(), contents.end()));
    std::printf("startup over %d runs (demo home, %s, the default renderer):\n", first.count,
                qEnvironmentVariableIsSet("LARKSPAN_BENCH_UNDER_XVFB") ? "a virtual X display" : "this session's display");
    std::printf("  to the first frame:                  %s\n", BenchRounds::shown(first).constData());
    std::printf("  to the first frame with the screens: %s; goal <= 500 ms: %s\n", BenchRounds::shown(content).constData(),
                content.median <= 500 ? "met" : "MISSED");
    BenchRounds::printLoad("end");
    return 0;
}
