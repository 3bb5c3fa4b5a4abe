// Stands in for the editor in the hand-off tests. Writes its arguments (after
// the program name), one a line, to the file named by FAKE_DORUN_ARGV; with
// FAKE_DORUN_STAY set it then runs until its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <string>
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
    if (std::getenv("FAKE_DORUN_STAY"))
    {
        char buffer[256];
        while (::read(0, buffer, sizeof(buffer)) > 0)
        {
        }
    }
    return 0;
}
