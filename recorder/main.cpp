// The recorder's entry point.
#include "Application/RecorderMain.h"

#include <glog/logging.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    google::InitGoogleLogging(argv[0]);
    // Without a log folder chosen, the log goes to the terminal.
    if (!std::getenv("GLOG_log_dir"))
        FLAGS_logtostderr = true;
    return Zolvex::Pindrel::RunRecorder(argc, argv, &Zolvex::Pindrel::CreateMainController);
}
