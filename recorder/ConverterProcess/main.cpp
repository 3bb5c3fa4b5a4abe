// The converter process the recorder starts for a conversion: it talks on
// its standard input and output only.
#include "ConverterProcess/ConverterJob.h"

#include <glog/logging.h>

#include <unistd.h>

int main(int, char** argv)
{
    google::InitGoogleLogging(argv[0]);
    FLAGS_logtostderr = true;
    return Zolvex::Pindrel::RunConverterProcess(STDIN_FILENO, STDOUT_FILENO);
}
