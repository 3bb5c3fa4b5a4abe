#pragma once

// A small story owner standing in for the story controller, a panel that
// follows the document state and sends the document messages, and a
// fixture with a document controller over one story.

#include "libraries/logic/State/Controller.h"
#include "libraries/logic/State/LoadEngine.h"

#include "Story/View.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>
#include <glog/logging.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace DocumentTest {

// Owns stories and parts as the story controller does: a change request on
// a story adopts the new parts (copying their strings) and their new files,
// publishes the change, then drops the parts that left.
class StoryOwner : public Message::View<Story::Object>, public Message::View<Story::Part>
{
public:
    StoryOwner()
        : Message::Details::Agent("Story::Controller")
    {
    }

    ~StoryOwner()
    {
        for (Story::Part* p : parts)
            destroy(p);
        for (Media::File* f : files)
            destroyFile(f);
    }

    void own(Story::Object* story) { Message::View<Story::Object>::doAdd(story, true); }
    void drop(const Story::Object* story) { Message::View<Story::Object>::doRemove(story); }

    // A change of the story as a panel would ask for it.
    void edit(const Story::Object* story, const std::function<void(Story::Object&)>& fn)
    {
        Story::Object next(*story);
        fn(next);
        changeRequested(const_cast<Story::Object*>(story), &next);
    }

    void editPart(const Story::Part* part, const std::function<void(Story::Part&)>& fn)
    {
        Story::Part next(*part);
        fn(next);
        Message::View<Story::Part>::doChange(part, &next);
    }

    // Files the test made itself; any other file a part brings is adopted.
    std::set<const Media::File*> known;
    std::set<Story::Part*> parts;
    std::set<Media::File*> files;

protected:
    void changeRequested(Story::Object* story, Story::Object* wanted) override
    {
        std::set<const Story::Part*> now;
        for (const auto* list : {&wanted->parts, &wanted->audioParts})
            for (const Story::Part* p : *list) {
                now.insert(p);
                adopt(const_cast<Story::Part*>(p), story);
            }
        std::vector<Story::Part*> leaving;
        for (const auto* list : {&story->parts, &story->audioParts})
            for (const Story::Part* p : *list)
                if (!now.count(p))
                    leaving.push_back(const_cast<Story::Part*>(p));
        Message::View<Story::Object>::changeRequested(story, wanted);
        for (Story::Part* p : leaving) {
            if (!parts.count(p))
                continue;
            Message::View<Story::Part>::doRemove(p);
            parts.erase(p);
            destroy(p);
        }
    }

private:
    void adopt(Story::Part* p, const Story::Object* story)
    {
        if (parts.count(p))
            return;
        parts.insert(p);
        p->story = story;
        names.push_back(p->name ? *p->name : QString());
        p->name = p->name ? &names.back() : nullptr;
        if (p->preview) {
            pictures.push_back(*p->preview);
            p->preview = &pictures.back();
        }
        if (p->file && !known.count(p->file)) {
            Media::File* file = const_cast<Media::File*>(p->file);
            known.insert(file);
            files.insert(file);
            names.push_back(file->path ? *file->path : QString());
            file->path = file->path ? &names.back() : nullptr;
        }
        Message::View<Story::Part>::doAdd(p, true);
    }

    static void destroy(Story::Part* p)
    {
        delete p->fileRange;
        delete p;
    }

    static void destroyFile(Media::File* f)
    {
        for (const auto* t : f->videoTracks)
            delete t;
        for (const auto* t : f->audioTracks)
            delete t;
        if (f->composition) {
            delete f->composition->range;
            delete f->composition;
        }
        delete f;
    }

    std::deque<QString> names;
    std::deque<QPixmap> pictures;
};

// A panel: follows the state record of a story and sends document messages.
class Panel : public State::View<Story::Object>
{
public:
    Panel()
        : Message::Details::Agent("Panel")
    {
    }
    ~Panel()
    {
        if (record && stateIsObserved(record))
            Message::View<State::Object<Story::Object>>::doRemove(record);
        delete record;
    }

    void follow(const Story::Object* story)
    {
        record = new State::Object<Story::Object>;
        record->target = story;
        Message::View<State::Object<Story::Object>>::doAdd(record, false);
    }

