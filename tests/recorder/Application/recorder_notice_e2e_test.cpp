// The real Pindrel recording an area while its microphone is unplugged: what
// it tells the user about it, and what the recording shows meanwhile.
#include "RecorderProgramFixture.h"

#include "PulseTestSupport.h"

#include <QSettings>

#include <unistd.h>

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

// A window of the user's of one colour over `rect`, painted by the server.
void SolidWindow(XClient& x, const QRect& rect, uint32_t pixel)
{
    xcb_connection_t* c = x.Connection();
    const xcb_window_t top = x.CreateWindow(rect, true);
    const xcb_window_t fill = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, fill, top, 0, 0, rect.width(), rect.height(), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &pixel);
    xcb_map_window(c, fill);
    x.Sync();
}

class RecorderNotices : public RecorderProgram
{
protected:
    RecorderNotices() : RecorderProgram(QSize(1920, 1080)) {}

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
