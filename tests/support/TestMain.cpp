#include <gtest/gtest.h>

#include <QGuiApplication>

#include <csignal>

namespace TestEnvironment {
void setUpProcess();
}

int main(int argc, char** argv)
{
    TestEnvironment::setUpProcess();
    std::signal(SIGPIPE, SIG_IGN);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
