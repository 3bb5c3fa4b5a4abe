// Whole exports of a story built through the editor's own controllers:
// generated clips are opened, laid out with a crossfade and music, composed,
// and written with a preset; the files are read back with FFmpeg.
#include "ExportStoryFixture.h"

#include "../../../support/decoded_sound.h"
#include "../../../support/media_fixtures.h"
#include "../../../support/stand_in_opener.h"
#include "../../Story/StoryTestSupport.h"

#include "Stream/View.h"
#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/ExportDialog.h"
#include "application/export/ExportDialogForm.h"
#include "application/export/ExportResultDialog.h"
#include "application/export/ExportResultDialogForm.h"
#include "application/export/PresetProvider.h"
#include "application/export/Transcoder.h"
#include "application/export/TranscodingDialog.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"

#include <Zolvex/App/AlertBox.h>

#include "look_check.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// What the usage statistics are told of each export run: its start and how it ended.
class ExportRunLog : public Story::ExportStateView
{
public:
    ExportRunLog()
        : Message::Details::Agent("ExportRunLog")
    {
        Message::View<Story::ExportState>::subscribeObserverAdder();
    }
    std::vector<std::string> events;

protected:
    void exportStateChanged(const Story::ExportState* state, const Story::ExportState* old) override
    {
        if (state->isStarted && !old->isStarted)
            events.push_back("started");
        if (state->isFinished && !old->isFinished)
            events.push_back(state->isFailed ? "failed" : state->isAborted ? "aborted" : "finished");
    }
};

// Reads a file's sound as a player does, on a thread of its own, over and
// over: it uses its stream, stops, and uses it again.
class SoundPlayer : public Message::View<Stream::AudioObject>
{
public:
    SoundPlayer()
        : Message::Details::Agent("SoundPlayer")
    {
    }
    ~SoundPlayer()
    {
        stop();
        if (knows(&request))
            doRemove(&request);
    }

    void add(const Media::Audio* source)
    {
        request.source = source;
        request.isUsing = true;
        doAdd(&request, false);
    }
    void setUsing(bool value)
    {
        Stream::AudioObject next(request);
        next.isUsing = value;
        doChange(&request, &next);
    }
    void play()
    {
        boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> stream = request.impl;
        reading = std::thread([this, stream] {
            while (!done) {
                if (!stream->Read()) {
                    stream->RequestSeek(0, nullptr);
                    stream->DoSeek();
                }
            }
        });
    }
    void stop()
    {
        done = true;
        if (reading.joinable())
            reading.join();
    }

    Stream::AudioObject request;

private:
    std::atomic<bool> done{false};
    std::thread reading;
};

TEST_F(ExportStoryTest, MovieWithTheStorysSizeRateAndLength)
{
    Export::PresetProvider presets;
    presets.selectedPresetId = "mp4_h264_source";
    const QString output = path("movie.mp4");
    {
        Export::Transcoder transcoder;
        QSignalSpy progress(&transcoder, SIGNAL(progressChanged(int, int)));
        EXPECT_EQ(QString(), run(presets, output, transcoder));
        EXPECT_TRUE(transcoder.videoNeeded());
        EXPECT_TRUE(transcoder.audioNeeded());
        // Progress, when reported at all (a second-long export may end first), is a percentage.
        for (const QList<QVariant>& report : progress)
            EXPECT_TRUE(report.front().toInt() >= 0 && report.front().toInt() <= 100);
        // Asked for while exporting, given back afterwards.
        EXPECT_EQ(1u, story->storyComposition->videos.count(&transcoder.exportVideoFormat()));
    }
    EXPECT_EQ(0u, story->storyComposition->videos.size() - 1);

    const Probe p = probe(output);
    EXPECT_EQ(1, p.videoStreams);
    EXPECT_EQ(1, p.audioStreams);
    EXPECT_EQ(320, p.width);
    EXPECT_EQ(240, p.height);
    EXPECT_NEAR(25.0, av_q2d(p.frameRate), 0.01);
    EXPECT_NEAR(length() / 1000.0, p.seconds, 0.15);
    EXPECT_NEAR(length() / 40, p.frames, 1);
    EXPECT_NEAR(25.0, p.frames / p.seconds, 0.3);
}

