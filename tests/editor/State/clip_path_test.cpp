// A project whose clip's path now holds another file: another recording
// (another length) is asked about as a missing clip; the clip itself, or a
// file that cannot be measured, is handed over to be opened as before.

#include "DocumentSupport.h"
#include "../../support/media_fixtures.h"

#include "libraries/logic/Core/Executors.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace DocumentTest {
namespace {

class ClipPath : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkpath("media/kept"));
        clipPath = folder.path() + "/media/clip.mp4";
        keptPath = folder.path() + "/media/kept/clip.mp4";
        record(clipPath, 50);
        ASSERT_TRUE(QFile::copy(clipPath, keptPath));

        // The clip as the editor knows it once opened: its length stored
        // with it.
        Core::FileOpenerImpl opener(clipPath, -1);
        opener.execute();
        ASSERT_TRUE(opener.streamRaw());
        length = opener.fileLength();
        ASSERT_EQ(length, 2000);
        Media::File* clip = file(clipPath);
        composition.reset(new Composition::Object);
        range.reset(new Composition::Range);
        range->parent = composition.get();
        range->to = length;
        composition->range = range.get();
        composition->ranges.insert(range.get());
        clip->composition = composition.get();
        Story::Part* p = part(clip, length);
        paths.push_back("clip.mp4");
        p->name = &paths.back();
        add({p});
        commit();
        projectPath = folder.path() + "/clip.zdp2";
        panel.save(&story, projectPath);
        ASSERT_TRUE(QFile::exists(projectPath)) << controller->lastError().toStdString();
    }

    // A picture-only recording of `frames` frames at 25 a second.
    static void record(const QString& path, int frames)
    {
        MediaFixtures::Video video;
        video.width = 64;
        video.height = 48;
        video.frames = frames;
        QFile::remove(path);
        MediaFixtures::Write(path.toStdString(), &video, nullptr);
    }

    void loadAndWait()
    {
        const size_t before = answerer.seen.size();
        panel.load(&story, projectPath);
        ASSERT_EQ(answerer.seen.size(), before + 1);
        ASSERT_TRUE(waitForLoads(*controller));
        commit();
    }

    QString clipPath;
    QString keptPath;
    QString projectPath;
    long long length = 0;
    std::unique_ptr<Composition::Object> composition;
    std::unique_ptr<Composition::Range> range;
    LoadAnswerer answerer;
};

TEST_F(ClipPath, AnotherRecordingAtTheClipsPathIsAskedAboutAsAMissingClip)
{
    struct Row
    {
        const char* what;
        std::function<void(const QString&)> put; // what comes to the clip's path
        bool asked;
    };
    const std::vector<Row> rows{
        {"the clip itself", [](const QString&) {}, false},
        {"a shorter recording", [](const QString& path) { record(path, 25); }, true},
        {"a longer recording", [](const QString& path) { record(path, 75); }, true},
        // Cannot be measured: left to fail as a damaged file when opened.
        {"a file no reader opens", [](const QString& path) { ASSERT_TRUE(put(path, "not a movie")); }, false},
        // Not read at all: opening it would wait for a writer.
        {"a pipe",
         [](const QString& path) {
             QFile::remove(path);
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.put(clipPath);
        // (A pipe is not read here either.)
        const QByteArray atThePath = row.asked ? contents(clipPath) : QByteArray();

        // Skipped: a clip asked about leaves the story.
        answerer.answers.clear();
        ASSERT_NO_FATAL_FAILURE(loadAndWait());
        const Story::LoadState& asked = answerer.seen.back();
        EXPECT_FALSE(asked.isFailed);
        ASSERT_EQ(asked.invalidPath2updatedPath.size(), row.asked ? 1u : 0u);
        if (!row.asked) {
            ASSERT_EQ(story.parts.size(), 1u);
            EXPECT_EQ(*story.parts[0]->file->path, clipPath);
            EXPECT_TRUE(story.parts[0]->file->isOpening);
            continue;
        }
        EXPECT_EQ(asked.invalidPath2updatedPath.begin()->second, nullptr);
        EXPECT_TRUE(story.parts.empty());

        // Found elsewhere: the clip is the file the user points at.
        answerer.answers[clipPath] = keptPath;
        ASSERT_NO_FATAL_FAILURE(loadAndWait());
        ASSERT_EQ(story.parts.size(), 1u);
        EXPECT_EQ(*story.parts[0]->file->path, keptPath);
        EXPECT_EQ(*story.parts[0]->name, "clip.mp4");
        EXPECT_EQ(story.parts[0]->file->composition->range->to, length);
        EXPECT_FALSE(state().isSaved);

        // The other file is not touched.
        EXPECT_EQ(contents(clipPath), atThePath);
    }
}

} // namespace
} // namespace DocumentTest
