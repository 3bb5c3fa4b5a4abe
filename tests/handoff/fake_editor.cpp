// Stands in for the editor in the hand-off tests. Writes its arguments (after
// the program name), one a line, to the file named by FAKE_DORUN_ARGV. With
// FAKE_DORUN_STAY set to "1" it then runs until its standard input closes;
// set to a file's path, it runs while that file exists (a detached start
// inherits a standard input that may already be closed), at most two minutes.
// With FAKE_DORUN_TAKE set it confirms, as the editor does once the file is
// in a project, that it took the file after "input_file".
#include <App/HandoffReceipt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const char* out = std::getenv("FAKE_DORUN_ARGV"))
    {
        // Written aside and renamed, so a reader never sees half a file.
        const std::string part = std::string(out) + ".part";
        if (FILE* f = std::fopen(part.c_str(), "wb"))
        {
            for (int i = 1; i < argc; ++i)
                std::fprintf(f, "%s\n", argv[i]);
            std::fclose(f);
            std::rename(part.c_str(), out);
        }
    }
    if (std::getenv("FAKE_DORUN_TAKE"))
        for (int i = 1; i + 1 < argc; ++i)
            if (std::string(argv[i]) == Zolvex::App::Handoff::InputFileOption)
                Zolvex::App::Handoff::WriteReceipt(QString::fromLocal8Bit(argv[i + 1]));
    const char* stay = std::getenv("FAKE_DORUN_STAY");
    if (stay && std::string(stay) == "1")
    {
        char buffer[256];
        while (::read(0, buffer, sizeof(buffer)) > 0)
        {
        }
    }
    else if (stay)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (::access(stay, F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
