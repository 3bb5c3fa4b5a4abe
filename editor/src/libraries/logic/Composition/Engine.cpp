/*
 * Builds the engine side of composition streams. It supplies the key that orders ranges, the
 * single smart map a video engine plays from, and the per-level audio maps that a mixer combines.
 * Audio maps made while the engine is locked are locked at once, so one lock covers every map.
 * Destructors clear handles under the lock before the maps themselves go.
 */
#include "Engine.h"

#include <Zolvex/Core/CoreManager>

#include <cstdint>

namespace Composition {

long long makeStart(const Range* range)
{
    // Example: level 2 with from 1500 gives (2 << 33) + 1500 = 17179870684. Keys of one level sort
    // before those of the next as long as from stays below 2^33.
    const std::uint64_t level = static_cast<std::uint32_t>(range->level);
    return static_cast<long long>(level << 33) + range->from;
}

EngineVideo::EngineVideo()
    : map(Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateSmartMapVideo(
          Zolvex::Proc::ImplNames::DEFAULT))
{
}

EngineVideo::~EngineVideo()
{
    // Handles first: they take their clips and effects off the map.
    lock();
    mappedStreams.clear();
    mappedEffects.clear();
    unlock();
}

boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> EngineVideo::impl()
{
    return map;
}

EngineAudio::~EngineAudio()
{
    lock();
    // The silence handle and the clip and effect handles go while locked; the mixer and the maps
    // it reads are released after unlocking.
    fadeOut.reset();
    mappedStreams.clear();
    mappedEffects.clear();
    unlock();
    mixer.reset();
    maps.clear();
}

boost::intrusive_ptr<Zolvex::Proc::ISmartMapAudio> EngineAudio::range2map(const Range* range)
{
    auto it = maps.find(range->level);
    if (it != maps.end())
        return it.value();
    boost::intrusive_ptr<Zolvex::Proc::ISmartMapAudio> map =
        Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateSmartMapAudio(Zolvex::Proc::ImplNames::DEFAULT);
    // A map created during a rebuild joins the lock already held on the others, so the later
    // unlock() releases it too.
    if (locked)
        map->Lock();
    maps.insert(range->level, map);
    return map;
}

boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> EngineAudio::impl()
{
    boost::intrusive_ptr<Zolvex::Proc::IFilterAudioMixer> mix =
        Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateFilterAudioMixer(Zolvex::Proc::ImplNames::DEFAULT);
    if (!mix) {
        mixer.reset();
        return mixer;
    }
    // Inputs follow the int order of the level keys; a map with zero duration is left out, so the
    // mixer may end up with no inputs.
    for (auto it = maps.begin(); it != maps.end(); ++it)
        if (it.value()->GetDuration() != 0)
            mix->AddInput(it.value(), 90);
    mixer = mix;
    return mixer;
}

void EngineAudio::lock()
{
    locked = true;
    for (auto& map : maps)
        map->Lock();
}

void EngineAudio::unlock()
{
    locked = false;
    for (auto& map : maps)
        map->Unlock();
}

boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> EngineAudio::createSilenceStream(long long duration) const
{
    // Without a stream or source, a default-constructed Media::Audio gives the rate, sample format
    // and layout.
    const Media::Audio* format = stream ? stream->source : nullptr;
    Media::Audio defaults;
    if (!format)
        format = &defaults;
    Zolvex::Proc::SettingsAudioGenerator settings;
    settings.Init(duration, format->sampleRate / 10, 0, format->sampleRate,
                  static_cast<Zolvex::Conf::SampleFormats>(format->sampleFormat), format->channelLayout);
    return Zolvex::Core::CoreManager::Instance().GetFilterFactory()->CreateGenerator(settings,
                                                                                     Zolvex::Proc::ImplNames::DEFAULT);
}

} // namespace Composition
