// Saving, loading, autosaving and restoring projects.

#include "DocumentSupport.h"

#include "libraries/logic/State/LoadEngine.h"
#include "libraries/logic/State/ProjectFile.h"

#include <QTextStream>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <map>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace DocumentTest {
namespace {

bool setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// Makes a folder read-only until it goes: by its permissions, or, for root,
// who may write anywhere, by the file system's immutable flag.
class FolderLock
{
public:
    ~FolderLock()
    {
        if (immutable)
            setImmutable(false);
        if (!folder.isEmpty())
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool lock(const QString& path)
    {
        folder = path;
        if (::geteuid() != 0)
            return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        immutable = setImmutable(true);
        return immutable;
    }

private:
    bool setImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString folder;
    bool immutable = false;
};

class Persistence : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        QDir(folder.path()).mkpath("projects");
        QDir(folder.path()).mkpath("media");
        fa = file(media("a.mp4"));
        fb = file(media("b.mov"));
        Story::Part* a = part(fa, 1000);
        Story::Part* b = part(fb, 2500);
        Story::Part* m = part(fb, 9000, Story::Part::musicPart);
        a->angle = 90;
        a->volume = 50;
        a->magicEnhance = true;
        a->from = 100;
        a->to = 900;
        b->autoContrast = true;
        b->isVisible = true;
        paths.push_back("clip b");
        b->name = &paths.back();
        fb->size = 123456;
        fb->format = "mov";
        add({a, b, m});
        owner.edit(&story, [](Story::Object& s) {
            s.currentPart = s.parts.back();
            s.positionInCurrentPart = 700;
            s.loopAudio = true;
            s.transitionsDescription.hasTransitions = true;
            s.transitionsDescription.permittedTransitions = {"Crossfade", "Circle In"};
            s.transitionsDescription.seed = 42;
            s.transitionsDescription.maxDuration = 1500;
            s.width = 1280;
            s.height = 720;
            s.frameRateN = 30000;
            s.frameRateD = 1001;
            s.resizeMode = Media::Video::crop;
            s.sampleRate = 48000;
        });
        commit();
    }

    QString media(const QString& name)
    {
        const QString path = folder.path() + "/media/" + name;
        put(path, "x");
        return path;
    }

    QString project(const QString& name) const { return folder.path() + "/" + name; }

    // Every stored field of the story, as text.
    static std::string describe(const Story::Object& s)
    {
        QString t;
        QTextStream out(&t);
        auto part = [&out](const Story::Part* p) {
            out << (p->name ? *p->name : "-") << " " << p->duration << " " << p->type << " " << p->selected << " "
                << p->isVisible << " " << p->angle << " " << p->magicEnhance << p->autoContrast << p->autoSaturation
                << p->autoWhiteBalance << " " << p->volume << " " << p->from << "-" << p->to << " ";
            if (p->file)
                out << *p->file->path << " " << p->file->size << " " << p->file->format.c_str() << " ";
            if (p->fileRange)
                out << p->fileRange->from << ".." << p->fileRange->to;
            out << "; ";
        };
        for (const Story::Part* p : s.parts)
            part(p);
        out << "| ";
        for (const Story::Part* p : s.audioParts)
            part(p);
        const auto& td = s.transitionsDescription;
        out << "| cur " << (s.currentPart ? (s.currentPart->name ? *s.currentPart->name : "-") : "none") << " "
            << s.positionInCurrentPart << " loop " << s.loopAudio << " tr " << td.hasTransitions << " "
            << td.permittedTransitions.size() << " " << td.seed << " " << td.maxDuration << " video " << s.width << "x"
            << s.height << "@" << s.frameRateN << "/" << s.frameRateD << " " << s.aspectX << ":" << s.aspectY << " "
            << s.resizeMode << " audio " << s.channelLayout << " " << s.sampleRate << " " << s.sampleFormat;
        out.flush();
        return t.toStdString();
    }

    // Loads `path` (kind 1) or the autosave (kind 4) into `into` and waits
    // until the load has run its course.
    void loadAndWait(const Story::Object* into, const QString& path, int kind = 1)
    {
        const size_t before = answerer.seen.size();
        panel.saveLoad(into, &path, kind);
        ASSERT_EQ(answerer.seen.size(), before + 1);
        ASSERT_TRUE(waitFor([this] { return !loading(); }));
        commit();
    }

