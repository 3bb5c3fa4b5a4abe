// What a save keeps of the file it replaces, and what a load makes of the
// values a project file brings.

#include "DocumentSupport.h"

#include "libraries/logic/State/LoadEngine.h"
#include "libraries/logic/State/ProjectFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace DocumentTest {
namespace {

// Returns only the permission bits, setuid, setgid and sticky included, so tests can compare them
// with the octal modes they set. A path that cannot be stat'ed gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ProjectFileTest : public DocumentFixture
{
protected:
    // Each test starts with empty "projects" and "elsewhere" folders and a one-byte clip. The
    // story holds one 1000-long part of that clip, committed, so the story is never empty when
    // saved.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkpath("projects"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("elsewhere"));
        clip = folder.path() + "/clip.mp4";
        ASSERT_TRUE(put(clip, "x"));
        add({part(file(clip), 1000)});
        commit();
    }

    QString at(const QString& name) const { return folder.path() + "/" + name; }

    // A fatal assertion here returns only from this helper, not from the calling test. The commit
    // afterwards makes the story show what the load produced before the test reads it.
    void loadAndWait(const QString& path)
    {
        panel.load(&story, path);
        ASSERT_TRUE(waitForLoads(*controller));
        commit();
    }

    QString clip;
    LoadAnswerer answerer;
};

TEST_F(ProjectFileTest, SavingKeepsThePermissionsOfTheFile)
{
    // The controller reads time only through this hook, so the test decides when time passes. Each
    // autosave round below moves it 10 seconds forward before the edit and the periodic call.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    controller->clock = [&now] { return now; };
    // The same path is rewritten for every mode. A save that let the old file's mode leak into the
    // next round would still be caught, because each round sets a different mode first.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        SCOPED_TRACE(mode);
        const QString path = at("projects/Private.zdp2");
        ASSERT_TRUE(put(path, "old"));
        ASSERT_EQ(0, ::chmod(QFile::encodeName(path).constData(), mode));
        panel.save(&story, path);
        EXPECT_EQ(contents(path), State::ProjectFile::projectBytes(&story));
        EXPECT_EQ(modeOf(path), mode);
        // And the autosave beside it, written the same way: the editor's
        // own, written before and made private since.
        const QString autosave = at("projects/Private.autosave.zdp2");
        now = now.addSecs(10);
        // Toggling loopAudio leaves the story unsaved, so the periodic call has a change to write.
        owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
        commit();
        controller->periodic();
        // The first autosave only sets up the file. It gets the mode afterwards, and the second
        // write is the one that must keep it.
        ASSERT_EQ(storyIn(autosave), State::ProjectFile::projectBytes(&story));
        ASSERT_EQ(0, ::chmod(QFile::encodeName(autosave).constData(), mode));
        now = now.addSecs(10);
        owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
        commit();
        controller->periodic();
        EXPECT_EQ(storyIn(autosave), State::ProjectFile::projectBytes(&story));
        EXPECT_EQ(modeOf(autosave), mode);
    }
}

