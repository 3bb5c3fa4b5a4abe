// The story controller beside the real media controller: files handed in by
// part add requests are opened on worker threads, and the parts come back
// with their lengths, or failed, and laid out.
#include "../../support/media_fixtures.h"
#include "StoryTestSupport.h"

#include "libraries/logic/Core/ExecutorFactory.h"
#include "libraries/logic/Media/Controller.h"
#include "libraries/logic/Story/Controller.h"
#include "libraries/logic/Task/Controller.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>

namespace fs = boost::filesystem;

namespace {

// Each test gets a fresh temporary folder of sample files and an empty story added through the
// fake document.
class StoryMediaTest : public ::testing::Test
{
protected:
    StoryMediaTest()
        : dir(fs::temp_directory_path() / fs::unique_path("zv-story-media-%%%%%%"))
        , media(&factory, &factory, &factory)
    {
        fs::create_directories(dir);
        // av.mp4 gets one video and one audio track; the test expects both its clip part and its
        // music part to be 2000 long.
        MediaFixtures::Video v;
        MediaFixtures::Audio a;
        MediaFixtures::Write(path("av.mp4").toStdString(), &v, &a);
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 220));
        picture.save(path("still.png"));
        // A movie name over plain text, so the media controller fails to open it.
        std::ofstream(path("notes.mp4").toStdString()) << "Plain notes, not a movie.\n";
        story = document.create();
    }

    ~StoryMediaTest() override
    {
        // Skipped when the test already removed the story and cleared the pointer; the story is
        // removed before the folder is deleted.
        if (story)
            document.remove(story);
        fs::remove_all(dir);
    }

    long long storyLength() const
    {
        const Composition::Object* c = story->storyComposition;
        // Zero while the story has no composition or no range yet, so waitFor can poll it from the
        // start.
        return c && c->range ? c->range->to - c->range->from : 0;
    }

    QString path(const char* name) const { return QString::fromStdString((dir / name).string()); }

    // The search runs per list because av.mp4 appears as both a clip and a music part; returns
    // null when no part has the name.
    const Story::Part* part(const std::deque<const Story::Part*>& list, const QString& name) const
    {
        for (const Story::Part* p : list)
            if (p->name && *p->name == name)
                return p;
        return nullptr;
    }

    fs::path dir;
    Connection::Synchronizer synchronizer;
    // Declared before media, which is constructed with its address; members are built in
    // declaration order.
    Core::ExecutorFactory factory;
    Task::Controller taskController;
    Media::Controller media;
    StoryTest::FakeCompositions compositions;
    StoryTest::Document document;
    Story::Controller controller;
    Story::Object* story = nullptr;
};

TEST_F(StoryMediaTest, PartsOpenThroughTheMediaControllerAndAreLaidOut)
{
    document.addPart(story, Story::Part::storyboardPart, 0, path("av.mp4"));
    document.addPart(story, Story::Part::storyboardPart, 1, path("still.png"));
    document.addPart(story, Story::Part::storyboardPart, 2, path("notes.mp4"));
    document.addPart(story, Story::Part::musicPart, 0, path("av.mp4"));
    // Waits for the parts to reach the story's lists; their lengths come later.
    ASSERT_TRUE(StoryTest::waitFor([&] { return story->parts.size() == 3 && story->audioParts.size() == 1; }));
    const Story::Part* clip = part(story->parts, "av.mp4");
    const Story::Part* still = part(story->parts, "still.png");
    const Story::Part* notes = part(story->parts, "notes.mp4");
    const Story::Part* music = part(story->audioParts, "av.mp4");
    ASSERT_TRUE(clip && still && notes && music);
    ASSERT_TRUE(StoryTest::waitFor([&] {
        // 6000 is the clip's 2000 plus the still's 4000; the failed notes part adds nothing but
        // must have its preview.
        return clip->duration && still->duration && music->duration && notes->preview && storyLength() == 6000;
    }));

    EXPECT_EQ(clip->duration, 2000);
    EXPECT_EQ(still->duration, 4000);
    EXPECT_EQ(music->duration, 2000);
    EXPECT_EQ(notes->duration, 0);
    EXPECT_TRUE(notes->file->isFailed);
    // A failed part's preview is filled red.
    EXPECT_EQ(QColor(notes->preview->toImage().pixel(0, 0)), QColor(Qt::red));
    ASSERT_NE(still->storyRange, nullptr);
    // The still follows the clip, so it starts at the clip's end, 2000.
    EXPECT_EQ(still->storyRange->from, 2000);
    EXPECT_EQ(still->storyRange->to, 6000);
    EXPECT_EQ(clip->fileRange->parent, clip->file->composition);

    // Removing the story lets go of the three files.
    document.remove(story);
    story = nullptr;
    // No engine is left once the story, and with it its three files, is gone.
    EXPECT_TRUE(controller.engines().empty());
}

} // namespace
