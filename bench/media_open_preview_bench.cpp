// Opens a 10-minute 1080p H.264 file the way the editor does (file opener:
// track list; video decoder: decoded stream and one 160x160 preview) and
// lets ffprobe list the same file and ffmpeg cut the same preview.
// Usage: media_open_preview_bench [file]; without one a file is made in
// /tmp once and reused.
#include "../tests/support/media_fixtures.h"

#include "libraries/logic/Core/Executors.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double timeCommand(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return msSince(start);
}

void line(const char* what, double ours, double peer, double aim)
{
    std::printf("%-28s ours %8.1f ms   peer %8.1f ms   ratio %5.2f   aim %4.0f ms %s\n", what, ours, peer,
                peer > 0 ? ours / peer : 0.0, aim, ours <= aim ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    std::string path = argc > 1 ? argv[1] : "/tmp/zv-bench-10min-1080p.mp4";
    if (argc <= 1 && access(path.c_str(), R_OK) != 0) {
        std::printf("making %s (10 min, 1920x1080, 25 fps, H.264 + AAC)...\n", path.c_str());
        MediaFixtures::Video v;
        v.width = 1920;
        v.height = 1080;
        v.frames = 10 * 60 * 25;
        v.gop = 250;
        MediaFixtures::Audio a;
        a.samples = 10LL * 60 * 48000;
        MediaFixtures::Write(path, &v, &a);
    }

    // Track list: one file opener run, as for every file added.
    auto start = std::chrono::steady_clock::now();
    Core::FileOpenerImpl opener(QString::fromStdString(path), -1);
    opener.execute();
    const double listMs = msSince(start);
    if (!opener.streamRaw()) {
        std::fprintf(stderr, "not opened: %s\n", opener.failure().c_str());
        return 1;
    }
    std::printf("%d video, %d audio track(s), %lld ms\n", opener.videoTracks().size(), opener.audioTracks().size(),
                opener.fileLength());

    // First preview: the decoder task of a first stream request, with a
    // preview in the middle of the file.
    const long long middle = opener.fileLength() / 2;
    start = std::chrono::steady_clock::now();
    Core::VideoDecoderImpl decoder(opener.streamRaw(), nullptr, {middle});
    decoder.execute();
    const double previewMs = msSince(start);
    if (!decoder.streamDecoded() || !decoder.streamPreview(middle)) {
        std::fprintf(stderr, "no preview\n");
        return 1;
    }

    const double probeMs = timeCommand("ffprobe -v error -show_format -show_streams '" + path + "' > /dev/null");
    char seek[32];
    std::snprintf(seek, sizeof seek, "%.3f", middle / 1000.0);
    const double cutMs = timeCommand(std::string("ffmpeg -v error -ss ") + seek + " -i '" + path +
                                     "' -frames:v 1 -vf scale=160:160:force_original_aspect_ratio=decrease,"
                                     "pad=160:160:-1:-1 -f null - ");
    line("track list", listMs, probeMs, 200);
    line("first preview (middle)", previewMs, cutMs, 300);
    return 0;
}
