// Exports a 60 s 1920x1080 30 fps story of six clips, each crossfading into
// the next, with the editor's MP4 (H.264 + AAC) preset, and lets an ffmpeg
// command line make the same cuts and crossfades (xfade, acrossfade) with
// the same encoder settings. Prints both throughputs (story seconds per
// wall-clock second) and ours over ffmpeg's.
#include "../tests/editor/Composition/composed_story.h"

#include "application/export/ConversionSetup.h"
#include "EncodedFileReport.h"

#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/Conf/PresetTags>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Filters>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

const int clips = 6;
const long long clipMs = 11000;
const long long strideMs = 9800; // 1.2 s crossfades; 5 x 9.8 + 11 = 60 s

// True only when the shell reports exit status zero; a command that cannot start also counts as a
// failure.
bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Uses the steady clock, so changes to the system clock during a run do not distort the measured
// seconds.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Blocks the main thread until the converter ends: OnStop ends with success and OnException ends
// with failure, while every other event is ignored. End overwrites m_ok on each call, so the last
// of the two to arrive sets the result.
class Waiter : public Zolvex::Proc::IConverterEvents
{
public:
    void OnException(Zolvex::Proc::IConverter&, boost::exception_ptr) override { End(false); }
    void OnProgress(Zolvex::Proc::IConverter&, int, long long, int, int) override {}
    void OnStart(Zolvex::Proc::IConverter&) override {}
    void OnPause(Zolvex::Proc::IConverter&) override {}
    void OnResume(Zolvex::Proc::IConverter&) override {}
    void OnStop(Zolvex::Proc::IConverter&) override { End(true); }

    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wakeups, and it covers End having run before Wait takes
        // the lock.
        m_done.wait(lock, [this] { return m_ended; });
        return m_ok;
    }

private:
    void End(bool ok)
    {
        // Both flags are set under the mutex before the notify, so a woken waiter always reads an
        // m_ok that was set together with m_ended.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_ok = ok;
        m_done.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_ended = false;
    bool m_ok = false;
};

} // namespace

