// An autosave says in its own file that it is one, of which project and
// whose: a file that does not say so is the user's, whatever its name and
// whatever the record of autosaves can or cannot do.

#include "AutosaveRunsFixture.h"

#include <QLockFile>

namespace DocumentTest {
namespace {

class AutosaveMarks : public AutosaveRuns
{
protected:
    static std::optional<State::ProjectFile::AutoSaveMark> markOf(const QString& path)
    {
        return State::ProjectFile::markIn(contents(path));
    }
};

TEST_F(AutosaveMarks, OnlyAnAutosaveCarriesItsMarkAndAnyChangeUndoesIt)
{
    const QString talk = folder.path() + "/Talk.zdp2";
    start(QString(), "host:/run/a/instance.lock");
    save(talk);
    addClip();
    const QString autosave = this->autosave();
    const auto mark = markOf(autosave);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->project.toStdString(), talk.toStdString());
    EXPECT_EQ(mark->editor.toStdString(), "host:/run/a/instance.lock");
    EXPECT_FALSE(markOf(talk)) << "a saved project says it is an autosave";

    // The user opens the autosave as a project and saves it: theirs now.
    load(autosave);
    save(autosave);
    EXPECT_FALSE(markOf(autosave)) << "a save kept the autosave's mark";
    quit();

