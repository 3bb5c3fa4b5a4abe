/*
 * Gives story tests a polling wait, glog sinks that collect warning and info lines, fake owners of
 * media files, compositions and stories, and probes that record connections. File and composition
 * add and remove requests reach FakeFiles and FakeCompositions, which count or store them and then
 * call the base handling. The test then drives FakeFiles with open, close and fail, each editing
 * the file record through a change chain. Document adds and removes stories and publishes part,
 * split and cut requests at command level. FakeFiles keeps every composition, range and track it
 * makes until it is destroyed, so records may still point at them after close.
 */
#pragma once

// Stand-ins for the story controller's peers, all talking to it through
// messages only: the owner of media files (which the test opens or fails at
// will), the owner of compositions (which can put a playback marker on one),
// and a document that owns nothing and sends the story requests.

#include "Composition/View.h"
#include "Connection/Synchronizer.h"
#include "Connection/View.h"
#include "Media/View.h"
#include "Story/View.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace StoryTest {

// Runs the event loop until the condition holds or 30 s have passed (a file
// that fails to open takes seconds in the sanitizer build, more under load).
template <class F>
bool waitFor(F condition)
{
    // The condition is tested before any event is pumped, so one that already holds returns at
    // once. Otherwise each round runs pending events for up to 5 ms and then sleeps 0.5 ms.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Checked only between rounds, so a call can run a little past 30000 ms before giving up.
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// Counts the warnings written while it lives.
class WarningCapture : public google::LogSink
{
public:
    // Lines are collected only between construction and destruction.
    WarningCapture() { google::AddLogSink(this); }
    ~WarningCapture() override { google::RemoveLogSink(this); }

    void send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&,
              const char* message, size_t length) override
    {
        // File, line and time are dropped; only the text of warning-level messages is kept.
        if (severity == google::GLOG_WARNING)
            lines.emplace_back(message, length);
    }

    // Counts whole-line matches only.
    int count(const std::string& text) const { return int(std::count(lines.begin(), lines.end(), text)); }

    std::vector<std::string> lines;
};

// Collects the info lines, with the verbose ones of one source file on.
class InfoCapture : public google::LogSink
{
public:
    explicit InfoCapture(const char* module)
        : module(module)
    {
        // Verbose logging for module is raised to level 1 before the sink is added. The destructor
        // removes the sink before setting the level back to 0.
        google::SetVLOGLevel(module, 1);
        google::AddLogSink(this);
    }
    ~InfoCapture() override
    {
        google::RemoveLogSink(this);
        google::SetVLOGLevel(module, 0);
    }

    void send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&,
              const char* message, size_t length) override
    {
        // Verbose lines are logged at info severity, so they land here too.
        if (severity == google::GLOG_INFO)
            lines.emplace_back(message, length);
    }

    // Lines equal to text, or starting with it.
    int count(const std::string& text, bool prefix = false) const
    {
        return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            // rfind from position 0 can only match at the start, which makes this a starts-with
            // test.
            return prefix ? line.rfind(text, 0) == 0 : line == text;
        }));
    }

    std::vector<std::string> lines;

private:
    // Only the pointer is kept, so the string passed in must outlive the capture; the destructor
    // uses it again.
    const char* module;
};

// Media file add and remove requests reach addRequested and removeRequested, which keep each
// file's path and delete the record on removal.
class FakeFiles : public Media::View<Media::File>
{
public:
    typedef Message::View<Media::File> Records;

    FakeFiles()
        : Message::Details::Agent("FakeFiles")
    {
        Records::subscribeOwnerAdder();
    }

    ~FakeFiles()
    {
        // Each pass takes the first known record, forgets it and then deletes it, so the loop
        // never touches a deleted entry and ends when none is left.
        while (!Records::knownRecords().empty()) {
            Media::File* file = Records::knownRecords().begin()->second;
            Records::forget(Records::knownRecords().begin()->first);
            delete file;
        }
    }