int main()
{
    // The process id in the names keeps concurrent runs from overwriting each other's files.
    const std::string tag = "/tmp/zv_export_bench_" + std::to_string(getpid());
    const std::string clip = tag + "_clip.mkv";
    const std::string ours = tag + "_ours.mp4";
    const std::string theirs = tag + "_ffmpeg.mp4";
    // Makes one 11 s clip: a test pattern with a 440 Hz tone, a key frame every 30 frames (one per
    // second at 30 fps) and no B-frames. All six clips on both sides read this one file.
    if (!Run("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440:"
             "sample_rate=44100 -t 11 -c:v libx264 -preset ultrafast -g 30 -bf 0 -pix_fmt yuv420p -c:a aac -ac 2 " +
             clip)) {
        std::fprintf(stderr, "cannot make the test clip with ffmpeg\n");
        return 1;
    }

    Zolvex::ClientAPI::PresetStoragePtr storage = Zolvex::ClientAPI::PresetStorage::Create();
    storage->LoadPresets(Zolvex::ioPath(std::string(ZV_PRESETS_DIR) + "/Presets-utf8.json"), Zolvex::ioPath());
    Export::ConversionInputs inputs;
    // GetPreset gives null when no preset has this id, and that case ends the run.
    inputs.preset = storage->GetPreset("mp4_h264_source");
    if (!inputs.preset) {
        std::fprintf(stderr, "no MP4 preset\n");
        return 1;
    }
    // front() needs the preset to list at least one video and one audio stream; the codec settings
    // come from the first of each.
    const std::vector<std::string> v = inputs.preset->GetStreamIds(Zolvex::Conf::IPreset::STREAM_TYPE_VIDEO);
    const std::vector<std::string> a = inputs.preset->GetStreamIds(Zolvex::Conf::IPreset::STREAM_TYPE_AUDIO);
    inputs.videoCodec = (*inputs.preset->GetStream(v.front()))[Zolvex::Conf::IPreset::KEY_FILTER_VIDEO_CODEC];
    inputs.audioCodec = (*inputs.preset->GetStream(a.front()))[Zolvex::Conf::IPreset::KEY_FILTER_AUDIO_CODEC];

    // Our time includes building the timeline and filters, not only the encoding.
    const auto start = std::chrono::steady_clock::now();
    ComposedStory::Timeline story(1920, 1080);
    story.video.frameRateN = 30;
    for (int i = 0; i < clips; ++i)
        story.add(ComposedStory::Clip{clip, i * strideMs, i * strideMs + clipMs, 0, clipMs});
    // Wraps the composed video in a 30/1 frame-rate filter, matching the -r 30 given to ffmpeg.
    Zolvex::Proc::SettingsFilterFrameRate rate;
    rate.SetFrameRate(boost::rational<long long>(30, 1));
    inputs.video = Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilter(story.buildVideo(), rate);
    inputs.audio = story.buildAudio();
    Waiter waiter;
    bool ok = false;
    try {
        // If startConversion throws, ok stays false. Otherwise Wait returns only after OnStop or
        // OnException, and Stop is called after that.
        boost::intrusive_ptr<Zolvex::Proc::IConverter> converter =
            Export::startConversion(inputs, QString::fromStdString(ours), &waiter);
        ok = waiter.Wait();
        converter->Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export failed: %s\n", e.what());
    }
    // The time is measured even on failure, but it is printed only when ok.
    const double oursSeconds = Seconds(start);

    std::string in, video, audio;
    std::string lastV = "[0:v]", lastA = "[0:a]";
    for (int i = 0; i < clips; ++i)
        in += " -i " + clip;
    // Chains the crossfades: step i fades the result so far into input i. Example: i = 1 gives
    // "[0:v][1:v]xfade=…offset=9.800000[v1]". The offset counts from the start of the chained
    // result, so it equals clip i's story start.
    for (int i = 1; i < clips; ++i) {
        const std::string n = std::to_string(i);
        const std::string offset = std::to_string(i * strideMs / 1000.0);
        video += (i > 1 ? ";" : "") + lastV + "[" + n + ":v]xfade=transition=fade:duration=1.2:offset=" + offset +
                 "[v" + n + "]";
        // acrossfade overlaps the last 1.2 s of the chain with the first 1.2 s of input i, giving
        // 11 + 5 × 9.8 = 60 s. Every audio part begins with ";", so it joins the video graph in
        // one -filter_complex string.
        audio += ";" + lastA + "[" + n + ":a]acrossfade=d=1.2[a" + n + "]";
        lastV = "[v" + n + "]";
        lastA = "[a" + n + "]";
    }
    // The encoder settings ours really runs with (printed at the end): x264
    // veryfast without B-frames at CRF 20, as the preset says.
    const auto peerStart = std::chrono::steady_clock::now();
    // Maps the last labels of both chains, the final crossfaded video and audio, into the output
    // file.
    const bool peer = Run("ffmpeg -v error -y" + in + " -filter_complex \"" + video + audio + "\" -map \"" + lastV +
                          "\" -map \"" + lastA + "\" -r 30 -c:v libx264 -preset veryfast -bf 0 -crf 20 -pix_fmt yuv420p "
                          "-c:a aac -b:a 192k " + theirs);
    const double theirSeconds = Seconds(peerStart);

    // (9800 × 5 + 11000) / 1000 = 60 story seconds.
    const double storySeconds = (strideMs * (clips - 1) + clipMs) / 1000.0;
    if (ok)
        std::printf("export: %.1f s of story in %.2f s, %.2f story seconds per second\n", storySeconds, oursSeconds,
                    storySeconds / oursSeconds);
    else
        std::printf("export failed\n");
    if (peer)
        std::printf("ffmpeg xfade: %.2f s, %.2f story seconds per second\n", theirSeconds,
                    storySeconds / theirSeconds);
    if (ok && peer)
        std::printf("throughput ours / ffmpeg = %.2f\n", theirSeconds / oursSeconds);
    // Compares the two output files only when both exports produced one.
    if (ok && peer)
        BenchReport::Compare(ours, theirs);
    // The temporary files are removed whatever the outcome.
    std::remove(clip.c_str());
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    // Exits with 0 only when both exports succeeded.
    return ok && peer ? 0 : 1;
}
