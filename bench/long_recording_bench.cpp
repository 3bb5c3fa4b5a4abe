// A long recording with everything on: a changing 1920x1080 screen at 30 fps
// with the cursor drawn, highlighted and its clicks shown, system sound mixed
// with the microphone and click sounds, through the capture controller. The
// pointer moves and clicks all along. Prints the frames delivered, the CPU
// time per frame, the resident memory at each minute and its growth from the
// first minute to the end, and the written file as FFmpeg reads it back.
// Ends with 1 when the file is not right: picture or sound not as long as
// the recording, the two ending more than 40 ms apart, or fewer frames than
// one a second. The aims for frames, CPU and memory are for release builds
// and are only printed (the test run uses the sanitizer build).
//
//   long_recording_bench [minutes]      (default 2; needs DISPLAY and a sound
//                                        server with a default source)
#include "CaptureBenchSupport.h"

#include "ApplicationController/IMainController.h"
#include "Core/CaptureController.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <QCoreApplication>
#include <boost/make_shared.hpp>
#include <xcb/xtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace Zolvex::Pindrel;
using namespace CaptureBench;

namespace {

double RssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024.0;
    return -1;
}

// Moves the pointer in a circle and clicks once a second, through XTest.
class PointerMover
{
public:
    PointerMover() : m_thread([this] { Run(); }) {}
    ~PointerMover()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (int step = 0; !m_stop; ++step) {
            const double angle = step * 0.05;
            const int16_t x = static_cast<int16_t>(kWidth / 2 + 400 * std::cos(angle));
            const int16_t y = static_cast<int16_t>(kHeight / 2 + 300 * std::sin(angle));
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0);
            if (step % kFps == 0)
                xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
            if (step % kFps == 3)
                xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
            xcb_flush(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFps));
        }
        xcb_disconnect(c);
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Provider::List Targets()
{
    Zolvex::Util::AudioDeviceManager& devices = Zolvex::Util::AudioDeviceManager::Instance();
    devices.LoadDevices();
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, kWidth, kHeight);
    Provider::List targets{screen};

    // As the main window lists them: system sound first, the microphone
    // mixed into it.
    std::vector<AudioDeviceInfoEx> sound;
    const Zolvex::Util::AudioDeviceInfo grabber = devices.GetGrabber();
    if (!grabber.uid.empty())
        sound.emplace_back(grabber, DEVICE_TYPE_SYSTEM_AUDIO);
    else
        std::fprintf(stderr, "no system-sound device: recording without system sound\n");
    for (const Zolvex::Util::AudioDeviceInfo& d : devices.GetInputs())
        if ((d.flags & Zolvex::Util::AudioDeviceInfo::FLAG_DEFAULT_INPUT) && d.uid != grabber.uid)
            sound.emplace_back(d, DEVICE_TYPE_MICROPHONE);
    if (sound.size() < 2)
        std::fprintf(stderr, "no default sound input: recording without the microphone\n");
    if (sound.empty())
        return targets;
    Provider audio;
    audio.type = sound.front().deviceType;
    audio.id = sound.front().id;
    audio.uid = sound.front().uid;
    audio.name = sound.front().name;
    audio.audioDevices.assign(sound.begin() + 1, sound.end());
    targets.push_back(audio);
    return targets;
}

CaptureSettings Settings()
{
    CaptureSettings settings;
    settings.codecId = 0;
    settings.frameRate = kFps;
    settings.frameWidth = kWidth;
    settings.frameHeight = kHeight;
    settings.audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;
    settings.showCursor = true;
    settings.highlightCursor = true;
    settings.highlightCursorSize = 40;
    settings.highlightCursorColor = QColor(154, 189, 222, 200);
    settings.highlightClicks = true;
    settings.highlightClicksColorLeft = Qt::red;
    settings.highlightClicksColorRight = Qt::blue;
    settings.useClickSounds = true;
    // The bench runs outside the bundle, where the default sound is looked for.
    settings.customClickDownSound = QStringLiteral(ZV_SOUNDS_DIR "/clickdown.wav");
    return settings;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 2.0;
    if (!HaveScreen())
        return 1;
    const std::string dir = TempFolder("long-recording-bench");
    const double seconds = minutes * 60;
    std::vector<double> rss;
    double cpu = 0;
    {
        ScreenChanger changer;
        PointerMover pointer;
        Zolvex::Util::AudioDeviceManager::Instance().StartGrabbing();
        MainController main;
        CaptureController controller(&main);
        controller.Initialize(boost::make_shared<Project>(dir), Settings(), Targets());
        const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double start = Seconds(CLOCK_MONOTONIC);
        if (!controller.StartCapture()) {
            std::fprintf(stderr, "the recording did not start\n");
            return 1;
        }
        rss.push_back(RssMb());
        for (int minute = 1; minute * 60 <= seconds + 1e-6; ++minute) {
            usleep(static_cast<useconds_t>((start + minute * 60 - Seconds(CLOCK_MONOTONIC)) * 1e6));
            rss.push_back(RssMb());
            std::printf("minute %d: RSS %.1f MB\n", minute, rss.back());
            std::fflush(stdout);
        }
        const double left = start + seconds - Seconds(CLOCK_MONOTONIC);
        if (left > 0)
            usleep(static_cast<useconds_t>(left * 1e6));
        controller.StopCapture();
        if (!controller.WaitForStopComplete(60000))
            std::fprintf(stderr, "the recording was not completed within a minute\n");
        cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        Zolvex::Util::AudioDeviceManager::Instance().StopGrabbing();
    }
    const double rssEnd = RssMb();

    const ReadBack file = ReadFile(dir + "/video_1.zrec");
    const double expected = seconds * kFps;
    std::printf("Frames: %ld of %.0f (%.1f%%; aim: 99%%)\n", file.frames, expected, 100.0 * file.frames / expected);
    if (file.frames > 0)
        std::printf("CPU: %.2f s in all, %.2f ms per frame (%.1f%% of one core)\n", cpu,
                    1000.0 * cpu / file.frames, 100.0 * cpu / seconds);
    std::printf("RSS at start %.1f MB, after the stop %.1f MB\n", rss.front(), rssEnd);
    if (rss.size() > 2)
        std::printf("RSS growth from minute 1 to minute %zu: %.1f MB (aim: under 20 MB)\n", rss.size() - 1,
                    rss.back() - rss[1]);
    // The streams are compared where they end, as a player plays them. Their
    // starts differ by design: the sound's first packet is the AAC encoder's
    // priming (1024 samples), and the first frame is grabbed one frame period
    // after the start.
    std::printf("File: picture %.3f to %.3f s, sound %.3f to %.3f s, %ld frames\n", file.videoStart, file.videoEnd,
                file.audioStart, file.audioEnd, file.frames);
    std::printf("Ends: sound - picture %+.3f s (aim: within 0.040 s); starts: sound - picture %+.3f s\n",
                file.audioEnd - file.videoEnd, file.audioStart - file.videoStart);
    boost::filesystem::remove_all(dir);

    const double kSpanTolerance = 0.02, kEndTolerance = 0.04;
    const bool whole = file.frames >= seconds && std::fabs(file.VideoSeconds() - seconds) <= seconds * kSpanTolerance &&
                       std::fabs(file.AudioSeconds() - seconds) <= seconds * kSpanTolerance;
    const bool inStep = std::fabs(file.audioEnd - file.videoEnd) <= kEndTolerance;
    if (!whole || !inStep) {
        std::printf("FAILED: the file is %s\n", !whole ? "not whole" : "out of step");
        return 1;
    }
    return 0;
}