    void save(const Story::Object* story, const QString& path) { saveLoad(story, &path, 0); }
    void load(const Story::Object* story, const QString& path) { saveLoad(story, &path, 1); }
    void saveLoad(const Story::Object* story, const QString* path, int kind)
    {
        publish(State::SaveLoad<Story::Object>(story, path, kind), Message::commandLevel);
    }
    void undoRedo(const Story::Object* story, int kind)
    {
        publish(State::UndoRedo<Story::Object>(story, kind), Message::commandLevel);
    }
    void copyPaste(const Story::Object* story, int kind)
    {
        publish(State::CopyPaste<Story::Object>(story, kind), Message::commandLevel);
    }
    void transaction(const Story::Object* story, int kind)
    {
        publish(State::Transaction<Story::Object>(story, kind), Message::commandLevel);
    }

    State::Object<Story::Object>* record = nullptr;
    int changes = 0;

protected:
    void stateChanged() override { ++changes; }
};

// Answers every load at once: each missing path with `answers` (empty: no
// replacement), then finishes, or aborts.
class LoadAnswerer : public Story::Details::LoadStateViewBase
{
public:
    LoadAnswerer()
        : Message::Details::Agent("LoadStateObserver")
    {
        Message::View<Story::LoadState>::subscribeObserverAdder();
    }

    std::map<QString, QString> answers;
    bool abort = false;
    bool answer = true;
    std::vector<Story::LoadState> seen;

protected:
    void loadStateAdded(const Story::LoadState* state) override
    {
        seen.push_back(*state);
        if (!answer)
            return;
        auto chain = Message::View<Story::LoadState>::change(state);
        for (auto& entry : chain->invalidPath2updatedPath) {
            const auto a = answers.find(*entry.first);
            if (a != answers.end() && !a->second.isEmpty()) {
                replies.push_back(a->second);
                entry.second = &replies.back();
            }
        }
        if (abort)
            chain->isAborted = true;
        else
            chain->isFinished = true;
    }

private:
    std::deque<QString> replies;
};

// The bytes of a file (empty when it cannot be read), and a file made of bytes.
inline QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The project bytes of a file, without an autosave's mark.
inline QByteArray storyIn(const QString& path)
{
    return State::ProjectFile::remarked(contents(path), std::nullopt);
}

inline bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs the event loop until `done` holds (false when it never does).
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop until no load of `controller`'s is under way.
inline bool waitForLoads(const State::Controller& controller)
{
    return waitFor([&controller] {
        for (QObject* child : controller.children())
            if (dynamic_cast<State::Controller::LoadEngine*>(child))
                return false;
        return true;
    });
}

class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The delivery log of every step would drown the failures.
        savedLogLevel = FLAGS_minloglevel;
        FLAGS_minloglevel = google::GLOG_WARNING;
        controller.reset(new State::Controller);
        const QString projects = folder.path() + "/projects";
        controller->projectsFolder = [projects] { return projects; };
        controller->setDataFolder(dataFolder());
        owner.own(&story);
        panel.follow(&story);
    }

    void TearDown() override
    {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FLAGS_minloglevel = savedLogLevel;
    }

    int savedLogLevel = 0;

    // A media file of the test, and a laid-out storyboard or music part on it.
    Media::File* file(const QString& path)
    {
        paths.push_back(path);
        files.emplace_back(new Media::File);
        files.back()->path = &paths.back();
        files.back()->isOpened = true;
        owner.known.insert(files.back().get());
        return files.back().get();
    }

    Story::Part* part(Media::File* on, long long duration, int type = Story::Part::storyboardPart)
    {
        Story::Part* p = new Story::Part;
        p->type = type;
        p->file = on;
        p->duration = duration;
        p->to = duration;
        auto* range = new Composition::Range;
        range->to = duration;
        p->fileRange = range;
        return p;
    }

    void add(std::initializer_list<Story::Part*> list)
    {
        owner.edit(&story, [&](Story::Object& s) {
            for (Story::Part* p : list)
                s.partAdd(p);
        });
    }

    // The editor's own data folder: its record of autosaves.
    QString dataFolder() const { return folder.path() + "/data"; }

    // The story as a fresh, saved project, with an empty history.
    void ready() { controller->ready(&story); }

    void commit() { ASSERT_TRUE(waitFor([this] { return !controller->isCommitPending(); })); }

    const State::Object<Story::Object>& state() const { return *panel.record; }

    QTemporaryDir folder;
    std::deque<QString> paths;
    std::vector<std::unique_ptr<Media::File>> files;
    Story::Object story;
    StoryOwner owner;
    Panel panel;
    std::unique_ptr<State::Controller> controller;
};

} // namespace DocumentTest
