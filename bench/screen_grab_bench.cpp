// CPU time per frame of the screen source grabbing 1920x1080, beside
// `ffmpeg -f x11grab` doing the same on the same display, three runs each,
// taking turns, and the medians: one run swings too much on a shared machine.
//
//   screen_grab_bench [seconds]      (default 10; needs DISPLAY)
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"

#include <Desktop/Desktop.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace Zolvex::Pindrel;

namespace {

// Returns the given clock in seconds: CLOCK_PROCESS_CPUTIME_ID is this whole process's CPU time,
// CLOCK_MONOTONIC is wall time.
double Seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Totals of one run; all fields stay zero when an ffmpeg run fails.
struct Result
{
    double cpuSeconds = 0;
    long frames = 0;
    double wallSeconds = 0;
};

// Captures the top-left 1920x1080 of the current display at fps for about `seconds` of wall time,
// counting each successful Read; CPU includes every thread of this process, capture threads too.
Result GrabWithSource(double fps, double seconds)
{
    boost::intrusive_ptr<MacPindrelSource> source(new MacPindrelSource);
    CaptureSettings settings;
    settings.frameRate = fps;
    Provider provider;
    provider.type = DEVICE_TYPE_MONITOR;
    provider.id = MacPindrelSource::GetCurrentDisplayID();
    provider.rect = QRect(0, 0, 1920, 1080);
    source->SetSettings(settings, provider);

    Result r;
    const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    source->StartCapture();
    while (Seconds(CLOCK_MONOTONIC) - wall0 < seconds) {
        // A failed Read ends the run early; the frames read so far still count.
        if (!source->Read())
            break;
        ++r.frames;
    }
    source->StopCapture();
    r.cpuSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    r.wallSeconds = Seconds(CLOCK_MONOTONIC) - wall0;
    return r;
}

// Runs x11grab in a child process, takes its CPU from wait4's rusage for that child alone and its
// frame count from the progress file.
Result GrabWithFfmpeg(double fps, double seconds)
{
    Result r;
    const std::string progress = "/tmp/screen_grab_bench." + std::to_string(getpid()) + ".progress";
    // The rate is cut to a whole number, so 29.97 would become 29.
    const std::string rate = std::to_string(int(fps));
    const std::string duration = std::to_string(seconds);
    const char* display = std::getenv("DISPLAY");
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "x11grab",
               "-draw_mouse", "0", "-framerate", rate.c_str(), "-video_size", "1920x1080", "-i", display, "-t",
               duration.c_str(), "-progress", progress.c_str(), "-f", "null", "-", static_cast<char*>(nullptr));
        // Reached only when execlp could not start ffmpeg; _exit leaves the parent's stdio buffers
        // and exit handlers alone in the child.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // A failed fork, wait, signal death or non-zero exit returns zeros, which MsPerFrame turns
    // into 0 and Median then skips.
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return r;
    }
    r.wallSeconds = Seconds(CLOCK_MONOTONIC) - wall0;
    r.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
    std::ifstream in(progress);
    // ffmpeg appends a progress block repeatedly, each with a frame= line; the last one read
    // overwrites the others and holds the final count.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame=", 0) == 0)
            r.frames = std::stol(line.substr(6));
    std::remove(progress.c_str());
    return r;
}

double MsPerFrame(const Result& r)
{
    // A run without frames gives 0 instead of dividing by zero; 0.3 s CPU over 300 frames gives 1
    // ms.
    return r.frames ? 1000.0 * r.cpuSeconds / r.frames : 0.0;
}

void Print(const char* who, double fps, int run, const Result& r)
{
    std::printf("%-10s %3.0f fps run %d: %5ld frames in %5.2f s, CPU %6.3f s, %7.3f ms CPU per frame\n", who, fps, run,
                r.frames, r.wallSeconds, r.cpuSeconds, MsPerFrame(r));
}

// The median of the runs' CPU per frame; a run without frames counts as none.
double Median(std::vector<double> values)
{
    // For example {2.0, 0.0, 1.0} becomes {2.0, 1.0}, sorted {1.0, 2.0}, median 1.5.
    values.erase(std::remove(values.begin(), values.end(), 0.0), values.end());
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An odd count takes the middle value, an even one averages the two middle values.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const int kRuns = 3;

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument makes atof return 0, and then every run ends at once.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!std::getenv("DISPLAY") || Desktop::Monitors().empty()) {
        std::fprintf(stderr, "needs an X server at DISPLAY\n");
        return 1;
    }
    std::printf("shared memory: %s\n", Desktop::ScreenGrabber().UsesSharedMemory() ? "yes" : "no");
    // Each rate gets its own three alternating pairs and its own medians.
    for (double fps : {30.0, 60.0}) {
        std::vector<double> ours, peer;
        // Alternating, so that a busy spell of the machine hits both sides.
        for (int run = 1; run <= kRuns; ++run) {
            const Result o = GrabWithSource(fps, seconds);
            Print("source", fps, run, o);
            ours.push_back(MsPerFrame(o));
            const Result p = GrabWithFfmpeg(fps, seconds);
            Print("x11grab", fps, run, p);
            peer.push_back(MsPerFrame(p));
        }
        const double ourMedian = Median(ours), peerMedian = Median(peer);
        std::printf("median of %d at %.0f fps: source %.3f ms, x11grab %.3f ms CPU per frame\n", kRuns, fps,
                    ourMedian, peerMedian);
        // The ratio is printed only when both sides had at least one run with frames.
        if (ourMedian > 0 && peerMedian > 0)
            std::printf("CPU per frame source/x11grab at %.0f fps (medians): %.2fx\n", fps, ourMedian / peerMedian);
    }
    return 0;
}
