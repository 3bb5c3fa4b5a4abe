// How soon the editor's player shows a picture: a story of 1080p H.264 clips
// with one key frame each (made with `ffmpeg` first), played through the
// player view and transport bar over the editor's real controllers. Times
// Play to the first new picture and a seek to the picture there, beside
// FFmpeg opening the same file, seeking and decoding the same picture.
//
//   playback_start_bench [clips] [seconds per clip]   (default 20 and 3; needs
//                                                      DISPLAY and a sound server)
#include "../tests/editor/Story/StoryTestSupport.h"

#include "application/player/PlayerControlPanel.h"
#include "application/player/PlayerView.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Device/Controller.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Playback/Engine.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

typedef std::chrono::steady_clock Clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Opens the file, seeks to the key frame before `ms` and decodes up to the
// picture there, as a player without a cache would; returns the time taken.
double ffmpegPictureAt(const QString& path, long long ms)
{
    // The clock starts before the file is opened, so opening and stream probing count toward the
    // time.
    const Clock::time_point start = Clock::now();
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* stream = format->streams[index];
    AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id));
    avcodec_parameters_to_context(codec, stream->codecpar);
    // As many threads as the player's decoders take.
    codec->thread_count = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    avcodec_open2(codec, codec->codec, nullptr);
    // Turns milliseconds into the stream's time base. Example: 1500 ms with a time base of 1/15360
    // gives 23040.
    const long long target = av_rescale_q(ms, AVRational{1, 1000}, stream->time_base);
    // With AVSEEK_FLAG_BACKWARD the demuxer lands on the key frame at or before the target. For
    // these clips that is their first frame, so decoding runs from the clip start up to the
    // target.
    av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool found = false;
    // Sends the video packets to the decoder and drains its frames. It stops at the first frame
    // whose end passes the target. Example: with target 1200, a frame at 1000 lasting 512 ends at
    // 1512 and matches, while one at 0 ending at 512 does not.
    while (!found && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0)
            while (!found && avcodec_receive_frame(codec, frame) >= 0)
                found = frame->best_effort_timestamp + frame->pkt_duration > target;
        av_packet_unref(packet);
    }
    // The time is read before the cleanup, so freeing the decoder is not counted. The function
    // returns −1 when the open fails or no frame reaches the target.
    const double took = msBetween(start, Clock::now());
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return found ? took : -1;
}

// Notes when the view is handed a picture other than the one it showed when
// armed; pictures come on the playback engine's thread.
class PictureWatch
{
public:
    // The direct connection runs delivered on the thread that emits updateRequired, so the time is
    // taken when the picture arrives, not after the GUI event loop gets to it.
    explicit PictureWatch(Zolvex::Player::VideoPlaybackOpenglWidget* widget) : widget(widget)
    {
        QObject::connect(widget, &Zolvex::Player::VideoPlaybackOpenglWidget::updateRequired, widget,
                         [this] { delivered(); }, Qt::DirectConnection);
    }
    // Must be called before the action being timed. It records the picture shown now as the
    // reference and clears seen.
    void arm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        reference = widget->GetCurrentPicture();
        seen = false;
    }
    // *when holds a valid time only when the function returns true.
    bool newPicture(Clock::time_point* when) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        *when = at;
        return seen;
    }

private:
    // Only the first non-null picture that differs from the reference is recorded. QImage compares
    // pixel data, so a repeat of the same picture does not count, and later pictures are ignored
    // until arm is called again.
    void delivered()
    {
        const QImage picture = widget->GetCurrentPicture();
        std::lock_guard<std::mutex> lock(mutex);
        if (!seen && !picture.isNull() && picture != reference) {
            seen = true;
            at = Clock::now();
        }
    }

    Zolvex::Player::VideoPlaybackOpenglWidget* widget;
    mutable std::mutex mutex;
    QImage reference;
    bool seen = false;
    Clock::time_point at;
};

