// The real Pindrel program driven as a user would: drawing the capture area,
// saving a recording from the review window and handing it to the editor,
// which exports it; checked by what the recordings and saved files hold.
#include "RecorderUserFixture.h"
#include "poll_until.h"

#include <QFileInfo>
#include <QSettings>

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

QString ColourText(QRgb p)
{
    return QString("(%1,%2,%3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

// A window of the user's over `rect` in four solid quarters, red and green
// above, blue and white below. The server paints it by itself whenever it is
// uncovered, so it needs no painting of ours.
xcb_window_t QuartersWindow(XClient& x, const QRect& rect)
{
    xcb_connection_t* c = x.Connection();
    const xcb_window_t top = x.CreateWindow(rect, true);
    const int w = rect.width() / 2;
    const int h = rect.height() / 2;
    const QRect quarters[] = {QRect(0, 0, w, h), QRect(w, 0, rect.width() - w, h), QRect(0, h, w, rect.height() - h),
                              QRect(w, h, rect.width() - w, rect.height() - h)};
    const uint32_t pixels[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};
    for (int i = 0; i < 4; ++i) {
        const xcb_window_t part = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, part, top, quarters[i].x(), quarters[i].y(), quarters[i].width(),
                          quarters[i].height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL, &pixels[i]);
        xcb_map_window(c, part);
    }
    x.Sync();
    return top;
}

// The first position from `from` along `step` whose pixel is nearer `to` than
// `from`'s own colour; -1 when none is.
int FirstChange(const QImage& image, QPoint from, const QPoint& step, QRgb to)
{
    const QRgb start = image.pixel(from);
    auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    for (int i = 0; image.rect().contains(from); ++i, from += step)
        if (distance(image.pixel(from), to) < distance(image.pixel(from), start))
            return i;
    return -1;
}

} // namespace

