// What the editor knows of its autosaves across runs: each run is a new
// document controller over the same projects and data folders, ended by a
// quit (the story goes first) or by a kill (nothing is cleaned up).

#include "AutosaveRunsFixture.h"

#include "libraries/logic/State/AutoSaveLocks.h"
#include "libraries/logic/State/AutoSaveRecord.h"
#include "libraries/logic/State/LoadEngine.h"
#include "libraries/logic/State/ProjectFile.h"
#include "libraries/logic/State/RunningEditors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace DocumentTest {
namespace {

// A file at the place of a project's autosave that the editor did not write
// there, or that changed since, is the user's in every later run: never
// offered, written over or deleted. The editor's autosave goes elsewhere,
// and a later run still finds it through the record.
TEST_F(AutosaveRuns, AFileOfTheUsersAtAnAutosavesPlaceStaysTheirsInEveryLaterRun)
{
    struct Name
    {
        const char* what;
        QString project; // "" for the never-saved one
        QString place;
    };
    const Name names[] = {
        {"NAME.autosave.zdp2", folder.path() + "/Talk.zdp2", folder.path() + "/Talk.autosave.zdp2"},
        {"the projects folder's autosave.zdp2", QString(), projects() + "/autosave.zdp2"},
    };
    // The project the story of a name belongs to, with one clip more.
    const auto openProject = [this](const Name& n) {
        if (n.project.isEmpty())
            newProject();
        else
            load(n.project);
        addClip();
    };
    struct Situation
    {
        const char* what;
        // The runs before, leaving the user's file at the place.
        std::function<void(const Name&)> before;
    };
    const Situation situations[] = {
        {"the user's copy was there before",
            [&](const Name& n) {
                start(QString());
                addClip();
                save(folder.path() + "/Talk.zdp2");
                quit();
                ASSERT_TRUE(QFile::copy(folder.path() + "/Talk.zdp2", n.place));
            }},
        {"the user opened and saved the editor's autosave there in an earlier run",
            [&](const Name& n) {
                start(QString());
                addClip();
                save(folder.path() + "/Talk.zdp2");
                openProject(n);
                ASSERT_EQ(autosave(), n.place);
                // File > Open the autosave, a clip, Ctrl+S; then Talk again.
                load(n.place);
                addClip();
                save(n.place);
                load(folder.path() + "/Talk.zdp2");
                quit();
            }},
        {"the editor's autosave was changed since, keeping its size and time",
            [&](const Name& n) {
                start(QString());
                addClip();
                save(folder.path() + "/Talk.zdp2");
                openProject(n);
                ASSERT_EQ(autosave(), n.place);
                kill();
                QByteArray changed = contents(n.place);
                const QDateTime written = QFileInfo(n.place).lastModified();
                changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 1);
                ASSERT_TRUE(put(n.place, changed));
                QFile file(n.place);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
            }},
        {"an older editor's autosave, written without a record",
            [&](const Name& n) {
                start(QString());
                addClip();
                save(folder.path() + "/Talk.zdp2");
                controller->setDataFolder(QString());
                openProject(n);
                ASSERT_EQ(autosave(), n.place);
                kill();
                // Older editors wrote no mark either.
                ASSERT_TRUE(put(n.place, storyIn(n.place)));
            }},
    };

