#pragma once

// The autosaves this editor holds. Two editors of one user may run at once
// (one per runtime folder, sharing the home and the data folder): while an
// editor runs, the autosaves it writes or restores are its own, and no other
// editor offers, writes over or deletes them.
//
// Each place is held by advisory locks (flock) on files of their own, kept
// open while it is held: one in the data folder, and a hidden one beside the
// autosave, which holds where the data folder cannot be written. The system
// drops a lock when the editor dies, so a killed editor's autosave is free
// for the next start to offer, its lock files left or not. The lock is not
// on the autosave itself: that file is replaced by a rename at every
// autosave, and a place is held before anything is written there.

#include <QString>

#include <map>

namespace State {

class AutoSaveLocks
{
public:
    AutoSaveLocks() = default;
    AutoSaveLocks(const AutoSaveLocks&) = delete;
    AutoSaveLocks& operator=(const AutoSaveLocks&) = delete;
    // Lets go of every place, as the end of the editor does.
    ~AutoSaveLocks();

    // Where the lock files lie in the editor's data folder.
    static QString folderIn(const QString& dataFolder);

    // Where the lock files lie. None: no other editor is known of, and every
    // place is this one's.
    void setFolder(const QString& folder);

    // Holds the place of `autosave` for this editor; false when another
    // running editor holds it. Where no lock can be made, true: nothing
    // tells, and the caller asks the record and the autosave's mark.
    bool claim(const QString& autosave);
    // Whether lock files can be made and locked in the folder (none: true).
    // Not so when the folder is another account's, a file, or on a file
    // system without locks: claim() and heldElsewhere() then tell only by
    // the lock beside the autosave, where one can be made.
    bool usable() const;
    // Whether this editor holds the place.
    bool holds(const QString& autosave) const;
    // Whether another running editor holds it; nothing is taken.
    bool heldElsewhere(const QString& autosave) const;
    // The place is no longer this editor's.
    void release(const QString& autosave);

    // The lock file beside the autosave at `place`.
    static QString besideLockFile(const QString& place);

private:
    // Locked descriptors of a held place; -1 where no lock could be made.
    struct Held
    {
        int inDataFolder = -1;
        int beside = -1;
    };

    QString lockFile(const QString& place) const;
    void closeAll();

    QString folder;
    std::map<QString, Held> held;
};

} // namespace State
