// The real Pindrel saving a recording from the review window while a file of
// the user's takes the save's name: a cancelled save leaves it, a finished one
// leaves it too and takes the next free name; and Save, Cancel, Save in quick
// succession, with the recording deleted after a save, saves one movie and
// deletes the recording only for it.
#include "RecorderUserFixture.h"

#include <QFileInfo>
#include <QSettings>

#ifdef ZV_RECORDER_HAS_PANEL
namespace {

const QByteArray kUsersMovie = "a small movie of the user's, to be left as it is";

std::string ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(unreadable)";
}

class RecorderSave : public RecorderUser
{
protected:
    // Clicks `button` until the log holds `logged` once more than before.
    void ClickUntilLogged(Recorder& recorder, const QRect& button, const QString& logged)
    {
        const int before = recorder.Log().count(logged);
        for (int i = 0; i < 5 && recorder.Log().count(logged) == before; ++i) {
            Click(button.center());
            QElapsedTimer clicked;
            for (clicked.start(); recorder.Log().count(logged) == before && clicked.elapsed() < 3000;)
                recorder.WaitForLog("\x01never", 20);
        }
        ASSERT_GT(recorder.Log().count(logged), before) << recorder.Log().toStdString();
    }

    // Cancel, the right-most word of the strip once the progress row has
    // taken the place of the row with Save.
    void ClickCancel(Recorder& recorder, xcb_window_t review, const QRect& save)
    {
        QRect cancel;
        QElapsedTimer shown;
        for (shown.start(); cancel.isNull() || cancel == save;) {
            ASSERT_LT(shown.elapsed(), 20000) << "no Cancel in the review window";
            cancel = RightmostText(Screenshot("pindrel-save-cancel"), ConvertStrip(review));
        }
        ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, cancel, "OnCancelButtonClicked"));
    }

    // The save's hidden file beside `name` (".name.XXXXXX.mp4"); empty when
    // none came within a minute.
    static QString WaitForHiddenFile(const QString& folder, const QString& name)
    {
        QElapsedTimer t;
        for (t.start(); t.elapsed() < 60000; QThread::msleep(20)) {
            const QStringList hidden = QDir(folder).entryList({"." + name + ".*.mp4"}, QDir::Files | QDir::Hidden);
            if (!hidden.isEmpty())
                return hidden.front();
        }
        return QString();
    }

    // Answers what the recorder says (Return) until only the capture panel is
    // left; what it said, in order.
    void AnswerUntilPanelOnly(Recorder& recorder, xcb_window_t panel, xcb_window_t review, const QString& shot,
                              std::vector<xcb_window_t>& answered)
    {
        QElapsedTimer saving;
        for (saving.start(); WindowsOf(recorder.Pid(), 0) != std::vector<xcb_window_t>{panel};) {
            ASSERT_LT(saving.elapsed(), 300000) << "the review window stays\n" << recorder.Log().toStdString();
            for (xcb_window_t w : WindowsOf(recorder.Pid(), 0)) {
                if (w == panel || w == review || std::find(answered.begin(), answered.end(), w) != answered.end())
                    continue;
                ASSERT_TRUE(WaitUntilDrawn(w, 20000));
                Screenshot(shot);
                PressInto(w, {}, kReturn);
                answered.push_back(w);
            }
            recorder.WaitForLog("\x01never", 100);
        }
    }
};

} // namespace