    for (const Name& n : names) {
        for (const Situation& s : situations) {
            SCOPED_TRACE(std::string(n.what) + ", " + s.what);
            // Every case from an empty home.
            ASSERT_TRUE(QDir(folder.path()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(projects()) && QDir().mkpath(folder.path() + "/media"));
            ASSERT_TRUE(put(media(), "x"));
            ASSERT_NO_FATAL_FAILURE(s.before(n));
            const QByteArray users = contents(n.place);
            ASSERT_FALSE(users.isEmpty());

            // Not offered; new work is autosaved elsewhere; then a kill.
            const QString talk = folder.path() + "/Talk.zdp2";
            start(talk);
            EXPECT_EQ(autoSavePath().toStdString(), "");
            openProject(n);
            const QString elsewhere = autosave();
            EXPECT_NE(State::Controller::placeOf(elsewhere).toStdString(), State::Controller::placeOf(n.place).toStdString());
            EXPECT_FALSE(elsewhere.isEmpty());
            EXPECT_TRUE(storyIn(elsewhere) == State::ProjectFile::projectBytes(story));
            const int work = clips();
            EXPECT_TRUE(contents(n.place) == users) << "the user's file changed";
            kill();
            EXPECT_TRUE(contents(n.place) == users) << "the user's file changed";

            // The next start offers the editor's autosave and restores it.
            start(talk);
            EXPECT_EQ(autoSavePath().toStdString(), elsewhere.toStdString());
            load(QString(), 4);
            EXPECT_EQ(clips(), work);
            EXPECT_FALSE(state().isSaved);
            EXPECT_EQ(state().savePath ? *state().savePath : QString(), n.project);
            // Autosaved again in the same file; a save removes it.
            addClip();
            EXPECT_EQ(autosave().toStdString(), elsewhere.toStdString());
            save(n.project.isEmpty() ? projects() + "/Recovered.zdp2" : n.project);
            EXPECT_FALSE(QFile::exists(elsewhere));
            // Another edit, and a quit without saving: the editor's autosave
            // goes, the user's file stays.
            addClip();
            const QString again = autosave();
            EXPECT_NE(State::Controller::placeOf(again).toStdString(), State::Controller::placeOf(n.place).toStdString());
            quit();
            EXPECT_FALSE(QFile::exists(again));
            EXPECT_TRUE(contents(n.place) == users) << "the user's file changed";

            // Nothing left to offer, nothing recorded.
            start(talk);
            EXPECT_EQ(autoSavePath().toStdString(), "");
            quit();
            EXPECT_TRUE(contents(n.place) == users) << "the user's file changed";
            EXPECT_EQ(recorded(), QStringList());
        }
    }
}

// The record keeps an autosave only while its file is as the editor wrote
// it, and says so to the next run as well.
TEST_F(AutosaveRuns, TheRecordDropsWhatWentOrChanged)
{
    const QString a = projects() + "/A.autosave.zdp2";
    const QString b = projects() + "/B.autosave.zdp2";
    const QString c = projects() + "/C.autosave.zdp2";
    {
        State::AutoSaveRecord record;
        record.open(State::AutoSaveRecord::fileIn(data()));
        for (const QString& path : {a, b, c}) {
            ASSERT_TRUE(put(path, path.toUtf8()));
            record.note(path, QString(path).replace(".autosave", ""), path.toUtf8());
        }
        EXPECT_TRUE(record.error().isEmpty()) << record.error().toStdString();
        EXPECT_TRUE(record.vouches(a));
        EXPECT_EQ(record.autoSaveOf(projects() + "/B.zdp2"), State::Controller::placeOf(b));
    }
    EXPECT_EQ(recorded().size(), 3);
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(put(b, "other bytes"));
    State::AutoSaveRecord record;
    record.open(State::AutoSaveRecord::fileIn(data()));
    EXPECT_FALSE(record.vouches(a));
    EXPECT_FALSE(record.vouches(b));
    EXPECT_EQ(record.autoSaveOf(projects() + "/B.zdp2"), QString());
    EXPECT_TRUE(record.vouches(c));
    EXPECT_EQ(recorded(), QStringList{State::Controller::placeOf(c)});
    // While a new autosave is written, the old content and the new one are
    // the editor's; once it is written, only the new one.
    const QByteArray old = contents(c);
    record.expect(c, projects() + "/C.zdp2", "new bytes");
    EXPECT_TRUE(record.vouches(c));
    ASSERT_TRUE(put(c, "new bytes"));
    EXPECT_TRUE(record.vouches(c));
    ASSERT_TRUE(put(c, old));
    EXPECT_TRUE(record.vouches(c));
    record.note(c, projects() + "/C.zdp2", "new bytes");
    EXPECT_FALSE(record.vouches(c));
    ASSERT_TRUE(put(c, "new bytes"));
    record.note(c, projects() + "/C.zdp2", "new bytes");
    record.forget(c);
    EXPECT_EQ(recorded(), QStringList());
    EXPECT_EQ(QDir(data()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}

// The data folder's path is the user's text: nothing in it is read as a
// placeholder when the record is written beside it.
TEST_F(AutosaveRuns, TheRecordIsWrittenInAFolderWhoseNameHoldsPercentSigns)
{
    const QString folder = data() + "/%2 and %1";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString autosave = projects() + "/A.autosave.zdp2";
    ASSERT_TRUE(put(autosave, "bytes"));
    {
        State::AutoSaveRecord record;
        record.open(State::AutoSaveRecord::fileIn(folder));
        record.note(autosave, projects() + "/A.zdp2", "bytes");
        EXPECT_TRUE(record.error().isEmpty()) << record.error().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(State::AutoSaveRecord::fileIn(folder)));
    EXPECT_EQ(QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    State::AutoSaveRecord again;
    again.open(State::AutoSaveRecord::fileIn(folder));
    EXPECT_TRUE(again.vouches(autosave));
}

// Two editors of one user running at once change the one record in their
// data folder: each change is kept, whatever the other wrote meanwhile.
TEST_F(AutosaveRuns, TwoEditorsChangesToTheRecordAreMerged)
{
    const int each = 15;
    const auto placeOf = [this](int editor, int n) { return projects() + QString("/%1-%2.autosave.zdp2").arg(editor).arg(n); };
    for (int editor : {0, 1})
        for (int n = 0; n < each; ++n)
            ASSERT_TRUE(put(placeOf(editor, n), placeOf(editor, n).toUtf8()));
    // Both started before either wrote; each then notes its autosaves and
    // forgets every third of them, while the other does the same.
    const auto run = [&](int editor) {
        State::AutoSaveRecord record;
        record.open(State::AutoSaveRecord::fileIn(data()));
        for (int n = 0; n < each; ++n) {
            const QString place = placeOf(editor, n);
            record.expect(place, QString(), place.toUtf8());
            record.note(place, QString(), place.toUtf8());
            if (n % 3 == 0)
                record.forget(place);
        }
    };
    std::thread other(run, 1);
    run(0);
    other.join();

    QStringList expected;
    for (int editor : {0, 1})
        for (int n = 0; n < each; ++n)
            if (n % 3 != 0)
                expected << State::Controller::placeOf(placeOf(editor, n));
    QStringList found = recorded();
    expected.sort();
    found.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(QDir(data()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
}

// A writer stopped between reading the record and replacing it (SIGSTOP, a
// debugger, a stalled disk) while another editor, done waiting for the lock,
// writes it: what the other wrote meanwhile stays, and so does the stopped
// writer's own change.
TEST_F(AutosaveRuns, AWriterStoppedWhileReplacingTheRecordKeepsWhatAnotherWroteMeanwhile)
{
    const QString a = projects() + "/A.autosave.zdp2";
    const QString b = projects() + "/B.autosave.zdp2";
    const QString c = projects() + "/C.autosave.zdp2";
    for (const QString& path : {a, b, c})
        ASSERT_TRUE(put(path, path.toUtf8()));
    struct Case
    {
        const char* what;
        std::function<void(State::AutoSaveRecord&)> stoppedWriterDoes;
        QStringList kept;
    };
    const Case cases[] = {
        {"it adds an autosave", [&](State::AutoSaveRecord& r) { r.note(a, QString(), a.toUtf8()); }, {a, b, c}},
        {"it drops one", [&](State::AutoSaveRecord& r) { r.forget(c); }, {b}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(QDir(data()).removeRecursively());
        {
            State::AutoSaveRecord earlier;
            earlier.open(State::AutoSaveRecord::fileIn(data()));
            earlier.note(c, QString(), c.toUtf8());
        }
        State::AutoSaveRecord stopped;
        State::AutoSaveRecord other;
        stopped.open(State::AutoSaveRecord::fileIn(data()));
        other.open(State::AutoSaveRecord::fileIn(data()));
        std::promise<void> reached;
        std::promise<void> resume;
        std::future<void> reaching = reached.get_future();
        std::shared_future<void> resumed = resume.get_future().share();
        bool once = false;
        stopped.replacing = [&] {
            if (once)
                return;
            once = true;
            reached.set_value();
            resumed.wait();
        };
        std::thread writer([&] { k.stoppedWriterDoes(stopped); });
        const bool isStopped = reaching.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (isStopped) {
            // Waits for the lock the stopped writer holds, in vain, then
            // writes without it.
            other.note(b, QString(), b.toUtf8());
            EXPECT_TRUE(recorded().contains(State::Controller::placeOf(b)));
        }
        resume.set_value();
        writer.join();
        ASSERT_TRUE(isStopped) << "the writer never came to replace the record";

        QStringList expected;
        for (const QString& path : k.kept)
            expected << State::Controller::placeOf(path);
        QStringList found = recorded();
        expected.sort();
        found.sort();
        EXPECT_EQ(found.join('\n').toStdString(), expected.join('\n').toStdString());
        EXPECT_EQ(QDir(data()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// An editor whose record cannot be written (its data folder read-only, or
// full) knows its own autosave for its whole run: it goes on writing it
// where it was, with all the work, and a later start that cannot write the
// record either tells it by its name and offers it.
TEST_F(AutosaveRuns, AnAutosaveTheRecordCannotHoldIsWrittenOnAndOfferedByItsName)
{
    // The tests run as root, whom no permission stops: the record's place is
    // taken by what no write replaces.
    struct Way
    {
        const char* what;
        std::function<bool()> spoil;
    };
    const Way ways[] = {
        {"the data folder is a file", [this] { return put(data(), "no folder"); }},
        {"the record is a folder", [this] { return QDir().mkpath(State::AutoSaveRecord::fileIn(data())); }},
    };
    struct Name
    {
        const char* what;
        QString project; // "" for the never-saved one
        QString place;
    };
    const Name names[] = {
        {"the projects folder's autosave.zdp2", QString(), projects() + "/autosave.zdp2"},
        {"NAME.autosave.zdp2", folder.path() + "/Talk.zdp2", folder.path() + "/Talk.autosave.zdp2"},
    };
    for (const Way& w : ways) {
        for (const Name& n : names) {
            SCOPED_TRACE(std::string(w.what) + ", " + n.what);
            ASSERT_TRUE(QDir(folder.path()).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(projects()) && QDir().mkpath(folder.path() + "/media"));
            ASSERT_TRUE(put(media(), "x"));
            ASSERT_TRUE(w.spoil());

            // Three clips, ten seconds apart: each autosave replaces the one
            // before, with every clip so far.
            start(QString());
            if (!n.project.isEmpty())
                save(n.project);
            for (int clip = 1; clip <= 3; ++clip) {
                addClip();
                EXPECT_EQ(autosave().toStdString(), n.place.toStdString()) << "clip " << clip;
                EXPECT_TRUE(storyIn(n.place) == State::ProjectFile::projectBytes(story)) << "clip " << clip;
            }
            kill();

            // Offered and restored with all three; written on in the same
            // file, which a quit without saving removes.
            start(n.project);
            EXPECT_EQ(autoSavePath().toStdString(), n.place.toStdString());
            load(QString(), 4);
            EXPECT_EQ(clips(), 3);
            EXPECT_FALSE(state().isSaved);
            EXPECT_EQ(state().savePath ? *state().savePath : QString(), n.project);
            addClip();
            EXPECT_EQ(autosave().toStdString(), n.place.toStdString());
            EXPECT_TRUE(storyIn(n.place) == State::ProjectFile::projectBytes(story));
            quit();
            EXPECT_FALSE(QFile::exists(n.place));

            start(n.project);
            EXPECT_EQ(autoSavePath().toStdString(), "");
            quit();
        }
    }
}

// An autosave that another running editor of the same user holds (same
// home, projects and data folders; another runtime folder) is its own:
// never offered, written over or deleted here, even for the same project.
// Its hold on the autosave's place tells that it runs; where the locks
// cannot be made (a file lies where their folder should be), the record
// names each autosave's editor and that editor's single-instance lock
// tells. Once that editor is gone, the next start offers it.
TEST_F(AutosaveRuns, AnotherRunningEditorsAutosaveIsItsOwn)
{
    struct Case
    {
        const char* what;
        QString project; // "" for the never-saved one
        bool locks;
    };
    const QString talk = folder.path() + "/Talk.zdp2";
    const Case cases[] = {
        {"both with a never-saved project", QString(), true},
        {"both with the same saved project", talk, true},
        {"both with a never-saved project, no locks", QString(), false},
        {"both with the same saved project, no locks", talk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(folder.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(projects()) && QDir().mkpath(folder.path() + "/media"));
        ASSERT_TRUE(QDir().mkpath(data()) && QDir().mkpath(folder.path() + "/runtime-a")
            && QDir().mkpath(folder.path() + "/runtime-b"));
        ASSERT_TRUE(put(media(), "x"));
        if (!c.locks)
            ASSERT_TRUE(put(State::AutoSaveLocks::folderIn(data()), "not a folder"));

        // Each editor holds the single-instance lock of its runtime folder;
        // with locks, the record names them by names no lock tells of, so
        // that only the place's lock can keep B's autosave from A.
        const QString lockFileA = folder.path() + "/runtime-a/instance.lock";
        const QString lockFileB = folder.path() + "/runtime-b/instance.lock";
        QLockFile lockA(lockFileA);
        auto lockB = std::make_unique<QLockFile>(lockFileB);
        ASSERT_TRUE(lockA.tryLock(0) && lockB->tryLock(0));
        const QString a = c.locks ? QString("A") : State::RunningEditors::identity(lockFileA);
        const QString b = c.locks ? QString("B") : State::RunningEditors::identity(lockFileB);

        // B's autosave, with one clip (and the project saved before with
        // none); B runs on.
        start(QString(), b);
        if (!c.project.isEmpty())
            save(c.project);
        addClip();
        const QString bs = autosave();
        ASSERT_FALSE(bs.isEmpty());
        kill();
        std::unique_ptr<State::AutoSaveLocks> held;
        if (c.locks) {
            held = std::make_unique<State::AutoSaveLocks>();
            held->setFolder(State::AutoSaveLocks::folderIn(data()));
            ASSERT_TRUE(held->claim(bs));
        }
        // Newer than anything written here: the one to offer, were it free.
        QFile touched(bs);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
        touched.close();
        const QByteArray bsBytes = contents(bs);

        // A offers nothing, and autosaves elsewhere.
        start(c.project, a);
        EXPECT_EQ(autoSavePath().toStdString(), "");
        if (!c.project.isEmpty())
            load(c.project);
        addClip();
        addClip();
        const QString as = autosave();
        EXPECT_FALSE(as.isEmpty());
        EXPECT_NE(State::Controller::placeOf(as).toStdString(), State::Controller::placeOf(bs).toStdString());
        EXPECT_TRUE(contents(bs) == bsBytes) << "the other editor's autosave changed";
        const int work = clips();

        // Killed and started again while B runs: its own autosave is offered
        // and restored, B's left as it is.
        kill();
        start(c.project, a);
        EXPECT_EQ(autoSavePath().toStdString(), as.toStdString());
        load(QString(), 4);
        EXPECT_EQ(clips(), work);
        quit();
        EXPECT_FALSE(QFile::exists(as));
        EXPECT_TRUE(contents(bs) == bsBytes) << "the other editor's autosave changed";
        EXPECT_EQ(recorded(), QStringList{State::Controller::placeOf(bs)});

        // B is gone: the next start offers its work.
        held.reset();
        lockB.reset();
        start(c.project, a);
        EXPECT_EQ(autoSavePath().toStdString(), bs.toStdString());
        load(QString(), 4);
        EXPECT_EQ(clips(), 1);
        quit();
        EXPECT_EQ(recorded(), QStringList());
    }
}

// A killed editor's autosave waits for that editor's next start: another
// editor of the user, running on, never writes over it, and its own next
// start offers it before any newer one of another editor.
TEST_F(AutosaveRuns, AKilledEditorsAutosaveWaitsForItsNextStart)
{
    // B autosaves a never-saved project with one clip, while A runs.
    start(QString(), "B");
    addClip();
    const QString bs = autosave();
    kill();
    std::unique_ptr<State::AutoSaveLocks> b(new State::AutoSaveLocks);
    b->setFolder(State::AutoSaveLocks::folderIn(data()));
    ASSERT_TRUE(b->claim(bs));
    const QByteArray bsBytes = contents(bs);
    start(QString(), "A");
    ASSERT_EQ(autoSavePath().toStdString(), "");

    // B is killed; A saves its work, starts a new project and autosaves it
    // with two clips.
    addClip();
    save(folder.path() + "/Talk.zdp2");
    b.reset();
    newProject();
    addClip();
    addClip();
    const QString as = autosave();
    EXPECT_NE(State::Controller::placeOf(as).toStdString(), State::Controller::placeOf(bs).toStdString());
    EXPECT_TRUE(contents(bs) == bsBytes) << "the killed editor's autosave changed";
    kill();

    // Each one's next start offers its own.
    struct Start
    {
        const char* editor;
        QString offered;
        int clips;
    };
    for (const Start& s : {Start{"B", bs, 1}, Start{"A", as, 2}}) {
        SCOPED_TRACE(s.editor);
        start(QString(), s.editor);
        EXPECT_EQ(autoSavePath().toStdString(), s.offered.toStdString());
        load(QString(), 4);
        EXPECT_EQ(clips(), s.clips);
        quit();
    }
    EXPECT_EQ(recorded(), QStringList());
}

// An autosave older than its project, saved after it by another editor,
// still holds work the project lacks: it is offered, saying so, and until
// it is offered and answered no autosave is written over it.
TEST_F(AutosaveRuns, AnAutosaveOlderThanItsProjectIsKeptAndOffered)
{
    const QString talk = folder.path() + "/Talk.zdp2";
    struct Case
    {
        const char* what;
        // B has a newer autosave of a never-saved project as well, offered
        // first.
        bool neverSavedToo;
    };
    const Case cases[] = {{"offered at B's next start", false}, {"waiting behind a never-saved one", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(folder.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(projects()) && QDir().mkpath(folder.path() + "/media"));
        ASSERT_TRUE(put(media(), "x"));

        // A saves Talk with one clip; B opens it and adds one (its autosave,
        // two clips); A adds two and saves Talk (three clips); B is killed.
        start(QString(), "A");
        addClip();
        save(talk);
        quit();
        start(talk, "B");
        load(talk);
        addClip();
        const QString bs = autosave();
        ASSERT_FALSE(bs.isEmpty());
        kill();
        QFile written(bs);
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        written.close();
        const QByteArray bsBytes = contents(bs);
        // A ran on meanwhile: nothing offered at its start.
        start(QString(), "A");
        load(talk);
        addClip();
        addClip();
        save(talk);
        quit();
        ASSERT_LT(QFileInfo(bs).lastModified(), QFileInfo(talk).lastModified());

        if (c.neverSavedToo) {
            start(QString(), "B");
            newProject();
            addClip();
            ASSERT_FALSE(autosave().isEmpty());
            kill();
            // The never-saved one is offered; No, Talk opened and edited.
            start(talk, "B");
            EXPECT_NE(autoSavePath().toStdString(), "");
            EXPECT_NE(State::Controller::placeOf(autoSavePath()).toStdString(), State::Controller::placeOf(bs).toStdString());
            EXPECT_FALSE(state().autoSaveOlder);
            newProject();
            load(talk);
            addClip();
            const QString mine = autosave();
            EXPECT_NE(State::Controller::placeOf(mine).toStdString(), State::Controller::placeOf(bs).toStdString());
            EXPECT_TRUE(contents(bs) == bsBytes) << "the autosave not offered was written over";
            kill();
            EXPECT_TRUE(contents(bs) == bsBytes) << "the autosave not offered was written over";
            // The newer one first; restored, and gone with a quit.
            start(talk, "B");
            EXPECT_EQ(autoSavePath().toStdString(), mine.toStdString());
            EXPECT_FALSE(state().autoSaveOlder);
            load(QString(), 4);
            EXPECT_EQ(clips(), 4);
            quit();
            EXPECT_TRUE(contents(bs) == bsBytes) << "the autosave not offered was written over";
        }

        // B's work is offered, as older than the project, and restored.
        start(talk, "B");
        EXPECT_EQ(autoSavePath().toStdString(), bs.toStdString());
        EXPECT_TRUE(state().autoSaveOlder);
        load(QString(), 4);
        EXPECT_EQ(clips(), 2);
        EXPECT_FALSE(state().autoSaveOlder);
        quit();
        EXPECT_EQ(recorded(), QStringList());
    }
}

} // namespace
} // namespace DocumentTest
