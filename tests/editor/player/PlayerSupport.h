#pragma once

// Stand-ins for the owners the player widgets talk to: a composition with
// its range, and an agent that observes or edits any record from outside.

#include "ViewHarness.h"

#include "Composition/View.h"
#include "Device/View.h"
#include "Playback/View.h"

namespace PlayerSupport {

// An outside agent on records of T: observes them and sends requests.
template <class T>
class Outsider : public Message::View<T>
{
public:
    explicit Outsider(const std::string& name)
        : Message::Details::Agent(name)
    {
    }
    int changes = 0;

protected:
    void changed(const T*, const T*, const T*) override { ++changes; }
};

// Owns a composition with a current range and an audio format, as the
// composition engine would, and answers change requests at once.
class CompositionOwner : public Message::View<Composition::Object>,
                         public Message::View<Composition::Range>,
                         public Message::View<Media::Audio>,
                         public Message::View<Media::Video>
{
public:
    CompositionOwner()
        : Message::Details::Agent("CompositionOwner")
    {
    }

    Composition::Object* make(long long from, long long to)
    {
        auto* range = new Composition::Range();
        range->from = from;
        range->to = to;
        ranges.emplace_back(range);
        auto* video = new Media::Video();
        video->width = 1920;
        video->height = 1080;
        videos.emplace_back(video);
        auto* audio = new Media::Audio();
        audios.emplace_back(audio);
        auto* c = new Composition::Object();
        c->ranges.insert(range);
        c->range = range;
        c->videos.insert(video);
        c->video = video;
        c->audios.insert(audio);
        c->audio = audio;
        compositions.emplace_back(c);
        Message::View<Media::Video>::doAdd(video, true);
        Message::View<Media::Audio>::doAdd(audio, true);
        Message::View<Composition::Range>::doAdd(range, true);
        Message::View<Composition::Object>::doAdd(c, true);
        range->parent = c;
        return c;
    }

    void setRange(const Composition::Object* c, long long from, long long to)
    {
        auto chain = Message::View<Composition::Range>::change(c->range);
        chain->from = from;
        chain->to = to;
    }

    ~CompositionOwner()
    {
        for (auto& c : compositions)
            Message::View<Composition::Object>::doRemove(c.get());
        for (auto& r : ranges)
            Message::View<Composition::Range>::doRemove(r.get());
        for (auto& a : audios)
            Message::View<Media::Audio>::doRemove(a.get());
        for (auto& v : videos)
            Message::View<Media::Video>::doRemove(v.get());
    }

private:
    std::vector<std::unique_ptr<Composition::Object>> compositions;
    std::vector<std::unique_ptr<Composition::Range>> ranges;
    std::vector<std::unique_ptr<Media::Audio>> audios;
    std::vector<std::unique_ptr<Media::Video>> videos;
};

} // namespace PlayerSupport