    // The autosave a story added now is offered, as at the next start; the
    // story goes again.
    // `older`: whether it is offered as older than its project file.
    QString offeredAtNextStart(bool* older = nullptr)
    {
        Story::Object next;
        Panel nextPanel;
        owner.own(&next);
        nextPanel.follow(&next);
        const Types::String* offered = nextPanel.record->autoSavePath;
        const QString path = offered ? *offered : QString();
        if (older)
            *older = nextPanel.record->autoSaveOlder;
        owner.drop(&next);
        return path;
    }

    // An autosave of `project` an earlier run wrote and recorded; the
    // controller, as at a new start, reads the record again.
    void written(const QString& autosave, const QString& project)
    {
        // Says it is an autosave of the project, as the editor writes one.
        Story::Object empty;
        const QByteArray bytes = State::ProjectFile::autoSaveBytes(&empty, {project, QString(), true});
        ASSERT_TRUE(put(autosave, bytes));
        State::AutoSaveRecord record;
        record.open(State::AutoSaveRecord::fileIn(dataFolder()));
        record.note(autosave, project, bytes);
        controller->setDataFolder(dataFolder());
    }

    bool loading() const
    {
        for (QObject* child : controller->children())
            if (dynamic_cast<State::Controller::LoadEngine*>(child))
                return true;
        return false;
    }

    Media::File* fa;
    Media::File* fb;
    LoadAnswerer answerer;
};

TEST_F(Persistence, FileStartsWithHeaderAndLoadsBackEqual)
{
    const QString path = project("Movie.zdp2");
    const std::string saved = describe(story);
    panel.save(&story, path);
    EXPECT_TRUE(state().isSaved);
    ASSERT_NE(state().savePath, nullptr);
    EXPECT_EQ(*state().savePath, path);
    const QByteArray bytes = contents(path);
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("0000000E00760030002E0030003000300031FFFFFFFF")));
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    // A new project, then the file again.
    panel.saveLoad(&story, nullptr, 2);
    panel.saveLoad(&story, nullptr, 3);
    commit();
    ASSERT_TRUE(story.parts.empty());
    loadAndWait(&story, path);
    EXPECT_EQ(describe(story), saved);
    ASSERT_EQ(story.parts.size(), 2u);
    EXPECT_EQ(story.parts[1]->file, story.audioParts[0]->file); // one shared file record
    EXPECT_TRUE(story.parts[0]->file->isOpening);
    EXPECT_EQ(story.parts[0]->story, &story);
    EXPECT_EQ(story.storyComposition, nullptr);
    EXPECT_TRUE(state().isSaved);
    EXPECT_EQ(*state().savePath, path);
    // A load is no edit: it starts a fresh history.
    EXPECT_FALSE(state().canUndo);
}

TEST_F(Persistence, UndoAfterOpeningAnotherProjectKeepsItsStory)
{
    const QString a = project("A.zdp2");
    panel.save(&story, a);
    owner.edit(&story, [](Story::Object& s) {
        s.parts.pop_front();
        s.loopAudio = false;
        s.transitionsDescription.seed = 7;
    });
    commit();
    const QString b = project("B.zdp2");
    panel.save(&story, b);
    const std::string storyB = describe(story);

    loadAndWait(&story, a);
    EXPECT_FALSE(state().canUndo);
    loadAndWait(&story, b);
    EXPECT_FALSE(state().canUndo);
    panel.undoRedo(&story, 0);
    commit();
    EXPECT_EQ(describe(story), storyB);
    panel.save(&story, *state().savePath);
    EXPECT_EQ(*state().savePath, b);
    // What the save wrote is B's story.
    loadAndWait(&story, b);
    EXPECT_EQ(describe(story), storyB);

    // An edit after the load is one step, and its undo returns to B.
    owner.edit(&story, [](Story::Object& s) { s.audioParts.clear(); });
    commit();
    EXPECT_TRUE(state().canUndo);
    panel.undoRedo(&story, 0);
    commit();
    EXPECT_EQ(describe(story), storyB);
    EXPECT_FALSE(state().canUndo);
}

