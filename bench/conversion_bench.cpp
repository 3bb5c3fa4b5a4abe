// Converts a 20 s 1920x1080 recording (H.264 and AAC in Matroska, made the
// way the recorder makes them) with the transcoding controller, once
// re-encoded to MP4 with the recorder's "MP4 (H.264 + AAC)" preset and once
// losslessly (streams copied), and lets the ffmpeg command-line tool do the
// same two jobs on the same file. Prints throughput in media seconds per
// second and our figure over the tool's.
#include "EncodedFileReport.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/ClientAPI/TranscodingDescription>
#include <Zolvex/Proc/ConverterController>
#include <Zolvex/Proc/FilterCut>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

using namespace Zolvex;
namespace fs = boost::filesystem;

namespace {

// The length of the test recording and the numerator of the real-time figures: 20 s converted in 4
// s is 5.0 x real time.
const int kSeconds = 20;
// Each of the four jobs runs this many times, and only its fastest time is reported.
const int kRounds = 3;

// Turns the controller's status events into one blocking result: OnStop or OnError ends the wait;
// an event arriving afterwards would overwrite the result.
class Waiter : public Proc::IConverterControllerStatusEvents
{
public:
    void OnError(Proc::IConverterController&, const Proc::ProcessingError& e, const std::string& text) override
    {
        std::fprintf(stderr, "conversion failed (%d): %s\n", e.GetErrorCode(), text.c_str());
        End(false);
    }
    void OnCompositionCreated(Proc::IConverterController&) override {}
    void OnStart(Proc::IConverterController&) override {}
    void OnPause(Proc::IConverterController&) override {}
    void OnResume(Proc::IConverterController&) override {}
    void OnStop(Proc::IConverterController&, const std::string&) override { End(true); }

    // The predicate is checked under the lock before sleeping, so an end that comes before Wait is
    // called is not missed.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_done; });
        return m_ok;
    }

private:
    void End(bool ok)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flags are set under the same mutex that Wait holds while checking them, so the
        // waiter sees both or neither.
        m_done = true;
        m_ok = ok;
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // The flags are never reset, which is why Convert makes a new Waiter for each conversion.
    bool m_done = false, m_ok = false;
};

// steady_clock does not jump when the system clock is changed, so it suits elapsed-time
// measurements.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Wall seconds of one conversion through the transcoding controller.
double Convert(Conf::IPresetConstPtr preset, int mode, const std::string& source, const std::string& output)
{
    // The timing includes probing the source and building the graph, not just the transcoding
    // itself.
    const auto start = std::chrono::steady_clock::now();
    ClientAPI::MediaSourceInfoPtr info = ClientAPI::MediaSourceInfo::Create(ioPath(source), Core::Property(""));
    ClientAPI::TranscodingDescriptionPtr d = ClientAPI::TranscodingDescription::Create(preset);
    Core::Property cut = Proc::IFilterCutController::MakeEmptySettings();
    // A cut filter with one interval is added as entry 0 of the filter settings, the index every
    // stream below links to.
    Proc::IFilterCutController::AddInterval(cut, Proc::IFilterCutController::MakeInterval(0, 0, false));
    d->GetFilterSettings().push_back(cut);
    for (std::size_t i = 0; i < info->GetStreamDescriptions().size(); ++i) {
        // Every stream of the source is added; mode chooses between re-encoding and copying where
        // copying is allowed.
        ClientAPI::StreamInfoBasePtr s = info->GetStreamInfo(i, mode, ClientAPI::StreamInfoBase::s_efxEmpty);
        s->GetFilterLinks().push_back(0);
        d->AddStream(s);
    }
    long long duration = 0;
    ClientAPI::ITranscodingGraphPtr graph =
        d->GetTranscodingGraph(ClientAPI::PresetRebuilderConverter::Create(), ioPath(output), duration);
    Proc::IConverterControllerPtr controller = Proc::CreateTranscodingController(0);
    Waiter waiter;
    // The listener is registered before Load and Start so that no status event is missed, and it
    // is removed before the waiter goes out of scope.
    controller->GetStatusEventSource().AddListener(&waiter);
    // Load and Start each return a callable that is invoked right away.
    controller->Load(graph, "")();
    controller->Start()();
    const bool ok = waiter.Wait();
    controller->GetStatusEventSource().RemoveListener(&waiter);
    // Any failed conversion ends the whole bench at once, leaving the temporary folder behind.
    if (!ok)
        std::exit(1);
    return Seconds(start);
}

