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
    // Nothing to project yet: the run reports failure rather than a pass.
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_TRUE(app.readAllStandardOutput().startsWith("projection benchmark"));
}

} // namespace