TEST_F(RecorderUser, TheAreaDrawnIsTheAreaRecorded)
{
    Recorder recorder(env);
    ASSERT_TRUE(recorder.WaitForLog("Enter to main application loop", kStartMs)) << recorder.Log().toStdString();
    const std::vector<xcb_window_t> panel = WindowsOf(recorder.Pid(), 20000);
    ASSERT_EQ(panel.size(), 1u);

    // The user's window the area is drawn around: 320 x 241 in the middle of
    // the screen, where the countdown shows too; the panel goes below it.
    const QRect drawn(QPoint(880, 420), QPoint(1199, 660));
    QuartersWindow(*client, drawn);

    // The panel's select-area button is the one with the theme's red corners.
    const QRect button = WaitForColour(Geometry(panel.front()), qRgb(0xe0, 0x34, 0x2f), 2, 20, "pindrel-area-panel");
    ASSERT_FALSE(button.isNull()) << "no select-area button on the panel";
    for (int i = 0; i < 5 && !recorder.Log().contains("StartSelectCaptureArea"); ++i) {
        Click(button.center());
        recorder.WaitForLog("StartSelectCaptureArea", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("StartSelectCaptureArea")) << recorder.Log().toStdString();

    // The selection dims the desktop, the white quarter too.
    const QPoint whiteQuarter = drawn.bottomRight() - QPoint(drawn.width() / 4, drawn.height() / 4);
    const QRect dimmed = WaitForColour(QRect(whiteQuarter, QSize(1, 1)), qRgb(160, 160, 160), 40, 1,
                                       "pindrel-area-selection");
    ASSERT_FALSE(dimmed.isNull()) << "the selection does not cover the desktop\n" << recorder.Log().toStdString();
    EXPECT_TRUE(WindowsOf(recorder.Pid(), 0).empty()) << "the panel stays up while the user draws";

    client->MovePointer(drawn.topLeft());
    client->Button(1, true);
    client->MovePointer(drawn.center());
    // The pointer stops on the far edge, just past the area's last pixel.
    client->MovePointer(drawn.bottomRight() + QPoint(1, 1));
    client->Sync();
    // The drawn area shows undimmed inside the selection's frame.
    EXPECT_FALSE(WaitForColour(QRect(whiteQuarter, QSize(1, 1)), kWhite, 8, 1, "pindrel-area-drawing").isNull());
    client->Button(1, false);
    client->Sync();
    ASSERT_TRUE(recorder.WaitForLog("mode=1, currentMode=0", 20000)) << recorder.Log().toStdString();
    Screenshot("pindrel-area-chosen");
    // The pointer (which is recorded) goes out of the way.
    client->MovePointer(QPoint(1915, 1075));

    // While recording, the highlight marks the area from just outside; the
    // frame and its size label have gone.
    auto highlighted = [&] {
        const QRgb highlight = qRgb(255, 102, 51);
        const QPoint strips[] = {{drawn.left() - 1, drawn.center().y()},
                                 {drawn.right() + 1, drawn.center().y()},
                                 {drawn.center().x(), drawn.top() - 1},
                                 {drawn.center().x(), drawn.bottom() + 1}};
        QImage shot;
        auto allRed = [&] {
            return !shot.isNull() && std::all_of(std::begin(strips), std::end(strips), [&](const QPoint& p) {
                return Near(shot.pixel(p), highlight, 8);
            });
        };
        // The recording goes on until this returns, so the highlight has
        // all the time a loaded machine takes to draw it.
        EXPECT_TRUE(ZvTest::PollUntil(
            [&] {
                shot = Screenshot("pindrel-area-recording");
                return allRed();
            },
            std::chrono::seconds(20), std::chrono::milliseconds(50)))
            << "no highlight around the recorded area";
        EXPECT_TRUE(FindColour(shot, drawn.adjusted(-30, -30, 30, 30), qRgb(59, 176, 187), 10).isNull())
            << "the area frame is on screen while recording";
    };
    qint64 recordedMs = 0;
    const QString project = RecordFor(recorder, 3000, recordedMs, highlighted);
    ASSERT_FALSE(project.isEmpty()) << recorder.Log().toStdString();
    const QString file = project + "video_1.zrec";
    // Frames have even sides: the odd height loses its last row.
    ASSERT_EQ(QSize(320, 240), WaitForRecording(recorder, file)) << recorder.Log().toStdString();

    // From the first frame on (the countdown is gone by then) each quarter
    // reaches the frame's corners: the picture is neither shifted nor scaled.
    for (const double seconds : {0.0, recordedMs / 2000.0}) {
        const QImage frame = FrameAt(file, seconds);
        ASSERT_EQ(QSize(320, 240), frame.size()) << seconds;
        frame.save(QString("%1/pindrel-area-recorded-%2s.png")
                       .arg(qEnvironmentVariable("ZV_SCREENSHOT_DIR", QDir::tempPath()))
                       .arg(seconds, 0, 'f', 1));
        const struct
        {
            QPoint at;
            QRgb colour;
        } expected[] = {{{2, 2}, kRed},     {{80, 60}, kRed},    {{317, 2}, kGreen},   {{240, 60}, kGreen},
                        {{2, 237}, kBlue},  {{80, 180}, kBlue},  {{317, 237}, kWhite}, {{240, 180}, kWhite}};
        for (const auto& e : expected)
            EXPECT_TRUE(Near(frame.pixel(e.at), e.colour, 48)) << seconds << " s, " << e.at.x() << "," << e.at.y()
                                                                << ": " << ColourText(frame.pixel(e.at)).toStdString();
        // The quarters meet where they meet on the screen.
        EXPECT_NEAR(160, FirstChange(frame, QPoint(0, 60), QPoint(1, 0), kGreen), 2) << seconds;
        EXPECT_NEAR(120, FirstChange(frame, QPoint(80, 0), QPoint(0, 1), kBlue), 2) << seconds;
    }

    QuitAfterReview(recorder);
}
#endif

#ifdef ZV_RECORDER_HAS_PANEL
TEST_F(RecorderUser, ReviewWindowSavesTheRecordingAsMp4)
{
    Recorder recorder(env);
    xcb_window_t panel = XCB_WINDOW_NONE, review = XCB_WINDOW_NONE;
    QString project;
    qint64 recordedMs = 0;
    ASSERT_NO_FATAL_FAILURE(RecordToReview(recorder, 3000, panel, project, review, recordedMs));
    const QRect strip = ConvertStrip(review);

    // The preset list is the strip's wide dark field.
    QRect list;
    ASSERT_TRUE(ZvTest::PollUntil(
        [&] {
            list = WidestRun(Screenshot("pindrel-review-window"), strip, qRgb(0x1f, 0x20, 0x22), 2);
            return list.width() >= 200;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(50)))
        << "no preset list in the review window";
    const QRect listText = list.adjusted(0, -6, 0, 6);
    const QImage before = Screenshot("pindrel-review-window").copy(listText);

    // A click on it opens the preset pop-up, which the user closes again.
    auto popups = [&] {
        std::vector<xcb_window_t> found;
        for (xcb_window_t w : WindowsOf(recorder.Pid(), 0, true))
            if (Geometry(w).width() == 455)
                found.push_back(w);
        return found;
    };
    // A click or key the window was not yet taking is given again, after
    // long enough that one it took has shown its answer.
    auto waitForPopups = [&](bool shown) {
        return ZvTest::PollUntil([&] { return popups().empty() != shown; }, std::chrono::seconds(10),
                                 std::chrono::milliseconds(50));
    };
    for (int i = 0; i < 5 && !waitForPopups(true); ++i)
        Click(list.center());
    ASSERT_FALSE(popups().empty()) << "no preset pop-up";
    EXPECT_TRUE(QRect(QPoint(0, 0), Geometry(client->Root()).size()).contains(Geometry(popups().front())))
        << "the pop-up leaves the screen";
    // Looked at once its names are drawn.
    const QRect popupBox = Geometry(popups().front());
    ASSERT_TRUE(ZvTest::PollUntil(
        [&] { return !RightmostText(Screenshot("pindrel-review-preset-popup"), popupBox).isNull(); },
        std::chrono::seconds(20), std::chrono::milliseconds(50)))
        << "the pop-up's names are not drawn";
    for (int i = 0; i < 5 && !waitForPopups(false); ++i) {
        client->Key(client->Keycode(0xff1b), true);
        client->Key(client->Keycode(0xff1b), false);
        client->Sync();
    }
    ASSERT_TRUE(popups().empty());

    // The list keeps the keyboard: Home picks its first row, the MP4 preset of
    // the recording's own size.
    const uint32_t kHome = 0xff50;
    QImage after = before;
    for (int i = 0; i < 5 && after == before; ++i) {
        PressInto(review, {}, kHome);
        ZvTest::PollUntil(
            [&] { return (after = Screenshot("pindrel-review-mp4-chosen").copy(listText)) != before; },
            std::chrono::seconds(10), std::chrono::milliseconds(50));
    }
    ASSERT_NE(before, after) << "the preset list does not answer the keys";
    Screenshot("pindrel-review-mp4-chosen");

    // Save is the right-most word of the strip.
    const QRect save = RightmostText(Screenshot("pindrel-review-mp4-chosen"), strip);
    ASSERT_FALSE(save.isNull());
    for (int i = 0; i < 5 && !recorder.Log().contains("OnConvertButtonClicked"); ++i) {
        Click(save.center());
        recorder.WaitForLog("OnConvertButtonClicked", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("OnConvertButtonClicked")) << recorder.Log().toStdString();
    Screenshot("pindrel-review-saving");

    // Done, the review window closes and the capture panel is back.
    ASSERT_TRUE(WaitForPanelOnly(recorder, panel, 120000)) << "the review window stays\n"
                                                                   << recorder.Log().toStdString();
    const QString mp4 = SavedFile(project, "mp4");
    ASSERT_TRUE(QFileInfo(mp4).isFile()) << mp4.toStdString() << "\n" << recorder.Log().toStdString();
    EXPECT_EQ("h264", ProbeStream(mp4, "v", "codec_name"));
    EXPECT_EQ("aac", ProbeStream(mp4, "a", "codec_name"));
    EXPECT_EQ(QSize(640, 480), VideoSize(mp4)) << "not the original-size MP4 preset";
    const QStringList probed = Probe(mp4).split('\n');
    const QStringList recorded = Probe(project + "video_1.zrec").split('\n');
    ASSERT_EQ(3, probed.size());
    ASSERT_EQ(3, recorded.size());
    EXPECT_NEAR(recorded.last().toDouble(), probed.last().toDouble(), 0.2);
    EXPECT_NEAR(recordedMs / 1000.0, probed.last().toDouble(), 1.0);
    // Every frame decodes.
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-xerror", "-i", mp4, "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(0, decode.exitCode()) << decode.readAllStandardError().toStdString();

    QuitAfterReview(recorder);
}
#endif

#ifdef ZV_RECORDER_HAS_PANEL
TEST_F(RecorderUser, ClosingOrQuittingWhileSavingAsksAndKeepSavingFinishesTheFile)
{
    Recorder recorder(env);
    xcb_window_t panel = XCB_WINDOW_NONE, review = XCB_WINDOW_NONE;
    QString project;
    qint64 recordedMs = 0;
    // Long enough that saving it with the first preset (1920x1080) takes a while.
    ASSERT_NO_FATAL_FAILURE(RecordToReview(recorder, 10000, panel, project, review, recordedMs));
    QRect save, edit;
    ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(review, "pindrel-review-quit", save, edit));
    for (int i = 0; i < 5 && !recorder.Log().contains("OnConvertButtonClicked"); ++i) {
        Click(save.center());
        recorder.WaitForLog("OnConvertButtonClicked", 10000);
    }
    ASSERT_TRUE(recorder.WaitForLog("SetStateConvert", 10000)) << recorder.Log().toStdString();

    // While saving, the question `asker` asks shows over the review window;
    // Return answers with its default, Keep Saving, and both stay.
    auto keepSaving = [&](const QString& asker, const QString& shotName) {
        ASSERT_TRUE(recorder.WaitForLog(asker + ": saving at", 10000)) << recorder.Log().toStdString();
        std::vector<xcb_window_t> question;
        ZvTest::PollUntil([&] { return (question = WindowsOf(recorder.Pid(), 0)).size() >= 2; },
                          std::chrono::seconds(60), std::chrono::milliseconds(50));
        question.erase(std::remove(question.begin(), question.end(), review), question.end());
        ASSERT_EQ(question.size(), 1u) << "no question on screen";
        Screenshot(shotName);
        PressInto(question.front(), {}, kReturn);
        ASSERT_TRUE(recorder.WaitForLog(asker + ": keep saving", 10000)) << recorder.Log().toStdString();
        ZvTest::PollUntil([&] { return WindowsOf(recorder.Pid(), 0).size() <= 1; }, std::chrono::seconds(60),
                          std::chrono::milliseconds(50));
        EXPECT_EQ(std::vector<xcb_window_t>{review}, WindowsOf(recorder.Pid(), 0));
        EXPECT_FALSE(recorder.Log().contains("StopConvertion"));
    };

    // The window's close button while saving: a question, not a stopped save.
    CloseWindow(review);
    ASSERT_NO_FATAL_FAILURE(keepSaving("closeEvent(QCloseEvent *)", "pindrel-close-while-saving"));

    // Then Ctrl+Q: a question, and the program stays; the file is finished.
    PressInto(review, {kControlL}, kLetterQ);
    ASSERT_NO_FATAL_FAILURE(keepSaving("ConfirmQuit()", "pindrel-quit-while-saving"));
    EXPECT_TRUE(recorder.Running());
    ASSERT_TRUE(WaitForPanelOnly(recorder, panel, 240000)) << "the review window stays\n"
                                                                   << recorder.Log().toStdString();
    const QString mp4 = SavedFile(project, "mp4");
    const QStringList probed = Probe(mp4).split('\n');
    ASSERT_EQ(3, probed.size()) << mp4.toStdString() << "\n" << recorder.Log().toStdString();
    EXPECT_NEAR(recordedMs / 1000.0, probed.last().toDouble(), 1.0);

    QuitAfterReview(recorder);
}
#endif

#ifdef ZV_RECORDER_HAS_PANEL
// A top-level window's title, as the window manager shows it.
static QString WindowTitle(XClient& x, xcb_window_t w)
{
    xcb_connection_t* c = x.Connection();
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, x.Atom("_NET_WM_NAME"), x.Atom("UTF8_STRING"), 0, 256), nullptr);
    const QString title =
        p ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p))
          : QString();
    free(p);
    return title;
}

