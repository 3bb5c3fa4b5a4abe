#pragma once

// The document controller: per story an undo history, an internal clipboard
// of parts, the save and autosave paths and the published save state. It
// learns about edits only from the change notifications of stories and
// parts, and is driven by the four document messages.

#include "Media/View.h"
#include "Message/Deserializer.h"
#include "State/Object.h"
#include "Story/View.h"
#include "libraries/logic/Scheduler.h"
#include "libraries/logic/State/AutoSaveLocks.h"
#include "libraries/logic/State/AutoSaveRecord.h"
#include "libraries/logic/State/ProjectFile.h"
#include "libraries/logic/State/Parser.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QTimer;
class QUndoCommand;
class QUndoStack;

namespace State {

class Controller : public QObject,
                   public Story::View,
                   public State::View<Story::Object>,
                   public Media::View<Media::Video>,
                   public Media::View<Media::Audio>
{
    Q_OBJECT

public:
    typedef State::Object<Story::Object> StateRecord;

    class Engine;
    class MessageHelper;
    class LoadEngine;
    class PartCommand;
    class TransitionCommand;
    class AudioLoopCommand;
    class ReorderCommand;

    struct PartInfo
    {
        long long refcount = 0;
        long long id = 0;
        long long fileId = 0;
        const Story::Part* part = nullptr;
        QByteArray bytes;
    };

    struct FileInfo
    {
        long long id = 0;
        const Media::File* file = nullptr;
        QByteArray bytes;
    };

    Controller();
    ~Controller() override;

    // Where a never-saved project autosaves: read whenever it is needed, so
    // that the editor and its save dialog agree after a change of settings.
    std::function<QString()> projectsFolder;
    // Set once at start-up.
    QString recentProjectPath;

    // Where the current time comes from (autosave throttling); tests set it.
    std::function<QDateTime()> clock;

    // The editor's own data folder: the record of its autosaves, read from
    // there now, and the autosaves that cannot go beside their projects.
    // None: the record lasts for this run only, and an autosave whose place
    // holds a file of the user's is not written.
    void setDataFolder(const QString& folder);
    QString dataFolder() const { return dataPath; }
    // Which editor this is among those of the user (one per machine and
    // runtime folder; RunningEditors::identity of its single-instance lock,
    // so that others can tell whether it still runs): a start offers this
    // editor's own autosave first, and a killed editor's autosave is left
    // for its next start.
    void setIdentity(const QString& identity);

    // Path rules of project files and their autosaves.
    QString savePath2autoSavePath(const Types::String& path) const;
    QString autoSavePath2savePath(const Types::String& path) const;
    // Whether the path has a name the editor gives autosaves, where it puts
    // them: NAME.autosave.zdp2 beside NAME.zdp2, or autosave.zdp2 in the
    // projects folder. Only for refusing such names to new projects: which
    // file is an autosave the controller knows, since it wrote or found it.
    bool isAutoSaveName(const Types::String& path) const;
    static bool isAutoSaveName(const Types::String& path, const QString& projectsFolder);
    // The path with the links of its folder resolved: one text per place.
    static QString placeOf(const QString& path);

    // Document operations (the message helper calls these).
    bool save(const Story::Object* story, const Types::String& path);
    void load(const Story::Object* story, const Types::String& path);
    // `relinked`: media files were found elsewhere or left out, so the
    // story is not what the file holds.
    // `recovered`: the file is the story's autosave, loaded by restore.
    void load(const Story::Object* story, const Types::String& path, Story::Object* loaded, bool relinked = false,
        bool recovered = false);
    // Loads the autosave the controller found or wrote, as the work of the
    // project it belongs to.
    void restore(const Story::Object* story);
    void prepare(const Story::Object* story);
    void ready(const Story::Object* story);
    void undo(const Story::Object* story);
    void redo(const Story::Object* story);
    void nodo(const Story::Object* story);
    void copy(const Story::Object* story);
    void cut(const Story::Object* story);
    void paste(const Story::Object* story);
    void transactionStart(const Story::Object* story);
    void transactionCommit(const Story::Object* story);
    void transactionRollback(const Story::Object* story);

    QUndoStack* undoStack(const Story::Object* story) const;
    // Whether changes wait for the next pass of the event loop to become an
    // undo step.
    bool isCommitPending() const;
    const StateRecord* publishedState(const Story::Object* story) const;
    // The reason the last save or autosave of any story failed; empty after
    // a success.
    QString lastError() const { return error; }

    // Bookkeeping, for the commands and for tests.
    long long partId(const Story::Part* part) const;
    const PartInfo* partInfo(long long id) const;
    const FileInfo* fileInfo(long long id) const;
    void releasePart(long long id);

    // Objects read from a project or a blob that were not handed to the
    // story: freed with the controller, since handed-over objects may still
    // point at them.
    void keep(Message::Details::Serializer::Allocations&& objects);

public slots:
    void periodic();

protected:
    // Story::View
    void storyAdded(const Story::Object* story) override;
    void storyRemoved(const Story::Object* story) override;
    void storyChanged(const Story::Object* story, const Story::Object* old) override;
    void partChanged(const Story::Part* part, const Story::Part* old) override;
    using Story::View::partChanged;
    using Story::View::storyChanged;
    // The project's picture and sound settings.
    void videoChanged(const Media::Video* video, const Media::Video* old) override;
    void audioChanged(const Media::Audio* audio, const Media::Audio* old) override;
    using Media::View<Media::Video>::videoChanged;
    using Media::View<Media::Audio>::audioChanged;
    // Owner of the state records.
    void addRequested(StateRecord* record) override;
    void removeRequested(StateRecord* record) override;
    void changeRequested(StateRecord* record, StateRecord* wanted) override;

private:
    friend class PartCommand;
    friend class TransitionCommand;
    friend class AudioLoopCommand;
    friend class ReorderCommand;
    friend class LoadEngine;

    Engine* engine(const Story::Object* story) const;
    void updateState(const Story::Object* story);
    void syncSlaveStates(const Story::Object* story);
    // `beyondParts`: more than the part lists changed.
    void markAsDirty(const Story::Object* story, bool beyondParts = true);
    void changeSaveState(const Story::Object* story, const Types::String& path, bool isSaved, bool isAutoSaved);
    QUndoCommand* scheduledCommand(const Story::Object* story);
    void commitScheduledCommands();
    bool writeStory(const Story::Object* story, const QString& path);
    QString projectsFolderNow() const;
    // Deletes the autosave the engine wrote or found, unless it is the file
    // at `kept` or no longer as the editor wrote it, and forgets it.
    void retireAutoSave(Engine* e, const QString& kept);
    AutoSaveRecord& autoSaves() { return autoSaveRecord; }
    // Whether this editor may offer an autosave `writer` wrote, another
    // editor of the user: never while that one runs, and where locks do not
    // work, only when its single-instance lock tells it is gone.
    bool mayTakeFrom(const QString& writer, bool locksWork) const;
    // Where the engine's next autosave goes: the one it offered or wrote for
    // the same project, else the usual place when nothing is there, else the
    // data folder; empty when there is no such place. Never another file:
    // an autosave not offered and answered holds work nobody chose to drop.
    // The place is this editor's then.
    QString autoSavePlace(Engine* e);
    // An autosave found by its mark, not by the record: in the places the
    // editor writes autosaves, for `project` ("" for the never-saved one).
    struct MarkedAutoSave
    {
        QString place;
        QString writer;
        QDateTime written;
    };
    // Those `take` accepts, newest first. Only files the record does not
    // list, and where the record can be written, only those written while
    // it could not list them: what the record dropped as changed since is
    // the user's.
    std::vector<MarkedAutoSave> markedAutoSaves(const QString& project);
    // Makes the autosave at `place` this editor's, to offer it: its mark
    // names this editor and the record lists it; its lock is held (by the
    // caller). Only while the file, read now, still carries a valid mark of
    // `project` naming this editor or, that one not running, `accepted` (the
    // editor it was offered as written by) or any editor when the record
    // lists these very bytes; false, and nothing recorded or rewritten,
    // otherwise. Where it cannot be rewritten, it stays listed under the
    // editor its mark names.
    bool takeOver(const QString& place, const QString& project, const QString& accepted, bool locksWork);
    // Whether the file at `place` may be written over or deleted as an
    // autosave now: the record vouches for it and its mark says it is an
    // autosave; never a file the user opened or saved in this run, nor one
    // whose mark names another editor that runs.
    bool mayReplace(const QString& place);
    // The autosave's mark for the engine's project, as written now.
    ProjectFile::AutoSaveMark markFor(const QString& project) const;
    // What the project showed when it was last saved, loaded or started.
    void rememberSaved(const Story::Object* story, bool known);
    QList<long long> visibleParts(const Story::Object* story) const;
    // A part was hidden: a project back to what was saved is saved again.
    void settleHidden(const Story::Object* story);
    // The autosave of a project that has a path.
    static QString autoSaveBeside(const QString& path);
    // The project an autosave belongs to ("" for the never-saved one), or
    // the path itself when it is no autosave.
    static QString projectOfAutoSave(const QString& path, const QString& projectsFolder);
    // Drops the undo steps and the changes not yet committed.
    void clearHistory(Engine* e);

    // Applying stored states (undo and redo).
    void part(long long id, const Story::Part& state);
    void transition(const Story::Object* story, const Story::TransitionsDescription& description);
    void loopAudio(const Story::Object* story, bool value);
    void reorder(const Story::Object* story, const QList<long long>& fromIds, const QList<long long>& toIds);

    // Part and file bookkeeping.
    void trackPartLists(const Story::Object* story, const Story::Object* old, QList<long long>& oldIds,
        QList<long long>& newIds);
    void rememberPart(const Story::Part* part);
    void rememberFile(const Media::File* file);
    void slaughterPart(const Story::Part* part);
    void slaughterFile(const Media::File* file);
    const Story::Part* raisePart(long long id, const Story::Object* story, State::Parser& parser);
    const Media::File* raiseFile(long long id, State::Parser& parser);
    Story::Part* readPart(const QByteArray& bytes, State::Parser& parser);
    Media::File* readFile(const QByteArray& bytes, State::Parser& parser);
    void forgetPart(long long id);
    void forgetFile(long long id);
    void cleanupFileInfos();
    void holdPart(long long id);

    bool closing = false;
    std::map<const Story::Object*, Engine*> engines;
    std::unique_ptr<MessageHelper> messageHelper;
    Scheduler<Controller> scheduler;
    bool applying = false;
    long long nextPartId = 1;
    long long nextFileId = 1;
    std::map<long long, PartInfo> partInfos;
    std::map<const Story::Part*, PartInfo*> partsByPointer;
    std::map<long long, FileInfo> fileInfos;
    std::map<const Media::File*, FileInfo*> filesByPointer;
    QTimer* timer;
    QString error;
    QString dataPath;
    // What the editor knows of the autosaves it wrote, in this run and before.
    AutoSaveRecord autoSaveRecord;
    // The autosaves that are this running editor's, not another's.
    AutoSaveLocks autoSaveLocks;
    // The files opened or saved as projects in this run: the user's, never
    // an autosave, whatever they say.
    std::set<QString> userFiles;
    Message::Details::Serializer::Allocations pool;
};

// What the controller keeps per story.
class Controller::Engine : public QObject
{
public:
    explicit Engine(const Story::Object* story);
    ~Engine() override;

    const Story::Object* story;
    QUndoStack* stack;
    QUndoCommand* scheduled = nullptr;
    QList<long long> clipboard;
    Types::String savePath;
    // Only ever a file the controller wrote, in this run or, as its record
    // says, in an earlier one; `autoSaveProject` is that project's path (""
    // for the never-saved one).
    Types::String autoSavePath;
    Types::String autoSaveProject;
    // The autosave offered at start is older than its project file.
    bool autoSaveOlder = false;
    // Why the last save or autosave failed; empty after a success.
    Types::String saveError;
    Types::String autoSaveError;
    QDateTime lastAutoSave;
    StateRecord state;
    std::set<const StateRecord*> slaves;
    // The paths and errors as the views were last told them.
    QStringList toldTexts;
    bool inTransaction = false;
    bool dirtyInTransaction = false;
    // The visible parts by id as last saved, loaded or started; unknown
    // after a recovery or a load that relinked media.
    QList<long long> savedParts;
    bool savedKnown = false;
    bool changedBeyondParts = false;
};

} // namespace State