TEST_F(RecorderSave, AFileThatTakesTheSavesNameMeanwhileStaysWhetherTheSaveIsCancelledOrFinishes)
{
    Recorder recorder(env);
    xcb_window_t panel = XCB_WINDOW_NONE, review = XCB_WINDOW_NONE;
    QString project;
    qint64 recordedMs = 0;
    // Long enough that its save takes a while with the first preset (1920x1080).
    ASSERT_NO_FATAL_FAILURE(RecordToReview(recorder, 20000, panel, project, review, recordedMs));
    QRect save, edit;
    ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(review, "pindrel-save-name-review", save, edit));
    const QString name = QDir(project).dirName().remove(".zpnproj");
    const QString mp4 = SavedFile(project, "mp4");
    const QString results = QFileInfo(mp4).path();
    const QString users = home.filePath("users-movie.mp4");
    {
        QFile file(users);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kUsersMovie);
    }

    // Saving; the user's movie is copied to the save's name, then Cancel.
    ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, save, "OnConvertButtonClicked"));
    const QString hidden = WaitForHiddenFile(results, name);
    ASSERT_FALSE(hidden.isEmpty()) << "no hidden file of the save\n" << recorder.Log().toStdString();
    ASSERT_TRUE(QFile::copy(users, mp4));
    ASSERT_NO_FATAL_FAILURE(ClickCancel(recorder, review, save));
    EXPECT_TRUE(recorder.WaitForLog("the stopped run 1 has ended", 60000)) << recorder.Log().toStdString();
    EXPECT_EQ(kUsersMovie.toStdString(), ReadFile(mp4));
    EXPECT_FALSE(QFileInfo::exists(QDir(results).filePath(hidden))) << "the stopped save's file stays";
    ASSERT_FALSE(recorder.Log().contains("saved as '")) << recorder.Log().toStdString();

    // Saving again, now under the next name, which the user's movie takes too
    // before the save has finished: the movie gets the one after.
    ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, save, "OnConvertButtonClicked"));
    const QString second = QDir(results).filePath(name + "_1.mp4");
    ASSERT_FALSE(WaitForHiddenFile(results, name + "_1").isEmpty()) << recorder.Log().toStdString();
    ASSERT_TRUE(QFile::copy(users, second));
    std::vector<xcb_window_t> told;
    ASSERT_NO_FATAL_FAILURE(AnswerUntilPanelOnly(recorder, panel, review, "pindrel-save-other-name", told));
    EXPECT_EQ(kUsersMovie.toStdString(), ReadFile(mp4));
    EXPECT_EQ(kUsersMovie.toStdString(), ReadFile(second));
    const QString movie = QDir(results).filePath(name + "_2.mp4");
    const QString savedAs = QuotedAfter(recorder.Log(), "saved as '");
    EXPECT_EQ((name + "_2.mp4").toStdString(), QFileInfo(savedAs).fileName().toStdString());
    // The user was told which name the movie got.
    EXPECT_TRUE(recorder.Log().contains("_1.mp4' was taken while saving")) << recorder.Log().toStdString();
    EXPECT_FALSE(told.empty());
    EXPECT_EQ("h264", ProbeStream(movie, "v", "codec_name"));
    const QStringList probed = Probe(movie).split('\n');
    ASSERT_EQ(3, probed.size()) << movie.toStdString();
    EXPECT_NEAR(recordedMs / 1000.0, probed.last().toDouble(), 1.0);
    EXPECT_TRUE(QDir(results).entryList({"." + name + "*"}, QDir::Files | QDir::Hidden).isEmpty());

    QuitAfterReview(recorder);
}

// Save, Cancel and Save again at once, with the recording deleted after a
// save: whether the second Save comes before or after the stopped run has
// ended, it saves the one movie, and only then is the recording deleted.
TEST_F(RecorderSave, SaveCancelSaveSavesOneMovieBeforeTheRecordingGoes)
{
    {
        QSettings settings(home.filePath("config/Zolvex/Pindrelpindrel1.conf"), QSettings::IniFormat);
        settings.setValue("delete_project_after_conversion", true);
    }
    Recorder recorder(env);
    xcb_window_t panel = XCB_WINDOW_NONE, review = XCB_WINDOW_NONE;
    QString project;
    qint64 recordedMs = 0;
    ASSERT_NO_FATAL_FAILURE(RecordToReview(recorder, 10000, panel, project, review, recordedMs));
    QRect save, edit;
    ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(review, "pindrel-save-cancel-save", save, edit));

    ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, save, "OnConvertButtonClicked"));
    ASSERT_NO_FATAL_FAILURE(ClickCancel(recorder, review, save));
    ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, save, "OnConvertButtonClicked"));
    std::vector<xcb_window_t> told;
    ASSERT_NO_FATAL_FAILURE(AnswerUntilPanelOnly(recorder, panel, review, "pindrel-save-cancel-save-told", told));

    const QString mp4 = SavedFile(project, "mp4");
    EXPECT_FALSE(recorder.Log().contains("A conversion is running")) << recorder.Log().toStdString();
    EXPECT_TRUE(recorder.Log().contains("the stopped run 1 has ended")) << recorder.Log().toStdString();
    EXPECT_EQ(1, recorder.Log().count("saved as '")) << recorder.Log().toStdString();
    const QString savedAs = QuotedAfter(recorder.Log(), "saved as '");
    EXPECT_EQ(QFileInfo(mp4).fileName().toStdString(), QFileInfo(savedAs).fileName().toStdString());
    EXPECT_FALSE(recorder.Log().contains("was taken while saving")) << recorder.Log().toStdString();
    const QStringList probed = Probe(mp4).split('\n');
    const bool recordingKept = QFileInfo::exists(project + "video_1.zrec");
    EXPECT_TRUE(recordingKept || probed.size() == 3) << "the recording was deleted, and no movie saved";
    ASSERT_EQ(3, probed.size()) << mp4.toStdString() << "\n" << recorder.Log().toStdString();
    EXPECT_NEAR(recordedMs / 1000.0, probed.last().toDouble(), 1.0);
    // The movie was saved: the recording has gone, as set.
    EXPECT_FALSE(recordingKept) << recorder.Log().toStdString();

    QuitAfterReview(recorder);
}
#endif