    // Opens the file: a track of each kind asked for, and a composition of
    // `length` ms presenting it.
    void open(const Media::File* file, long long length, bool video, bool audio, bool image = false)
    {
        // Composition, range and tracks are owned by this fake's vectors and only pointed to by
        // the record, so they stay valid after close.
        auto composition = std::make_unique<Composition::Object>();
        auto range = std::make_unique<Composition::Range>();
        range->parent = composition.get();
        range->to = length;
        composition->range = range.get();
        composition->ranges.insert(range.get());
        auto chain = Records::change(file);
        if (video) {
            auto track = std::make_unique<Media::File::Track::Video>();
            track->file = file;
            track->isImage = image;
            // An image's video track has length 0; its length lives only on the composition range.
            track->length = image ? 0 : length;
            composition->videos.insert(track.get());
            composition->video = track.get();
            chain->videoTracks.push_back(track.get());
            videoTracks.push_back(std::move(track));
        }
        if (audio) {
            auto track = std::make_unique<Media::File::Track::Audio>();
            track->file = file;
            track->length = length;
            composition->audios.insert(track.get());
            composition->audio = track.get();
            chain->audioTracks.push_back(track.get());
            audioTracks.push_back(std::move(track));
        }
        chain->composition = composition.get();
        // The opened flags are set after the tracks and composition, on the same change chain.
        chain->isOpening = false;
        chain->isOpened = true;
        compositions.push_back(std::move(composition));
        ranges.push_back(std::move(range));
    }

    // The file is closed, as before it is opened again.
    void close(const Media::File* file)
    {
        // Tracks and composition are only unlinked, not freed, so pointers taken before close stay
        // usable.
        auto chain = Records::change(file);
        chain->isOpened = false;
        chain->isOpening = true;
        chain->composition = nullptr;
        chain->videoTracks.clear();
        chain->audioTracks.clear();
    }

    void fail(const Media::File* file)
    {
        auto chain = Records::change(file);
        // isOpened is left as it was, so failing a file that is already opened leaves both flags
        // set.
        chain->isOpening = false;
        chain->isFailed = true;
    }

    const Media::File* byPath(const QString& path) const
    {
        // Linear scan over the added files; null for a path never added or already removed.
        for (const auto& entry : paths)
            if (entry.second == path)
                return entry.first;
        return nullptr;
    }

    std::vector<QString> added;
    std::vector<QString> removed;

protected:
    void addRequested(Media::File* p) override
    {
        // The path is copied into paths and the record is redirected to that copy, so p->path
        // stays valid while the fake holds the file. std::map keeps the element's address fixed.
        QString& path = paths[p];
        path = p->path ? *p->path : QString();
        p->path = &path;
        added.push_back(path);
        // Every add request must arrive marked as opening.
        EXPECT_TRUE(p->isOpening);
        Records::addRequested(p);
    }

    void removeRequested(Media::File* p) override
    {
        // The path is read before the base forgets the record, and before the entry is erased and
        // the record deleted.
        removed.push_back(paths[p]);
        Records::removeRequested(p);
        paths.erase(p);
        delete p;
    }

private:
    std::map<const Media::File*, QString> paths;
    std::vector<std::unique_ptr<Composition::Object>> compositions;
    std::vector<std::unique_ptr<Composition::Range>> ranges;
    std::vector<std::unique_ptr<Media::File::Track::Video>> videoTracks;
    std::vector<std::unique_ptr<Media::File::Track::Audio>> audioTracks;
};

// Owns the markers it creates but not the compositions; composition add and remove requests are
// counted and passed to the base.
class FakeCompositions : public Composition::CompositionView, public Composition::MarkerView
{
public:
    typedef Message::View<Composition::Object> Records;
    typedef Message::View<Composition::Marker> Markers;

    FakeCompositions()
        : Message::Details::Agent("FakeCompositions")
    {
        Records::subscribeOwnerAdder();
    }

    ~FakeCompositions()
    {
        while (!Markers::knownRecords().empty()) {
            Composition::Marker* marker = Markers::knownRecords().begin()->second;
            // The same forget-then-delete loop as FakeFiles, over markers only.
            Markers::forget(Markers::knownRecords().begin()->first);
            delete marker;
        }
    }

    const Composition::Marker* addMarker(const Composition::Object* composition, long long position)
    {
        Composition::Marker* marker = new Composition::Marker();
        marker->parent = composition;
        marker->position = position;
        // The marker record is added first; then the composition is changed to list it and point
        // its current marker at it.
        Markers::doAdd(marker, true);
        auto chain = Records::change(composition);
        chain->markers.insert(marker);
        chain->marker = marker;
        return marker;
    }

