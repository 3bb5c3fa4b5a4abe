// Serves file-track stream requests as the media controller does: a
// request whose source has a path gets the decoded track at once.
#pragma once

#include "composed_story.h"

#include "Stream/View.h"

#include <map>
#include <string>

namespace ComposedStory {

template <class M, class IS>
class FakeTrackStreams : public Stream::View<M, IS>
{
public:
    typedef Stream::Object<M, IS> Record;
    typedef Message::View<Record> Requests;

    FakeTrackStreams()
        : Message::Details::Agent("FakeMedia")
    {
        Requests::subscribeOwnerAdder();
    }
    std::map<const M*, std::string> paths;
    int added = 0;
    int removed = 0;
    // Hand out a preview stream with each decoded one.
    bool withPreviews = false;

protected:
    void addRequested(Record* s) override
    {
        const auto it = paths.find(s->source);
        if (it == paths.end())
            return;
        Requests::addRequested(s);
        ++added;
        typename Requests::SetterChain chain = Requests::change(s);
        chain->impl = ComposedStory::Decode<IS>(it->second);
        if (withPreviews)
            chain->preview = ComposedStory::Decode<IS>(it->second);
        chain->isAvailable = true;
    }
    void removeRequested(Record* s) override
    {
        ++removed;
        Requests::removeRequested(s);
    }
};

} // namespace ComposedStory