TEST_F(RecorderUser, EditHandsTheRecordingToTheEditorAsAClip)
{
    // The editor started by the recorder writes its log files here.
    const QString editorLogs = home.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(editorLogs));
    env.insert("TMPDIR", editorLogs);
    env.insert("GLOG_logbufsecs", "0");
    // The same user runs the same editor in another session (its own home,
    // runtime and temporary folders, and its own screen): the recording
    // neither goes to it nor waits for it.
    const QString other = home.filePath("other");
    QProcessEnvironment otherEnv = env;
    otherEnv.insert("QT_QPA_PLATFORM", "offscreen");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QString folder = other + "/" + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        otherEnv.insert(name, folder);
    }
    QProcess otherEditor;
    otherEditor.setProcessEnvironment(otherEnv);
    otherEditor.start(QFileInfo(ZV_PINDREL_EXECUTABLE).absolutePath() + "/Zolvex Dorun", QStringList());
    ASSERT_TRUE(otherEditor.waitForStarted(10000));
    qint64 otherPid = 0;
    const QString otherLogs = other + "/TMPDIR";
    ASSERT_TRUE(ZvTest::PollUntil([&] { return !EditorLog(otherLogs, &otherPid).isEmpty(); },
                                  std::chrono::seconds(120), std::chrono::milliseconds(100)))
        << "the other editor did not start: " << otherEditor.readAllStandardError().toStdString();
    Recorder recorder(env);
    xcb_window_t panel = XCB_WINDOW_NONE, review = XCB_WINDOW_NONE;
    QString project;
    qint64 recordedMs = 0;
    ASSERT_NO_FATAL_FAILURE(RecordToReview(recorder, 3000, panel, project, review, recordedMs));
    QRect save, edit;
    ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(review, "pindrel-review-edit", save, edit));
    for (int i = 0; i < 5 && !recorder.Log().contains("try add file"); ++i) {
        Click(edit.center());
        recorder.WaitForLog("try add file", 10000);
    }
    ASSERT_TRUE(recorder.Log().contains("try add file")) << recorder.Log().toStdString();

    // The editor starts with the recording; the user closes its new-project
    // dialog, and the recording becomes a clip on the storyboard.
    qint64 editor = 0;
    std::vector<xcb_window_t> editorWindows;
    ASSERT_NO_FATAL_FAILURE(EditorWithItsDialog(recorder, editorLogs, editor, editorWindows));
    // The editor has the file, but no project with it yet: no Retry so far.
    EXPECT_FALSE(recorder.Log().contains("file added success")) << recorder.Log().toStdString();
    Screenshot("pindrel-review-edit-waiting");
    auto area = [&](xcb_window_t w) { return Geometry(w).width() * Geometry(w).height(); };
    const xcb_window_t dialog = area(editorWindows[0]) < area(editorWindows[1]) ? editorWindows[0] : editorWindows[1];
    ASSERT_NO_FATAL_FAILURE(CloseEditorDialog(editor, dialog));
    const QString clip = QFileInfo(project + "video_1.zrec").fileName();
    auto isClip = [&](const QString& log) {
        for (const QString& line : log.split('\n'))
            if (line.contains("<StoryPart>") && line.contains("name: :" + clip + " duration: ")
                && !line.contains("duration: 0 "))
                return true;
        return false;
    };
    ASSERT_TRUE(ZvTest::PollUntil([&] { return isClip(EditorLog(editorLogs, &editor)); }, std::chrono::seconds(120),
                                  std::chrono::milliseconds(100)))
        << EditorLog(editorLogs, &editor).toStdString();
    Screenshot("dorun-recording-as-clip");
    // Now the review window shows the hand-off as done.
    EXPECT_TRUE(recorder.WaitForLog("file added success", 10000)) << recorder.Log().toStdString();
    Screenshot("pindrel-review-edit-done");

    // The user exports the story: File > Save Movie to Media File (Alt+F, M)
    // opens the export dialog, whose first tab and preset are MP4 at the
    // project's size, saved to the default export folder under the name of
    // the project.
    const uint32_t kAltL = 0xffe9;
    auto title = [&](xcb_window_t w) { return WindowTitle(*client, w); };
    const xcb_window_t editorWindow = WindowsOf(editor, 0).front();
    auto menus = [&] { return WindowsOf(editor, 0, true); };
    for (int i = 0; i < 10 && WindowsOf(editor, 0).size() < 2; ++i) {
        // A menu left open by a try that missed is closed first.
        for (int j = 0; j < 3 && !menus().empty(); ++j) {
            PressInto(editorWindow, {}, 0xff1b);
            ZvTest::PollUntil([&] { return menus().empty(); }, std::chrono::seconds(10),
                              std::chrono::milliseconds(50));
        }
        PressInto(editorWindow, {kAltL}, 'f');
        if (!ZvTest::PollUntil([&] { return !menus().empty(); }, std::chrono::seconds(10),
                               std::chrono::milliseconds(50)))
            continue;
        // The open menu has the keyboard.
        client->Key(client->Keycode('m'), true);
        client->Key(client->Keycode('m'), false);
        client->Sync();
        ZvTest::PollUntil([&] { return WindowsOf(editor, 0).size() >= 2; }, std::chrono::seconds(20),
                          std::chrono::milliseconds(50));
    }
    editorWindows = WindowsOf(editor, 0);
    ASSERT_EQ(2u, editorWindows.size()) << "no export dialog\n" << EditorLog(editorLogs, &editor).toStdString();
    const xcb_window_t exportDialog = editorWindows[0] == editorWindow ? editorWindows[1] : editorWindows[0];
    EXPECT_EQ("Export", title(exportDialog));
    // Its labels are drawn before the user reads them.
    ASSERT_TRUE(ZvTest::PollUntil(
        [&] { return !RightmostText(Screenshot("dorun-export-dialog"), Geometry(exportDialog)).isNull(); },
        std::chrono::seconds(20), std::chrono::milliseconds(100)))
        << "the export dialog's labels are not drawn";

    // Return starts it: the progress dialog, then the result, show over it.
    for (int i = 0; i < 5 && WindowsOf(editor, 0).size() < 3; ++i) {
        PressInto(exportDialog, {}, kReturn);
        ZvTest::PollUntil([&] { return WindowsOf(editor, 0).size() >= 3; }, std::chrono::seconds(20),
                          std::chrono::milliseconds(50));
    }
    ASSERT_GE(WindowsOf(editor, 0).size(), 3u) << "the export does not start\n"
                                               << EditorLog(editorLogs, &editor).toStdString();
    Screenshot("dorun-export-running");
    const QString movies = home.filePath("Zolvex/Zolvex Library");
    auto result = [&] {
        for (xcb_window_t w : WindowsOf(editor, 0))
            if (title(w) == "Success" || title(w) == "Failure")
                return w;
        return xcb_window_t(0);
    };
    ASSERT_TRUE(ZvTest::PollUntil([&] { return result() != 0; }, std::chrono::seconds(300),
                                  std::chrono::milliseconds(100)))
        << "no export result\n" << EditorLog(editorLogs, &editor).toStdString();
    const xcb_window_t resultDialog = result();
    Screenshot("dorun-export-result");
    ASSERT_EQ("Success", title(resultDialog)) << EditorLog(editorLogs, &editor).toStdString();
    const QStringList written = QDir(movies).entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(1, written.size()) << movies.toStdString() << ": " << written.join(", ").toStdString();
    const QString movie = QDir(movies).filePath(written.front());

    // Escape closes the result (without opening the folder), and with it the
    // export dialog.
    for (int i = 0; i < 10 && WindowsOf(editor, 0).size() > 1; ++i) {
        PressInto(result() ? result() : resultDialog, {}, 0xff1b);
        ZvTest::PollUntil([&] { return WindowsOf(editor, 0).size() <= 1; }, std::chrono::seconds(10),
                          std::chrono::milliseconds(50));
    }
    EXPECT_EQ(1u, WindowsOf(editor, 0).size()) << "the export dialogs stay";

    // The movie plays: H.264 picture, AAC sound when the recording has sound,
    // as long as the recording, every frame decodable.
    const QStringList recorded = Probe(project + "video_1.zrec").split('\n');
    const QStringList probed = Probe(movie).split('\n');
    ASSERT_GE(recorded.size(), 2);
    ASSERT_EQ(recorded.size(), probed.size()) << Probe(movie).toStdString();
    EXPECT_EQ("h264", ProbeStream(movie, "v", "codec_name"));
    if (recorded.size() == 3)
        EXPECT_EQ("aac", ProbeStream(movie, "a", "codec_name"));
    // The picture takes the project's size, which need not be the recording's.
    EXPECT_FALSE(VideoSize(movie).isEmpty());
    EXPECT_NEAR(recorded.last().toDouble(), probed.last().toDouble(), 0.25);
    EXPECT_NEAR(recordedMs / 1000.0, probed.last().toDouble(), 1.0);
    QProcess decode;
    decode.start("ffmpeg", {"-v", "error", "-xerror", "-i", movie, "-f", "null", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(0, decode.exitCode()) << decode.readAllStandardError().toStdString();

    ::kill(pid_t(editor), SIGKILL);
    QuitAfterReview(recorder);
    EXPECT_NE(otherPid, editor);
    EXPECT_EQ(QProcess::Running, otherEditor.state());
    EXPECT_FALSE(EditorLog(otherLogs, &otherPid).contains("File handed over"));
    otherEditor.kill();
    otherEditor.waitForFinished(10000);
}
#endif

#ifdef ZV_RECORDER_HAS_PANEL
// With "Delete temporary video files after conversion" ticked, Save deletes
// the recording, unless the editor has taken it: then it stays, also when a
// later review window on it (Open Captured File) saves it again, and the
// notice of each save says why.
TEST_F(RecorderUser, SavingDeletesTheRecordingUnlessTheEditorTookIt)
{
    const QString editorLogs = home.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(editorLogs));
    env.insert("TMPDIR", editorLogs);
    env.insert("GLOG_logbufsecs", "0");
    {
        QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
        settings.setValue("delete_project_after_conversion", true);
    }
    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "the editor took it" : "no editor");
        Recorder recorder(env);
        xcb_window_t panel = XCB_WINDOW_NONE, review = XCB_WINDOW_NONE;
        QString project;
        qint64 recordedMs = 0;
        ASSERT_NO_FATAL_FAILURE(RecordToReview(recorder, 3000, panel, project, review, recordedMs));
        QRect save, edit;
        ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(review, "pindrel-keep-review", save, edit));
        qint64 editor = 0;
        if (edited) {
            for (int i = 0; i < 5 && !recorder.Log().contains("try add file"); ++i) {
                Click(edit.center());
                recorder.WaitForLog("try add file", 10000);
            }
            // The editor starts with the recording; the user closes its
            // new-project dialog, and the recording goes into its project.
            std::vector<xcb_window_t> editorWindows;
            ASSERT_NO_FATAL_FAILURE(EditorWithItsDialog(recorder, editorLogs, editor, editorWindows));
            auto area = [&](xcb_window_t w) { return Geometry(w).width() * Geometry(w).height(); };
            const xcb_window_t dialog =
                area(editorWindows[0]) < area(editorWindows[1]) ? editorWindows[0] : editorWindows[1];
            ASSERT_NO_FATAL_FAILURE(CloseEditorDialog(editor, dialog));
            // Delete has turned into Retry.
            ASSERT_TRUE(recorder.WaitForLog("file added success", 60000)) << recorder.Log().toStdString();
            ASSERT_TRUE(WaitUntilDrawn(review, 20000));
            Screenshot("pindrel-keep-handed");
        }

        // Save, then what the recorder tells is answered until the review
        // window has closed: the notice of the saved file, a feedback prompt.
        auto saveFrom = [&](xcb_window_t shown, const QRect& button, const QString& shot,
                            std::vector<xcb_window_t>& answered) {
            ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, button, "OnConvertButtonClicked"));
            ASSERT_NO_FATAL_FAILURE(AnswerUntilPanelOnly(recorder, panel, shown, shot, answered,
                                                         QFileInfo(SavedFile(project, "mp4")).path(), 120000));
        };
        std::vector<xcb_window_t> answered;
        ASSERT_NO_FATAL_FAILURE(
            saveFrom(review, save, edited ? "pindrel-keep-notice" : "pindrel-save-told", answered));
        const QString kept = "the recording was handed to the editor, kept in '" + project + "'";
        EXPECT_EQ(edited, recorder.Log().contains(kept)) << recorder.Log().toStdString();
        EXPECT_EQ(edited, recorder.Log().count("the recording was handed to the editor") == 1);
        if (edited)
            EXPECT_GE(answered.size(), 1u) << "no notice after the save";
        if (edited) {
            // Capture > Open Captured File on the same recording while the
            // editor still runs: a new review window saves it again, and
            // the recording stays again.
            const QString opened = "review window opens '" + project + "'";
            const int opens = recorder.Log().count(opened);
            ASSERT_NO_FATAL_FAILURE(OpenCapturedFile(recorder, panel, QDir(project).dirName()));
            QElapsedTimer opening;
            for (opening.start(); recorder.Log().count(opened) == opens;) {
                ASSERT_LT(opening.elapsed(), 120000) << recorder.Log().toStdString();
                recorder.WaitForLog("\x01never", 100);
            }
            const xcb_window_t again = OneWindowOtherThan(recorder.Pid(), panel);
            ASSERT_NE(again, XCB_WINDOW_NONE) << "no review window on screen";
            ASSERT_TRUE(WaitUntilDrawn(again, 20000)) << "the review window is not drawn";
            QRect saveAgain, editAgain;
            ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(again, "pindrel-keep-reopened", saveAgain, editAgain));
            std::vector<xcb_window_t> answeredAgain;
            ASSERT_NO_FATAL_FAILURE(saveFrom(again, saveAgain, "pindrel-keep-notice-again", answeredAgain));
            EXPECT_EQ(2, recorder.Log().count(kept)) << recorder.Log().toStdString();
            EXPECT_GE(answeredAgain.size(), 1u) << "no notice after the second save";
        }
        // The saved file is there; the recording stays only when the editor has it.
        QDir results(project);
        ASSERT_TRUE(results.cdUp() && results.cdUp());
        const QString name = QDir(project).dirName().remove(".zpnproj");
        const QStringList saved = results.entryList({name + ".*"}, QDir::Files);
        ASSERT_EQ(1, saved.size()) << results.path().toStdString();
        EXPECT_FALSE(Probe(results.filePath(saved.front())).isEmpty());
        if (edited) {
            const QStringList savedAgain = results.entryList({name + "_1.*"}, QDir::Files);
            ASSERT_EQ(1, savedAgain.size()) << results.path().toStdString();
            EXPECT_FALSE(Probe(results.filePath(savedAgain.front())).isEmpty());
        }
        EXPECT_EQ(edited, QFileInfo::exists(project + "video_1.zrec")) << recorder.Log().toStdString();
        EXPECT_EQ(edited, !recorder.Log().contains("delete project '" + project)) << recorder.Log().toStdString();
        if (edited) {
            const QStringList probed = Probe(project + "video_1.zrec").split('\n');
            ASSERT_GE(probed.size(), 2);
            EXPECT_NEAR(recordedMs / 1000.0, probed.last().toDouble(), 1.0);
            ::kill(pid_t(editor), SIGKILL);
        }
        QuitAfterReview(recorder);
    }
}
#endif
