// A story built through the editor's own controllers for whole exports:
// two generated clips under a crossfade and music, composed; and a reading
// of an exported file with FFmpeg.
#pragma once

#include "ExportSupport.h"

#include "../../../support/media_fixtures.h"
#include "../../Story/StoryTestSupport.h"

#include "application/Settings/Settings.h"
#include "application/dialogs/ModalRun.h"
#include "application/export/ExportDialog.h"
#include "application/export/PresetProvider.h"
#include "application/export/Transcoder.h"
#include "libraries/logic/Composition/Controller.h"
#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"

#include <Zolvex/App/AlertBox.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

// The results of probe(); every field keeps its zero default when the file cannot be opened.
struct Probe
{
    // With several video streams, width, height and frame rate come from the last one the loop
    // meets.
    int videoStreams = 0, audioStreams = 0;
    int width = 0, height = 0;
    // Taken from the stream's r_frame_rate; it stays {0, 1} when the file has no video.
    AVRational frameRate{0, 1};
    // The container's duration in seconds, or 0 when it reports none or a non-positive one.
    double seconds = 0;
    // The packets read for the chosen video stream, not decoded frames; the tests compare this
    // with length() / 40, the frame count at 25 fps.
    long long frames = 0;
};

// Reads the whole file back, counting the picture's packets.
inline Probe probe(const QString& path)
{
    Probe p;
    AVFormatContext* in = nullptr;
    // An unopenable file gives the zero Probe, and there is no context to close.
    if (avformat_open_input(&in, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return p;
    // The result is ignored: on failure the stream parameters stay as the header gave them.
    avformat_find_stream_info(in, nullptr);
    int video = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters* c = in->streams[i]->codecpar;
        if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++p.videoStreams;
            video = int(i);
            p.width = c->width;
            p.height = c->height;
            p.frameRate = in->streams[i]->r_frame_rate;
        } else if (c->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++p.audioStreams;
        }
    }
    // The duration is in AV_TIME_BASE units (microseconds), so 4200000 becomes 4.2 s.
    p.seconds = in->duration > 0 ? in->duration / double(AV_TIME_BASE) : 0;
    AVPacket* packet = av_packet_alloc();
    // Reads to the end or the first error. Unreferencing each packet lets the one allocation be
    // reused.
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == video)
            ++p.frames;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Frees the context and sets `in` back to null.
    avformat_close_input(&in);
    return p;
}

// Each test gets fresh media files, controllers and a story, and TearDown drops them in reverse
// order.
class ExportStoryTest : public ExportTest::Fixture
{
protected:
    void SetUp() override
    {
        ExportTest::Fixture::SetUp();
        MediaFixtures::Video v;
        v.frames = 75; // 3 s at 25 fps
        MediaFixtures::Audio a;
        // 144000 samples are 3 s at 48000 per second, the rate the music's length is written in,
        // so the sound matches the 75 frames.
        a.samples = 144000;
        MediaFixtures::Write(path("one.mkv").toStdString(), &v, &a);
        // The second clip reuses the same lengths, but with a different flat picture, so the two
        // clips can be told apart.
        v.flatLuma = 200;
        MediaFixtures::Write(path("two.mkv").toStdString(), &v, &a);
        MediaFixtures::Audio music;
        // 8 s of music, longer than any story length the checks below allow.
        music.samples = 48000 * 8;
        MediaFixtures::Write(path("music.mka").toStdString(), nullptr, &music);

        synchronizer.reset(new Connection::Synchronizer());
        factory.reset(new Core::ExecutorFactory());
        tasks.reset(new Task::Controller());
        // The media controller takes the one factory for all three of its executors.
        media.reset(new Media::Controller(factory.get(), factory.get(), factory.get()));
        compositions.reset(new Composition::Controller());
        stories.reset(new Story::Controller());
        document.reset(new StoryTest::Document());
        story = document->create();
        {
            // The braces end the edit object before any part is added.
            auto chain = document->edit(story);
            chain->width = 320;
            chain->height = 240;
            chain->frameRateN = 25;
            chain->frameRateD = 1;
            chain->transitionsDescription.hasTransitions = true;
            chain->transitionsDescription.permittedTransitions = {"Crossfade"};
            // 1000, in the milliseconds that length() also uses, so a crossfade may last up to 1
            // s.
            chain->transitionsDescription.maxDuration = 1000;
        }
        document->addPart(story, Story::Part::storyboardPart, 0, path("one.mkv"));
        document->addPart(story, Story::Part::storyboardPart, 1, path("two.mkv"));
        document->addPart(story, Story::Part::musicPart, 0, path("music.mka"));
        // The parts are filled in asynchronously, so this polls until both clips and the music
        // have durations and ranges and the composition has a length.
        ASSERT_TRUE(ExportTest::waitFor([&] {
            if (story->parts.size() != 2 || story->audioParts.size() != 1)
                return false;
            for (const Story::Part* p : story->parts)
                if (!p->duration || !p->storyRange)
                    return false;
            return story->audioParts.front()->duration && length() > 0;
        }));
        ASSERT_TRUE(story->storyComposition);
        // Two 3 s clips that overlap under a crossfade.
        EXPECT_GT(length(), 3000);
        // For example, two 3000 ms clips under a 1000 ms crossfade would give 5000.
        EXPECT_LT(length(), 6000);
    }

