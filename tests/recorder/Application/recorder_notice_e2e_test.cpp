// The real Pindrel recording an area while its microphone is unplugged: what
// it tells the user about it, and what the recording shows meanwhile.
#include "RecorderProgramFixture.h"

#include "PulseTestSupport.h"

#include <QProcess>
#include <QSettings>

#include <unistd.h>

#include <algorithm>

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

class RecorderNotices : public RecorderProgram
{
protected:
    RecorderNotices() : RecorderProgram(QSize(1920, 1080)) {}

    // The window's title, as the window manager reads it.
    QString Title(xcb_window_t w)
    {
        xcb_connection_t* c = client->Connection();
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, client->Atom("_NET_WM_NAME"), client->Atom("UTF8_STRING"), 0, 256), nullptr);
        const QString title = p ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(p)),
                                                    xcb_get_property_value_length(p))
                                : QString();
        free(p);
        return title;
    }

    // The program's windows that are not in `before`.
    std::vector<xcb_window_t> NewWindows(Recorder& recorder, const std::vector<xcb_window_t>& before)
    {
        std::vector<xcb_window_t> added;
        for (xcb_window_t w : WindowsOf(recorder.Pid(), 0))
            if (std::find(before.begin(), before.end(), w) == before.end())
                added.push_back(w);
        return added;
    }
};

} // namespace

// The microphone is unplugged while the countdown shows: the recording
// starts all the same, without it, and says so once; its file has picture
// and sound from the start to the stop.
TEST_F(RecorderNotices, AMicrophoneUnpluggedInTheCountdownIsToldOnceAndTheRecordingGoesOn)
{
    const std::string sink = "zv_countdown_mic_" + std::to_string(::getpid());
    ZvTest::PulseModule mic("module-null-sink sink_name=" + sink + " sink_properties=device.description=CountdownMic");
    ASSERT_TRUE(mic.Loaded());
    {
        QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
        settings.setValue("user_audio_device_uids", QString::fromLatin1(QByteArray(sink.c_str()).toBase64()) + " ");
        settings.setValue("user_audio_device_enabled", true);
        settings.setValue("user_system_audio_enabled", false);
    }
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(1u, panel.size());
    client->MovePointer(QPoint(1915, 1075));

    // The countdown, like the frame around the area, bypasses the window
    // manager.
    const std::vector<xcb_window_t> overlays = WindowsOf(recorder.Pid(), 0, true);
    for (int i = 0; i < 5 && !recorder.Log().contains("show coundown window"); ++i) {
        Hotkey('2');
        recorder.WaitForLog("show coundown window", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("show coundown window")) << recorder.Log().toStdString();
    // The countdown on the screen, then the microphone goes.
    ASSERT_NE(XCB_WINDOW_NONE, NewCountdown(recorder.Pid(), overlays, 10000)) << "no countdown on the screen";
    Screenshot("pindrel-countdown-before-unplug");
    mic.Unload();

    ASSERT_TRUE(recorder.WaitForLog("SetStateCapture", 30000)) << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.Running()) << "exit code " << recorder.ExitCode() << "\n" << recorder.Log().toStdString();
    QElapsedTimer recording;
    recording.start();
    const auto notices = [&] {
        std::vector<xcb_window_t> found;
        for (xcb_window_t w : NewWindows(recorder, panel))
            if (Title(w) == "Recording")
                found.push_back(w);
        return found;
    };
    QElapsedTimer told;
    told.start();
    while (notices().empty() && told.elapsed() < 15000)
        recorder.WaitForLog("\x01never", 50);
    // A second notice of the same event would follow within moments.
    recorder.WaitForLog("\x01never", 1500);
    Screenshot("pindrel-notice-countdown-unplug");
    ASSERT_EQ(1u, notices().size()) << "one unplug, one notice\n" << recorder.Log().toStdString();
    EXPECT_TRUE(recorder.Log().contains("\"CountdownMic\" was disconnected")) << recorder.Log().toStdString();

    while (recording.elapsed() < 4000)
        recorder.WaitForLog("\x01never", 50);
    for (int i = 0; i < 5 && !recorder.Log().contains("deleteProject=0"); ++i) {
        Hotkey('2');
        recorder.WaitForLog("deleteProject=0", 10000);
    }
    const qint64 recordedMs = recording.elapsed();
    ASSERT_TRUE(recorder.WaitForLog("review window opens '", 60000)) << recorder.Log().toStdString();
    const QString project = QuotedAfter(recorder.Log(), "review window opens '");
    ASSERT_TRUE(WaitForCompleteReview(recorder)) << recorder.Log().toStdString();
    ASSERT_TRUE(recorder.Running());

    const QString file = project + "video_1.zrec";
    ProbeCompleteRecording(recorder, file);
    const double picture = StreamEnd(file, "v"), sound = StreamEnd(file, "a");
    EXPECT_NEAR(picture, recordedMs / 1000.0, 1.0) << "picture ends at " << picture;
    EXPECT_NEAR(sound, picture, 0.1) << "picture ends at " << picture << " s, sound at " << sound << " s";
}

