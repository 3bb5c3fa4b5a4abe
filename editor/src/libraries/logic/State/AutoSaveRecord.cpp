/*
 * Keeps the on-disk record of autosaves: a JSON object whose "autosaves" array holds, for each
 * place, its project, its writer and up to two contents, each a size with a SHA-256. Every change
 * goes through change(). Under a file lock it rereads the record, lays this editor's unwritten
 * changes over it, applies the edit and writes the file atomically. If another writer replaced the
 * file meanwhile, it tries again, up to ten times. Changes that cannot be written stay in
 * `unwritten` and are replayed on each refresh(). Queries such as vouches() and autoSaveOf()
 * reread first, then compare the file's current bytes with the recorded contents.
 */
#include "libraries/logic/State/AutoSaveRecord.h"

#include "libraries/logic/State/Controller.h"
#include "libraries/logic/State/ProjectFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace State {

namespace {

// Two empty paths are the same never-saved project, and an empty path never matches a non-empty
// one. Other paths match when Controller::placeOf gives the same place for both.
bool sameProject(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return Controller::placeOf(a) == Controller::placeOf(b);
}

// The record's lock: held while the record is read, changed and written.
// Waited for a few seconds at most: an editor stopped while holding it must
// not freeze this one, which then writes without it.
class RecordLock
{
public:
    // Opens the lock file, creating it with mode 0600, then tries a non-blocking exclusive flock
    // every 5 ms for up to 5 seconds. On any error other than EWOULDBLOCK, or once the deadline
    // passes, fd ends at -1: held() turns false and the caller goes on without the lock.
    explicit RecordLock(const QString& file)
        : fd(::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd < 0) {
            LOG(WARNING) << "Cannot open the lock of the record of autosaves: " << std::strerror(errno);
            return;
        }
        QDeadlineTimer deadline(5000);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || deadline.hasExpired()) {
                LOG(WARNING) << "The record of autosaves is changed without its lock: " << std::strerror(errno);
                ::close(fd);
                fd = -1;
                return;
            }
            QThread::msleep(5);
        }
    }
    // Closing the descriptor drops the flock, so the lock lasts as long as this object does.
    ~RecordLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool held() const { return fd >= 0; }

private:
    int fd = -1;
};