TEST_F(ExportStoryTest, AudioPresetMakesOneEncoderAndASoundFile)
{
    Export::PresetProvider presets;
    presets.selectedPresetId = "audio_aac";
    const QString output = path("sound.m4a");
    {
        Export::Transcoder transcoder;
        EXPECT_EQ(QString(), run(presets, output, transcoder));
        EXPECT_FALSE(transcoder.videoNeeded());
        EXPECT_TRUE(transcoder.audioNeeded());
        EXPECT_EQ(0u, story->storyComposition->videos.count(&transcoder.exportVideoFormat()));
    }
    const Probe p = probe(output);
    EXPECT_EQ(0, p.videoStreams);
    EXPECT_EQ(1, p.audioStreams);
    EXPECT_NEAR(length() / 1000.0, p.seconds, 0.15);
}

// The same story exports the same sound, again and again: two MP4 runs
// and the AAC sound file decode to the same samples, and the mix of two
// 0.3 tones (a clip and the music) never comes near full scale.
TEST_F(ExportStoryTest, TheSameStoryExportsTheSameCleanSound)
{
    struct Run
    {
        const char* preset;
        const char* file;
    };
    const Run runs[] = {{"mp4_h264_source", "first.mp4"}, {"mp4_h264_source", "second.mp4"},
                        {"audio_aac", "sound.m4a"}};
    std::vector<ZvTest::DecodedSound> sounds;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.file);
        Export::PresetProvider presets;
        presets.selectedPresetId = r.preset;
        Export::Transcoder transcoder;
        ASSERT_EQ(QString(), run(presets, path(r.file), transcoder));
        sounds.push_back(ZvTest::DecodeSound(path(r.file).toStdString()));
        ASSERT_EQ(2u, sounds.back().channels.size());
        EXPECT_NEAR(length() / 1000.0, double(sounds.back().Frames()) / sounds.back().rate, 0.15);
        EXPECT_LT(ZvTest::Peak(sounds.back()), 0.8f);
    }
    for (std::size_t k = 1; k < sounds.size(); ++k) {
        SCOPED_TRACE(runs[k].file);
        ASSERT_EQ(sounds[0].Frames(), sounds[k].Frames());
        for (std::size_t c = 0; c < 2; ++c) {
            std::size_t differ = 0, first = 0;
            for (std::size_t i = 0; i < sounds[0].Frames(); ++i)
                if (sounds[0].channels[c][i] != sounds[k].channels[c][i] && !differ++)
                    first = i;
            EXPECT_EQ(0u, differ) << "channel " << c << " differs from " << double(first) / sounds[0].rate << " s";
        }
    }
}

// A player that stopped and plays the music again keeps its stream to
// itself: an export then decodes the music on a stream of its own.
TEST_F(ExportStoryTest, AnExportWhileAPlayerPlaysTheMusicAgainHasTheSameSound)
{
    Export::PresetProvider presets;
    presets.selectedPresetId = "mp4_h264_source";
    {
        Export::Transcoder transcoder;
        ASSERT_EQ(QString(), run(presets, path("alone.mp4"), transcoder));
    }
    const ZvTest::DecodedSound alone = ZvTest::DecodeSound(path("alone.mp4").toStdString());
    ASSERT_EQ(2u, alone.channels.size());

    const Story::Part* music = story->audioParts.front();
    ASSERT_TRUE(music->file && !music->file->audioTracks.empty());
    SoundPlayer player;
    player.add(music->file->audioTracks[0]);
    ASSERT_TRUE(ExportTest::waitFor([&] { return player.request.isAvailable && player.request.impl; }));
    player.setUsing(false);
    player.setUsing(true);
    ASSERT_TRUE(player.request.isAvailable && player.request.impl);
    player.play();
    {
        Export::Transcoder transcoder;
        ASSERT_EQ(QString(), run(presets, path("played.mp4"), transcoder));
    }
    player.stop();
    const ZvTest::DecodedSound played = ZvTest::DecodeSound(path("played.mp4").toStdString());
    ASSERT_EQ(alone.Frames(), played.Frames());
    EXPECT_LT(ZvTest::Peak(played), 0.8f);
    for (std::size_t c = 0; c < 2; ++c) {
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < alone.Frames(); ++i)
            if (alone.channels[c][i] != played.channels[c][i] && !differ++)
                first = i;
        EXPECT_EQ(0u, differ) << "channel " << c << " differs from " << double(first) / alone.rate << " s";
    }
}

TEST_F(ExportStoryTest, AFileThatCannotBeMadeFailsAndStops)
{
    Export::PresetProvider presets;
    presets.selectedPresetId = "mp4_h264_source";
    Export::Transcoder transcoder;
    // With the system's reason.
    const QString told = run(presets, path("missing/folder/movie.mp4"), transcoder);
    EXPECT_TRUE(told.startsWith("Can not create output file:<br>")) << told.toStdString();
    EXPECT_TRUE(told.contains("No such file or directory")) << told.toStdString();
}

