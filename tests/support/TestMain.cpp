#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>

#include <csignal>
#include <memory>

namespace TestEnvironment {
void setUpProcess(int argc, char** argv);
}

int main(int argc, char** argv)
{
    TestEnvironment::setUpProcess(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    // In a desktop session the program's tray icon docks in the desktop's
    // tray, and that icon is a widget: the application is the widgets one
    // the program itself runs with.
    std::unique_ptr<QGuiApplication> application;
    if (TestEnvironment::desktopSession())
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QGuiApplication>(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