    void moveMarker(const Composition::Marker* marker, long long position)
    {
        // Only the position changes; the parent and the composition's marker set stay as they are.
        Markers::change(marker)->position = position;
    }

    bool owns(const Composition::Object* composition) const { return Records::owns(composition); }

    int addCount = 0;
    int removeCount = 0;

protected:
    void addRequested(Composition::Object* p) override
    {
        ++addCount;
        Records::addRequested(p);
    }

    // The story controller deletes its compositions itself.
    void removeRequested(Composition::Object* p) override
    {
        ++removeCount;
        Records::removeRequested(p);
    }
};

class Document : public Story::View
{
public:
    typedef Message::View<Story::Object> Records;

    Document()
        : Message::Details::Agent("Document")
        , Story::View(0)
    {
    }

    // Hands a story (a new empty one by default) to the story owner.
    Story::Object* create(Story::Object* story = nullptr)
    {
        if (!story)
            story = new Story::Object();
        Records::doAdd(story, false);
        return story;
    }

    // Returns the change chain so a test can set story fields on it.
    Records::SetterChain edit(const Story::Object* story) { return Records::change(story); }
    void remove(const Story::Object* story) { Records::doRemove(story); }
    template <class F>
    void editPart(const Story::Part* part, F edit)
    {
        // The part is owned elsewhere; the edit function receives the part's fields through the
        // chain.
        auto chain = Message::View<Story::Part>::change(part);
        edit(*chain);
    }
    // Asks the part's owner to mark it selected.
    void select(const Story::Part* part) { Message::View<Story::Part>::change(part)->selected = true; }

    void addPart(const Story::Object* story, int type, qint64 index, const QString& path)
    {
        // The request holds the address of the caller's path, not a copy.
        publish(Story::PartAddRequest(story, type, index, &path), Message::commandLevel);
    }
    void split(const Story::Object* story, long long position)
    {
        publish(Story::SplitRequest(story, position), Message::commandLevel);
    }
    void cut(const Story::Object* story, const Story::Part* part, long long from, long long to)
    {
        publish(Story::PartCutRequest(story, part, from, to), Message::commandLevel);
    }

    int storyChanges = 0;

protected:
    using Story::View::storyChanged;
    void storyChanged(const Story::Object*, const Story::Object*) override { ++storyChanges; }
};

// Hears every connection of the story ranges it registers.
template <class T>
class ConnectionProbe : public Connection::View<Composition::Range, T>
{
public:
    // state.targetsBySource holds what each watched range is currently connected to.
    ConnectionProbe()
        : Message::Details::Agent("Probe")
    {
    }

    // this-> is needed because the base depends on T, so its members are not found by plain name
    // lookup.
    void watch(const Composition::Range* range) { this->addSource(range); }

    std::set<const T*> targetsOf(const Composition::Range* range) const
    {
        const auto it = this->state.targetsBySource.find(range);
        // Returns a copy, empty for a range with no known targets.
        return it == this->state.targetsBySource.end() ? std::set<const T*>() : it->second;
    }

    int added = 0;
    int removed = 0;

protected:
    // Counts only; the current targets live in state.
    void connectionAdded(const Composition::Range*, const T*) override { ++added; }
    void connectionRemoved(const Composition::Range*, const T*) override { ++removed; }
};

// Reads the transitions settings connected to a composition.
class CompositionProbe : public Connection::View<Composition::Object, Story::TransitionsDescription>
{
public:
    CompositionProbe()
        : Message::Details::Agent("CompositionProbe")
    {
    }

    // No this-> here, because this base is not dependent, unlike ConnectionProbe's.
    void watch(const Composition::Object* composition) { addSource(composition); }

    std::set<const Story::TransitionsDescription*> descriptions(const Composition::Object* composition) const
    {
        // A copy of the descriptions connected to the composition, empty if there are none.
        const auto it = state.targetsBySource.find(composition);
        return it == state.targetsBySource.end() ? std::set<const Story::TransitionsDescription*>() : it->second;
    }

    int added = 0;
    int removed = 0;

protected:
    void connectionAdded(const Composition::Object*, const Story::TransitionsDescription*) override { ++added; }
    void connectionRemoved(const Composition::Object*, const Story::TransitionsDescription*) override { ++removed; }
};

} // namespace StoryTest