// The cases run in order and depend on it. "to a link" points at the link the "absolute" case
// made, so its real target already exists and is not recreated.
TEST_F(ProjectFileTest, SavingThroughALinkReplacesWhatItLeadsTo)
{
    struct Case
    {
        const char* what;
        QString link;
        QString leadsTo; // as the link holds it
        QString target;
        bool targetExists;
    } cases[] = {
        {"absolute", at("projects/Abs.zdp2"), at("elsewhere/Real.zdp2"), at("elsewhere/Real.zdp2"), true},
        {"relative", at("projects/Rel.zdp2"), "../elsewhere/Rel.zdp2", at("elsewhere/Rel.zdp2"), true},
        {"to a link", at("projects/Chain.zdp2"), at("projects/Abs.zdp2"), at("elsewhere/Real.zdp2"), true},
        {"not there yet", at("projects/New.zdp2"), "../elsewhere/New.zdp2", at("elsewhere/New.zdp2"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a missing target is created, at 0600. Saving must keep that mode instead of the
        // mode a new file gets.
        if (c.targetExists && !QFile::exists(c.target)) {
            ASSERT_TRUE(put(c.target, "old"));
            ASSERT_EQ(0, ::chmod(QFile::encodeName(c.target).constData(), 0600));
        }
        // symlink fails if the link already exists, so each case needs its own link name.
        ASSERT_EQ(0, ::symlink(QFile::encodeName(c.leadsTo).constData(), QFile::encodeName(c.link).constData()));
        owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
        commit();
        panel.save(&story, c.link);
        EXPECT_TRUE(state().isSaved);
        EXPECT_TRUE(QFileInfo(c.link).isSymLink());
        // readlink does not add a terminating zero. The zeroed buffer and the size minus one leave
        // room for it.
        char held[4096] = {0};
        ASSERT_GT(::readlink(QFile::encodeName(c.link).constData(), held, sizeof held - 1), 0);
        EXPECT_EQ(QFile::decodeName(held), c.leadsTo);
        EXPECT_EQ(contents(c.target), State::ProjectFile::projectBytes(&story));
        // A target that did not exist should get the same mode as the freshly written clip, the
        // default for a new file here.
        EXPECT_EQ(modeOf(c.target), c.targetExists ? mode_t(0600) : modeOf(at("clip.mp4")));
        // System is included so broken links and other special entries left behind also count. A
        // temporary file left in either folder fails the case.
        EXPECT_EQ(QDir(at("projects")).entryList({"*.tmp"}, QDir::AllEntries | QDir::System).size(), 0);
        EXPECT_EQ(QDir(at("elsewhere")).entryList({"*.tmp"}, QDir::AllEntries | QDir::System).size(), 0);
    }
}

// Values a damaged or hand-edited file brings come into range on the way
// in: quarter turns, volumes, known transitions, a bounded transition, a
// known channel layout.
TEST_F(ProjectFileTest, LoadingBringsValuesIntoRange)
{
    // As the cases show, an angle is taken modulo 360 and moved to the nearest quarter turn, with
    // 315 going up to 0. For example, 2147483647 leaves 127 and becomes 90, and -2147483648 leaves
    // 232 and becomes 270. Volume is clamped to 0..1000.
    struct Case
    {
        int angle, volume;
        int wantAngle, wantVolume;
    } cases[] = {
        {0, 100, 0, 100},     {90, 0, 90, 0},         {270, 1000, 270, 1000}, {360, 50, 0, 50},
        {-90, -5, 270, 0},    {100, 5000, 90, 1000},  {44, 100, 0, 100},      {315, 100, 0, 100},
        {2147483647, 100, 90, 100}, {-2147483647 - 1, 100, 270, 100},
    };
    Types::String path = clip;
    Media::File media;
    media.path = &path;
    Story::Object written;
    // Each part and the media are locals that written only points to. They must stay alive until
    // projectBytes has run for every transitions case.
    std::deque<Story::Part> parts(std::size(cases));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].type = Story::Part::storyboardPart;
        parts[i].file = &media;
        parts[i].duration = parts[i].to = 1000;
        parts[i].angle = cases[i].angle;
        parts[i].volume = cases[i].volume;
        written.parts.push_back(&parts[i]);
    }
    // Whatever layout value the file holds, the loaded story is expected to come back stereo.
    written.channelLayout = static_cast<Zolvex::Conf::ChannelLayout>(7);
    struct Transitions
    {
        long long maxDuration, wantMaxDuration;
    } transitions[] = {{-40, 0}, {1LL << 50, 60000}, {2000, 2000}};
    for (const Transitions& t : transitions) {
        SCOPED_TRACE(t.maxDuration);
        written.transitionsDescription.maxDuration = t.maxDuration;
        // The lowercase and duplicate spellings merge into one "Crossfade", and the unknown name
        // is dropped.
        written.transitionsDescription.permittedTransitions = {"crossfade", "Circle In", "Made Up", "Crossfade"};
        const QString project = at("projects/Odd.zdp2");
        ASSERT_TRUE(put(project, State::ProjectFile::projectBytes(&written)));
        loadAndWait(project);
        ASSERT_FALSE(answerer.seen.back().isFailed);
        ASSERT_EQ(story.parts.size(), std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::to_string(cases[i].angle) + " " + std::to_string(cases[i].volume));
            EXPECT_EQ(story.parts[i]->angle, cases[i].wantAngle);
            EXPECT_EQ(story.parts[i]->volume, cases[i].wantVolume);
        }
        EXPECT_EQ(story.transitionsDescription.maxDuration, t.wantMaxDuration);
        EXPECT_EQ(story.channelLayout, Zolvex::Conf::CHANNEL_LAYOUT_STEREO);
        EXPECT_EQ(story.transitionsDescription.permittedTransitions,
                  (std::deque<std::string>{"Circle In", "Crossfade"}));
    }
}

} // namespace
} // namespace DocumentTest
