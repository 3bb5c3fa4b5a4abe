#pragma once
// The sound side of the composition controller: each clip's volume from its
// story part, the chain that readies each clip's sound (silence for a clip
// without any), and the crossfades.

#include "libraries/logic/Composition/Engine.h"
#include "libraries/logic/Composition/StreamProvider.h"

namespace Composition {

class AudioStreamProvider : public StreamProvider<Media::Audio, Zolvex::Proc::IStreamAudio, EngineAudio>
{
public:
    explicit AudioStreamProvider(const Message::Details::Agent& agent);
    ~AudioStreamProvider() override;

    // Percent, 100 unchanged.
    QMap<const Range*, int> volumes;

protected:
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> prepareStream(long long key, const Record* slave,
                                                                   EngineAudio* engine) override;
    bool generatePreview(long long, const Record*, EngineAudio*) override { return false; }
    const Media::Audio* fileRange2source(const Range* fileRange) override;
    void mapTransitionsAt(EngineAudio* engine, QMap<long long, long long> overlaps) override;
    void fillMapSettings(EngineAudio* engine) override;

    using StreamProvider::connectionAdded;
    using StreamProvider::connectionRemoved;
    void connectionAdded(const Range* storyRange, const Story::Part* part) override;
    void connectionRemoved(const Range* storyRange, const Story::Part* part) override;
};

} // namespace Composition