TEST_F(Persistence, DamagedFilesFailAndLeaveTheStoryAlone)
{
    const QString good = project("Good.zdp2");
    panel.save(&story, good);
    const QByteArray bytes = contents(good);
    const std::string before = describe(story);
    struct Damage
    {
        const char* what;
        QByteArray bytes;
    };
    const Damage cases[] = {
        {"header only", bytes.left(18)},
        {"header and chunk name", bytes.left(22)},
        {"cut in the story", bytes.left(60)},
        {"cut in half", bytes.left(bytes.size() / 2)},
        {"last byte missing", bytes.left(bytes.size() - 1)},
        {"not a project", QByteArray("hello, world")},
        {"empty", QByteArray()},
        {"other version", QByteArray::fromHex("0000000E00760030002E0030003000300032") + bytes.mid(18)},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        const QString path = project("Damaged.zdp2");
        ASSERT_TRUE(put(path, d.bytes));
        loadAndWait(&story, path);
        EXPECT_TRUE(answerer.seen.back().isStarted);
        EXPECT_TRUE(answerer.seen.back().isFailed);
        EXPECT_EQ(describe(story), before);
        EXPECT_EQ(*state().savePath, good);
        EXPECT_EQ(contents(path), d.bytes);
    }
    loadAndWait(&story, project("Missing.zdp2"));
    EXPECT_TRUE(answerer.seen.back().isFailed);
    EXPECT_EQ(contents(good), bytes);
}

TEST_F(Persistence, FailedSaveKeepsTheOldFileAndTheStoryUnsaved)
{
    const QString path = project("Kept.zdp2");
    panel.save(&story, path);
    const QByteArray old = contents(path);
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = false; });
    commit();
    ASSERT_FALSE(state().isSaved);

    struct Failure
    {
        const char* what;
        std::function<bool()> arrange;
        QString target;
    };
    const QString readOnly = project("locked");
    QDir().mkpath(readOnly);
    FolderLock lock;
    const Failure cases[] = {
        {"read-only folder",
            [&] {
                put(readOnly + "/Kept.zdp2", old);
                return lock.lock(readOnly);
            },
            readOnly + "/Kept.zdp2"},
        {"temporary name taken", [&] { return QDir().mkpath(path + ".tmp"); }, path},
        {"no such folder", [] { return true; }, project("nowhere/Kept.zdp2")},
    };
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.what);
        if (!f.arrange())
            continue;
        const QByteArray before = contents(f.target);
        EXPECT_FALSE(controller->save(&story, f.target));
        EXPECT_FALSE(controller->lastError().isEmpty());
        EXPECT_FALSE(state().isSaved);
        EXPECT_EQ(*state().savePath, path);
        EXPECT_EQ(contents(f.target), before);
        // The views learn why, in the system's words.
        ASSERT_NE(state().saveError, nullptr);
        EXPECT_EQ(*state().saveError, controller->lastError());
    }
    EXPECT_EQ(contents(path), old);
}

TEST_F(Persistence, AFailedSaveOfASavedProjectLeavesItModified)
{
    const QString path = project("Again.zdp2");
    panel.save(&story, path);
    ASSERT_TRUE(state().isSaved);
    EXPECT_EQ(state().saveError, nullptr);
    const QByteArray old = contents(path);

    // The same path again, and another one in a folder that is a file.
    ASSERT_TRUE(put(project("plain"), "x"));
    for (const QString& target : {path, project("plain/Again.zdp2")}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(QDir().mkpath(path + ".tmp"));
        panel.save(&story, target);
        EXPECT_FALSE(state().isSaved);
        ASSERT_NE(state().saveError, nullptr);
        EXPECT_TRUE(state().saveError->contains(target == path ? "Is a directory" : "Not a directory"))
            << state().saveError->toStdString();
        EXPECT_EQ(*state().savePath, path);
        ASSERT_TRUE(QDir().rmdir(path + ".tmp"));
        // Saved again once the way is clear.
        panel.save(&story, path);
        EXPECT_TRUE(state().isSaved);
        EXPECT_EQ(state().saveError, nullptr);
    }
    EXPECT_EQ(contents(path), old);
}

