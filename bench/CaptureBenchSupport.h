// What the recording benchmarks share: a project folder, a main controller
// that only reports errors, a screen that keeps changing, and the written
// file read back with FFmpeg.
#pragma once

#include "../tests/recorder/NullMainController.h"
#include "CaptureProject/IProject.h"

#include <Desktop/Desktop.h>

#include <boost/filesystem.hpp>
#include <xcb/xcb.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

namespace CaptureBench {

// Frame size and rate shared by the window that is painted, the screen rectangle that is recorded
// and the frame counts expected; at 30 fps a 20-second recording should hold 600 frames.
const int kWidth = 1920, kHeight = 1080, kFps = 30;

// Returns the given clock as one number of seconds; callers take the difference of two readings,
// so that two CLOCK_PROCESS_CPUTIME_ID readings give the CPU seconds the whole process spent
// between them.
inline double Seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    // Nanoseconds are scaled and added to the whole seconds, so 2 s and 500000000 ns give 2.5.
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Says so when there is no X server to record.
inline bool HaveScreen()
{
    // The monitors are only queried when DISPLAY is set, since && stops at the first false
    // operand.
    if (std::getenv("DISPLAY") && !Desktop::Monitors().empty())
        return true;
    std::fprintf(stderr, "needs an X server at DISPLAY\n");
    return false;
}

// A new folder's path under the temporary folder, for the recording.
inline std::string TempFolder(const std::string& prefix)
{
    // unique_path replaces each % with a random hex digit, so the prefix "capture-bench" gives a
    // name like capture-bench-3f9a01c2; the folder is not created here but by Project's
    // constructor.
    return (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path(prefix + "-%%%%%%%%")).string();
}

// A project with fixed answers: the generated source names carry no folder, the benches read the
// video back as <folder>/video_1.zrec, and adding, deleting and handing over do nothing.
class Project : public Zolvex::Pindrel::IProject
{
public:
    // Missing parent folders are created too, and an existing folder is no error.
    explicit Project(const std::string& dir) : m_dir(dir) { boost::filesystem::create_directories(dir); }
    Zolvex::Core::Property GetVideoSources() const override { return Zolvex::Core::Property("video_files"); }
    Zolvex::Core::Property GetAudioSources() const override { return Zolvex::Core::Property("audio_files"); }
    Zolvex::Core::Property GetProjectInfo() const override { return Zolvex::Core::Property("project_info"); }
    std::string GetProjectPath() const override { return m_dir + "/"; }
    std::string GenerateVideoSourcePath(const std::string& extension) const override { return "video_1." + extension; }
    std::string GenerateAudioSourcePath() const override { return "audio_1.aac"; }
    void AddVideoSourcePath(const std::string&) override {}
    void AddAudioSourcePath(const std::string&) override {}
    std::string GetMetaDataFilePath() const override { return m_dir + "/metadata.json"; }
    void DeleteProject() override {}
    // A bench recording is never handed to the editor.
    bool IsHandedOver() const override { return false; }
    // Reports success without storing anything, so IsHandedOver keeps returning false.
    bool SetHandedOver(bool) override { return true; }

private:
    std::string m_dir;
};

// This override gives no settings controller (an empty pointer) and no hotkey manager (null), and
// when a capture is forced to stop it only prints the message.
class MainController : public ZvTest::NullMainController
{
public:
    boost::shared_ptr<Zolvex::Pindrel::IUserSettingsController> GetUserSettingsController() override { return {}; }
    Zolvex::Pindrel::IGlobalHotkeyManager* GetGlobalHotkeyManager() override { return nullptr; }
    void ForceStopCaptureWithError(const QString& message) override
    {
        // constData points into the temporary UTF-8 array, which lives until the end of this full
        // expression, long enough for fprintf.
        std::fprintf(stderr, "capture error: %s\n", message.toUtf8().constData());
    }
    QString GetBundlePath() override { return QString(); }
};

// Repaints the whole screen with moving stripes, 30 times a second.
class ScreenChanger
{
public:
    // The thread starts painting at construction; m_stop is declared before m_thread, so it is
    // already false when Run first reads it, because members are initialised in declaration order.
    ScreenChanger() : m_thread([this] { Run(); }) {}
    ~ScreenChanger()
    {
        // Run checks the flag once per frame, so join can wait up to one frame's drawing and
        // sleep.
        m_stop = true;
        m_thread.join();
    }

private:
    void Run()
    {
        // A separate connection used only by this thread; a null display name makes xcb use
        // DISPLAY.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        // Values go in the order of the mask bits: background pixel 0, then override-redirect on,
        // so the window manager neither moves nor decorates the window.
        const uint32_t values[] = {0, 1};
        // The window covers the same 1920x1080 rectangle from the root's origin that the recording
        // grabs.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, kWidth, kHeight, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(c, w);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, w, 0, nullptr);
        // Sixteen stripes of 120 px add up to 1920 px, one screen width, and the pattern shifts 13
        // px each frame, so every frame differs from the last.
        for (int frame = 0; !m_stop; ++frame) {
            for (int i = 0; i < 16; ++i) {
                // Packed as red << 16 | green << 8 | blue; for frame 1, stripe 2 that is red 87,
                // green 32, blue 1.
                const uint32_t colour = ((frame * 7 + i * 40) & 0xff) << 16 | ((i * 16) & 0xff) << 8 | (frame & 0xff);
                xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
                // For frame 150, stripe 15 the stripe starts at (1950 + 1800) % 1920 = 1830 and
                // the part past the right edge is clipped.
                const xcb_rectangle_t r = {static_cast<int16_t>((frame * 13 + i * 120) % kWidth), 0, 120, kHeight};
                xcb_poly_fill_rectangle(c, w, gc, 1, &r);
            }
            // Without the flush the requests could stay in xcb's buffer and nothing would be
            // drawn.
            xcb_flush(c);
            // Integer division gives 33 ms; the drawing time adds to it, so the rate is near 30
            // but not exactly 30.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFps));
        }
        xcb_disconnect(c);
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A written file as FFmpeg reads it back: the video packets and where each
// kind of stream starts (its first packet) and ends (its last packet's end),
// in seconds on the file's clock.
struct ReadBack
{
    // -1 means the file could not be opened; 0 means it opened but held no video packets.
    long frames = -1;
    // The start and end of a stream type that is absent stay 0, so its length is 0.
    double videoStart = 0, videoEnd = 0;
    double audioStart = 0, audioEnd = 0;
    double VideoSeconds() const { return videoEnd - videoStart; }
    double AudioSeconds() const { return audioEnd - audioStart; }
};

inline ReadBack ReadFile(const std::string& path)
{
    ReadBack r;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return r;
    // Probes the streams so each stream's codec type is known before the packets are read.
    avformat_find_stream_info(ctx, nullptr);
    r.frames = 0;
    // Index 0 is video and 1 is audio; a first value of -1 means no timed packet of that kind has
    // been seen yet.
    double first[2] = {-1, -1}, last[2] = {0, 0};
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(ctx, p) >= 0) {
        const AVStream* s = ctx->streams[p->stream_index];
        // Streams of any other type, such as subtitles, count towards neither.
        const int kind = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? 0
                         : s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? 1 : -1;
        if (kind == 0)
            ++r.frames;
        // A packet without a timestamp is still counted as a frame but moves neither the start nor
        // the end.
        if (kind >= 0 && p->pts != AV_NOPTS_VALUE) {
            // With pts 1500 and duration 33 in a 1/1000 time base, the packet spans 1.5 s to 1.533
            // s.
            const double start = p->pts * av_q2d(s->time_base);
            const double end = (p->pts + p->duration) * av_q2d(s->time_base);
            // The smallest start is kept because packets need not arrive in presentation order.
            if (first[kind] < 0 || start < first[kind])
                first[kind] = start;
            if (end > last[kind])
                last[kind] = end;
        }
        // Each packet is unreferenced before the next read, so its buffer is released.
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&ctx);
    // Only a kind that was actually seen replaces the zero defaults.
    if (first[0] >= 0) {
        r.videoStart = first[0];
        r.videoEnd = last[0];
    }
    if (first[1] >= 0) {
        r.audioStart = first[1];
        r.audioEnd = last[1];
    }
    return r;
}

} // namespace CaptureBench