// Returns wall seconds for one ffmpeg run, process start-up included; -y lets a later round
// overwrite the earlier output.
double Tool(const std::string& arguments)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y " + arguments;
    // A shell that cannot find ffmpeg also gives a nonzero status and ends the bench here.
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", cmd.c_str());
        std::exit(1);
    }
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const fs::path dir = fs::temp_directory_path() / fs::unique_path("zv-conversion-bench-%%%%%%%%");
        fs::create_directories(dir);
        const std::string recording = (dir / "recording.mkv").string();
        // The recorder's own settings: x264 ultrafast, film tune, main
        // profile, a key frame every 25 frames, no B-frames; AAC 256 kb/s.
        Tool("-f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
             std::to_string(kSeconds) +
             " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -tune film -profile:v main -b:v 12M -g 25 -bf 0"
             " -c:a aac -b:a 256k -ac 2 " + recording);

        // The presets folder comes from the first argument, otherwise from ZV_PRESETS_DIR, fixed
        // at build time.
        const std::string presets = argc > 1 ? argv[1] : ZV_PRESETS_DIR;
        boost::intrusive_ptr<ClientAPI::PresetStorage> storage = ClientAPI::PresetStorage::Create();
        storage->LoadPresets(ioPath(presets + "/Presets-utf8-pindrel.json"), ioPath(""));
        // Both presets are looked up by name; a missing one stops the bench before any conversion
        // runs.
        Conf::IPresetConstPtr mp4 = storage->GetPreset("mp4_h264_source");
        Conf::IPresetConstPtr mkv = storage->GetPreset("mkv_h264_source");
        if (!mp4 || !mkv) {
            std::fprintf(stderr, "standard presets not found in %s\n", presets.c_str());
            return 1;
        }

        const std::string ours = (dir / "ours.mp4").string(), tool = (dir / "tool.mp4").string();
        const std::string oursCopy = (dir / "ours-copy.mkv").string(), toolCopy = (dir / "tool-copy.mkv").string();
        // Starting at 1e9 makes the first round's times the first best values.
        double bestOurs = 1e9, bestTool = 1e9, bestOursCopy = 1e9, bestToolCopy = 1e9;
        std::printf("Converting %d s of 1920x1080 30 fps H.264 + AAC 48 kHz (Matroska)\n", kSeconds);
        // Each round runs the four jobs in the same order and writes over the same four output
        // files.
        for (int round = 0; round < kRounds; ++round) {
            const double a = Convert(mp4, ClientAPI::StreamInfoBase::MODE_REENCODE, recording, ours);
            // What our encoders really run with (see the options printed at
            // the end): x264 veryfast without B-frames, CRF 20 as the preset says, AAC 192 kb/s.
            const double b = Tool("-i " + recording +
                                  " -c:v libx264 -preset veryfast -bf 0 -crf 20 -pix_fmt yuv420p -c:a aac -b:a 192k " + tool);
            const double c = Convert(mkv, ClientAPI::StreamInfoBase::MODE_COPY_ALLOWED, recording, oursCopy);
            // Stream copy, the tool's counterpart of the lossless preset above.
            const double d = Tool("-i " + recording + " -c copy " + toolCopy);
            std::printf("round %d: re-encode ours %.2f s, ffmpeg %.2f s; lossless ours %.3f s, ffmpeg -c copy %.3f s\n",
                        round + 1, a, b, c, d);
            bestOurs = std::min(bestOurs, a);
            bestTool = std::min(bestTool, b);
            bestOursCopy = std::min(bestOursCopy, c);
            bestToolCopy = std::min(bestToolCopy, d);
        }
        // The ratio is the tool's time over ours, so above 1 means ours was faster; ffmpeg at 4 s
        // and ours at 5 s give 0.80, under the 0.9 aim.
        std::printf("re-encode to MP4: ours %.1f x real time, ffmpeg %.1f x real time, ratio %.2f (aim >= 0.9)\n",
                    kSeconds / bestOurs, kSeconds / bestTool, bestTool / bestOurs);
        std::printf("lossless copy:    ours %.1f x real time, ffmpeg -c copy %.1f x real time, ratio %.2f (aim >= 0.9)\n",
                    kSeconds / bestOursCopy, kSeconds / bestToolCopy, bestToolCopy / bestOursCopy);
        // Compares the re-encoded files left by the last round.
        BenchReport::Compare(ours, tool);
        fs::remove_all(dir);
    } catch (...) {
        // Any exception, including filesystem errors, is printed with Boost's diagnostics, and the
        // temporary folder is left in place.
        std::fprintf(stderr, "%s\n", boost::current_exception_diagnostic_information().c_str());
        return 1;
    }
    return 0;
}