// Temporary records of writers killed while writing: nobody writes while
// the lock is held.
void removeLeftovers(const QString& record)
{
    // Matches the record's file name followed by any suffix ending in ".tmp", hidden files
    // included. change() calls this only while it holds the lock.
    const QFileInfo info(record);
    const QDir folder = info.absoluteDir();
    for (const QString& name : folder.entryList({info.fileName() + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
}

} // namespace

// An empty data folder gives an empty path, which open() takes as a record kept in memory only.
QString AutoSaveRecord::fileIn(const QString& dataFolder)
{
    // Not named like an autosave: it is none.
    return dataFolder.isEmpty() ? QString() : dataFolder + QStringLiteral("/recovery-record.json");
}

QByteArray AutoSaveRecord::digest(const QByteArray& bytes)
{
    // Gives lowercase hex, the same form that write() stores under "sha256".
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Clears everything left from an earlier file before switching. The temporary name joins the pid
// with a random 32-bit value written as 8 hex digits, so concurrent writers use different
// temporaries.
void AutoSaveRecord::open(const QString& file)
{
    path = file;
    entries.clear();
    unwritten.clear();
    read.clear();
    disk.clear();
    writeError.clear();
    // The path is the user's text, never a format.
    temporary = path.isEmpty() ? QString()
                               : path + QStringLiteral(".%1-%2.tmp")
                                            .arg(QCoreApplication::applicationPid())
                                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // What a crash, the user or another program changed since is no longer
    // the editor's. Written back even when nothing went: whether the record
    // can be written is known from the start.
    change([this](std::vector<Entry>& list) {
        // Drops each entry whose file matches none of its recorded contents and that no other
        // running editor holds.
        list.erase(std::remove_if(list.begin(), list.end(), [this](const Entry& e) { return gone(e); }), list.end());
        return true;
    });
}

void AutoSaveRecord::refresh()
{
    // Without a path the in-memory entries are the record, so there is nothing to read.
    if (path.isEmpty())
        return;
    entries.clear();
    // The raw bytes are kept in `read` so that write() can tell whether another writer replaced
    // the file since this read.
    read = onDisk();
    // Missing or malformed JSON yields an empty array, hence an empty record.
    const QJsonArray list = QJsonDocument::fromJson(read).object().value("autosaves").toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject o = value.toObject();
        Entry e;
        e.place = o.value("autosave").toString();
        e.project = o.value("project").toString();
        e.writer = o.value("editor").toString();
        for (const QJsonValue& content : o.value("contents").toArray()) {
            const QJsonObject c = content.toObject();
            // A missing size reads as -1, which no file's size equals, so holds() never accepts
            // that content.
            e.contents.push_back({static_cast<qint64>(c.value("size").toDouble(-1)), c.value("sha256").toString().toLatin1()});
        }
        // Entries without a place are skipped, and only the first entry for a place is kept.
        if (!e.place.isEmpty() && find(entries, e.place) == entries.end())
            entries.push_back(e);
    }
    // `disk` keeps what the file held before this editor's changes are laid over it;
    // keepUnwritten() takes its `before` from here.
    disk = entries;
    // A change is replayed only while the disk entry still equals what it was when the change was
    // made. For example, a removal is done again while the entry on disk is unchanged, but is
    // dropped once another writer has rewritten that entry.
    for (auto mine = unwritten.begin(); mine != unwritten.end();) {
        const auto it = find(entries, mine->first);
        const std::optional<Entry> there = it == entries.end() ? std::nullopt : std::optional<Entry>(*it);
        // Another writer changed the entry since: its change is the newer.
        if (there != mine->second.before) {
            mine = unwritten.erase(mine);
            continue;
        }
        // An empty `now` means the change removed the entry.
        if (!mine->second.now) {
            if (it != entries.end())
                entries.erase(it);
        } else if (it != entries.end()) {
            *it = *mine->second.now;
        } else {
            entries.push_back(*mine->second.now);
        }
        ++mine;
    }
}

QByteArray AutoSaveRecord::onDisk() const
{
    QFile in(path);
    // A missing or unreadable file reads as empty bytes, the same as an empty record.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void AutoSaveRecord::change(const std::function<bool(std::vector<Entry>&)>& edit)
{
    // Without a file the edit applies straight to the in-memory entries, and nothing is locked or
    // written.
    if (path.isEmpty()) {
        edit(entries);
        return;
    }
    // The folder is made first, since the lock file lies beside the record.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The lock is held until the function returns, across every attempt.
    const RecordLock lock(path + QStringLiteral(".lock"));
    if (lock.held())
        removeLeftovers(path);
    // Another writer may replace the record between this one's reading and
    // writing it (it waited for the lock in vain, or this one was stopped
    // while holding it): the record is then read and changed again.
    const int attempts = 10;
    for (int attempt = 1;; ++attempt) {
        // Each attempt starts from a fresh read, so an edit must give the right result when
        // applied again to a newer record.
        refresh();
        const std::vector<Entry> before = entries;
        // An edit returning false changed nothing, so nothing is written and the unwritten changes
        // stay as they were.
        if (!edit(entries))
            return;
        const Written result = write();
        // Only an overtaken write is tried again; an overtaken tenth attempt is handled as a
        // failure.
        if (result == Written::overtaken && attempt < attempts)
            continue;
        if (result == Written::done) {
            // A successful write carried every unwritten change, since refresh() had laid them
            // over the entries before the edit.
            unwritten.clear();
            return;
        }
        if (result == Written::overtaken) {
            writeError = QStringLiteral("The record of autosaves kept changing while it was written");
            LOG(ERROR) << "Writing the record of autosaves failed: " << writeError.toStdString();
        }
        // On failure, what this edit changed from `before` joins the unwritten changes, so later
        // reads still show it.
        keepUnwritten(before);
        return;
    }
}

void AutoSaveRecord::keepUnwritten(const std::vector<Entry>& before)
{
    // For a place not yet kept, stores the entry the disk held as `before`, so refresh() can
    // notice when another writer changes it. A place already kept keeps its first `before`, and
    // only `now` is updated.
    const auto keep = [this](const QString& place, const std::optional<Entry>& now) {
        auto it = unwritten.find(place);
        if (it == unwritten.end()) {
            const auto there = find(disk, place);
            const std::optional<Entry> was = there == disk.end() ? std::nullopt : std::optional<Entry>(*there);
            it = unwritten.emplace(place, Unwritten{was, std::nullopt}).first;
        }
        it->second.now = now;
    };
    std::vector<Entry> earlier = before;
    // Entries the edit added or changed are kept with their new value. Entries it removed are kept
    // as removals in the loop below.
    for (const Entry& e : entries) {
        const auto it = find(earlier, e.place);
        if (it == earlier.end() || *it != e)
            keep(e.place, e);
    }
    for (const Entry& b : before)
        if (find(entries, b.place) == entries.end())
            keep(b.place, std::nullopt);
}

std::vector<AutoSaveRecord::Entry>::iterator AutoSaveRecord::find(std::vector<Entry>& list, const QString& place)
{
    return std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.place == place; });
}

// Sizes are compared first, so a file matching no recorded size is rejected without being read;
// otherwise the whole file is read and hashed. A missing or unreadable file is not held.
bool AutoSaveRecord::holds(const Entry& entry)
{
    const QFileInfo info(entry.place);
    const auto sized = [&info](const Content& c) { return c.size == info.size(); };
    if (!info.isFile() || std::none_of(entry.contents.begin(), entry.contents.end(), sized))
        return false;
    QFile file(entry.place);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const Content found{bytes.size(), digest(bytes)};
    return std::find(entry.contents.begin(), entry.contents.end(), found) != entry.contents.end();
}

bool AutoSaveRecord::gone(const Entry& entry) const
{
    // An unset heldElsewhere counts as no other editor holding the place.
    return !holds(entry) && !(heldElsewhere && heldElsewhere(entry.place));
}

bool AutoSaveRecord::vouches(const QString& autosave)
{
    if (autosave.isEmpty())
        return false;
    // Any path to the autosave is turned into its place, the key entries are stored under.
    const QString place = Controller::placeOf(autosave);
    refresh();
    const auto it = find(entries, place);
    if (it == entries.end())
        return false;
    // Answers from a plain read when the file matches; only a mismatch takes the lock to look
    // again.
    if (holds(*it))
        return true;
    // Looked at again under the lock, when no other editor changes the
    // record: its editor may be replacing the file this moment.
    bool held = false;
    change([&](std::vector<Entry>& list) {
        const auto found = find(list, place);
        if (found == list.end())
            return false;
        held = holds(*found);
        // Returning false writes nothing, when the file matches now or another editor still holds
        // the place.
        if (held || !gone(*found))
            return false;
        list.erase(found);
        return true;
    });
    return held;
}

QString AutoSaveRecord::autoSaveOf(
    const QString& project, const std::function<bool(const QString& place, const QString& writer)>& take)
{
    refresh();
    struct Found
    {
        QDateTime written;
        QString place;
        QString writer;
    };
    std::vector<Found> found;
    // Candidates are copied out first, because vouches() rereads and may erase from `entries`,
    // which would break a loop over it.
    std::vector<Entry> candidates;
    for (const Entry& e : entries)
        if (sameProject(e.project, project))
            candidates.push_back(e);
    for (const Entry& e : candidates)
        if (vouches(e.place))
            found.push_back({QFileInfo(e.place).lastModified(), e.place, e.writer});
    // Sorted by the file's modification time, newest first; the stable sort keeps record order
    // among equal times.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.written > b.written; });
    // The first candidate that `take` accepts is returned; without `take`, that is the newest.
    for (const Found& candidate : found)
        if (!take || take(candidate.place, candidate.writer))
            return candidate.place;
    return QString();
}

bool AutoSaveRecord::lists(const QString& autosave)
{
    refresh();
    return find(entries, Controller::placeOf(autosave)) != entries.end();
}

QString AutoSaveRecord::writerOf(const QString& autosave)
{
    refresh();
    const auto it = find(entries, Controller::placeOf(autosave));
    return it == entries.end() ? QString() : it->writer;
}

// Checks against every content the entry holds (two while a write is under way), whatever the file
// holds now.
bool AutoSaveRecord::lists(const QString& autosave, const QByteArray& bytes)
{
    refresh();
    const auto it = find(entries, Controller::placeOf(autosave));
    const Content content{bytes.size(), digest(bytes)};
    return it != entries.end() && std::find(it->contents.begin(), it->contents.end(), content) != it->contents.end();
}

void AutoSaveRecord::expect(const QString& autosave, const QString& project, const QByteArray& bytes)
{
    record(autosave, project, bytes, true, writer);
}

void AutoSaveRecord::note(const QString& autosave, const QString& project, const QByteArray& bytes)
{
    record(autosave, project, bytes, false, writer);
}

void AutoSaveRecord::note(const QString& autosave, const QString& project, const QByteArray& bytes, const QString& by)
{
    record(autosave, project, bytes, false, by);
}

void AutoSaveRecord::record(
    const QString& autosave, const QString& project, const QByteArray& bytes, bool keepOld, const QString& by)
{
    const QString place = Controller::placeOf(autosave);
    const Content written{bytes.size(), digest(bytes)};
    // The entry is created when the place is missing; its project and writer are always
    // overwritten.
    change([&](std::vector<Entry>& list) {
        auto it = find(list, place);
        if (it == list.end()) {
            list.push_back(Entry());
            it = list.end() - 1;
        }
        // What was there before stays the editor's only when it was so
        // already.
        std::vector<Content> before;
        // With keepOld, the earlier contents stay only while the file still matches one of them,
        // so a file the user changed is not kept as the editor's.
        if (keepOld && holds(*it))
            before = it->contents;
        it->place = place;
        it->project = project;
        it->writer = by;
        it->contents = {written};
        // The new content comes first and at most one earlier one is added, so an entry never
        // holds more than two. For example, expect(B) over a file holding A leaves [B, A], and the
        // note() after the write leaves [B].
        for (const Content& c : before)
            if (!(c == written) && it->contents.size() < 2)
                it->contents.push_back(c);
        return true;
    });
}

void AutoSaveRecord::forget(const QString& autosave)
{
    // An empty path has nothing to forget.
    if (autosave.isEmpty())
        return;
    const QString place = Controller::placeOf(autosave);
    change([&](std::vector<Entry>& list) {
        const auto it = find(list, place);
        // An unlisted place needs no write.
        if (it == list.end())
            return false;
        list.erase(it);
        return true;
    });
}

AutoSaveRecord::Written AutoSaveRecord::write()
{
    // Without a path the record lives only in memory, so writing always succeeds.
    if (path.isEmpty())
        return Written::done;
    QJsonArray list;
    for (const Entry& e : entries)
    {
        QJsonArray contents;
        for (const Content& c : e.contents)
            contents.append(QJsonObject{{"size", double(c.size)}, {"sha256", QString::fromLatin1(c.sha256)}});
        QJsonObject o{{"autosave", e.place}, {"project", e.project}, {"contents", contents}};
        // An empty writer is left out of the JSON; refresh() reads a missing one back as empty.
        if (!e.writer.isEmpty())
            o.insert("editor", e.writer);
        list.append(o);
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{"autosaves", list}}).toJson();
    // A record cut short by a crash would disown every autosave in it.
    bool overtaken = false;
    // The callback returns false when the file on disk differs from the bytes last read; that is
    // what makes a failed write count as overtaken rather than failed.
    const bool written = ProjectFile::writeAtomically(path, temporary, bytes, &writeError, [this, &overtaken] {
        if (replacing)
            replacing();
        // Looked at as late as can be: what another writer put there since
        // it was read must not be put back to what it was.
        overtaken = onDisk() != read;
        return !overtaken;
    });
    if (written)
        return Written::done;
    // An overtaken write is not logged here, since change() tries it again.
    if (overtaken)
        return Written::overtaken;
    LOG(ERROR) << "Writing the record of autosaves failed: " << writeError.toStdString();
    return Written::failed;
}

} // namespace State
