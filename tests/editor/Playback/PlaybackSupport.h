// What a player view does around the playback controller: it adds and
// changes playbacks with their position markers, owns the output records
// and connects video outputs to frames, and asks for media files.
#pragma once

#include "Connection/View.h"
#include "Device/View.h"
#include "Media/View.h"
#include "Playback/View.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QThread>

#include <deque>
#include <memory>
#include <vector>

namespace PlaybackTest {

// Runs the event loop until the condition holds or the time is up.
template <class F>
bool waitFor(F condition, int milliseconds = 10000)
{
    // Polls the condition, running the event loop up to 5 ms at a time and sleeping 0.5 ms between
    // checks. A condition already true returns at once without running the loop. It gives up with
    // false once more than the given milliseconds (10 s by default) have passed.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// Adds playbacks (owned by the playback controller) and owns their markers;
// notes every position the markers take.
class Player : public Playback::View
{
public:
    typedef Message::View<Playback::Object> Playbacks;
    typedef Message::View<Composition::Marker> Markers;

    // Names the agent for this view.
    Player()
        : Message::Details::Agent("TestPlayer")
    {
    }

    // Removes only the playbacks the view still knows, since they may already be gone. Each marker
    // is forgotten before it is deleted, so the view never holds a freed pointer. The first entry
    // is taken afresh each turn because forget changes the map.
    ~Player()
    {
        for (const Playback::Object* p : added)
            if (Playbacks::knows(p))
                Playbacks::doRemove(p);
        while (!Markers::knownRecords().empty()) {
            Composition::Marker* marker = Markers::knownRecords().begin()->second;
            Markers::forget(Markers::knownRecords().begin()->first);
            delete marker;
        }
    }

    const Composition::Marker* addMarker(const Composition::Object* parent, long long position)
    {
        Composition::Marker* marker = new Composition::Marker();
        marker->parent = parent;
        marker->position = position;
        Markers::doAdd(marker, true);
        return marker;
    }

    const Playback::Object* add(const Media::Video* video, const Media::Audio* audio,
                                const Composition::Marker* marker, Playback::Object::State state)
    {
        // The pointer is also kept in added, so the destructor can remove whatever is still known.
        playbacks.emplace_back(new Playback::Object());
        Playback::Object* p = playbacks.back().get();
        p->video = video;
        p->audio = audio;
        p->position = marker;
        p->state = state;
        added.push_back(p);
        Playbacks::doAdd(p, false);
        return p;
    }

    // Edits go through change() rather than the const record the caller holds.
    void setState(const Playback::Object* p, Playback::Object::State state) { Playbacks::change(p)->state = state; }
    void moveMarker(const Composition::Marker* marker, long long position)
    {
        Markers::change(marker)->position = position;
    }
    void remove(const Playback::Object* p) { Playbacks::doRemove(p); }

    std::vector<long long> positions;

protected:
    using Playback::View::markerChanged;
    void markerChanged(const Composition::Marker* m, const Composition::Marker* old,
                       const Composition::Marker* now) override
    {
        // Only a real move of a marker this view owns is noted. The base handler still runs for
        // every change.
        if (old->position != now->position && Markers::owns(m))
            positions.push_back(now->position);
        Playback::View::markerChanged(m, old, now);
    }

private:
    std::vector<std::unique_ptr<Playback::Object>> playbacks;
    std::vector<const Playback::Object*> added;
};

// Owns the output records and connects video outputs to frames.
class Outputs : public Device::View<Device::VideoOutput>,
                public Device::View<Device::AudioOutput>,
                public Connection::View<Device::VideoOutput, QFrame>
{
public:
    typedef Message::View<Device::VideoOutput> Videos;
    typedef Message::View<Device::AudioOutput> Audios;
    typedef Connection::View<Device::VideoOutput, QFrame> Frames;

    // Names the agent for these views.
    Outputs()
        : Message::Details::Agent("TestOutputs")
    {
    }

    // Removes only the outputs still known; the records themselves are freed by the deques.
    ~Outputs()
    {
        for (auto& o : videos)
            if (Videos::knows(o.get()))
                Videos::doRemove(o.get());
        for (auto& o : audios)
            if (Audios::knows(o.get()))
                Audios::doRemove(o.get());
    }

    // A deque of unique_ptr keeps every record at a fixed address while more are added.
    const Device::VideoOutput* addVideo(const Playback::Object* playback, unsigned padding = 0xff000000)
    {
        videos.emplace_back(new Device::VideoOutput());
        videos.back()->playback = playback;
        videos.back()->paddingColor = padding;
        Videos::doAdd(videos.back().get(), true);
        return videos.back().get();
    }

    const Device::AudioOutput* addAudio(const Playback::Object* playback, double volume)
    {
        audios.emplace_back(new Device::AudioOutput());
        audios.back()->playback = playback;
        audios.back()->volume = volume;
        Audios::doAdd(audios.back().get(), true);
        return audios.back().get();
    }

    void connect(const Device::VideoOutput* output, QFrame* frame) { Frames::addConnection(output, frame); }
    void disconnect(const Device::VideoOutput* output, QFrame* frame) { Frames::removeConnection(output, frame); }

    void setPlayback(const Device::VideoOutput* output, const Playback::Object* playback)
    {
        Videos::change(output)->playback = playback;
    }
    void setPlayback(const Device::AudioOutput* output, const Playback::Object* playback)
    {
        Audios::change(output)->playback = playback;
    }
    void setVolume(const Device::AudioOutput* output, double volume) { Audios::change(output)->volume = volume; }
    void setPadding(const Device::VideoOutput* output, unsigned color) { Videos::change(output)->paddingColor = color; }
    void setFullScreen(const Device::VideoOutput* output, bool on) { Videos::change(output)->fullScreen = on; }
    void remove(const Device::VideoOutput* output) { Videos::doRemove(output); }
    void remove(const Device::AudioOutput* output) { Audios::doRemove(output); }

    // Change requests answered, per kind.
    int audioChanges = 0;

protected:
    // Counts every audio change request, then lets the base view answer it.
    void changeRequested(Device::AudioOutput* p, Device::AudioOutput* n) override
    {
        ++audioChanges;
        Audios::changeRequested(p, n);
    }

private:
    std::deque<std::unique_ptr<Device::VideoOutput>> videos;
    std::deque<std::unique_ptr<Device::AudioOutput>> audios;
};

// Asks the media controller for files.
class Files : public Media::View<Media::File>
{
public:
    typedef Message::View<Media::File> Records;

    // Names the agent for this view.
    Files()
        : Message::Details::Agent("TestFiles")
    {
    }

    // The media controller deletes the files it was asked to remove.
    ~Files()
    {
        for (const Media::File* f : files)
            if (Records::knows(f))
                Records::doRemove(f);
    }

    // The path string is kept alive in paths because the file stores only a pointer to it. The
    // file starts as opening, and callers then wait for isOpened or isFailed.
    const Media::File* open(const QString& path)
    {
        paths.emplace_back(new QString(path));
        Media::File* file = new Media::File();
        file->path = paths.back().get();
        file->isOpening = true;
        files.push_back(file);
        Records::doAdd(file, false);
        return file;
    }

private:
    std::deque<std::unique_ptr<QString>> paths;
    std::vector<const Media::File*> files;
};

} // namespace PlaybackTest
