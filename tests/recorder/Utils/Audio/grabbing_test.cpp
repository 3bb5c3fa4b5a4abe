/*
 * Checks grabbing of system sound against a running PulseAudio server. Starting to grab makes
 * zv_sonvik the default sink and passes its sound on to the user's output, and stopping gives
 * zv_speakers back. The grab_helper child, run from the test binary's directory, shows that a
 * watcher restores the output when the grabbing process is killed, and that a copy under
 * nowatcher/ still gets it back on its own. Every fixture test holds a PulseLock and starts and
 * ends with zv_speakers as the default sink. Recording reads a sink's monitor so tone levels can
 * be measured, and ThruEngine is also tested directly.
 */
#include "AudioTestSupport.h"
#include "PulseTestSupport.h"

#include "Utils/Audio/AudioDeviceManager.h"
#include "Utils/Audio/Pulse/Sonvik/ThruEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

#include <boost/make_shared.hpp>

#include <cerrno>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using Zolvex::Util::AudioDeviceInfo;
using Zolvex::Util::AudioDeviceManager;
namespace Audio = Zolvex::Platform::Audio;

namespace {

// Sets the recording format and the window sizes below: kRate / 2 is 22050 samples, half a second,
// and kRate / 20 is 2205, a twentieth of a second.
const int kRate = 44100;

// Records a device's input side (a sink's monitor) as mono.
class Recording
{
public:
    // The callback runs on the stream's thread while the test reads Samples, so it appends under
    // m_mutex. It averages each interleaved stereo pair into one mono value.
    explicit Recording(const std::string& uid)
        : m_stream(uid, Format(), 441, 4, [this](const void* data, unsigned frames, long long) {
              const float* in = static_cast<const float*>(data);
              std::lock_guard<std::mutex> lock(m_mutex);
              for (unsigned i = 0; i < frames; ++i)
                  m_samples.push_back(0.5 * (in[2 * i] + in[2 * i + 1]));
          })
    {
        m_started = m_stream.Start() == Audio::kSuccess;
    }
    bool Started() const { return m_started; }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.clear();
    }
    // Returns a copy taken under the lock, so the test can analyse it while the callback keeps
    // appending.
    std::vector<double> Samples()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }

private:
    static Audio::StreamFormat Format()
    {
        Audio::StreamFormat format;
        format.sampleType = Audio::SampleType::Float32;
        format.sampleRate = kRate;
        format.channels = 2;
        return format;
    }
    // m_mutex and m_samples are declared before m_stream, so they exist before the callback that
    // captures this can run and are destroyed only after the stream.
    std::mutex m_mutex;
    std::vector<double> m_samples;
    Audio::InputStream m_stream;
    bool m_started = false;
};

// What the helper processes do comes when a loaded machine gets to it: the
// limits below only bound a wait for something that never comes.
constexpr int kNeverMs = 60000;

// Polls pactl every 50 ms, because the watcher restores the sink from another process at no fixed
// time. Returns false only after kNeverMs.
bool WaitForDefaultSink(const std::string& sink)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNeverMs);
    while (ZvTest::Pactl("get-default-sink") != sink) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class GrabbingTest : public ::testing::Test
{
protected:
    // The watcher executable must sit next to the test binary. Each test also relies on starting
    // with zv_speakers as the default sink.
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(QCoreApplication::applicationDirPath() + "/Zolvex Audio Device Watcher").isExecutable());
        manager.LoadDevices();
        ASSERT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");
    }
    // Stops grabbing first so the manager's own restore runs. It then forces zv_speakers if that
    // restore did not happen, and reloads so the next test sees a fresh device list.
    void TearDown() override
    {
        manager.StopGrabbing();
        if (ZvTest::Pactl("get-default-sink") != "zv_speakers")
            ZvTest::Pactl("set-default-sink zv_speakers");
        manager.LoadDevices();
    }

    ZvTest::PulseLock lock;
    ZvTest::DefaultsKept kept;
    // The manager is a process-wide singleton shared by all tests, which is why TearDown resets
    // it.
    AudioDeviceManager& manager = AudioDeviceManager::Instance();
};

} // namespace

