/*
 * Runs the gtest tests in private home, settings and temporary folders, with glog writing to
 * stderr.
 */
#include "await_qt_threads.h"
#include "isolated_environment.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    zv_test::AwaitQtThreadsAtExit();
    zv_test::IsolateEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    google::InitGoogleLogging(argv[0]);
    FLAGS_logtostderr = true;
    return RUN_ALL_TESTS();
}