TEST_F(Persistence, AutosaveOnlyWhenChangedAndAtMostEveryTenSeconds)
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    controller->clock = [&now] { return now; };
    const QString autosave = folder.path() + "/projects/autosave.zdp2";
    ready();
    // The controller's own timer may have autosaved the set-up story while
    // the test waited for its commit, under load.
    QFile::remove(autosave);
    controller->periodic();
    EXPECT_FALSE(QFile::exists(autosave)); // nothing changed

    owner.edit(&story, [](Story::Object& s) { s.loopAudio = false; });
    commit();
    controller->periodic();
    const QByteArray first = contents(autosave);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(state().isAutoSaved);
    EXPECT_FALSE(state().isSaved);
    ASSERT_NE(state().autoSavePath, nullptr);
    EXPECT_EQ(*state().autoSavePath, autosave);
    EXPECT_FALSE(QFile::exists(autosave + ".tmp"));

    // A change 3 s later is written 10 s after the first autosave.
    now = now.addSecs(3);
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = true; });
    commit();
    controller->periodic();
    EXPECT_EQ(contents(autosave), first);
    now = now.addSecs(6);
    controller->periodic();
    EXPECT_EQ(contents(autosave), first);
    now = now.addSecs(1);
    controller->periodic();
    const QByteArray second = contents(autosave);
    EXPECT_NE(second, first);
    EXPECT_EQ(storyIn(autosave), State::ProjectFile::projectBytes(&story));

    now = now.addSecs(60);
    controller->periodic();
    EXPECT_EQ(contents(autosave), second);
}

TEST_F(Persistence, FailedAutosaveKeepsThePreviousOne)
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    controller->clock = [&now] { return now; };
    const QString autosave = folder.path() + "/projects/autosave.zdp2";
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = false; });
    controller->periodic();
    const QByteArray first = contents(autosave);
    ASSERT_FALSE(first.isEmpty());

    // The temporary file cannot be made: nothing is replaced.
    ASSERT_TRUE(QDir().mkpath(autosave + ".tmp"));
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = true; });
    now = now.addSecs(10);
    controller->periodic();
    EXPECT_EQ(contents(autosave), first);
    EXPECT_FALSE(state().isAutoSaved);
    EXPECT_FALSE(controller->lastError().isEmpty());
    ASSERT_NE(state().autoSaveError, nullptr);
    EXPECT_TRUE(state().autoSaveError->contains("Is a directory")) << state().autoSaveError->toStdString();

    // Tried again 10 seconds later.
    ASSERT_TRUE(QDir().rmdir(autosave + ".tmp"));
    now = now.addSecs(5);
    controller->periodic();
    EXPECT_EQ(contents(autosave), first);
    now = now.addSecs(5);
    controller->periodic();
    EXPECT_EQ(storyIn(autosave), State::ProjectFile::projectBytes(&story));
    EXPECT_TRUE(state().isAutoSaved);
    EXPECT_EQ(state().autoSaveError, nullptr);
}

TEST_F(Persistence, AutosavePathRules)
{
    controller->projectsFolder = [] { return QString("/p"); };
    struct Rule
    {
        const char* save;
        const char* autosave;
    };
    const Rule rules[] = {
        {"/a/Movie.zdp2", "/a/Movie.autosave.zdp2"},
        {"", "/p/autosave.zdp2"},
        // Without the extension the autosave is still another file, and not
        // that of /a/Movie.zdp2.
        {"/a/Movie", "/a/Movie.autosave"},
        {"/a/Moviezdp2", "/a/Moviezdp2.autosave"},
        // The extension in any letter case, kept as it is.
        {"/a/Movie.ZDP2", "/a/Movie.autosave.ZDP2"},
        // Names that merely look like an autosave's are projects of their own.
        {"/a/Lecture-autosave.zdp2", "/a/Lecture-autosave.autosave.zdp2"},
        {"/a/autosave.zdp2", "/a/autosave.autosave.zdp2"},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.save);
        EXPECT_EQ(controller->savePath2autoSavePath(r.save), r.autosave);
        EXPECT_NE(controller->savePath2autoSavePath(r.save), QString(r.save));
        // Each autosave leads back to its own project.
        EXPECT_EQ(controller->autoSavePath2savePath(r.autosave), r.save);
        EXPECT_TRUE(controller->isAutoSaveName(r.autosave));
        EXPECT_FALSE(controller->isAutoSaveName(r.save));
    }
    // Only where the editor puts autosaves: any other path is a project.
    const Rule back[] = {
        {"/a/Movie.autosave.zdp2", "/a/Movie.zdp2"},
        {"/p/autosave.zdp2", ""},
        {"/p//autosave.zdp2", ""},
        {"/a/Movie.zdp2", "/a/Movie.zdp2"},
        {"/a/Movieautosave.zdp2", "/a/Movieautosave.zdp2"},
        {"/a/Lecture-autosave.zdp2", "/a/Lecture-autosave.zdp2"},
        {"/a/Lecture-AutoSave.ZDP2", "/a/Lecture-AutoSave.ZDP2"},
        {"/a/Movie.autosave.ZDP2", "/a/Movie.ZDP2"},
        {"/a/Movie.AUTOSAVE.zdp2", "/a/Movie.AUTOSAVE.zdp2"},
        {"/a/autosave.zdp2", "/a/autosave.zdp2"},
        {"/p/sub/autosave.zdp2", "/p/sub/autosave.zdp2"},
        {"/p/AutoSave.ZDP2", "/p/AutoSave.ZDP2"},
        {"/a/.autosave", "/a/.autosave"},
        {"autosave.zdp2", "autosave.zdp2"},
    };
    for (const Rule& r : back) {
        SCOPED_TRACE(r.save);
        EXPECT_EQ(controller->autoSavePath2savePath(r.save), r.autosave);
    }
}