    // A mark that cannot be read tells nothing: a byte changed in the story
    // or in the mark, or the file cut short.
    start(QString(), "host:/run/a/instance.lock");
    addClip();
    const QByteArray written = contents(this->autosave());
    ASSERT_TRUE(State::ProjectFile::markIn(written));
    const int storyEnd = storyIn(autoSavePath()).size();
    struct Spoilt
    {
        const char* what;
        QByteArray bytes;
    };
    QByteArray inStory = written, inMark = written;
    inStory[storyEnd - 1] = char(inStory[storyEnd - 1] ^ 1);
    inMark[written.size() - 40] = char(inMark[written.size() - 40] ^ 1);
    for (const Spoilt& s : {Spoilt{"a byte of the story", inStory}, Spoilt{"a byte of the mark", inMark},
             Spoilt{"cut short", written.left(written.size() - 1)},
             Spoilt{"something after it", written + QByteArray(1, '\0')}}) {
        SCOPED_TRACE(s.what);
        EXPECT_FALSE(State::ProjectFile::markIn(s.bytes));
    }
}

// Where the record cannot be written, a file at an autosave's name that does
// not say it is one (a project the user saved there, their own file, a mark
// spoilt) is never offered, written over or deleted; nor is the recent
// project itself, whatever it says.
TEST_F(AutosaveMarks, AFileAtAnAutosavesNameWithoutItsMarkIsTheUsers)
{
    const QString talk = folder.path() + "/Talk.zdp2";
    const QString neverSaved = projects() + "/autosave.zdp2";
    struct Case
    {
        const char* what;
        QString recent;
        QString place;
        // Leaves the user's file at `place`.
        std::function<void()> make;
    };
    const Case cases[] = {
        {"the user's project saved as the projects folder's autosave.zdp2", neverSaved, neverSaved,
            [&] {
                start(QString());
                addClip();
                load(autosave());
                addClip();
                save(neverSaved);
                quit();
            }},
        {"the user's own NAME.autosave.zdp2 beside their project", talk, folder.path() + "/Talk.autosave.zdp2",
            [&] {
                start(QString());
                addClip();
                save(talk);
                addClip();
                save(folder.path() + "/Talk.autosave.zdp2");
                addClip();
                save(talk);
                quit();
            }},
        {"an autosave whose mark was spoilt", QString(), neverSaved,
            [&] {
                start(QString());
                addClip();
                addClip();
                QByteArray bytes = contents(autosave());
                kill();
                bytes[bytes.size() - 40] = char(bytes[bytes.size() - 40] ^ 1);
                ASSERT_TRUE(put(neverSaved, bytes));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(folder.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(projects()) && QDir().mkpath(folder.path() + "/media"));
        ASSERT_TRUE(put(media(), "x"));
        ASSERT_NO_FATAL_FAILURE(c.make());
        const QByteArray users = contents(c.place);
        ASSERT_FALSE(users.isEmpty());
        ASSERT_NO_FATAL_FAILURE(spoilDataFolder());

        // Neither offered nor touched: not by a start, an autosave, a new
        // project, or a quit; and not after a kill either.
        for (const bool killed : {true, false}) {
            start(c.recent);
            EXPECT_NE(State::Controller::placeOf(autoSavePath()).toStdString(),
                State::Controller::placeOf(c.place).toStdString());
            if (!c.recent.isEmpty())
                load(c.recent);
            addClip();
            controller->periodic();
            now = now.addSecs(10);
            controller->periodic();
            newProject();
            addClip();
            now = now.addSecs(10);
            controller->periodic();
            if (killed)
                kill();
            else
                quit();
            EXPECT_TRUE(contents(c.place) == users) << "the user's file changed";
        }
        ASSERT_NO_FATAL_FAILURE(mendDataFolder());
    }
}

// An autosave written while the record could not list it says so, and is
// offered at the next start whether the record can be written by then or
// not; from then on the record lists it.
TEST_F(AutosaveMarks, AnUnlistedAutosaveIsOfferedAtTheNextStart)
{
    const QString talk = folder.path() + "/Talk.zdp2";
    for (const bool mended : {true, false}) {
        for (const QString& project : {QString(), talk}) {
            SCOPED_TRACE(std::string(mended ? "record mended, " : "record still spoilt, ")
                + (project.isEmpty() ? "never-saved project" : "saved project"));
            ASSERT_TRUE(QDir(folder.path()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(projects()) && QDir().mkpath(folder.path() + "/media"));
            ASSERT_TRUE(put(media(), "x"));
            if (!project.isEmpty()) {
                start(QString());
                save(project);
                quit();
            }
            ASSERT_NO_FATAL_FAILURE(spoilDataFolder());
            start(project);
            if (!project.isEmpty())
                load(project);
            addClip();
            addClip();
            const QString place = autosave();
            ASSERT_FALSE(place.isEmpty());
            kill();
            if (mended)
                ASSERT_NO_FATAL_FAILURE(mendDataFolder());

            start(project);
            EXPECT_EQ(autoSavePath().toStdString(), place.toStdString());
            if (mended)
                EXPECT_EQ(recorded(), QStringList{State::Controller::placeOf(place)});
            load(QString(), 4);
            EXPECT_EQ(clips(), 2);
            quit();
            EXPECT_FALSE(QFile::exists(place));
            if (!mended)
                ASSERT_NO_FATAL_FAILURE(mendDataFolder());
        }
    }
}

// Without a record or locks, another running editor's autosave is told by
// its mark: never offered, written over or deleted while that editor runs;
// once it is gone, the next start offers it and the mark names the new
// editor.
TEST_F(AutosaveMarks, ARunningEditorsAutosaveIsItsOwnByItsMark)
{
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/runtime-a") && QDir().mkpath(folder.path() + "/runtime-b"));
    const QString lockFileA = folder.path() + "/runtime-a/instance.lock";
    const QString lockFileB = folder.path() + "/runtime-b/instance.lock";
    auto lockA = std::make_unique<QLockFile>(lockFileA);
    QLockFile lockB(lockFileB);
    ASSERT_TRUE(lockA->tryLock(0) && lockB.tryLock(0));
    const QString a = State::RunningEditors::identity(lockFileA);
    const QString b = State::RunningEditors::identity(lockFileB);
    ASSERT_NO_FATAL_FAILURE(spoilDataFolder());

    // A's unsaved work, autosaved; A runs on.
    start(QString(), a);
    addClip();
    const QString as = autosave();
    ASSERT_FALSE(as.isEmpty());
    kill();
    const QByteArray asBytes = contents(as);

    // B offers nothing and leaves A's autosave, working or quitting.
    start(QString(), b);
    EXPECT_EQ(autoSavePath().toStdString(), "");
    addClip();
    addClip();
    now = now.addSecs(10);
    controller->periodic();
    quit();
    EXPECT_TRUE(contents(as) == asBytes) << "the running editor's autosave changed";

    // A is gone: its work is offered, and is B's from now on.
    lockA.reset();
    start(QString(), b);
    EXPECT_EQ(autoSavePath().toStdString(), as.toStdString());
    const auto mark = markOf(as);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->editor.toStdString(), b.toStdString());
    EXPECT_TRUE(storyIn(as) == State::ProjectFile::remarked(asBytes, std::nullopt));
    load(QString(), 4);
    EXPECT_EQ(clips(), 1);
    quit();
}

} // namespace
} // namespace DocumentTest
