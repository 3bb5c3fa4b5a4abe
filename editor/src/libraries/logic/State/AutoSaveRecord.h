#pragma once

// What the editor knows of the autosaves it wrote, kept in a file of its own
// across runs: each autosave's place, the project it belongs to and what its
// content was. A file at an autosave's place is the editor's only while its
// content is still the one written there; any other file is the user's.
//
// Content is told by its size and a SHA-256 of its bytes rather than by its
// modification time: copies made by file managers, archives and `cp -p`
// keep the time, and coarse file-system clocks let two writes share one.
//
// Two editors of one user may run at once over the same data folder: every
// change is made to the record as it is on disk, read and written again
// under a lock, so neither loses the other's entries. The lock is waited for
// a few seconds only: a writer stopped while holding it may find the record
// replaced since it read it, and then reads and changes it again rather
// than put back what it read.
//
// What the editor changed in the record and could not write there (a
// read-only data folder, a full disk) stays so for its run, laid over what
// is read: the editor does not forget its own autosaves for want of a
// record, unless another writer changes the same entry meanwhile.

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace State {

class AutoSaveRecord
{
public:
    // Reads the record at `file` (none yet: empty) and drops what no longer
    // holds. An empty `file` keeps the record for this run only.
    void open(const QString& file);
    // Whether another running editor holds an autosave: its entry is kept,
    // even while its file is not there yet or being replaced.
    std::function<bool(const QString&)> heldElsewhere;
    // Which editor this is (its machine and runtime folder): the entries it
    // writes carry it, so that a killed editor's next start knows its own.
    QString writer;
    const QString& file() const { return path; }

    // Whether the file at `autosave` is one the editor wrote, as it wrote
    // it. An entry whose file went or changed is dropped.
    bool vouches(const QString& autosave);
    // Whether the record has an entry for `autosave`, as written or not.
    bool lists(const QString& autosave);
    // Whether `bytes` are among the contents the record holds for `autosave`,
    // whatever lies there now.
    bool lists(const QString& autosave, const QByteArray& bytes);
    // The newest autosave still as written for `project` ("" for the
    // never-saved one) that `take` accepts (any, without one), given its
    // place and the editor that wrote it; empty when there is none.
    QString autoSaveOf(const QString& project,
        const std::function<bool(const QString& place, const QString& writer)>& take = {});
    // The editor that wrote the autosave; empty when the record does not say.
    QString writerOf(const QString& autosave);
    // `bytes` are about to replace `autosave`, the autosave of `project`:
    // from now on either content is the editor's, so that a crash during the
    // write leaves a file the next run knows.
    void expect(const QString& autosave, const QString& project, const QByteArray& bytes);
    // `bytes` were written to `autosave`, the autosave of `project`: only
    // they are the editor's there now.
    void note(const QString& autosave, const QString& project, const QByteArray& bytes);
    // The same, as the autosave of the editor `by`: bytes kept as another
    // editor wrote them are listed under the name their mark holds.
    void note(const QString& autosave, const QString& project, const QByteArray& bytes, const QString& by);
    // The file at `autosave` is no longer the editor's (removed, or opened
    // or saved as a project).
    void forget(const QString& autosave);
    // Why the record could not be written last time; empty after a success.
    // Opening writes it back, so that this is known from the start.
    const QString& error() const { return writeError; }
    // Called with the new record on the disk, right before it replaces the
    // old one: tests hold a writer there.
    std::function<void()> replacing;

    // Where the record lies in the editor's data folder.
    static QString fileIn(const QString& dataFolder);
    // The content identity the record keeps.
    static QByteArray digest(const QByteArray& bytes);

private:
    struct Content
    {
        qint64 size = 0;
        QByteArray sha256; // hex
        bool operator==(const Content& other) const { return size == other.size && sha256 == other.sha256; }
    };
    struct Entry
    {
        QString place;   // the autosave, its folder's links resolved
        QString project; // the project's path as the editor knows it
        std::vector<Content> contents; // two only while a write is under way
        QString writer; // none in records of older editors
        bool operator==(const Entry& other) const
        {
            return place == other.place && project == other.project && contents == other.contents
                && writer == other.writer;
        }
        bool operator!=(const Entry& other) const { return !(*this == other); }
    };
    enum class Written
    {
        done,
        failed,
        // Another writer replaced the record since it was read.
        overtaken
    };

    static std::vector<Entry>::iterator find(std::vector<Entry>& list, const QString& place);
    static bool holds(const Entry& entry);
    // Whether the entry is no longer the editor's: not as written, and no
    // running editor writing it.
    bool gone(const Entry& entry) const;
    void record(const QString& autosave, const QString& project, const QByteArray& bytes, bool keepOld,
        const QString& by);
    // Reads the record as it is on disk now, with this editor's own changes
    // laid over it.
    void refresh();
    // Applies `edit` to the record on disk, under the record's lock, and
    // writes it back when `edit` says it changed something.
    void change(const std::function<bool(std::vector<Entry>&)>& edit);
    // Keeps what an edit changed from `before`, as the record on the disk
    // does not hold it.
    void keepUnwritten(const std::vector<Entry>& before);
    Written write();
    QByteArray onDisk() const;

    QString path;
    // This editor's own temporary name for the record.
    QString temporary;
    std::vector<Entry> entries;
    // The bytes `entries` were last read from, and what they held.
    QByteArray read;
    std::vector<Entry> disk;
    // A change of this editor's to an entry that the record on the disk does
    // not hold: the entry there then, and the entry now (none: taken out).
    struct Unwritten
    {
        std::optional<Entry> before;
        std::optional<Entry> now;
    };
    std::map<QString, Unwritten> unwritten;
    QString writeError;
};

} // namespace State