// A file opened as a project is the user's, whatever its name and folder:
// it opens as a project, and nothing the editor does afterwards removes or
// replaces it; its own autosave goes beside it.
TEST_F(Persistence, AProjectNamedLikeAnAutosaveIsNeverRemoved)
{
    const QString elsewhere = folder.path() + "/elsewhere";
    const QString projects = folder.path() + "/projects";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString lecture = project("Lecture-autosave.zdp2");
    panel.save(&story, lecture);
    const QByteArray bytes = contents(lecture);
    // Lone ones, with no project beside them; the last is where the
    // never-saved project's autosave goes.
    const QStringList opened{lecture, elsewhere + "/autosave.zdp2", project("Talk.autosave.zdp2"),
                             project("Notes.autosave"), projects + "/autosave.zdp2"};
    for (const QString& path : opened.mid(1))
        ASSERT_TRUE(QFile::copy(lecture, path));
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    controller->clock = [&now] { return now; };

    std::map<QString, QByteArray> kept;
    for (const QString& path : opened) {
        SCOPED_TRACE(path.toStdString());
        loadAndWait(&story, path);
        ASSERT_NE(state().savePath, nullptr);
        EXPECT_EQ(*state().savePath, path);
        EXPECT_TRUE(state().isSaved);
        EXPECT_EQ(contents(path), bytes);
        // An edit is autosaved beside it, under a name of its own.
        owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
        commit();
        now = now.addSecs(10);
        controller->periodic();
        const QString autosave = controller->savePath2autoSavePath(path);
        EXPECT_NE(autosave, path);
        ASSERT_NE(state().autoSavePath, nullptr);
        EXPECT_EQ(*state().autoSavePath, autosave);
        EXPECT_EQ(contents(path), bytes);
        // Saving writes the project itself, and the autosave goes.
        panel.save(&story, *state().savePath);
        kept[path] = State::ProjectFile::projectBytes(&story);
        EXPECT_EQ(contents(path), kept[path]);
        EXPECT_FALSE(QFile::exists(autosave));
        // Another edit, autosaved, for the next step to retire.
        owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
        commit();
        now = now.addSecs(10);
        controller->periodic();
        EXPECT_TRUE(QFile::exists(autosave));
    }
    // New project, edited: its usual autosave place holds a project now,
    // so the autosave goes to the editor's own folder.
    controller->prepare(&story);
    ready();
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
    commit();
    now = now.addSecs(10);
    controller->periodic();
    EXPECT_TRUE(state().isAutoSaved);
    ASSERT_NE(state().autoSavePath, nullptr);
    const QString elsewhereAutosave = *state().autoSavePath;
    EXPECT_TRUE(elsewhereAutosave.startsWith(dataFolder() + "/")) << elsewhereAutosave.toStdString();
    EXPECT_EQ(storyIn(elsewhereAutosave), State::ProjectFile::projectBytes(&story));
    // The story goes as it does when the editor quits.
    owner.drop(&story);
    EXPECT_FALSE(QFile::exists(elsewhereAutosave));
    for (const QString& path : opened) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(contents(path), kept[path]);
        EXPECT_FALSE(QFile::exists(controller->savePath2autoSavePath(path)));
    }
}

