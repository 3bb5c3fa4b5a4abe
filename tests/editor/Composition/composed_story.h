// A story composition built from records, as the story layout leaves it,
// with engines fed by decoded streams of real files: what the providers
// would do once every slave stream is available.
#pragma once

#include "libraries/logic/Composition/Engine.h"
#include "libraries/logic/Composition/Preparation.h"
#include "libraries/logic/Composition/Rebuild.h"

#include <Zolvex/Core/CoreManager>
#include <Zolvex/Proc/Source>

#include <deque>
#include <memory>
#include <string>

namespace ComposedStory {

// One clip as a test lays it out on the story: a story range and a file range in milliseconds, a
// level, a volume and an angle. Timeline::add copies it, and settingsOf later reads volume and
// angle back from that copy.
struct Clip
{
    std::string path;
    long long from = 0; // story range, ms
    long long to = 0;
    long long fileFrom = 0; // file range, ms
    long long fileTo = 0;
    // Timeline::add gives a clip a video slave only when the level is 2; every clip gets an audio
    // slave whatever its level.
    int level = 2;
    int volume = 100;
    int angle = 0;
};

// Opens the file as a new source on each call and returns its first stream of the requested media
// type, or null when no stream matches.
inline boost::intrusive_ptr<Zolvex::Proc::IStreamRaw> Track(const std::string& path, int type)
{
    boost::intrusive_ptr<Zolvex::Proc::ISource> source = Zolvex::ClientAPI::OpenSource(Zolvex::ioPath(path));
    // Streams are scanned in index order, so in a file with two audio tracks the one at the lower
    // index is returned.
    for (int i = 0; i < source->GetStreamCount(); ++i)
        if (source->GetStream(i)->GetMediaType() == type)
            return source->GetStream(i);
    return nullptr;
}

// Decoded as the media stream provider hands tracks out.
inline boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> DecodeVideo(const std::string& path)
{
    // Null when the file has no video track. Otherwise the raw track is wrapped in a decoder. A
    // still image returns that decoder as it is, and any other video is also passed through a
    // filter stream from the core's filter factory.
    Zolvex::Core::CoreManager& core = Zolvex::Core::CoreManager::Instance();
    auto raw = Track(path, Zolvex::Proc::IStreamRaw::MEDIA_TYPE_VIDEO);
    if (!raw)
        return nullptr;
    auto decoder = core.GetCodecFactory()->CreateVideoDecoder(raw);
    if (raw->IsImage())
        return decoder;
    return core.GetFilterFactory()->CreateFilterVideoStream(decoder);
}

inline boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> DecodeAudio(const std::string& path)
{
    auto raw = Track(path, Zolvex::Proc::IStreamRaw::MEDIA_TYPE_AUDIO);
    // Audio gets a decoder but no filter stage, and the result is null when the file has no audio
    // track.
    return raw ? Zolvex::Core::CoreManager::Instance().GetCodecFactory()->CreateAudioDecoder(raw) : nullptr;
}

// Only the video and audio specializations below are defined, so this lets FakeTrackStreams pick
// the decoder from its stream type; any other IS has no definition to link against.
template <class IS>
boost::intrusive_ptr<IS> Decode(const std::string& path);
template <>
inline boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> Decode(const std::string& path)
{
    return DecodeVideo(path);
}
template <>
inline boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> Decode(const std::string& path)
{
    return DecodeAudio(path);
}

// Both engines, the composition and the two streams hold raw pointers into this object's own
// members, so a copied Timeline would still point into the original. Ranges and slaves live in
// deques because appending to a deque keeps references to earlier elements valid, and add relies
// on that when it stores their addresses.
class Timeline
{
public:
    Composition::Object composition;
    Media::Video video;
    Media::Audio audio;
    ::Story::TransitionsDescription transitions;
    // storyRanges, fileRanges and clips grow together, one entry per add call, so index i in each
    // belongs to the same clip; settingsOf depends on this.
    std::deque<Composition::Range> storyRanges;
    std::deque<Composition::Range> fileRanges;
    std::deque<Clip> clips;
    // Holds only level-2 clips, so it is not indexed in step with clips.
    std::deque<Stream::VideoObject> videoSlaves;
    std::deque<Stream::AudioObject> audioSlaves;
    Stream::VideoObject videoStream;
    Stream::AudioObject audioStream;
    Composition::EngineVideo videoEngine;
    Composition::EngineAudio audioEngine;

