/*
 * Rebuilds an engine's maps for one composition. buildVideo and buildAudio keep the engine locked
 * while slave streams are placed, old transition effects are dropped, new ones are mapped and the
 * output format is set. Only after unlocking is impl() asked for the built stream, and one of zero
 * duration is returned as null. The adapter classes let the shared transition mapping add effects
 * and silence without knowing the engine's map types, and each added effect is recorded in
 * mappedEffects.
 */
#include "Rebuild.h"

#include "Preparation.h"
#include "libraries/logic/Composition/TransitionMapping.h"
#include "libraries/logic/Story/TransitionPlacement.h"

#include <Zolvex/Core/CoreManager>

#include <glog/logging.h>

namespace Composition {

namespace {

template <class I>
boost::intrusive_ptr<I> createTwoInput(const void* classId)
{
    boost::intrusive_ptr<Zolvex::Proc::IEffect> effect =
        Zolvex::Core::CoreManager::Instance().GetEffectFactory()->CreateEffect(classId, Zolvex::Proc::ImplNames::DEFAULT);
    boost::intrusive_ptr<I> typed(dynamic_cast<I*>(effect.get()));
    // An effect of the wrong type throws; inside a build, EngineLock still unlocks the engine as
    // the exception leaves.
    if (!typed)
        throw std::runtime_error("No two-input effect for a transition");
    // Progress runs linearly over the effect's time span.
    typed->SetTimeToProgress(Zolvex::Proc::TimeToProgress(&Zolvex::Proc::TimeToProgress::Linear));
    return typed;
}

} // namespace

namespace {

// The engine's maps as the shared transition mapping sees them.
class EngineVideoMap : public TransitionMapping::VideoMap
{
public:
    explicit EngineVideoMap(EngineVideo& engine) : engine(engine) {}
    void addTransition(const Zolvex::Proc::Settings& settings, long long start, long long end) override
    {
        boost::intrusive_ptr<Zolvex::Proc::IEffectTwoInput> effect =
            createTwoInput<Zolvex::Proc::IEffectTwoInput>(settings.GetClassId());
        effect->SetSettings(settings);
        // Keeping the returned handle in mappedEffects keeps the effect on the map until the next
        // build clears the set.
        engine.mappedEffects.insert(engine.map->AddEffect(effect, start, end), true);
    }

private:
    EngineVideo& engine;
};

class EngineAudioMaps : public TransitionMapping::AudioMaps
{
public:
    explicit EngineAudioMaps(EngineAudio& engine) : engine(engine) {}
    long long levelDuration(int level) const override
    {
        const auto map = engine.maps.find(level);
        // Returns -1 for a level without a map, as distinct from an existing empty map's 0.
        return map == engine.maps.end() ? -1 : map.value()->GetDuration();
    }
    void addSilence(int level, long long start, long long length) override
    {
        const auto map = engine.maps.find(level);
        if (map == engine.maps.end())
            return;
        // fadeOut holds the handle of the latest silence added; when the factory gives a null
        // stream, nothing is added.
        if (boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> silence = engine.createSilenceStream(length)) {
            engine.fadeOut = map.value()->AddStream(silence);
            engine.fadeOut->SetStart(start);
        }
    }
    void addCrossfade(int level, long long start, long long end) override
    {
        const auto map = engine.maps.find(level);
        if (map == engine.maps.end())
            return;
        boost::intrusive_ptr<Zolvex::Proc::IEffectTwoInput> effect =
            createTwoInput<Zolvex::Proc::IEffectTwoInput>(&Zolvex::Proc::SettingsEffectAudioCrossfade::CLASS_ID);
        // The crossfade keeps the default settings of its class, while video transitions receive
        // theirs from the mapping.
        engine.mappedEffects.insert(map.value()->AddEffect(effect, start, end), true);
    }

private:
    EngineAudio& engine;
};

} // namespace

void mapVideoTransitions(EngineVideo& engine, const QMap<long long, long long>& overlaps,
                         const Story::TransitionsDescription* description)
{
    EngineVideoMap map(engine);
    TransitionMapping::mapTransitionsAt(map, description, overlaps);
}

void fillVideoMapSettings(EngineVideo& engine, const Media::Video& format)
{
    engine.map->SetOutputSettings(TransitionMapping::fillMapSettings(format));
}

void mapAudioTransitions(EngineAudio& engine)
{
    std::vector<Story::Placement::Span> spans;
    for (auto it = engine.mappedStreams.cbegin(); it != engine.mappedStreams.cend(); ++it) {
        // Each mapped stream is traced through slaves to its key and through ranges to its range.
        // A slave missing from slaves gives key -1, which finds no range and is skipped.
        const long long key = engine.slaves.key(const_cast<EngineAudio::Slave*>(it.key()), -1);
        const Range* range = engine.ranges.value(key, nullptr);
        if (!range)
            continue;
        // A span is the range's level with the stream's start and end on its map; for example,
        // start 2000000 and duration 3000000 give 2000000..5000000.
        spans.push_back(Story::Placement::Span{range->level, it.value()->GetStart(),
                                               it.value()->GetStart() + it.value()->GetDuration()});
    }
    // The previous silence handle is dropped before the mapping can add a new one.
    engine.fadeOut.reset();
    EngineAudioMaps maps(engine);
    TransitionMapping::mapTransitionsAt(maps, spans);
}

void fillAudioMapSettings(EngineAudio& engine, const Media::Audio& format)
{
    Zolvex::Conf::SampleInfo info;
    info.Init(static_cast<Zolvex::Conf::SampleFormats>(format.sampleFormat), format.sampleRate, format.channelLayout);
    for (auto& map : engine.maps)
        map->SetOutputSettings(info);
}

boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> buildVideo(EngineVideo& engine, const Prepare<EngineVideo>& prepare,
                                                            const Media::Video& format,
                                                            const Story::TransitionsDescription* description)
{
    {
        EngineLock<EngineVideo> lock(engine);
        placeStreams(engine, prepare);
        // Effects are cleared after the streams are placed and before mapping, so each build maps
        // its transitions afresh on the new layout.
        engine.mappedEffects.clear();
        mapVideoTransitions(engine, collectOverlaps(engine), description);
        fillVideoMapSettings(engine, format);
    }
    // impl() runs outside the lock; for audio it builds a new mixer on every call.
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> built = engine.impl();
    return built && built->GetDuration() != 0 ? built : nullptr;
}

boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> buildAudio(EngineAudio& engine, const Prepare<EngineAudio>& prepare,
                                                            const Media::Audio& format)
{
    {
        EngineLock<EngineAudio> lock(engine);
        placeStreams(engine, prepare);
        engine.mappedEffects.clear();
        mapAudioTransitions(engine);
        fillAudioMapSettings(engine, format);
    }
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> built = engine.impl();
    return built && built->GetDuration() != 0 ? built : nullptr;
}

} // namespace Composition