TEST_F(GrabbingTest, PlaysToTheSystemSoundDeviceAndPassesItOn)
{
    // Both monitors are opened before grabbing starts, so the recordings are running before the
    // tone plays.
    Recording sonvik("zv_sonvik");
    Recording speakers("zv_speakers");
    ASSERT_TRUE(sonvik.Started());
    ASSERT_TRUE(speakers.Started());
    ZvTest::WakeSink("zv_sonvik");

    manager.StartGrabbing();
    EXPECT_TRUE(manager.IsGrabbing());
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_sonvik");
    // While grabbing, the current output is the system-sound device, but the initial output
    // remembers the user's.
    EXPECT_EQ(manager.GetCurrentOutput().uid, "zv_sonvik");
    EXPECT_EQ(manager.GetInitialOutput().uid, "zv_speakers");

    {
        // The tone goes to whatever the default sink is now, which after StartGrabbing is
        // zv_sonvik.
        ZvTest::TonePlayer tone(ZvTest::Pactl("get-default-sink"), 1000.0);
        ASSERT_TRUE(tone.Started());
        ZvTest::WakeSink("zv_sonvik");
        ZvTest::WakeSink("zv_speakers");
        ASSERT_TRUE(tone.WaitForMore(kRate / 2));
        // On a busy machine the pass-through starts late and its output then
        // underruns between its turns: the speakers get the tone in bursts,
        // each at a new phase, which no half-second holds whole. So listen
        // while the tone plays until both devices carry it at their
        // strongest twentieth of a second, within a generous bound.
        const size_t block = kRate / 20;
        // Each round clears both buffers, waits for another half second of tone and keeps the best
        // level seen so far. The loop ends once the recorded level is above 0.1 and the heard
        // level above 0.05, or after 30 s.
        double recordedLevel = 0.0, heardLevel = 0.0;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             (recordedLevel <= 0.1 || heardLevel <= 0.05) && std::chrono::steady_clock::now() < deadline;) {
            sonvik.Clear();
            speakers.Clear();
            ASSERT_TRUE(tone.WaitForMore(kRate / 2)) << "the tone stopped playing";
            recordedLevel = std::max(recordedLevel, ZvTest::StrongestBlock(sonvik.Samples(), block, 1000.0, kRate));
            heardLevel = std::max(heardLevel, ZvTest::StrongestBlock(speakers.Samples(), block, 1000.0, kRate));
        }
        EXPECT_GT(recordedLevel, 0.1) << "the system-sound device never carried the tone";
        EXPECT_GT(heardLevel, 0.05) << "the tone never reached the speakers";
    }

    manager.StopGrabbing();
    EXPECT_FALSE(manager.IsGrabbing());
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");
    EXPECT_EQ(manager.GetCurrentOutput().uid, "zv_speakers");
}

TEST_F(GrabbingTest, ADeviceChangeWhileGrabbingKeepsTheUsersOutput)
{
    ZvTest::RecordingObserver::Log log;
    auto observer = boost::make_shared<ZvTest::RecordingObserver>("o", log);
    manager.AddHandler(observer);
    ZvTest::SettleDeviceEvents();

    manager.StartGrabbing();
    ASSERT_TRUE(manager.IsGrabbing());
    {
        // Loading a sink while grabbing makes the manager reload its devices, which is the case
        // this test checks.
        ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_sink");
        ASSERT_TRUE(sink.Loaded());
        EXPECT_TRUE(log.WaitFor("o:connected:zv_probe_sink"));
    }
    // The reload sees the system-sound device as the default output, yet the
    // devices to give back stay the user's.
    EXPECT_EQ(manager.GetCurrentOutput().uid, "zv_sonvik");
    EXPECT_EQ(manager.GetInitialOutput().uid, "zv_speakers");
    EXPECT_EQ(manager.GetInitialSystemOutput().uid, "zv_speakers");

    manager.StopGrabbing();
    manager.RemoveHandler(observer);
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");
    EXPECT_EQ(manager.GetInitialOutput().uid, "zv_speakers");
}

TEST_F(GrabbingTest, StartingTwiceAndStoppingWhenIdleChangeNothing)
{
    manager.StopGrabbing(); // not grabbing: nothing happens
    EXPECT_FALSE(manager.IsGrabbing());

    manager.StartGrabbing();
    manager.StartGrabbing();
    EXPECT_TRUE(manager.IsGrabbing());
    EXPECT_EQ(manager.GetInitialOutput().uid, "zv_speakers");
    manager.StopGrabbing();
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");

    // With the system-sound device already the default output there is
    // nothing to grab.
    ZvTest::Pactl("set-default-sink zv_sonvik");
    manager.StartGrabbing();
    EXPECT_FALSE(manager.IsGrabbing());
}

