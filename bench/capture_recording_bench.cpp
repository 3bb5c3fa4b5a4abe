// A whole recording the way the recorder makes one: a changing 1920x1080
// screen at 30 fps with the microphone, H.264 and AAC into Matroska through
// the capture controller; then `ffmpeg -f x11grab -f pulse` with the same
// codec settings. Prints the CPU time each used and the frames delivered.
//
//   capture_recording_bench [seconds]      (default 20; needs DISPLAY and a
//                                           sound server with a default source)
#include "CaptureBenchSupport.h"

#include "ApplicationController/IMainController.h"
#include "Core/CaptureController.h"
#include <Zolvex/Conf/FormatCodec>
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <QCoreApplication>
#include <boost/make_shared.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Zolvex::Pindrel;

namespace {

using namespace CaptureBench;

long CountVideoFrames(const std::string& path) { return ReadFile(path).frames; }

struct Result
{
    double cpuSeconds = 0;
    long frames = 0;
};

Result RecordWithController(const std::string& dir, double seconds)
{
    Zolvex::Util::AudioDeviceManager::Instance().LoadDevices();
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, kWidth, kHeight);
    Provider mic;
    mic.type = DEVICE_TYPE_MICROPHONE;
    for (const Zolvex::Util::AudioDeviceInfo& d : Zolvex::Util::AudioDeviceManager::Instance().GetInputs())
        if (d.flags & Zolvex::Util::AudioDeviceInfo::FLAG_DEFAULT_INPUT) {
            mic.id = d.id;
            mic.uid = d.uid;
            mic.name = d.name;
        }
    CaptureSettings settings;
    settings.codecId = 0;
    settings.frameRate = kFps;
    settings.frameWidth = kWidth;
    settings.frameHeight = kHeight;
    settings.audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;

    MainController main;
    auto project = boost::make_shared<Project>(dir);
    CaptureController controller(&main);
    Provider::List targets{screen};
    if (!mic.uid.empty())
        targets.push_back(mic);
    else
        std::fprintf(stderr, "no default sound input: recording the screen only\n");
    controller.Initialize(project, settings, targets);
    Result r;
    const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    controller.StartCapture();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    controller.StopCapture();
    // The stop returns before the file is complete; its rest counts too.
    if (!controller.WaitForStopComplete(60000))
        std::fprintf(stderr, "the recording was not completed within a minute\n");
    r.cpuSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    r.frames = CountVideoFrames(dir + "/video_1.zrec");
    return r;
}

Result RecordWithFfmpeg(const std::string& dir, double seconds)
{
    Result r;
    const std::string out = dir + "/ffmpeg.mkv";
    const std::string duration = std::to_string(seconds);
    const std::string rate = std::to_string(kFps);
    // The recorder's video settings: three times the default bit rate of
    // the media layer, x264 ultrafast, film, main, GOP 25, no B-frames.
    const std::string bitrate = std::to_string(
        3 * Zolvex::Conf::GetDefaultVideoBitrate(Zolvex::Conf::IFormatCodecVideo::CODEC_ID_H264, kWidth, kHeight, kFps, -1));
    const char* display = std::getenv("DISPLAY");
    const pid_t pid = fork();
    if (pid == 0) {
        // With its default input queues (8 packets) ffmpeg stalls its screen
        // grabber behind the sound input and keeps about a third of the
        // frames; the larger queues it advises let it keep up.
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-thread_queue_size",
               "512", "-f", "x11grab", "-draw_mouse", "0", "-framerate", rate.c_str(), "-video_size", "1920x1080",
               "-i", display, "-thread_queue_size", "512", "-f", "pulse", "-ar", "44100", "-ac", "2", "-i",
               "default", "-t", duration.c_str(), "-c:v", "libx264",
               "-preset", "ultrafast", "-tune", "film", "-profile:v", "main", "-b:v", bitrate.c_str(), "-g", "25",
               "-bf", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "256k", out.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return r;
    }
    r.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
    r.frames = CountVideoFrames(out);
    return r;
}

void Print(const char* who, double seconds, const Result& r)
{
    const double expected = seconds * kFps;
    std::printf("%-10s %5ld of %5.0f frames (%5.1f%%), CPU %7.2f s (%5.1f%% of one core)\n", who, r.frames, expected,
                100.0 * r.frames / expected, r.cpuSeconds, 100.0 * r.cpuSeconds / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (!HaveScreen())
        return 1;
    const std::string dir = TempFolder("capture-bench");
    {
        ScreenChanger changer;
        const Result ours = RecordWithController(dir, seconds);
        Print("recorder", seconds, ours);
        const Result peer = RecordWithFfmpeg(dir, seconds);
        Print("ffmpeg", seconds, peer);
        // Frames delivered: the recorder's share of the frames asked for
        // (the aim is 99 %) and beside the peer's, as a ratio.
        const double expected = seconds * kFps;
        if (peer.frames > 0)
            std::printf("Frames recorder/ffmpeg: %.3fx (recorder %.1f%% of %.0f, ffmpeg %.1f%%; aim: 99%%)\n",
                        static_cast<double>(ours.frames) / peer.frames, 100.0 * ours.frames / expected, expected,
                        100.0 * peer.frames / expected);
        else
            std::printf("Frames: recorder %.1f%% of %.0f (aim: 99%%), ffmpeg delivered none\n",
                        100.0 * ours.frames / expected, expected);
        // Per delivered frame too: a peer that falls behind spends less in all.
        if (peer.cpuSeconds > 0 && ours.frames > 0 && peer.frames > 0)
            std::printf("CPU ratio recorder/ffmpeg: %.2fx in all, %.2fx per delivered frame\n",
                        ours.cpuSeconds / peer.cpuSeconds,
                        (ours.cpuSeconds / ours.frames) / (peer.cpuSeconds / peer.frames));
    }
    boost::filesystem::remove_all(dir);
    return 0;
}