TEST_F(ExportStoryTest, UnusableInputIsRefusedWithTheFirstReason)
{
    Export::PresetProvider presets;
    Export::Transcoder transcoder;
    Export::Transcoder::Data data;
    QString error;
    EXPECT_FALSE(transcoder.initialize(data, error));
    EXPECT_EQ(QString("No composition provided"), error);
    data.composition = story->storyComposition;
    EXPECT_FALSE(transcoder.initialize(data, error));
    EXPECT_EQ(QString("No export preset provided"), error);
    data.presetProvider = &presets;
    presets.selectedPresetId = "no_such_preset";
    EXPECT_FALSE(transcoder.initialize(data, error));
    EXPECT_EQ(QString("No export preset provided"), error);
    EXPECT_FALSE(transcoder.videoNeeded());
    EXPECT_EQ(0u, story->storyComposition->videos.count(&transcoder.exportVideoFormat()));
}

// The user's way: Start in the export dialog, the progress dialog runs to
// its end, the result dialog names the file.
TEST_F(ExportStoryTest, ThroughTheDialogs)
{
    const std::unique_ptr<ExportDialog> shown = showStory("Holiday");
    ExportDialog& dialog = *shown;
    QStringList seen;
    bool cancel = false;
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d == &dialog) {
            seen << "export";
            dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
        } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
            seen << "progress";
            if (cancel) {
                // Once the file is being written (a short export may report
                // no progress before it has written its first bytes).
                EXPECT_TRUE(ExportTest::waitFor(
                    [&] { return dialog.state()->progress > 0 || somethingWritten(path("Movies")); }, 60000));
                progress->reject();
            } else {
                EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
            }
        } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
            seen << "result" << result->windowTitle();
            result->accept();
        }
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
    EXPECT_EQ(QStringList({"export", "progress", "result", "Success"}), seen);
    const QString movie = QDir(path("Movies")).filePath("Holiday.mp4");
    EXPECT_EQ(movie, dialog.lastOutputPath());
    ASSERT_TRUE(QFileInfo::exists(movie));
    EXPECT_NEAR(length() / 1000.0, probe(movie).seconds, 0.15);
    EXPECT_TRUE(dialog.state()->isStarted);
    EXPECT_TRUE(dialog.state()->isFinished);
    EXPECT_FALSE(dialog.state()->isFailed);
    EXPECT_EQ("mp4_h264_source", dialog.state()->presetId);
    EXPECT_EQ(320, dialog.state()->width);

    // A cancelled run leaves no file and no result dialog.
    seen.clear();
    cancel = true;
    dialog.setProjectName("Cancelled");
    EXPECT_EQ(QDialog::Rejected, dialog.exec());
    EXPECT_EQ(QStringList({"export", "progress"}), seen);
    EXPECT_TRUE(dialog.state()->isAborted);
    EXPECT_FALSE(QFileInfo::exists(QDir(path("Movies")).filePath("Cancelled.mp4")));
}

// "Open output folder" on a desktop whose xdg-open finds nothing to show the
// folder with: a box says where the movie went.
TEST_F(ExportStoryTest, AMovieNoFileBrowserCanShowIsNamed)
{
    const StandInOpener failing(3);
    const std::unique_ptr<ExportDialog> shown = showStory("Shown");
    ExportDialog& dialog = *shown;
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d == &dialog) {
            dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
        } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
            EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
        } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
            EXPECT_FALSE(result->form()->openOutputCheckBox->isHidden());
            result->form()->openOutputCheckBox->setChecked(true);
            result->accept();
        }
    });
    QStringList told;
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        told << box.windowTitle() + ": " + box.text();
        return box.button(QMessageBox::Ok);
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
    const QString movie = QDir(path("Movies")).filePath("Shown.mp4");
    ASSERT_TRUE(QFileInfo::exists(movie));
    EXPECT_TRUE(ExportTest::waitFor([&] { return !told.isEmpty(); }, 10000));
    ASSERT_EQ(1, told.size()) << told.join("\n").toStdString();
    EXPECT_TRUE(told[0].startsWith("Can't show the file: ")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains('"' + movie + '"')) << told[0].toStdString();
    EXPECT_EQ(QStringList(path("Movies")), failing.Opened());
}

