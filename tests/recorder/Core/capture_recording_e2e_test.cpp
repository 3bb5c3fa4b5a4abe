// Whole recordings of the shared test screen and the test microphone:
// record, pause, resume, stop, then read the file back.
#include "AudioTestSupport.h"
#include "CaptureTestFakes.h"
#include "PulseTestSupport.h"
#include "media_file_probe.h"

#include "Core/CaptureController.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Utils/Audio/AudioDeviceManager.h"

#include <QElapsedTimer>
#include <QThread>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Zolvex::Pindrel;

namespace {

struct CodecCase
{
    int codecId;
    AVCodecID expected;
};

class RecordingTest : public ::testing::TestWithParam<CodecCase>
{
protected:
    void SetUp() override { Zolvex::Util::AudioDeviceManager::Instance().LoadDevices(); }

    ZvTest::PulseLock lock;
};

Provider MonitorArea()
{
    Provider p;
    p.type = DEVICE_TYPE_MONITOR;
    p.id = MacPindrelSource::GetCurrentDisplayID();
    p.rect = QRect(0, 0, 320, 240);
    return p;
}

Provider Microphone()
{
    const Zolvex::Util::AudioDeviceInfo mic = ZvTest::DeviceByUid("zv_mic");
    Provider p;
    p.type = DEVICE_TYPE_MICROPHONE;
    p.id = mic.id;
    p.uid = mic.uid;
    p.name = mic.name;
    return p;
}

} // namespace

TEST_P(RecordingTest, PausedSecondIsCutOutAndBothStreamsEndTogether)
{
    ZvTest::TonePlayer tone("zv_mic", 440.0);
    ASSERT_TRUE(tone.Started());
    ZvTest::FakeMainController main;
    auto project = boost::make_shared<ZvTest::FakeProject>();
    CaptureController controller(&main);

    CaptureSettings settings;
    settings.codecId = GetParam().codecId;
    settings.frameRate = 25;
    settings.frameWidth = 160;
    settings.frameHeight = 120;
    settings.audioQuality = Zolvex::Util::AUDIO_QUALITY_44100_STEREO;
    controller.Initialize(project, settings, {MonitorArea(), Microphone()});
    EXPECT_EQ(project->videoFiles, std::vector<std::string>{"video_1.zrec"});
    EXPECT_EQ(project->audioFiles, std::vector<std::string>{"video_1.zrec"});
    EXPECT_EQ(controller.GetEncodersImplList().size(), 2u);
    EXPECT_EQ(controller.GetCurrentProject(), project);

    // Woken now, not while recording: a suspended sink records nothing.
    ZvTest::WakeSink("zv_mic");
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(controller.StartCapture());
    // Inside the recording: from after the start to before the stop.
    QElapsedTimer inner;
    inner.start();
    EXPECT_FALSE(controller.StartCapture());
    const std::vector<boost::intrusive_ptr<ICaptureSource>> sources = controller.GetCaptureSources();
    ASSERT_EQ(sources.size(), 2u);
    ASSERT_TRUE(sources[0]->GetCaptureStartTime());
    // The sound keeps the recording's clock, which starts just before the screen.
    EXPECT_LT(std::llabs((sources[1]->GetCaptureStartTime() - sources[0]->GetCaptureStartTime()).Microseconds()),
              30000);
    controller.SetAudioVolume(50);

    QThread::msleep(1000);
    controller.PauseCapture();
    controller.PauseCapture();
    EXPECT_TRUE(controller.IsPaused());
    QElapsedTimer paused;
    paused.start();
    const long long atPause = controller.GetCaptureDuration().Milliseconds();
    QThread::msleep(1000);
    EXPECT_EQ(controller.GetCaptureDuration().Milliseconds(), atPause);
    controller.ResumeCapture();
    const long long pausedMs = paused.elapsed();
    EXPECT_FALSE(controller.IsPaused());
    QThread::msleep(1000);
    const long long recordedMs = controller.GetCaptureDuration().Milliseconds();
    const long long innerMs = inner.elapsed();
    controller.StopCapture();
    ASSERT_TRUE(controller.WaitForStopComplete(30000));
    const long long wallMs = wall.elapsed();
    // The recorded time lies between the time inside the recording and the
    // time including the start and stop calls, however long those took.
    EXPECT_GE(recordedMs + 20, innerMs - pausedMs);
    EXPECT_LE(recordedMs, wallMs - pausedMs + 20);
    EXPECT_GE(recordedMs, 2000);
    EXPECT_FALSE(controller.IsCapturing());
    EXPECT_EQ(controller.GetCaptureDuration().Microseconds(), 0);
    EXPECT_TRUE(controller.GetCaptureSources().empty());
    EXPECT_TRUE(main.Messages().empty());

    EXPECT_EQ(project->Files(), std::vector<std::string>{"video_1.zrec"});
    const ProbedFile file = ProbeMediaFile(project->GetProjectPath() + "video_1.zrec");
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.streams.size(), 2u);
    const ProbedStream& video = file.streams[0];
    const ProbedStream& audio = file.streams[1];
    EXPECT_EQ(video.codec, GetParam().expected);
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 120);
    EXPECT_EQ(video.decodeErrors, 0);
    EXPECT_EQ(audio.codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.decodeErrors, 0);
    // What was recorded, without the paused second.
    EXPECT_GE(file.durationUs, recordedMs * 1000 - 150000);
    EXPECT_LE(file.durationUs, (wallMs - pausedMs) * 1000 + 150000);
    EXPECT_GE(video.endUs, recordedMs * 1000 - 150000);
    EXPECT_LE(video.endUs, (wallMs - pausedMs) * 1000 + 150000);
    // The sound is kept or dropped in whole device buffers of 100 ms at the
    // pause, and the last frame lasts one frame period past the stop.
    EXPECT_LT(std::llabs(video.endUs - audio.endUs), 150000)
        << "video ends at " << video.endUs << ", audio at " << audio.endUs;
    // Frames came at the asked rate, less the pause.
    EXPECT_GT(video.packets, 20);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordingTest,
                         ::testing::Values(CodecCase{0, AV_CODEC_ID_H264}, CodecCase{1, AV_CODEC_ID_MJPEG}),
                         [](const ::testing::TestParamInfo<CodecCase>& info) {
                             return info.param.codecId == 0 ? std::string("H264") : std::string("Mjpeg");
                         });