    // Makes the one video and one audio format the composition's only media, and permits Crossfade
    // as the only transition. It feeds both output streams from those formats and points both
    // engines at the same composition.
    explicit Timeline(int width = 320, int height = 240)
    {
        video.width = width;
        video.height = height;
        composition.video = &video;
        composition.videos.insert(&video);
        composition.audio = &audio;
        composition.audios.insert(&audio);
        transitions.hasTransitions = true;
        transitions.permittedTransitions = {"Crossfade"};
        videoStream.source = &video;
        audioStream.source = &audio;
        videoEngine.composition = audioEngine.composition = &composition;
        videoEngine.stream = &videoStream;
        audioEngine.stream = &audioStream;
    }

    void add(const Clip& clip)
    {
        clips.push_back(clip);
        // The range is built in place and kept by reference; the pointer handed to the composition
        // stays valid because later emplace_back calls on a deque do not move it.
        storyRanges.emplace_back();
        Composition::Range& r = storyRanges.back();
        r.parent = &composition;
        r.from = clip.from;
        r.to = clip.to;
        r.level = clip.level;
        composition.ranges.insert(&r);
        fileRanges.emplace_back();
        fileRanges.back().from = clip.fileFrom;
        fileRanges.back().to = clip.fileTo;
        // One key indexes the range and the slave in both engines; settingsOf finds the clip again
        // by recomputing makeStart on each stored range.
        const long long key = Composition::makeStart(&r);
        if (clip.level == 2) {
            videoSlaves.emplace_back();
            videoSlaves.back().impl = DecodeVideo(clip.path);
            // Marked available at once, as a provider would once decoding is done, even when impl
            // is null because the file has no video track.
            videoSlaves.back().isAvailable = true;
            videoEngine.slaves.insert(key, &videoSlaves.back());
            videoEngine.ranges.insert(key, &r);
        }
        audioSlaves.emplace_back();
        audioSlaves.back().impl = DecodeAudio(clip.path);
        audioSlaves.back().isAvailable = true;
        audioEngine.slaves.insert(key, &audioSlaves.back());
        audioEngine.ranges.insert(key, &r);
    }

    // Linear search for the stored range whose makeStart matches the key. It returns pointers to
    // that clip's story and file ranges plus its volume and angle. If no range matches it returns
    // default settings, and if two ranges give the same key, the one added first wins.
    Composition::ClipSettings settingsOf(long long key) const
    {
        for (std::size_t i = 0; i < storyRanges.size(); ++i)
            if (Composition::makeStart(&storyRanges[i]) == key) {
                Composition::ClipSettings s;
                s.storyRange = &storyRanges[i];
                s.fileRange = &fileRanges[i];
                s.volume = clips[i].volume;
                s.angle = clips[i].angle;
                return s;
            }
        return Composition::ClipSettings();
    }

    // The engine builder calls the callback for each slave with its key, and each decoded stream
    // is prepared with its clip's settings against the shared video format; the crossfade
    // transition description is passed along.
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> buildVideo()
    {
        return Composition::buildVideo(
            videoEngine,
            [this](long long key, const Stream::VideoObject* slave) {
                return Composition::prepareVideo(slave->impl, settingsOf(key), video);
            },
            video, &transitions);
    }

    // Same as buildVideo, except that the callback hands the audio engine itself to prepareAudio
    // and no transitions are passed.
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> buildAudio()
    {
        return Composition::buildAudio(
            audioEngine,
            [this](long long key, const Stream::AudioObject* slave) {
                return Composition::prepareAudio(slave->impl, settingsOf(key), audioEngine);
            },
            audio);
    }
};

} // namespace ComposedStory
