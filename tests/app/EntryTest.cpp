#include "bigforgotten/rules/BigForgottenItem.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// The projection benchmark leaves before any window exists: with a display
// platform that cannot load, a process that made its application object
// would abort instead of exiting with the benchmark's status.
TEST(EntryTest, ProjectionBenchmarkExitsBeforeAnyWindow)
{
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    app.setProcessEnvironment(environment);
    app.start(TestEnvironment::binaryDir() + QStringLiteral("/bin/larkspan"), {QStringLiteral("--bp4-project")});
    ASSERT_TRUE(app.waitForFinished(TestEnvironment::patienceMs()));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    const QList<QByteArray> lines = app.readAllStandardOutput().split('\n');
    ASSERT_EQ(lines.size(), 22) << lines.join('\n').constData(); // 21 lines, each ended
    EXPECT_TRUE(lines.first().startsWith("bp4 median=")) << lines.first().constData();
    const QByteArray verdict = " iterations=20 errors=0 all=20000 stride="
        + QByteArray::number(qsizetype(sizeof(BigForgotten::Candidate))) + " input=20000";
    EXPECT_TRUE(lines.first().endsWith(verdict))
        << lines.first().constData();
    for (int run = 1; run <= 20; ++run)
        EXPECT_TRUE(lines.at(run).startsWith(QByteArray("bp4-iteration " + QByteArray::number(run) + " seconds=")));
    EXPECT_TRUE(lines.at(20).endsWith(" rows=10000"));
}

} // namespace