// Player samples (ours) and FFmpeg samples (peer) for one kind of measurement.
struct Figures
{
    std::vector<double> ours, peer;
    // Sorts copies of the samples and takes the element at index size/2; for 10 samples that is
    // index 5, the upper median. ours must not be empty. Failed samples of −1 sort first, so they
    // move the median but not the max. The 300 ms aim is judged on the player's maximum, not its
    // median.
    void print(const char* what) const
    {
        std::vector<double> o = ours, p = peer;
        std::sort(o.begin(), o.end());
        std::sort(p.begin(), p.end());
        const double om = o[o.size() / 2];
        std::printf("%-20s player median %6.1f ms (max %6.1f)", what, om, o.back());
        if (!p.empty()) {
            const double pm = p[p.size() / 2];
            std::printf("   ffmpeg median %6.1f ms (max %6.1f)   ratio %5.2f   aim 300 ms %s", pm, p.back(),
                        pm > 0 ? om / pm : 0.0, o.back() <= 300 ? "met" : "MISSED");
        }
        std::printf("\n");
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Forces the xcb platform, which is why a DISPLAY is needed.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Arguments below 2, including text that atoi reads as 0, are raised to 2 clips or 2 seconds.
    const int clips = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
    const int clipSeconds = argc > 2 ? std::max(2, std::atoi(argv[2])) : 3;
    const long long clipMs = clipSeconds * 1000LL;
    QTemporaryDir dir;

    // One clip of moving pictures and a tone, a single key frame at its start
    // and B-frames, as a camera or screen recorder's long GOP; then copies.
    const QString first = dir.filePath("clip0.mp4");
    // At 30 fps, -g 600 with keyint_min 600 and no scene-cut key frames means 20 s between key
    // frames. Any clip of up to 20 s therefore has its first frame as the only key frame.
    const QStringList make = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(clipSeconds), "-f", "lavfi", "-i",
        QStringLiteral("sine=frequency=440:duration=%1").arg(clipSeconds), "-c:v", "libx264", "-preset", "veryfast",
        "-g", "600", "-keyint_min", "600", "-sc_threshold", "0", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac",
        first};
    if (QProcess::execute("ffmpeg", make) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    // The copies give every part its own file path, although all the files hold the same content.
    std::vector<QString> paths{first};
    for (int i = 1; i < clips; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("clip%1.mp4").arg(i)));
        QFile::copy(first, paths.back());
    }

    Connection::Synchronizer synchronizer;
    Core::ExecutorFactory factory;
    Task::Controller tasks;
    Device::Controller devices;
    Media::Controller media(&factory, &factory, &factory);
    Playback::Controller playbacks(&factory, &factory, &factory);
    Composition::Controller compositions;
    Story::Controller stories;
    StoryTest::Document document;
    Story::Object* story = document.create();
    {
        auto chain = document.edit(story);
        chain->width = 1920;
        chain->height = 1080;
        chain->frameRateN = 30;
        chain->frameRateD = 1;
        chain->transitionsDescription.hasTransitions = false;
    }
    const Clock::time_point building = Clock::now();
    for (int i = 0; i < clips; ++i)
        document.addPart(story, Story::Part::storyboardPart, i, paths[i]);
    // Waits until every part has a duration and a story range and the composition covers at least
    // clips × clipMs − 200 ms. Example: 20 × 3000 − 200 = 59800 ms.
    const bool built = StoryTest::waitFor([&] {
        if (int(story->parts.size()) != clips)
            return false;
        for (const Story::Part* p : story->parts)
            if (!p->duration || !p->storyRange)
                return false;
        const Composition::Object* c = story->storyComposition;
        return c && c->range && c->video && c->audio && c->range->to - c->range->from >= clips * clipMs - 200;
    });
    if (!built) {
        std::fprintf(stderr, "the story of %d clips was not built\n", clips);
        return 1;
    }
    std::printf("Story of %d clips of %d s built in %.0f ms\n", clips, clipSeconds,
                msBetween(building, Clock::now()));

    {
        QWidget window;
        QVBoxLayout* layout = new QVBoxLayout(&window);
        PlayerView* view = new PlayerView(&window);
        PlayerControlPanel* panel = new PlayerControlPanel(&window);
        layout->addWidget(view, 1);
        layout->addWidget(panel);
        window.resize(960, 640);
        panel->setVideoDevice(view->videoOutput());
        view->setPlayback(panel->playbackRecord());
        window.show();
        panel->setComposition(story->storyComposition);

        // The player counts as settled when the playback is stopped and not busy and its engine is
        // updated and Released.
        const auto settled = [&] {
            const Playback::Object* p = panel->playbackRecord();
            Playback::Controller::Engine* engine = playbacks.engineOf(p);
            return engine && p->state == Playback::Object::stopped && !p->isBusy && engine->updated &&
                   engine->state == Playback::Controller::Released;
        };
        const auto seek = [&](long long time) {
            // Calls the panel's seekTo by name through Qt's meta-object system, so seekTo must be
            // an invokable slot taking a qint64.
            QMetaObject::invokeMethod(panel, "seekTo", Q_ARG(qint64, time));
        };
        if (!StoryTest::waitFor([&] { return settled() && devices.video().widgetOf(view->videoOutput()); })) {
            std::fprintf(stderr, "the player did not settle on the story\n");
            return 1;
        }
        PictureWatch watch(devices.video().widgetOf(view->videoOutput()));
        // Arms the watch before taking the start time and running the action. It returns −1 when
        // waitFor gives up before a new picture comes.
        const auto timeNewPicture = [&](const std::function<void()>& action) {
            watch.arm();
            const Clock::time_point start = Clock::now();
            action();
            Clock::time_point at;
            if (!StoryTest::waitFor([&] { return watch.newPicture(&at); }))
                return -1.0;
            return msBetween(start, at);
        };

        // Seeks into the middle of the clips' only GOP, each into another clip.
        // The first new picture may come before the player has settled there.
        Figures seeks, rests, plays, runs;
        // Seeks into clips 1, 3, 5 and so on. within is clipMs/2 + (137 × i) % (clipMs/2), so it
        // always lies in the second half of the clip. Example: for 3 s clips and i = 3, 1500 + 411
        // = 1911 ms.
        for (int i = 1; i < clips; i += 2) {
            const long long within = clipMs / 2 + 137 * i % (clipMs / 2);
            const long long time = story->parts[i]->storyRange->from + within;
            const Clock::time_point start = Clock::now();
            seeks.ours.push_back(timeNewPicture([&] { seek(time); }));
            // The settle time shares its start with the picture time, so it includes the wait for
            // the picture.
            StoryTest::waitFor([&] { return panel->positionMarker()->position == time && settled(); });
            rests.ours.push_back(msBetween(start, Clock::now()));
            // FFmpeg opens the clip's own file at the same offset within it. It has no separate
            // settle step, so the same figure serves for both rows.
            seeks.peer.push_back(ffmpegPictureAt(paths[i], within));
            rests.peer.push_back(seeks.peer.back());
        }
        // Play from a stopped position in another clip, then stop again.
        for (int i = 0; i < clips; i += 4) {
            const long long within = clipMs / 3;
            const long long time = story->parts[i]->storyRange->from + within;
            seek(time);
            // Starting each play from a settled, stopped position keeps the previous seek's work
            // out of the play timing.
            StoryTest::waitFor([&] { return panel->positionMarker()->position == time && settled(); });
            // Where the time goes: to the engine reporting it runs, then to
            // the picture (which may come first).
            watch.arm();
            const Clock::time_point start = Clock::now();
            panel->start();
            StoryTest::waitFor([&] {
                const Playback::Controller::Engine* engine = playbacks.engineOf(panel->playbackRecord());
                return engine && engine->state == Playback::Controller::Running;
            });
            runs.ours.push_back(msBetween(start, Clock::now()));
            Clock::time_point at;
            // Measured from the same start as the running time, so the picture row includes the
            // engine start-up.
            plays.ours.push_back(StoryTest::waitFor([&] { return watch.newPicture(&at); }) ? msBetween(start, at)
                                                                                             : -1.0);
            plays.peer.push_back(ffmpegPictureAt(paths[i], within));
            // Stops the playback and waits until the player settles, so the next iteration starts
            // from a stopped player.
            panel->stop();
            StoryTest::waitFor([&] { return settled(); });
        }
        if (std::count(seeks.ours.begin(), seeks.ours.end(), -1.0) ||
            std::count(plays.ours.begin(), plays.ours.end(), -1.0))
            std::fprintf(stderr, "some pictures never came (counted as -1 ms)\n");
        // runs has no FFmpeg samples, so only the player figures are printed for it.
        runs.print("Play -> running");
        plays.print("Play -> new picture");
        seeks.print("Seek -> picture");
        rests.print("Seek -> settled");

        // Detaches the story from the panel before the window and its widgets are destroyed at the
        // end of this block.
        panel->setComposition(nullptr);
    }
    // Waits until the engines are released and nothing is busy before the story is removed.
    StoryTest::waitFor([&] { return playbacks.liveEngines().empty() && !playbacks.isBusyNow(); });
    document.remove(story);
    return 0;
}