// The never-saved project's autosave follows the projects folder, and the
// folder is one place whatever link leads there: a project saved into the
// previous folder or through a link is never taken for that autosave.
TEST_F(Persistence, TheProjectsFolderIsOnePlace)
{
    const QString real = folder.path() + "/real";
    const QString link = folder.path() + "/link";
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));
    QString current = folder.path() + "/projects";
    controller->projectsFolder = [&current] { return current; };
    EXPECT_TRUE(controller->isAutoSaveName(current + "/autosave.zdp2"));
    current = link;
    EXPECT_TRUE(controller->isAutoSaveName(real + "/autosave.zdp2"));
    EXPECT_TRUE(controller->isAutoSaveName(link + "/../real/autosave.zdp2"));
    EXPECT_FALSE(controller->isAutoSaveName(folder.path() + "/projects/autosave.zdp2"));

    // Never saved and edited: autosaved into the folder of the moment.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    controller->clock = [&now] { return now; };
    current = folder.path() + "/projects";
    controller->prepare(&story);
    ready();
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
    commit();
    controller->periodic();
    const QString previous = current + "/autosave.zdp2";
    ASSERT_TRUE(QFile::exists(previous));
    current = link;
    // Saved into the previous folder under that name, and through the link.
    std::map<QString, QByteArray> saved;
    for (const QString& path : {previous, real + "/autosave.zdp2"}) {
        SCOPED_TRACE(path.toStdString());
        panel.save(&story, path);
        saved[path] = contents(path);
        ASSERT_FALSE(saved[path].isEmpty());
        controller->prepare(&story);
        ready();
        owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
        commit();
        now = now.addSecs(10);
        controller->periodic();
        EXPECT_EQ(contents(path), saved[path]);
        // A story added now is not offered a project to restore.
        controller->recentProjectPath = path;
        EXPECT_NE(offeredAtNextStart(), path);
    }
    owner.drop(&story);
    for (const auto& entry : saved)
        EXPECT_EQ(contents(entry.first), entry.second) << entry.first.toStdString();
}

TEST_F(Persistence, RestoreAfterACrash)
{
    // A project saved and then changed; the editor died after the autosave.
    // The controller's own timer may have autosaved the new story already:
    // the next autosave is then ten seconds later.
    const auto now = std::make_shared<QDateTime>(QDateTime::currentDateTimeUtc());
    controller->clock = [now] { return *now; };
    const QString path = project("Movie.zdp2");
    panel.save(&story, path);
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = false; });
    commit();
    *now = now->addSecs(11);
    controller->periodic();
    const QString autosave = project("Movie.autosave.zdp2");
    const QByteArray recovered = contents(autosave);
    ASSERT_FALSE(recovered.isEmpty());
    const std::string expected = describe(story);

    // The next run finds it for the most recent project.
    controller->recentProjectPath = path;
    Story::Object next;
    Panel nextPanel;
    owner.own(&next);
    nextPanel.follow(&next);
    ASSERT_NE(nextPanel.record->autoSavePath, nullptr);
    EXPECT_EQ(*nextPanel.record->autoSavePath, autosave);

    loadAndWait(&next, QString(), 4);
    EXPECT_EQ(describe(next), expected);
    EXPECT_FALSE(nextPanel.record->isSaved);
    EXPECT_TRUE(nextPanel.record->isAutoSaved);
    EXPECT_EQ(*nextPanel.record->savePath, path);
    // The recovered story is no step that an undo could take back.
    EXPECT_FALSE(nextPanel.record->canUndo);
    nextPanel.undoRedo(&next, 0);
    commit();
    EXPECT_EQ(describe(next), expected);
    // Still on disk: the recovered work is in no other file yet.
    EXPECT_EQ(contents(autosave), recovered);

    // A story going never takes its project file with it.
    owner.drop(&next);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(Persistence, MissingMediaIsReplacedOrDropped)
{
    const QString path = project("Media.zdp2");
    panel.save(&story, path);
    const QString replacement = media("found.mov");
    ASSERT_TRUE(QFile::remove(*fb->path));

    // No answer: both parts on the missing file go.
    loadAndWait(&story, path);
    ASSERT_EQ(answerer.seen.back().invalidPath2updatedPath.size(), 1u);
    EXPECT_EQ(story.parts.size(), 1u);
    EXPECT_TRUE(story.audioParts.empty());
    EXPECT_EQ(story.currentPart, nullptr); // it was the dropped part
    // The story is not what the file holds: modified, and autosaved anew.
    EXPECT_FALSE(state().isSaved);
    EXPECT_FALSE(state().isAutoSaved);
    EXPECT_EQ(*state().savePath, path);

    // An answer re-points both parts and renames them.
    answerer.answers[folder.path() + "/media/b.mov"] = replacement;
    loadAndWait(&story, path);
    ASSERT_EQ(story.parts.size(), 2u);
    ASSERT_EQ(story.audioParts.size(), 1u);
    EXPECT_EQ(*story.parts[1]->file->path, replacement);
    EXPECT_EQ(*story.parts[1]->name, "found.mov");
    EXPECT_EQ(*story.audioParts[0]->name, "found.mov");
    EXPECT_FALSE(state().isSaved);
    EXPECT_FALSE(state().isAutoSaved);
    // Saved once with the new path, the project opens as it is.
    panel.save(&story, path);
    loadAndWait(&story, path);
    EXPECT_TRUE(answerer.seen.back().invalidPath2updatedPath.empty());
    EXPECT_TRUE(state().isSaved);

    // Aborted: nothing reaches the story.
    const std::string before = describe(story);
    answerer.abort = true;
    loadAndWait(&story, path);
    EXPECT_EQ(describe(story), before);
}

