// The real Pindrel saving a recording from the review window while a file of
// the user's takes the save's name: a cancelled save leaves it, a finished one
// leaves it too and takes the next free name; and Save, Cancel, Save in quick
// succession, with the recording deleted after a save, saves one movie and
// deletes the recording only for it.
#include "RecorderUserFixture.h"
#include "poll_until.h"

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
    // Cancel, the right-most word of the strip once the progress row has
    // taken the place of the row with Save.
    void ClickCancel(Recorder& recorder)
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
        QStringList hidden;
        ZvTest::PollUntil(
            [&] {
                hidden = QDir(folder).entryList({"." + name + ".*.mp4"}, QDir::Files | QDir::Hidden);
                return !hidden.isEmpty();
            },
            std::chrono::minutes(1), std::chrono::milliseconds(20));
        return hidden.isEmpty() ? QString() : hidden.front();
    }

    // A recording of about `ms` in the review window, with its Save found.
    void RecordToSave(Recorder& recorder, int ms, const QString& shot)
    {
        ASSERT_NO_FATAL_FAILURE(RecordToReview(recorder, ms, panel, project, review, recordedMs));
        QRect edit;
        ASSERT_NO_FATAL_FAILURE(FindSaveAndEdit(review, shot, save, edit));
    }

    xcb_window_t panel = XCB_WINDOW_NONE, review = XCB_WINDOW_NONE;
    QString project;
    qint64 recordedMs = 0;
    QRect save;
};

} // namespace

TEST_F(RecorderSave, AFileThatTakesTheSavesNameMeanwhileStaysWhetherTheSaveIsCancelledOrFinishes)
{
    Recorder recorder(env);
    // Long enough that its save takes a while with the first preset (1920x1080).
    ASSERT_NO_FATAL_FAILURE(RecordToSave(recorder, 20000, "pindrel-save-name-review"));
    const QString name = QDir(project).dirName().remove(".zpnproj");
    const QString mp4 = SavedFile(project, "mp4");
    const QString results = QFileInfo(mp4).path();
    const QString users = home.filePath("users-movie.mp4");
    {
        QFile file(users);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(kUsersMovie), kUsersMovie.size());
        ASSERT_TRUE(file.flush());
    }

    // Saving; the user's movie is copied to the save's name, then Cancel.
    ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, save, "OnConvertButtonClicked"));
    const QString hidden = WaitForHiddenFile(results, name);
    ASSERT_FALSE(hidden.isEmpty()) << "no hidden file of the save\n" << recorder.Log().toStdString();
    ASSERT_TRUE(QFile::copy(users, mp4));
    ASSERT_NO_FATAL_FAILURE(ClickCancel(recorder));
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
    ASSERT_NO_FATAL_FAILURE(AnswerUntilPanelOnly(recorder, panel, review, "pindrel-save-other-name", told, results,
                                                 300000));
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
    ASSERT_NO_FATAL_FAILURE(RecordToSave(recorder, 10000, "pindrel-save-cancel-save"));

    ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, save, "OnConvertButtonClicked"));
    ASSERT_NO_FATAL_FAILURE(ClickCancel(recorder));
    ASSERT_NO_FATAL_FAILURE(ClickUntilLogged(recorder, save, "OnConvertButtonClicked"));
    std::vector<xcb_window_t> told;
    ASSERT_NO_FATAL_FAILURE(AnswerUntilPanelOnly(recorder, panel, review, "pindrel-save-cancel-save-told", told,
                                                 QFileInfo(SavedFile(project, "mp4")).path(), 300000));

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
