#include "Rebuild.h"

#include "Preparation.h"
#include "libraries/logic/Story/TransitionPlacement.h"
#include "libraries/logic/Story/TransitionProvider.h"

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
    if (!typed)
        throw std::runtime_error("No two-input effect for a transition");
    typed->SetTimeToProgress(Zolvex::Proc::TimeToProgress(&Zolvex::Proc::TimeToProgress::Linear));
    return typed;
}

} // namespace

void mapVideoTransitions(EngineVideo& engine, const QMap<long long, long long>& overlaps,
                         const Story::TransitionsDescription* description)
{
    const TransitionProvider& provider = TransitionProvider::instance();
    for (const Story::Placement::Choice& choice : Story::Placement::chooseTransitions(overlaps, description)) {
        const Zolvex::Proc::Settings* preset = provider.preset(choice.id);
        boost::intrusive_ptr<Zolvex::Proc::IEffectTwoInput> effect =
            createTwoInput<Zolvex::Proc::IEffectTwoInput>(preset->GetClassId());
        effect->SetSettings(*preset);
        engine.mappedEffects.insert(engine.map->AddEffect(effect, choice.start, choice.end), true);
    }
}

void fillVideoMapSettings(EngineVideo& engine, const Media::Video& format)
{
    Zolvex::Proc::SettingsResizer settings;
    settings.kind = 4;
    settings.method = resizeMethod(format.resizeMode);
    settings.width = format.width;
    settings.height = format.height;
    settings.aspectNum = 1;
    settings.aspectDen = 1;
    engine.map->SetOutputSettings(settings);
}

void mapAudioTransitions(EngineAudio& engine)
{
    std::vector<Story::Placement::Span> spans;
    for (auto it = engine.mappedStreams.cbegin(); it != engine.mappedStreams.cend(); ++it) {
        const long long key = engine.slaves.key(const_cast<EngineAudio::Slave*>(it.key()), -1);
        const Range* range = engine.ranges.value(key, nullptr);
        if (!range)
            continue;
        spans.push_back(Story::Placement::Span{range->level, it.value()->GetStart(),
                                               it.value()->GetStart() + it.value()->GetDuration()});
    }
    QMap<int, QMap<long long, long long>> overlaps = Story::Placement::overlapsPerLevel(spans);
    engine.fadeOut.reset();
    const auto music = engine.maps.find(4);
    if (music != engine.maps.end()) {
        const long long duration = music.value()->GetDuration();
        if (duration >= 1) {
            const long long start = Story::Placement::fadeOutStart(duration, overlaps.value(4));
            if (duration - start > 10) {
                if (boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> silence = engine.createSilenceStream(duration - start)) {
                    engine.fadeOut = music.value()->AddStream(silence);
                    engine.fadeOut->SetStart(start);
                    overlaps[4].insert(start, duration);
                }
            }
        }
    }
    for (auto level = overlaps.cbegin(); level != overlaps.cend(); ++level) {
        const auto map = engine.maps.find(level.key());
        if (map == engine.maps.end())
            continue;
        for (auto it = level.value().cbegin(); it != level.value().cend(); ++it) {
            if (it.value() - it.key() < 1000)
                continue;
            boost::intrusive_ptr<Zolvex::Proc::IEffectTwoInput> effect =
                createTwoInput<Zolvex::Proc::IEffectTwoInput>(&Zolvex::Proc::SettingsEffectAudioCrossfade::CLASS_ID);
            VLOG(1) << "Mapping effect to : " << it.key() << ":" << it.value();
            engine.mappedEffects.insert(map.value()->AddEffect(effect, it.key(), it.value()), true);
        }
    }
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
        engine.mappedEffects.clear();
        mapVideoTransitions(engine, collectOverlaps(engine), description);
        fillVideoMapSettings(engine, format);
    }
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