// Start, Cancel, then Start again in the same open dialog: the second run
// must neither wait on what the cancelled one left behind nor lose a frame.
TEST_F(ExportStoryTest, StartingAgainAfterACancelRunsAtOnce)
{
    const std::unique_ptr<ExportDialog> shown = showStory("Again");
    ExportDialog& dialog = *shown;
    const QString movie = QDir(path("Movies")).filePath("Again.mp4");
    const ExportRunLog runs;
    QStringList seen;
    qint64 secondRunMs = -1;
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d == &dialog) {
            QPushButton* start = dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok);
            start->click();
            ASSERT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.state()->isAborted);
            EXPECT_FALSE(QFileInfo::exists(movie));
            start->click();
        } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
            seen << "progress";
            if (seen.count("progress") == 1) {
                EXPECT_TRUE(ExportTest::waitFor(
                    [&] { return dialog.state()->progress > 0 || somethingWritten(path("Movies")); }, 60000));
                progress->reject();
                return;
            }
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 30000));
            secondRunMs = timer.elapsed();
        } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
            seen << "result" << result->windowTitle();
            result->accept();
        }
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
    EXPECT_EQ(QStringList({"progress", "progress", "result", "Success"}), seen);
    EXPECT_GE(secondRunMs, 0);
    EXPECT_LT(secondRunMs, 30000);
    EXPECT_FALSE(dialog.state()->isFailed);
    EXPECT_FALSE(dialog.state()->isAborted);
    EXPECT_TRUE(dialog.state()->isFinished);
    EXPECT_EQ((std::vector<std::string>{"started", "aborted", "started", "finished"}), runs.events);
    const Probe p = probe(movie);
    EXPECT_EQ(1, p.videoStreams);
    EXPECT_EQ(1, p.audioStreams);
    EXPECT_EQ(320, p.width);
    EXPECT_EQ(240, p.height);
    EXPECT_NEAR(length() / 1000.0, p.seconds, 0.15);
    EXPECT_NEAR(length() / 40, p.frames, 1);
}

// Over an existing movie the user agreed to replace: a run that is cancelled
// or fails leaves the old file with its bytes, and nothing beside it.
TEST_F(ExportStoryTest, AnUnfinishedRunKeepsTheFileItWouldReplace)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "failed");
        const std::unique_ptr<ExportDialog> shown = showStory("Old");
        ExportDialog& dialog = *shown;
        QDir().mkpath(path("Movies"));
        const QString movie = QDir(path("Movies")).filePath("Old.mp4");
        const QByteArray bytes("the user's own movie");
        {
            QFile f(movie);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QStringList seen;
        agreeToOverwrite(seen);
        Dialogs::setTestAnswerer([&](QDialog& d) {
            if (&d == &dialog) {
                dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
                dialog.reject();
            } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
                seen << "progress";
                // Once the new movie is being written, wherever that is.
                EXPECT_TRUE(ExportTest::waitFor(
                    [&] {
                        for (const QFileInfo& f : QDir(path("Movies")).entryInfoList(QDir::Files | QDir::Hidden))
                            if (f.size() > 0 && (f.fileName() != "Old.mp4" || f.size() != bytes.size()))
                                return true;
                        return false;
                    },
                    60000));
                if (cancel) {
                    progress->reject();
                } else {
                    // What the transcoder reports when the run breaks off.
                    progress->handleError("The disk went away");
                    EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
                }
            } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
                seen << "result" << result->windowTitle();
                result->accept();
            }
        });
        EXPECT_EQ(QDialog::Rejected, dialog.exec());
        EXPECT_EQ(cancel ? QStringList({"overwrite?", "progress"})
                         : QStringList({"overwrite?", "progress", "result", "Failure"}),
                  seen);
        QFile f(movie);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(bytes, f.readAll());
        EXPECT_EQ(QStringList({"Old.mp4"}), QDir(path("Movies")).entryList(QDir::Files | QDir::Hidden));
    }
}

// A clip of the story as the destination: the export would empty the file
// it reads. It is refused before anything is opened.
TEST_F(ExportStoryTest, AClipOfTheStoryIsNotADestination)
{
    Settings::setExportPath(dir.path());
    Settings::setOpenOutputAfterExport(false);
    ExportDialog dialog(nullptr);
    dialog.setStory(story);
    dialog.setProjectName("two");
    QFile clip(path("two.mkv"));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    clip.close();
    QStringList seen;
    agreeToOverwrite(seen);
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d == &dialog) {
            dialog.presets()->selectedPresetId = "mkv_h264_source";
            dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
            seen << dialog.form()->error->text();
            dialog.reject();
        } else {
            seen << d.metaObject()->className();
            d.reject();
        }
    });
    EXPECT_EQ(QDialog::Rejected, dialog.exec());
    ASSERT_EQ(1, seen.size());
    EXPECT_TRUE(seen[0].contains("\"two.mkv\" is used in this project")) << seen[0].toStdString();
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, clip.readAll());
}

