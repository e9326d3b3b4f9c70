#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>

namespace TestEnvironment {
void setUpProcess(int argc, char** argv);
}

int main(int argc, char** argv)
{
    TestEnvironment::setUpProcess(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
