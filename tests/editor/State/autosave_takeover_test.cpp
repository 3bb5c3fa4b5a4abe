// An autosave offered at a start is taken over as it reads at that moment,
// by one editor only, and stays offered whatever stops the take-over.

#include "AutosaveRunsFixture.h"

#include <QLockFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace DocumentTest {
namespace {

class AutosaveTakeOver : public AutosaveRuns
{
protected:
    // A killed editor: its single-instance lock is gone.
    QString killedEditor() const
    {
        return State::RunningEditors::identity(folder.path() + "/runtime-x/instance.lock");
    }

    // The record lists `bytes` (each content one of them) at `place` as
    // `editor`'s autosave of the never-saved project.
    void listAs(const QString& place, const QList<QByteArray>& bytes, const QString& editor)
    {
        QJsonArray listed;
        for (const QByteArray& content : bytes)
            listed.append(QJsonObject{{"size", double(content.size())},
                {"sha256", QString::fromLatin1(State::AutoSaveRecord::digest(content))}});
        const QJsonObject entry{{"autosave", State::Controller::placeOf(place)}, {"project", QString()},
            {"contents", listed}, {"editor", editor}};
        ASSERT_TRUE(QDir().mkpath(data()));
        ASSERT_TRUE(put(State::AutoSaveRecord::fileIn(data()),
            QJsonDocument(QJsonObject{{"autosaves", QJsonArray{entry}}}).toJson()));
    }

    // The editor the record on disk names for `place`.
    QString recordedWriter(const QString& place) const
    {
        QFile file(State::AutoSaveRecord::fileIn(data()));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).object().value("autosaves").toArray())
            if (v.toObject().value("autosave").toString() == State::Controller::placeOf(place))
                return v.toObject().value("editor").toString();
        return QString();
    }

    // The editor the file at `place` names in its mark.
    static QString markedWriter(const QString& place)
    {
        const auto mark = State::ProjectFile::markIn(contents(place));
        return mark ? mark->editor : QString("(no mark)");
    }

    // The hidden lock file beside an autosave, which an editor holds while
    // the autosave is its own.
    static QString lockBeside(const QString& place)
    {
        const QFileInfo file(place);
        return file.absolutePath() + "/." + file.fileName() + ".lock";
    }

    // Whether another holder has the lock of `file` now.
    static bool lockedElsewhere(const QString& file)
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    }
};

// The record vouches for what lies at a killed editor's autosave place, yet
// the file, read when it would be taken over, is no autosave of that editor
// for this project: a project of the user's, another project's autosave,
// or one whose mark names another editor that runs. It is neither offered
// nor recorded nor touched, by the start, an autosave or a quit. Still that
// editor's autosave, it is offered and becomes the new editor's.
TEST_F(AutosaveTakeOver, OnlyAFileStillMarkedAsTheOfferedEditorsAutosaveIsTakenOver)
{
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/runtime-y"));
    const QString lockFileY = folder.path() + "/runtime-y/instance.lock";
    QLockFile lockY(lockFileY);
    ASSERT_TRUE(lockY.tryLock(0));
    const QString x = killedEditor();
    const QString y = State::RunningEditors::identity(lockFileY);
    const QString b = State::RunningEditors::identity(folder.path() + "/runtime-b/instance.lock");

    // X's autosave of a new project with one clip; X is killed.
    start(QString(), x);
    addClip();
    const QString place = autosave();
    ASSERT_FALSE(place.isEmpty());
    kill();
    const QByteArray xs = contents(place);

    using Mark = State::ProjectFile::AutoSaveMark;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool offered;
    };
    const Case cases[] = {
        {"the user's project", State::ProjectFile::remarked(xs, std::nullopt), false},
        {"another project's autosave", State::ProjectFile::remarked(xs, Mark{folder.path() + "/Talk.zdp2", x, true}),
            false},
        {"an autosave of another editor that runs", State::ProjectFile::remarked(xs, Mark{QString(), y, true}), false},
        {"the killed editor's autosave", xs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        ASSERT_TRUE(put(place, c.bytes));
        ASSERT_NO_FATAL_FAILURE(listAs(place, {c.bytes}, x));

        start(QString(), b);
        if (!c.offered) {
            EXPECT_EQ(autoSavePath().toStdString(), "");
            addClip();
            const QString own = autosave();
            EXPECT_NE(State::Controller::placeOf(own).toStdString(), State::Controller::placeOf(place).toStdString());
            quit();
            EXPECT_TRUE(contents(place) == c.bytes) << "the file changed";
            continue;
        }
        EXPECT_EQ(autoSavePath().toStdString(), place.toStdString());
        const auto mark = State::ProjectFile::markIn(contents(place));
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->editor.toStdString(), b.toStdString());
        load(QString(), 4);
        EXPECT_EQ(clips(), 1);
        quit();
        EXPECT_FALSE(QFile::exists(place));
    }
}