    void TearDown() override
    {
        // Clears answerers a test may have set, since they capture locals of that test.
        Dialogs::setTestAnswerer(nullptr);
        Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
        // story is null if SetUp stopped before create().
        if (story)
            document->remove(story);
        document.reset();
        stories.reset();
        compositions.reset();
        media.reset();
        tasks.reset();
        factory.reset();
        synchronizer.reset();
        ExportTest::Fixture::TearDown();
    }

    // dir belongs to ExportTest::Fixture.
    QString path(const char* name) const { return dir.filePath(name); }

    // The export dialog on the story, writing into "Movies" and opening
    // nothing after the export (the dialog reads both when it is built).
    std::unique_ptr<ExportDialog> showStory(const char* projectName)
    {
        Settings::setExportPath(path("Movies"));
        Settings::setOpenOutputAfterExport(false);
        std::unique_ptr<ExportDialog> dialog(new ExportDialog(nullptr));
        dialog->setStory(story);
        dialog->setProjectName(projectName);
        return dialog;
    }
    // Every "Overwrite?" is answered Yes and noted in `seen`.
    static void agreeToOverwrite(QStringList& seen)
    {
        // seen is captured by reference, so it must outlive every alert until TearDown clears the
        // answerer.
        Zolvex::App::AlertBox::SetTestAnswerer([&seen](QMessageBox& box) -> QAbstractButton* {
            seen << "overwrite?";
            return box.button(QMessageBox::Yes);
        });
    }

    // Whether any file in the folder, hidden ones included, has bytes yet.
    bool somethingWritten(const QString& folder) const
    {
        // Hidden files are listed too, so a file whose name begins with a dot also counts.
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.size() > 0)
                return true;
        return false;
    }
    long long length() const
    {
        const Composition::Object* c = story->storyComposition;
        // Gives 0 while there is no composition or range, which the SetUp wait relies on.
        return c && c->range ? c->range->to - c->range->from : 0;
    }

    // Runs one export of the story to its end; the failure text, if any.
    QString run(Export::PresetProvider& presets, const QString& output, Export::Transcoder& transcoder)
    {
        return ExportTest::run(story->storyComposition, presets, output, transcoder);
    }

    std::unique_ptr<Connection::Synchronizer> synchronizer;
    std::unique_ptr<Core::ExecutorFactory> factory;
    std::unique_ptr<Task::Controller> tasks;
    std::unique_ptr<Media::Controller> media;
    std::unique_ptr<Composition::Controller> compositions;
    std::unique_ptr<Story::Controller> stories;
    std::unique_ptr<StoryTest::Document> document;
    // Made by document and removed from it in TearDown.
    Story::Object* story = nullptr;
};
