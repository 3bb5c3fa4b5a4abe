/*
 * Fills the sound hooks of the shared stream provider. A clip's settings come from three places:
 * the engine's range at the key, the provider's file range for that story range, and the stored
 * volume. Crossfades and the output format are handed to the rebuild functions. Volumes are kept
 * per story range as story parts connect and disconnect.
 */
#include "AudioStreamProvider.h"

#include "libraries/logic/Composition/Preparation.h"

namespace Composition {

AudioStreamProvider::AudioStreamProvider(const Message::Details::Agent& agent)
    : Message::Details::Agent(agent)
    , StreamProvider(agent)
{
}

AudioStreamProvider::~AudioStreamProvider() = default;

boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> AudioStreamProvider::prepareStream(long long key, const Record* slave,
                                                                                    EngineAudio* engine)
{
    ClipSettings clip;
    clip.storyRange = engine->ranges.value(key, nullptr);
    clip.fileRange = fileRanges.value(clip.storyRange, nullptr);
    clip.volume = volumes.value(clip.storyRange, 100);
    // Either range missing means there is no clip to prepare, so the caller gets null.
    if (!clip.storyRange || !clip.fileRange)
        return nullptr;
    return prepareAudio(slave->impl, clip, *engine);
}

const Media::Audio* AudioStreamProvider::fileRange2source(const Range* fileRange)
{
    // A file range without a parent has no sound source.
    return fileRange->parent ? fileRange->parent->audio : nullptr;
}

void AudioStreamProvider::mapTransitionsAt(EngineAudio* engine, QMap<long long, long long>)
{
    mapAudioTransitions(*engine);
}

void AudioStreamProvider::fillMapSettings(EngineAudio* engine)
{
    if (const Media::Audio* format = formatOf(engine))
        fillAudioMapSettings(*engine, *format);
}

void AudioStreamProvider::connectionAdded(const Range* storyRange, const Story::Part* part)
{
    // A new part's volume changes how clips are prepared, so markAllDirty is asked for after
    // storing it.
    volumes.insert(storyRange, part->volume);
    markAllDirty();
}

void AudioStreamProvider::connectionRemoved(const Range* storyRange, const Story::Part*)
{
    volumes.remove(storyRange);
}

} // namespace Composition
