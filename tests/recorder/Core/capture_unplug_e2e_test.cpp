// Sound devices that go away around a recording: one unplugged before the
// start does not fail it, one unplugged while recording beside another
// costs only its own sound. Real recordings of the screen's corner and of
// the private sound server's devices.
#include "AudioTestSupport.h"
#include "CaptureTestFakes.h"
#include "PulseTestSupport.h"
#include "media_file_probe.h"
#include "../../support/decoded_sound.h"

#include "Core/CaptureController.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <QThread>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Zolvex::Pindrel;
using Zolvex::Util::AudioDeviceInfo;

namespace {

CaptureSettings CornerSettings()
{
    CaptureSettings settings;
    settings.codecId = 1;
    settings.frameRate = 30;
    settings.frameWidth = 160;
    settings.frameHeight = 120;
    settings.audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;
    return settings;
}

Provider Corner()
{
    Provider screen;
    screen.type = DEVICE_TYPE_MONITOR;
    screen.id = MacPindrelSource::GetCurrentDisplayID();
    screen.rect = QRect(0, 0, 160, 120);
    return screen;
}

// The sound target the capture panel makes: its first device records, the
// others are mixed in.
Provider Sound(const AudioDeviceInfo& first, const std::string& name, const std::vector<AudioDeviceInfoEx>& more = {})
{
    Provider sound;
    sound.type = DEVICE_TYPE_MICROPHONE;
    sound.id = first.id;
    sound.uid = first.uid;
    sound.name = name;
    sound.audioDevices = more;
    return sound;
}

// A recording with the warnings it gave.
struct Recording
{
    explicit Recording(const Provider::List& targets)
    {
        controller.SetWarningHandler([this](const QString& text) {
            std::lock_guard<std::mutex> lock(mutex);
            if (warnings.empty())
                firstWarning = std::chrono::steady_clock::now();
            warnings.push_back(text);
        });
        controller.Initialize(project, CornerSettings(), targets);
    }
    std::vector<QString> Warnings()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return warnings;
    }
    // Seconds from `start` to the first warning.
    double WarnedAfter(std::chrono::steady_clock::time_point start)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::chrono::duration<double>(firstWarning - start).count();
    }
    std::string Path() const { return project->GetProjectPath() + "video_1.zrec"; }

    ZvTest::FakeMainController main;
    boost::shared_ptr<ZvTest::FakeProject> project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller{&main};
    std::mutex mutex;
    std::vector<QString> warnings;
    std::chrono::steady_clock::time_point firstWarning;
};

class UnplugTest : public ::testing::Test
{
protected:
    ZvTest::PulseLock lock;
};

} // namespace

// A sound device unplugged between the set-up and the start (in the
// countdown, say) does not fail the start: the recording goes on with
// silence in its place, as long as the picture, and the user is told once.
TEST_F(UnplugTest, ADeviceGoneBeforeTheStartLeavesSilenceAndIsToldOnce)
{
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_gone_countdown");
    ASSERT_TRUE(sink.Loaded());
    const AudioDeviceInfo device = ZvTest::WaitForDevice("zv_gone_countdown");
    ASSERT_FALSE(device.uid.empty());

    Recording r({Corner(), Sound(device, "Countdown Headset")});
    sink.Unload();
    bool started = false;
    ASSERT_NO_THROW(started = r.controller.StartCapture());
    ASSERT_TRUE(started);
    // The length is the stimulus, not a wait for a result.
    QThread::msleep(2000);
    r.controller.StopCapture();
    ASSERT_TRUE(r.controller.WaitForStopComplete(30000));
    EXPECT_TRUE(r.main.Messages().empty()) << r.main.Messages().front().toStdString();
    ASSERT_EQ(r.Warnings().size(), 1u);
    EXPECT_EQ(r.Warnings()[0], "\"Countdown Headset\" was disconnected. The recording goes on with silence in its place.");

    const ProbedFile file = ProbeMediaFile(r.Path(), false);
    ASSERT_EQ(file.streams.size(), 2u);
    EXPECT_NEAR(file.streams[0].endUs, 2000000, 300000);
    EXPECT_LT(std::llabs(file.streams[1].endUs - file.streams[0].endUs), 40000)
        << "picture ends at " << file.streams[0].endUs << ", sound at " << file.streams[1].endUs;
}

// A microphone mixed with the system sound and unplugged while recording:
// the sound runs to the stop with the system sound, and what the
// microphone gave before it went stays. Devices of several kinds, each
// gone with its module, at several moments.
struct UnplugCase
{
    const char* name;
    const char* kind;   // "sink": a null sink's monitor fed a tone; "sine": a sine source;
                        // "remap": a source remapped from a null sink's monitor fed a tone
    double unpluggedAt; // seconds into the recording
};

class MixedUnplugTest : public ::testing::TestWithParam<UnplugCase>
{
protected:
    ZvTest::PulseLock lock;
};