TEST_F(GrabbingTest, TheWatcherGivesTheOutputBackWhenTheRecorderDies)
{
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + "/zv_grab_helper", QStringList());
    ASSERT_TRUE(helper.waitForStarted(kNeverMs));
    // The "grabbing" line may already be buffered, so canReadLine is checked before waiting for
    // more output.
    ASSERT_TRUE(helper.canReadLine() || helper.waitForReadyRead(kNeverMs)) << "the helper never said it grabs";
    EXPECT_EQ(helper.readLine().trimmed().toStdString(), "grabbing");
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_sonvik");

    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(kNeverMs));
    EXPECT_TRUE(WaitForDefaultSink("zv_speakers"));
}

TEST_F(GrabbingTest, StoppingReapsTheWatcher)
{
    manager.StartGrabbing();
    ASSERT_TRUE(manager.IsGrabbing());
    manager.StopGrabbing();
    // No child is left behind, running or as a zombie.
    int status = 0;
    errno = 0;
    // waitpid(-1, …, WNOHANG) fails with ECHILD only when no child exists at all. A running child
    // would give 0, and a zombie would give its pid.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(GrabbingTest, WithoutTheWatcherStoppingGivesTheOutputBackItself)
{
    // Grabs, reloads the list while the system-sound device is the default
    // output, and stops: the user's output must come back all the same.
    QProcess helper;
    // The helper started from nowatcher/ is expected to report on stderr that something cannot be
    // found. With "reload" it grabs, reloads while zv_sonvik is the default sink, then stops and
    // exits with 0.
    helper.start(QCoreApplication::applicationDirPath() + "/nowatcher/zv_grab_helper", QStringList() << "reload");
    ASSERT_TRUE(helper.waitForFinished(kNeverMs));
    EXPECT_EQ(helper.exitCode(), 0);
    const QStringList lines = QString::fromLatin1(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList() << "grabbing" << "stopped"));
    EXPECT_TRUE(QString::fromLatin1(helper.readAllStandardError()).contains("Can't find "));
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");
}

// The capture sink runs at 48000 Hz in stereo and the output at 44100 Hz with six channels. The
// engine is expected to take the output's rate and build its channel map from the two devices.
TEST(ThruEngineTest, TakesTheOutputsChannelsAndRate)
{
    ZvTest::PulseLock lock;
    ZvTest::PulseModule capture("module-null-sink sink_name=zv_probe_capture rate=48000");
    ZvTest::PulseModule surround("module-null-sink sink_name=zv_probe_surround rate=44100 channels=6 "
                                 "channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right");
    ASSERT_TRUE(capture.Loaded());
    ASSERT_TRUE(surround.Loaded());
    AudioDeviceManager& manager = AudioDeviceManager::Instance();
    manager.LoadDevices();
    const AudioDeviceInfo input = ZvTest::DeviceByUid("zv_probe_capture");
    const AudioDeviceInfo output = ZvTest::DeviceByUid("zv_probe_surround");
    ASSERT_NE(input.id, 0);
    ASSERT_NE(output.id, 0);

    Zolvex::Sonvik::ThruEngine engine;
    // Stop returns false on an engine that was never started, just as after it has already
    // stopped.
    EXPECT_FALSE(engine.Stop());
    engine.SetDevices(static_cast<unsigned>(input.id), static_cast<unsigned>(output.id));
    const int* map = engine.GetChannelMap();
    EXPECT_EQ(std::vector<int>(map, map + 7), (std::vector<int>{1, 2, 3, 3, 1, 2, 0}));

    engine.Start();
    ASSERT_TRUE(engine.IsRunning());
    EXPECT_EQ(engine.GetSampleRate(), 44100.0); // the capture side follows the output
    EXPECT_GT(engine.GetLatency(), 0);
    // A second Start while running must leave the engine running and change nothing.
    engine.Start(); // running: nothing happens
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_TRUE(engine.Stop());
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.Stop());
}
