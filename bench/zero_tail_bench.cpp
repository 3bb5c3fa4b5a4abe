// Measures a recording a killed writer left with zeros written after it, to
// its end, as the recorder's Open Captured File does, beside reading the
// same file through once (what `cat file > /dev/null` does) in the same
// process; both after the file's pages were dropped from memory when the
// system lets us (root), else from memory.
// Usage: zero_tail_bench [gigabytes of zeros, default 2] [folder, default /tmp]
#include <Zolvex/Proc/Source>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DropCache(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double ReadThrough(const std::string& file)
{
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 20);
    while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int gigabytes = argc > 1 ? std::atoi(argv[1]) : 2;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    const std::string file = folder + "/zv-zero-tail-bench.mkv";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=20 -c:v libx264 "
                             "-preset ultrafast -f matroska pipe:1 > '" + file + "' && head -c " +
        std::to_string(gigabytes) + "G /dev/zero >> '" + file + "'";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "could not write %s\n", file.c_str());
        return 1;
    }
    const double bytes = double(gigabytes) * (1 << 30);

    DropCache(file);
    const double through = ReadThrough(file);
    DropCache(file);
    const auto start = std::chrono::steady_clock::now();
    long long length = 0;
    bool whole = false;
    try {
        const boost::intrusive_ptr<Zolvex::Proc::ISource> source =
            Zolvex::ClientAPI::OpenSource(Zolvex::ioPath(file), Zolvex::Proc::LengthReading::ToItsEnd);
        length = source->GetDuration();
        whole = source->IsLengthWhole();
    } catch (...) {
        std::fprintf(stderr, "could not open %s\n", file.c_str());
    }
    const double measured = SecondsSince(start);
    ::unlink(file.c_str());

    std::printf("%d GB of written zeros after 20 s of H.264\n", gigabytes);
    std::printf("read through once    %6.2f s  %7.0f MB/s\n", through, bytes / through / 1e6);
    std::printf("measured to its end  %6.2f s  %7.0f MB/s  length %.3f s %s\n", measured, bytes / measured / 1e6,
                length / 1e6, whole ? "whole" : "a lower bound");
    // Aim: no slower than reading the file through once, with a quarter to spare.
    const bool met = whole && measured <= through * 1.25 + 0.2;
    std::printf("aim: measured within 1.25 x read-through: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 2;
}