TEST_P(MixedUnplugTest, CostsOnlyTheMicrophonesOwnSound)
{
    const UnplugCase c = GetParam();
    const std::string suffix = std::to_string(::getpid());
    const double kSystemTone = 440.0, kMicTone = 1000.0;

    // The system sound: a device of its own playing a tone throughout.
    const std::string system = "zv_unplug_system_" + suffix;
    ZvTest::PulseModule systemSink("module-null-sink sink_name=" + system);
    ASSERT_TRUE(systemSink.Loaded());
    // Both tones are queued about a second ahead, which carries them over a
    // starved test thread.
    ZvTest::TonePlayer systemTone(system, kSystemTone, 0.3f, 44100, 43);
    ASSERT_TRUE(systemTone.Started());

    // The microphone, of the case's kind.
    const std::string micSink = "zv_unplug_micsink_" + suffix, mic = "zv_unplug_mic_" + suffix;
    std::unique_ptr<ZvTest::PulseModule> feed, source;
    std::unique_ptr<ZvTest::TonePlayer> micTone;
    std::string micUid = micSink;
    if (std::string(c.kind) == "sine") {
        source.reset(new ZvTest::PulseModule("module-sine-source source_name=" + mic + " rate=44100 frequency=1000"));
        micUid = mic;
    } else {
        feed.reset(new ZvTest::PulseModule("module-null-sink sink_name=" + micSink));
        ASSERT_TRUE(feed->Loaded());
        micTone.reset(new ZvTest::TonePlayer(micSink, kMicTone, 0.3f, 44100, 43));
        ASSERT_TRUE(micTone->Started());
        if (std::string(c.kind) == "remap") {
            source.reset(new ZvTest::PulseModule("module-remap-source source_name=" + mic + " master=" + micSink +
                                                 ".monitor"));
            micUid = mic;
        }
    }
    ZvTest::PulseModule& gone = source ? *source : *feed;
    ASSERT_TRUE(gone.Loaded());
    const AudioDeviceInfo systemDevice = ZvTest::WaitForDevice(system);
    const AudioDeviceInfo micDevice = ZvTest::WaitForDevice(micUid);
    ASSERT_FALSE(systemDevice.uid.empty());
    ASSERT_FALSE(micDevice.uid.empty());
    ZvTest::WakeSink(system);
    if (feed)
        ZvTest::WakeSink(micSink);

    Recording r({Corner(), Sound(systemDevice, "System Sound",
                                 {AudioDeviceInfoEx(micDevice, DEVICE_TYPE_MICROPHONE)})});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(r.controller.StartCapture());
    // The moments are the stimulus, not waits for a result.
    QThread::msleep(static_cast<unsigned long>(c.unpluggedAt * 1000));
    gone.Unload();
    QThread::msleep(2500);
    r.controller.StopCapture();
    ASSERT_TRUE(r.controller.WaitForStopComplete(30000));
    EXPECT_TRUE(r.main.Messages().empty()) << r.main.Messages().front().toStdString();
    EXPECT_EQ(r.Warnings().size(), 1u);

    const ProbedFile file = ProbeMediaFile(r.Path(), false);
    ASSERT_EQ(file.streams.size(), 2u);
    const long long videoEnd = file.streams[0].endUs, audioEnd = file.streams[1].endUs;
    std::printf("[ unplug ] %s: picture ends at %lld us, sound at %lld us\n", c.name, videoEnd, audioEnd);
    EXPECT_LT(std::llabs(audioEnd - videoEnd), 60000) << "picture ends at " << videoEnd << ", sound at " << audioEnd;

    // The tones are played by this loaded process and break up now and
    // then: each is looked for in quarter seconds, at its strongest. The
    // unplug comes no earlier than asked, and the recording hears of it
    // later still on a loaded machine.
    const ZvTest::DecodedSound sound = ZvTest::DecodeSound(r.Path());
    ASSERT_GT(sound.Frames(), 0u);
    const double end = audioEnd / 1e6, heard = r.WarnedAfter(started);
    const double micFirst = Strongest(sound, 0.0, 1.0, kMicTone);
    const double micLast = Strongest(sound, c.unpluggedAt - 1.0, c.unpluggedAt - 0.05, kMicTone);
    const double micAfter = Strongest(sound, heard + 1.0, end, kMicTone);
    const double systemLast = Strongest(sound, end - 1.0, end, kSystemTone);
    std::printf("[ unplug ] %s: heard at %.3f s; microphone %.3f first, %.3f last, %.3f after; system sound %.3f "
                "last\n",
                c.name, heard, micFirst, micLast, micAfter, systemLast);
    EXPECT_GT(micFirst, 0.03) << "the microphone's sound at the start is missing";
    EXPECT_GT(micLast, 0.03) << "the microphone's sound just before the unplug is missing; it is heard over "
                             << ZvTest::HeardOver(sound, end, kMicTone);
    EXPECT_LT(micAfter, 0.01);
    EXPECT_GT(systemLast, 0.03) << "the system sound does not last to the stop";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedUnplugTest,
    ::testing::Values(UnplugCase{"SinkMonitorAtOneSecond", "sink", 1.0},
                      UnplugCase{"SinkMonitorAtTwoSeconds", "sink", 2.0},
                      UnplugCase{"SinkMonitorAtFiveSeconds", "sink", 5.0},
                      UnplugCase{"SineSourceAtTwoSeconds", "sine", 2.0},
                      UnplugCase{"RemappedSourceAtTwoSeconds", "remap", 2.0}),
    [](const ::testing::TestParamInfo<UnplugCase>& i) { return std::string(i.param.name); });
