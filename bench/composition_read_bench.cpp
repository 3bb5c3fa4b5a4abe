// Reads the composed picture of a story of ten 5-second 1920x1080 30 fps
// clips, each overlapping the next by one second under a crossfade, and
// lets ffmpeg's xfade filter compose the same story. Prints frames per CPU
// second for both and our CPU time over the tool's.
#include "../tests/editor/Composition/composed_story.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Returns user plus system CPU seconds: RUSAGE_SELF for this process, RUSAGE_CHILDREN for children
// that have ended and been waited for.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // The microseconds are added before scaling: 1 s + 600000 µs of user time and 500000 µs of
    // system time give 2.1 s.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Run(const std::string& command)
{
    // Only a zero status counts as success; a shell that cannot find ffmpeg also returns nonzero.
    return std::system(command.c_str()) == 0;
}

} // namespace

int main()
{
    const int clips = 10;
    // The process id in the name keeps two runs at the same time from sharing one file.
    const std::string path = "/tmp/zv_composition_bench_" + std::to_string(getpid()) + ".mkv";
    if (!Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 5 -c:v libx264 -preset ultrafast "
             "-g 30 -bf 0 -pix_fmt yuv420p " + path)) {
        std::fprintf(stderr, "cannot make the test file with ffmpeg\n");
        return 1;
    }

    ComposedStory::Timeline story(1920, 1080);
    story.video.frameRateN = 30;
    for (int i = 0; i < clips; ++i)
        story.add(ComposedStory::Clip{path, i * 4000LL, i * 4000LL + 5000, 0, 5000});
    // The CPU time covers building the composition as well as reading it.
    const double before = CpuSeconds(RUSAGE_SELF);
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video = story.buildVideo();
    if (!video) {
        std::fprintf(stderr, "nothing was built\n");
        return 1;
    }
    long long frames = 0, end = 0;
    // Read returns null once the story ends; end keeps the last frame's timestamp plus its
    // duration, which is printed in seconds after dividing by 1e6.
    while (boost::intrusive_ptr<Zolvex::Proc::IDataVideo> f = video->Read()) {
        ++frames;
        end = f->GetTimestamp() + f->GetDuration();
    }
    const double ours = CpuSeconds(RUSAGE_SELF) - before;

    std::string inputs, graph;
    std::string last = "[0:v]";
    for (int i = 0; i < clips; ++i)
        inputs += " -i " + path;
    for (int i = 1; i < clips; ++i) {
        const std::string out = "[v" + std::to_string(i) + "]";
        // Chains the fades: [0:v][1:v] at offset 4 gives [v1], which is 9 s long, then [v1][2:v]
        // fades at offset 8, and so on, matching the 4-second spacing of the clips.
        graph += (i > 1 ? ";" : "") + last + "[" + std::to_string(i) + ":v]xfade=transition=fade:duration=1:offset=" +
                 std::to_string(i * 4) + out;
        last = out;
    }
    const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
    // ffmpeg is held to single threads and writes to the null muxer, so its CPU time counts
    // decoding, fading and conversion to bgra but no file output.
    const bool peer = Run("ffmpeg -v error -threads 1 -filter_threads 1 -filter_complex_threads 1" + inputs +
                          " -filter_complex \"" + graph + "\" -map \"" + last + "\" -pix_fmt bgra -f null -");
    // std::system waits for the shell and ffmpeg, so their time is in the RUSAGE_CHILDREN
    // difference.
    const double theirs = CpuSeconds(RUSAGE_CHILDREN) - childBefore;
    std::remove(path.c_str());

    std::printf("composed: %lld frames, %.3f s of story, %.2f s CPU, %.1f frames per CPU second\n", frames,
                end / 1e6, ours, frames / ours);
    // Both rates divide our frame count; the frames ffmpeg produced are not counted.
    if (peer)
        std::printf("ffmpeg xfade: %.2f s CPU, %.1f frames per CPU second; ours / ffmpeg = %.2f\n", theirs,
                    frames / theirs, ours / theirs);
    return 0;
}
