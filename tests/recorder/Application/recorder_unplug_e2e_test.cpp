// The real Pindrel recording the system sound and a microphone of the
// user's while the microphone is unplugged: only its own sound goes.
#include "RecorderProgramFixture.h"

#include "PulseTestSupport.h"
#include "../../support/decoded_sound.h"

#include <QSettings>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

const double kSystemTone = 440.0, kMicTone = 1000.0;

// The moment of the log's first line holding `text`, in seconds of its day
// (glog: "Lyyyymmdd hh:mm:ss.uuuuuu ..."); -1 without one.
double LoggedAt(const QString& log, const QString& text)
{
    const int at = log.indexOf(text);
    if (at < 0)
        return -1;
    const int line = log.lastIndexOf('\n', at) + 1;
    const QStringList time = log.mid(line, 40).section(' ', 1, 1).split(':');
    if (time.size() != 3)
        return -1;
    return time[0].toInt() * 3600.0 + time[1].toInt() * 60.0 + time[2].toDouble();
}

// The recorder's lines on its sound sources, for a failure's message.
std::string SoundLines(const QString& log)
{
    std::string lines;
    for (const QString& line : log.split('\n'))
        if (line.contains("Lost ") || line.contains("disconnected") || line.contains("SHIFT FROM START") ||
            line.contains("FIRST READ FROM") || line.contains("is gone") || line.contains("StartCapture()"))
            lines += line.toStdString() + "\n";
    return lines;
}

class RecorderUnplug : public RecorderProgram, public ::testing::WithParamInterface<int>
{
protected:
    RecorderUnplug() : RecorderProgram(QSize(1920, 1080)) {}
};

} // namespace

// The microphone is chosen beside the test's own microphone and the system
// sound; unplugged at the case's moment, the sound still runs to the stop
// with the system sound, and what the microphone gave before stays.
TEST_P(RecorderUnplug, AMicrophoneBesideTheSystemSoundCostsOnlyItsOwnSound)
{
    const int unplugMs = GetParam();
    // Recording the system sound moves the server's default output; it is
    // given back however the recorder ends.
    const std::string output = ZvTest::Pactl("get-default-sink");
    struct GiveBack
    {
        std::string sink;
        ~GiveBack()
        {
            if (!sink.empty())
                ZvTest::Pactl("set-default-sink " + sink);
        }
    } giveBack{QString::fromStdString(output).trimmed().toStdString()};
    const std::string sink = "zv_unplug_mic_" + std::to_string(::getpid());
    ZvTest::PulseModule mic("module-null-sink sink_name=" + sink + " sink_properties=device.description=UnplugMic");
    ASSERT_TRUE(mic.Loaded());
    ZvTest::TonePlayer micTone(sink, kMicTone, 0.3f, 44100, 43);
    ASSERT_TRUE(micTone.Started());
    // What the system plays reaches the system-sound device.
    ZvTest::TonePlayer systemTone("zv_sonvik", kSystemTone, 0.3f, 44100, 43);
    ASSERT_TRUE(systemTone.Started());
    {
        QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
        settings.setValue("user_audio_device_uids", QString::fromLatin1(QByteArray(sink.c_str()).toBase64()) + " ");
        settings.setValue("user_audio_device_enabled", true);
        settings.setValue("user_system_audio_enabled", true);
    }
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    ASSERT_EQ(1u, WindowsOf(recorder.Pid(), 20000).size());
    client->MovePointer(QPoint(1915, 1075));

    qint64 recordedMs = 0;
    const QString project = RecordFor(recorder, unplugMs + 4000, recordedMs, [&] {
        recorder.WaitForLog("\x01never", unplugMs);
        mic.Unload();
    });
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.Running());
    EXPECT_TRUE(recorder.Log().contains("\"UnplugMic\" was disconnected")) << recorder.Log().toStdString();

    const QString file = project + "video_1.zrec";
    ProbeCompleteRecording(recorder, file);
    const double picture = StreamEnd(file, "v"), sound = StreamEnd(file, "a");
    std::printf("[ unplug ] at %d ms: picture ends at %.3f s, sound at %.3f s of %.3f s recorded\n", unplugMs,
                picture, sound, recordedMs / 1000.0);
    EXPECT_NEAR(sound, picture, 0.1) << "picture ends at " << picture << " s, sound at " << sound << " s";

    // The tones are played by the test's process and break up now and then
    // on a loaded machine: each is looked for in quarter seconds.
    const ZvTest::DecodedSound decoded = ZvTest::DecodeSound(file.toStdString());
    ASSERT_GT(decoded.Frames(), 0u);
    // The unplug lies no earlier in the file than asked (the test may see
    // the start late), and before the recorder heard of it by its log.
    const double started = LoggedAt(recorder.Log(), "CaptureController::StartCapture()");
    const double told = LoggedAt(recorder.Log(), "\"UnplugMic\" was disconnected");
    ASSERT_GE(started, 0);
    ASSERT_GT(told, started);
    const double unplugged = told - started;
    const double micFirst = Strongest(decoded, 0.0, 1.0, kMicTone);
    const double micLast = Strongest(decoded, unplugMs / 1000.0 - 1.0, unplugMs / 1000.0 - 0.05, kMicTone);
    const double micAfter = Strongest(decoded, unplugged + 1.0, sound, kMicTone);
    std::printf("[ unplug ] heard of %.3f s into the file\n", unplugged);
    const double systemLast = Strongest(decoded, sound - 1.0, sound, kSystemTone);
    std::printf("[ unplug ] microphone %.3f first, %.3f last, %.3f after; system sound %.3f last\n", micFirst, micLast,
                micAfter, systemLast);
    EXPECT_GT(micFirst, 0.03) << "the microphone's sound at the start is missing";
    EXPECT_GT(micLast, 0.03) << "the microphone's sound just before the unplug is missing; it is heard over "
                             << ZvTest::HeardOver(decoded, sound, kMicTone) << "\n"
                             << SoundLines(recorder.Log());
    EXPECT_LT(micAfter, 0.01);
    EXPECT_GT(systemLast, 0.03) << "the system sound does not last to the stop";
}

INSTANTIATE_TEST_SUITE_P(Moments, RecorderUnplug, ::testing::Values(1000, 2000, 5000),
                         [](const ::testing::TestParamInfo<int>& i) { return "At" + std::to_string(i.param) + "ms"; });
#endif
