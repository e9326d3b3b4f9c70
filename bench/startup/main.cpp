// Time from process start to the main window's first frame (its colour and
// menu bar) and to the first frame that shows its screens, on the demo
// fixture home, offscreen with the software renderer. Each run is a fresh
// process; the figures are the kernel's start time to the swapped frames,
// as the application itself reports them.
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

    static const QRegularExpression firstFigure(QStringLiteral(R"(first frame ([0-9.]+) ms)"));
    static const QRegularExpression contentFigure(QStringLiteral(R"(content frame ([0-9.]+) ms)"));
    QList<double> firsts;
    QList<double> contents;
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
    std::printf("startup over %lld runs (demo home, offscreen, software renderer):\n",
                static_cast<long long>(firsts.size()));
    const auto print = [](const char* what, QList<double> figures) {
        std::sort(figures.begin(), figures.end());
        std::printf("  %-34s min %.1f ms  median %.1f ms  max %.1f ms\n", what, figures.first(),
                    figures[figures.size() / 2], figures.last());
    };
    print("to the first frame:", firsts);
    print("to the first frame with the screens:", contents);
    return 0;
}