// Another editor starting at the same moment holds the autosave by the lock
// beside it: this start does not offer it, whether the data folder's record
// and locks work or not. A lock file left by a killed editor hides nothing,
// and the editor that offers the autosave holds that lock until it is done
// with it.
TEST_F(AutosaveTakeOver, AnAutosaveAnotherStartHoldsIsNotOffered)
{
    for (const bool dataFolder : {true, false}) {
        SCOPED_TRACE(dataFolder ? "with the record and its locks" : "without the record and its locks");
        ASSERT_TRUE(QDir(folder.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(projects()) && QDir().mkpath(folder.path() + "/media"));
        ASSERT_TRUE(put(media(), "x"));
        if (!dataFolder)
            ASSERT_NO_FATAL_FAILURE(spoilDataFolder());

        start(QString(), killedEditor());
        addClip();
        addClip();
        const QString place = autosave();
        ASSERT_FALSE(place.isEmpty());
        kill();
        const QByteArray bytes = contents(place);
        const QString lock = lockBeside(place);

        const int other = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        start(QString(), "B");
        EXPECT_EQ(autoSavePath().toStdString(), "");
        EXPECT_TRUE(contents(place) == bytes) << "the autosave changed";
        kill();

        // The other start was killed: its lock file stays, unlocked.
        ::close(other);
        ASSERT_TRUE(QFile::exists(lock));
        start(QString(), "B");
        EXPECT_EQ(autoSavePath().toStdString(), place.toStdString());
        EXPECT_TRUE(lockedElsewhere(lock)) << "the offered autosave's lock is not held";
        load(QString(), 4);
        EXPECT_EQ(clips(), 2);
        quit();
        EXPECT_FALSE(QFile::exists(place));
        EXPECT_FALSE(QFile::exists(lock));
        if (!dataFolder)
            ASSERT_NO_FATAL_FAILURE(mendDataFolder());
    }
}

// An autosave written while the record could not list it is taken over at
// a moment the record cannot be written, and the editor is killed: the
// next start, the record working again, still offers it.
TEST_F(AutosaveTakeOver, AFailedRecordWriteDuringATakeOverLeavesTheAutosaveOffered)
{
    ASSERT_NO_FATAL_FAILURE(spoilDataFolder());
    start(QString(), killedEditor());
    addClip();
    const QString place = autosave();
    ASSERT_FALSE(place.isEmpty());
    kill();
    ASSERT_NO_FATAL_FAILURE(mendDataFolder());

    // The record is read at the start, and then leads where nothing can be
    // written.
    const QString record = State::AutoSaveRecord::fileIn(data());
    start(QString(), "B", [&] {
        ASSERT_TRUE(QFile::remove(record));
        ASSERT_TRUE(QFile::link(folder.path() + "/gone/record.json", record));
    });
    EXPECT_EQ(autoSavePath().toStdString(), place.toStdString());
    kill();
    ASSERT_TRUE(QFile::remove(record));

    start(QString(), "B");
    EXPECT_EQ(autoSavePath().toStdString(), place.toStdString()) << "the autosave is no longer offered";
    load(QString(), 4);
    EXPECT_EQ(clips(), 1);
    quit();
}

// A killed editor's autosave is offered where it cannot be rewritten (its
// folder read-only or full): it keeps its earlier editor's name, and the
// record names that editor too. The start is killed with the question
// open, or after recovering it (and, perhaps, failing to autosave over
// it): every later start offers it again, this editor's or another's, the
// file as it was, until one whose folder can be written recovers it.
TEST_F(AutosaveTakeOver, AnAutosaveThatCannotTakeTheNewEditorsNameStaysOffered)
{
    struct Case
    {
        const char* what;
        bool recover;
        bool edit;
    };
    const Case cases[] = {
        {"killed with the question open", false, false},
        {"killed after recovering it", true, false},
        {"killed after recovering it and failing to autosave an edit", true, true},
    };
    const QString d = killedEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(data()).removeRecursively());
        start(QString(), d);
        addClip();
        const QString place = autosave();
        ASSERT_FALSE(place.isEmpty());
        kill();
        const QByteArray bytes = contents(place);
        // Root writes anywhere: a folder where the new file would be made
        // makes every rewrite fail.
        const QString blocker = place + ".tmp";
        ASSERT_TRUE(QDir().mkpath(blocker));

        for (const char* editor : {"C", "C", "E"}) {
            SCOPED_TRACE(editor);
            start(QString(), editor);
            ASSERT_EQ(autoSavePath().toStdString(), place.toStdString()) << "the autosave is not offered";
            EXPECT_EQ(recordedWriter(place).toStdString(), markedWriter(place).toStdString());
            if (c.recover) {
                load(QString(), 4);
                EXPECT_EQ(clips(), 1);
            }
            if (c.edit) {
                addClip();
                now = now.addSecs(10);
                controller->periodic();
                EXPECT_TRUE(state().autoSaveError);
            }
            kill();
            ASSERT_TRUE(contents(place) == bytes) << "the autosave changed";
        }

        ASSERT_TRUE(QDir().rmdir(blocker));
        start(QString(), "F");
        ASSERT_EQ(autoSavePath().toStdString(), place.toStdString()) << "the autosave is not offered";
        EXPECT_EQ(markedWriter(place).toStdString(), "F");
        load(QString(), 4);
        EXPECT_EQ(clips(), 1);
        quit();
        EXPECT_FALSE(QFile::exists(place));
    }
}