// The buttons a user can press in the windows shown now, by their text.
QStringList pressableButtons()
{
    QStringList texts;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->window() == window && button->isVisible() && button->isEnabled())
                    texts << button->text().remove('&');
    texts.sort();
    return texts;
}

// The window and the windows shown over it, as they stand on the screen,
// kept in ZV_SCREENSHOT_DIR when that is set.
void keepScreen(QWidget* below, const QString& name)
{
    if (!qEnvironmentVariableIsSet("ZV_SCREENSHOT_DIR"))
        return;
    QList<QWidget*> shown{below};
    QRect area = below->geometry();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != below && window->isVisible()) {
            shown << window;
            area |= window->geometry();
        }
    QImage screen(area.size(), QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::darkGray);
    QPainter painter(&screen);
    for (QWidget* window : shown)
        painter.drawPixmap(window->geometry().topLeft() - area.topLeft(), window->grab());
    painter.end();
    screen.save(QDir(qEnvironmentVariable("ZV_SCREENSHOT_DIR")).filePath(name + ".png"));
}

// While the export works and when it tells its result, the export dialog
// shows nothing beside or under the boxes over it, no Start and no second
// Cancel; the movie is in place, complete, before the progress closes.
TEST_F(ExportStoryTest, TheDialogsDrawCleanlyAndTheFileIsInPlaceWhenTheProgressCloses)
{
    const std::unique_ptr<ExportDialog> shown = showStory("Clean");
    ExportDialog& dialog = *shown;
    const QString movie = QDir(path("Movies")).filePath("Clean.mp4");
    QStringList seen;
    bool inPlaceAtClose = false;
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d == &dialog) {
            EXPECT_EQ(LookCheck::Problems(&dialog).join("\n").toStdString(), "");
            dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
        } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
            seen << "progress";
            QObject::connect(progress, &QDialog::finished, [&]() { inPlaceAtClose = QFileInfo::exists(movie); });
            keepScreen(&dialog, "export-working");
            EXPECT_EQ(LookCheck::CoveredTexts(&dialog).join("\n").toStdString(), "");
            EXPECT_EQ(QStringList({"Cancel"}), pressableButtons());
            EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
        } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
            seen << "result" << result->windowTitle();
            keepScreen(&dialog, "export-success");
            EXPECT_EQ(LookCheck::CoveredTexts(&dialog).join("\n").toStdString(), "");
            EXPECT_EQ(QStringList({"OK"}), pressableButtons());
            result->accept();
        }
    });
    EXPECT_EQ(QDialog::Accepted, dialog.exec());
    EXPECT_EQ(QStringList({"progress", "result", "Success"}), seen);
    EXPECT_TRUE(inPlaceAtClose);
    EXPECT_NEAR(length() / 1000.0, probe(movie).seconds, 0.15);
}

// A full disk: the result says so in the system's words, with nothing shown
// as tags and no support address that does not exist.
TEST_F(ExportStoryTest, AFullDiskIsToldWithTheSystemsReason)
{
    const std::unique_ptr<ExportDialog> shown = showStory("Full");
    ExportDialog& dialog = *shown;
    QDir().mkpath(path("Movies"));
    // The movie's name leads to a device that is always full.
    ASSERT_TRUE(QFile::link("/dev/full", QDir(path("Movies")).filePath("Full.mp4")));
    QStringList seen;
    agreeToOverwrite(seen);
    QString told;
    Dialogs::setTestAnswerer([&](QDialog& d) {
        if (&d == &dialog) {
            dialog.form()->exportButtonBox->button(QDialogButtonBox::Ok)->click();
            dialog.reject();
        } else if (auto* progress = qobject_cast<TranscodingDialog*>(&d)) {
            seen << "progress";
            EXPECT_TRUE(ExportTest::waitFor([&] { return !progress->isVisible(); }, 120000));
        } else if (auto* result = qobject_cast<ExportResultDialog*>(&d)) {
            seen << "result" << result->windowTitle();
            told = result->form()->errorDescription->text();
            EXPECT_EQ(LookCheck::Problems(result).join("\n").toStdString(), "");
            EXPECT_TRUE(result->form()->supportInfo->isHidden());
            result->accept();
        }
    });
    EXPECT_EQ(QDialog::Rejected, dialog.exec());
    EXPECT_EQ(QStringList({"overwrite?", "progress", "result", "Failure"}), seen);
    EXPECT_TRUE(told.contains("No space left on device")) << told.toStdString();
    EXPECT_FALSE(told.contains("support")) << told.toStdString();
    EXPECT_TRUE(dialog.state()->isFailed);
    EXPECT_NE(std::string::npos, dialog.state()->errorMessage.find("No space left on device"));
}

} // namespace
