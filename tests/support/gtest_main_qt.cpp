/*
 * Runs the gtest tests under a QApplication, in private folders, with glog writing to stderr.
 */
#include "await_qt_threads.h"
#include "isolated_environment.h"

#include <QApplication>
#include <glog/logging.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    zv_test::AwaitQtThreadsAtExit();
    zv_test::IsolateEnvironment();
    // Offscreen unless a platform was already chosen, so widgets need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    google::InitGoogleLogging(argv[0]);
    FLAGS_logtostderr = true;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