TEST_F(Persistence, InvisibleAndFailedPartsOnLoad)
{
    // b is hidden and its file gone: not asked about, kept. a's file was
    // stored as failed: handed over to be opened again.
    owner.editPart(story.parts[1], [](Story::Part& p) { p.isVisible = false; });
    owner.edit(&story, [](Story::Object& s) { s.audioParts.clear(); });
    fa->isFailed = true;
    fa->isOpened = false;
    const QString path = project("Hidden.zdp2");
    panel.save(&story, path);
    ASSERT_TRUE(QFile::remove(*fb->path));

    loadAndWait(&story, path);
    EXPECT_TRUE(answerer.seen.back().invalidPath2updatedPath.empty());
    ASSERT_EQ(story.parts.size(), 2u);
    EXPECT_FALSE(story.parts[1]->isVisible);
    const Media::File* reopened = story.parts[0]->file;
    EXPECT_TRUE(reopened->isOpening);
    EXPECT_TRUE(reopened->isOpened);
    EXPECT_FALSE(reopened->isFailed);
}

TEST_F(Persistence, AutosaveFoundWhenAStoryIsAdded)
{
    const QString recent = project("Recent.zdp2");
    const QString recentAutosave = project("Recent.autosave.zdp2");
    const QString unsaved = folder.path() + "/projects/autosave.zdp2";
    controller->recentProjectPath = recent;
    struct Found
    {
        bool recentExists;
        bool unsavedExists;
        QString published;
    };
    const Found cases[] = {
        {false, false, QString()},
        {false, true, unsaved},
        {true, false, recentAutosave},
        {true, true, recentAutosave},
    };
    for (const Found& c : cases) {
        SCOPED_TRACE(c.published.toStdString());
        QFile::remove(recentAutosave);
        QFile::remove(unsaved);
        if (c.recentExists)
            written(recentAutosave, recent);
        if (c.unsavedExists)
            written(unsaved, QString());
        Story::Object next;
        Panel nextPanel;
        owner.own(&next);
        nextPanel.follow(&next);
        const Types::String* published = nextPanel.record->autoSavePath;
        EXPECT_EQ(published ? *published : QString(), c.published);
        EXPECT_TRUE(nextPanel.record->isSaved);
        EXPECT_TRUE(nextPanel.record->isAutoSaved);
        EXPECT_EQ(nextPanel.record->savePath, nullptr);
        owner.drop(&next);
        // The state records of a story that went point nowhere.
        EXPECT_EQ(nextPanel.record->target, nullptr);
    }
}