// A start killed right after its record names it for a killed editor's
// autosave, before the file is rewritten: the record lists the bytes both
// as they are and as they were to be, under the new editor's name, and the
// file still names the killed one. The same editor's next start, or
// another's, offers it; a file changed since to bytes the record does not
// hold, under a third editor's name, is not offered and stays as it is.
TEST_F(AutosaveTakeOver, AStartKilledBeforeItsRewriteLeavesTheAutosaveOffered)
{
    const QString d = killedEditor();
    const QString z = State::RunningEditors::identity(folder.path() + "/runtime-z/instance.lock");
    start(QString(), d);
    addClip();
    const QString place = autosave();
    ASSERT_FALSE(place.isEmpty());
    kill();
    const QByteArray ds = contents(place);
    using Mark = State::ProjectFile::AutoSaveMark;
    const QByteArray cs = State::ProjectFile::remarked(ds, Mark{QString(), "C", true});
    const QByteArray zs = State::ProjectFile::remarked(ds, Mark{QString(), z, true});

    struct Case
    {
        const char* what;
        QByteArray file;
        const char* next;
        bool offered;
    };
    const Case cases[] = {
        {"the same editor", ds, "C", true},
        {"another editor", ds, "E", true},
        {"bytes the record does not hold, of a third editor", zs, "E", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(put(place, c.file));
        // The record as the killed start's expectation left it.
        ASSERT_NO_FATAL_FAILURE(listAs(place, {cs, ds}, "C"));

        start(QString(), c.next);
        if (!c.offered) {
            EXPECT_EQ(autoSavePath().toStdString(), "");
            kill();
            EXPECT_TRUE(contents(place) == c.file) << "the file changed";
            continue;
        }
        ASSERT_EQ(autoSavePath().toStdString(), place.toStdString()) << "the autosave is not offered";
        EXPECT_EQ(markedWriter(place).toStdString(), c.next);
        load(QString(), 4);
        EXPECT_EQ(clips(), 1);
        quit();
        EXPECT_FALSE(QFile::exists(place));
    }
}

} // namespace
} // namespace DocumentTest
