#pragma once

// Each engine's request for a stream of the playback's video or audio. The
// request is a stream record held here by value (its address is its
// identity, so an entry never moves while it exists), added without
// ownership: the provider serving the source takes it over and fills it.
// A new stream version or a change of availability clears the engine's
// update flags and marks it dirty.

#include "Stream/View.h"
#include "libraries/logic/Playback/Controller.h"

#include <map>

namespace Playback {

template <class M, class I>
class Controller::StreamConsumer : public Stream::View<M, I>
{
public:
    typedef Stream::Object<M, I> Record;
    typedef Message::View<Record> Requests;

    explicit StreamConsumer(Controller* controller)
        : Message::Details::Agent(static_cast<const Message::Details::Agent&>(*controller))
        , controller(controller)
    {
    }

    ~StreamConsumer()
    {
        while (!requests.empty())
            forget(requests.begin()->first);
    }

    // Requests media for the engine, in the window a new request starts with.
    void observe(Engine* engine, const M* media);
    // Withdraws the engine's request, if it has one.
    void forget(Engine* engine);

    // The engine's request, or null.
    const Record* requestOf(Engine* engine) const
    {
        const auto it = requests.find(engine);
        return it == requests.end() ? nullptr : &it->second;
    }
    bool has(Engine* engine) const { return requests.count(engine) != 0; }

    // Change requests to the request's owner.
    void setUsing(Engine* engine, bool value);
    void setWindow(Engine* engine, long long from, long long to);

    const std::map<Engine*, Record>& allRequests() const { return requests; }

protected:
    void versionChanged(const Record* s) override { touched(s); }
    void isAvailable(const Record* s, bool) override { touched(s); }

private:
    void touched(const Record* s);

    Controller* controller;
    std::map<Engine*, Record> requests;
    std::map<const Record*, Engine*> engineByRequest;
};

extern template class Controller::StreamConsumer<Media::Video, Zolvex::Proc::IStreamVideo>;
extern template class Controller::StreamConsumer<Media::Audio, Zolvex::Proc::IStreamAudio>;

} // namespace Playback