TEST_F(Persistence, ASaveRetiresTheAutosaveItOvertakes)
{
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    controller->clock = [&now] { return now; };
    const QString path = project("Movie.zdp2");
    const QString autosave = project("Movie.autosave.zdp2");
    panel.save(&story, path);
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = false; });
    commit();
    controller->periodic();
    ASSERT_TRUE(QFile::exists(autosave));
    // A second change within the 10 seconds is not autosaved yet; the save
    // takes it, and the older autosave must not outlive the save.
    now = now.addSecs(3);
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = true; });
    commit();
    controller->periodic();
    panel.save(&story, path);
    EXPECT_FALSE(QFile::exists(autosave));
    EXPECT_EQ(state().autoSavePath, nullptr);
    EXPECT_TRUE(state().isSaved);

    // The next start finds nothing to recover.
    controller->recentProjectPath = path;
    EXPECT_EQ(offeredAtNextStart(), QString());

    // Later changes are autosaved again.
    now = now.addSecs(10);
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = false; });
    commit();
    controller->periodic();
    EXPECT_EQ(storyIn(autosave), State::ProjectFile::projectBytes(&story));
}

// An autosave older than its project file may still hold work the file
// lacks (another editor saved the project meanwhile): it is offered as such,
// after any newer one.
TEST_F(Persistence, AnAutosaveOlderThanItsProjectIsOfferedAfterNewerOnes)
{
    const QString recent = project("Recent.zdp2");
    const QString recentAutosave = project("Recent.autosave.zdp2");
    const QString unsaved = folder.path() + "/projects/autosave.zdp2";
    controller->recentProjectPath = recent;
    const QDateTime then = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    struct Offer
    {
        const char* what;
        bool projectExists;
        int autosaveAge; // seconds after the project file was written
        bool unsavedExists;
        QString offered;
        bool older; // offered as older than its project
    };
    const Offer cases[] = {
        {"autosave newer than the project", true, 5, false, recentAutosave, false},
        {"autosave older than the project", true, -5, false, recentAutosave, true},
        {"older, and a never-saved project's autosave", true, -5, true, unsaved, false},
        {"project file gone", false, -5, false, recentAutosave, false},
    };
    for (const Offer& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& path : {recent, recentAutosave, unsaved})
            QFile::remove(path);
        if (c.projectExists) {
            ASSERT_TRUE(put(recent, "x"));
            ASSERT_TRUE(setModified(recent, then));
        }
        written(recentAutosave, recent);
        ASSERT_TRUE(setModified(recentAutosave, then.addSecs(c.autosaveAge)));
        if (c.unsavedExists)
            written(unsaved, QString());
        bool older = !c.older;
        EXPECT_EQ(offeredAtNextStart(&older), c.offered);
        EXPECT_EQ(older, c.older);
    }
}

TEST_F(Persistence, ControllerGoesWithLoadsAndStoriesPending)
{
    const QString path = project("Pending.zdp2");
    panel.save(&story, path);
    // A load nobody answers, and a story that went with steps in its history.
    answerer.answer = false;
    panel.load(&story, path);
    ASSERT_TRUE(loading());
    Story::Object other;
    owner.own(&other);
    Story::Part* p = part(fa, 700);
    owner.edit(&other, [p](Story::Object& s) { s.partAdd(p); });
    owner.edit(&other, [](Story::Object& s) { s.parts.clear(); });
    owner.drop(&other);
    const std::string before = describe(story);
    controller.reset();
    EXPECT_EQ(describe(story), before);
}

TEST_F(Persistence, KilledDuringAutosaveLeavesAReadableAutosave)
{
    const QString autosave = project("Killed.autosave.zdp2");
    const QByteArray a = State::ProjectFile::projectBytes(&story);
    owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
    const QByteArray b = State::ProjectFile::projectBytes(&story);
    // Large enough that a kill often lands inside a write.
    const QByteArray bigA = a + QByteArray(8 << 20, 'a');
    const QByteArray bigB = b + QByteArray(8 << 20, 'b');
    ASSERT_TRUE(State::ProjectFile::writeAtomically(autosave, autosave + ".tmp", bigA, nullptr));

    for (int round = 0; round < 4; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                State::ProjectFile::writeAtomically(autosave, autosave + ".tmp", i % 2 ? bigA : bigB, nullptr);
        }
        // Killed once a write is under way.
        EXPECT_TRUE(waitFor([&] { return QFile::exists(autosave + ".tmp"); }, 5000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const QByteArray left = contents(autosave);
        EXPECT_TRUE(left == bigA || left == bigB) << "round " << round << ": " << left.size() << " bytes";
    }
}

} // namespace
} // namespace DocumentTest
