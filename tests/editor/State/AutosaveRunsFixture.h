#pragma once

// Runs of the editor over the same projects and data folders: each run is a
// new document controller, ended by a quit (the story goes first) or by a
// kill (nothing is cleaned up).

#include "DocumentSupport.h"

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

#include <deque>
#include <functional>
#include <memory>

namespace DocumentTest {

class AutosaveRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedLogLevel = FLAGS_minloglevel;
        FLAGS_minloglevel = google::GLOG_WARNING;
        QDir(folder.path()).mkpath("projects");
        QDir(folder.path()).mkpath("media");
        ASSERT_TRUE(put(media(), "x"));
        clipFile.path = &clipPath;
        clipFile.isOpened = true;
        owner.known.insert(&clipFile);
    }

    void TearDown() override
    {
        if (controller)
            kill();
        FLAGS_minloglevel = savedLogLevel;
    }

    QString media() const { return folder.path() + "/media/clip.mp4"; }
    QString projects() const { return folder.path() + "/projects"; }
    QString data() const { return folder.path() + "/data"; }

    // A start of the editor: a new controller over the same folders, with
    // the most recent project, and the window's story. `editor` tells one
    // editor of the user from another (machine and runtime folder).
    // `opened`: what happens once the record is read, before the story
    // comes and its autosave is looked for.
    void start(const QString& recent, const QString& editor = QString(), const std::function<void()>& opened = {})
    {
        controller.reset(new State::Controller);
        const QString folderNow = projects();
        controller->projectsFolder = [folderNow] { return folderNow; };
        controller->setIdentity(editor);
        controller->setDataFolder(data());
        if (opened)
            opened();
        controller->recentProjectPath = recent;
        controller->clock = [this] { return now; };
        stories.emplace_back();
        story = &stories.back();
        owner.own(story);
        panel.reset(new Panel);
        panel->follow(story);
    }

    // Quitting without saving: the story goes, then the controller.
    void quit()
    {
        owner.drop(story);
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        controller.reset();
    }

    // SIGKILL: the controller goes without a word; what it wrote stays.
    void kill()
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        panel.reset();
        owner.drop(story);
    }

    const State::Object<Story::Object>& state() const { return *panel->record; }
    QString autoSavePath() const { return state().autoSavePath ? *state().autoSavePath : QString(); }

    // A clip more on the storyboard.
    void addClip()
    {
        Story::Part* p = new Story::Part;
        p->type = Story::Part::storyboardPart;
        p->file = &clipFile;
        p->duration = 1000;
        p->to = 1000;
        auto* range = new Composition::Range;
        range->to = 1000;
        p->fileRange = range;
        owner.edit(story, [p](Story::Object& s) { s.partAdd(p); });
        commit();
    }

    // Ten seconds later, the autosave tick: the autosave's path.
    QString autosave()
    {
        now = now.addSecs(10);
        controller->periodic();
        EXPECT_TRUE(state().isAutoSaved);
        return autoSavePath();
    }

    void save(const QString& path) { panel->save(story, path); }

    void newProject()
    {
        controller->prepare(story);
        controller->ready(story);
        commit();
    }

    // File > Open, or (kind 4) Yes to the recovery question.
    void load(const QString& path, int kind = 1)
    {
        panel->saveLoad(story, &path, kind);
        ASSERT_TRUE(waitForLoads(*controller));
        commit();
    }

    void commit() { ASSERT_TRUE(waitFor([this] { return !controller->isCommitPending(); })); }

    int clips() const { return int(story->parts.size()); }

    // The record of autosaves, and the autosave locks, cannot be made: a
    // file lies where the data folder should be (root ignores permission
    // bits).
    // The folder is kept aside meanwhile, to come back as it was.
    void spoilDataFolder()
    {
        QDir(aside()).removeRecursively();
        ASSERT_TRUE(!QFileInfo::exists(data()) || QDir().rename(data(), aside()));
        ASSERT_TRUE(put(data(), "no folder"));
    }
    void mendDataFolder()
    {
        ASSERT_TRUE(QFile::remove(data()));
        ASSERT_TRUE(!QFileInfo::exists(aside()) || QDir().rename(aside(), data()));
    }
    QString aside() const { return folder.path() + "/data-aside"; }

    // The autosaves the record on disk lists.
    QStringList recorded() const
    {
        QFile file(State::AutoSaveRecord::fileIn(data()));
        QStringList places;
        if (!file.open(QIODevice::ReadOnly))
            return places;
        for (const QJsonValue& v : QJsonDocument::fromJson(file.readAll()).object().value("autosaves").toArray())
            places << v.toObject().value("autosave").toString();
        return places;
    }

    QTemporaryDir folder;
    int savedLogLevel = 0;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    QString clipPath = folder.path() + "/media/clip.mp4";
    Media::File clipFile;
    std::deque<Story::Object> stories;
    Story::Object* story = nullptr;
    StoryOwner owner;
    LoadAnswerer answerer;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<State::Controller> controller;
};

} // namespace DocumentTest