TEST_F(RecorderNotices, AnUnpluggedMicrophoneIsToldOnceAndTheNoticeIsNotFilmed)
{
    // A microphone of this test's own, chosen in the settings; its system
    // sound stays off, so the server's default output stays as it is.
    const std::string sink = "zv_notice_mic_" + std::to_string(::getpid());
    ZvTest::PulseModule mic("module-null-sink sink_name=" + sink + " sink_properties=device.description=NoticeMic");
    ASSERT_TRUE(mic.Loaded());
    {
        QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
        settings.setValue("user_audio_device_uids", QString::fromLatin1(QByteArray(sink.c_str()).toBase64()) + " ");
        settings.setValue("user_audio_device_enabled", true);
        settings.setValue("user_system_audio_enabled", false);
    }
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    ASSERT_EQ(1u, WindowsOf(recorder.Pid(), 20000).size());

    // The standard area, 640 x 480 in the middle of the screen, shows a green
    // window of the user's and nothing else.
    const QRect area(640, 300, 640, 480);
    const QRgb green = qRgb(0, 255, 0);
    SolidWindow(*client, area.adjusted(-40, -40, 40, 40), 0x00ff00);
    client->MovePointer(QPoint(1915, 1075));

    const double unpluggedAt = 1.0;
    std::vector<xcb_window_t> notices;
    qint64 recordedMs = 0;
    const QString project = RecordFor(recorder, 4000, recordedMs, [&] {
        recorder.WaitForLog("\x01never", int(unpluggedAt * 1000));
        const std::vector<xcb_window_t> before = WindowsOf(recorder.Pid(), 0);
        mic.Unload();
        QElapsedTimer told;
        told.start();
        while (NewWindows(recorder, before).empty() && told.elapsed() < 15000)
            recorder.WaitForLog("\x01never", 50);
        // A second notice of the same event would follow within moments.
        recorder.WaitForLog("\x01never", 1500);
        Screenshot("pindrel-notice-while-recording");
        notices = NewWindows(recorder, before);
    });
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    ASSERT_EQ(1u, notices.size()) << "one event, one notice\n" << recorder.Log().toStdString();
    const QRect notice = Geometry(notices.front());
    EXPECT_FALSE(notice.intersects(area)) << "the notice lies over the recorded area at " << notice.x() << ","
                                          << notice.y();

    // What it told of is over with the recording: the review window is not
    // left under a notice of a recording that "goes on".
    const auto stillShown = [&] {
        const std::vector<xcb_window_t> now = WindowsOf(recorder.Pid(), 0);
        return std::find(now.begin(), now.end(), notices.front()) != now.end();
    };
    QElapsedTimer closing;
    closing.start();
    while (stillShown() && closing.elapsed() < 10000)
        recorder.WaitForLog("\x01never", 50);
    Screenshot("pindrel-notice-after-the-stop");
    EXPECT_FALSE(stillShown()) << "the notice stays open after the recording has stopped";

    // The frames after the unplug show what the screen shows there: the
    // user's window alone.
    const QString file = project + "video_1.zrec";
    ProbeCompleteRecording(recorder, file);
    int frames = 0;
    for (double seconds = unpluggedAt; seconds < recordedMs / 1000.0 - 0.3; seconds += 0.4, ++frames) {
        const QImage frame = FrameAt(file, seconds);
        ASSERT_EQ(area.size(), frame.size()) << seconds;
        int other = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                other += Near(frame.pixel(x, y), green, 64) ? 0 : 1;
        if (other > 0)
            frame.save(QString("%1/pindrel-notice-frame-%2s.png")
                           .arg(qEnvironmentVariable("ZV_SCREENSHOT_DIR", QDir::tempPath()))
                           .arg(seconds, 0, 'f', 1));
        EXPECT_EQ(0, other) << "pixels that are not the user's window at " << seconds << " s";
    }
    EXPECT_GE(frames, 3);
}
#endif
