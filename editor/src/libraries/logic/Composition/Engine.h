#pragma once
// What one requested composition stream is built of: the slave streams of
// the composition's ranges, their handles on the smart maps, and the built
// stream. Changes to the maps happen between lock() and unlock(), because
// the player's thread reads the previous build meanwhile.

#include "Composition/Object.h"
#include "Media/Format.h"
#include "Stream/Object.h"

#include <Zolvex/Proc/SmartMap>

#include <QMap>
#include <QSet>

#include <boost/intrusive_ptr.hpp>

namespace Composition {

// Key of a range in an engine's maps: by level, then by start.
long long makeStart(const Range* range);

template <class M, class IS, class IMap, class IMapped>
class StreamEngine
{
public:
    typedef Stream::Object<M, IS> Slave;

    StreamEngine() = default;
    StreamEngine(const StreamEngine&) = delete;
    StreamEngine& operator=(const StreamEngine&) = delete;

    const Object* composition = nullptr;
    Slave* stream = nullptr;
    QMap<long long, Slave*> slaves;
    QMap<long long, const Range*> ranges;
    QMap<const Slave*, boost::intrusive_ptr<IMapped>> mappedStreams;
    QMap<boost::intrusive_ptr<Zolvex::Proc::IMappedEffect>, bool> mappedEffects;
    bool dirty = false;
    bool previewDirty = false;

    virtual boost::intrusive_ptr<IMap> range2map(const Range* range) = 0;
    virtual boost::intrusive_ptr<IS> impl() = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    ~StreamEngine() = default;
};

class EngineVideo : public StreamEngine<Media::Video, Zolvex::Proc::IStreamVideo, Zolvex::Proc::ISmartMapVideo,
                                        Zolvex::Proc::IMappedStreamVideo>
{
public:
    EngineVideo();
    ~EngineVideo();

    boost::intrusive_ptr<Zolvex::Proc::ISmartMapVideo> range2map(const Range*) override { return map; }
    boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> impl() override;
    void lock() override { map->Lock(); }
    void unlock() override { map->Unlock(); }
    static QSet<int> rangeLevels() { return {2}; }

    boost::intrusive_ptr<Zolvex::Proc::ISmartMapVideo> map;
};

class EngineAudio : public StreamEngine<Media::Audio, Zolvex::Proc::IStreamAudio, Zolvex::Proc::ISmartMapAudio,
                                        Zolvex::Proc::IMappedStreamAudio>
{
public:
    EngineAudio() = default;
    ~EngineAudio();

    boost::intrusive_ptr<Zolvex::Proc::ISmartMapAudio> range2map(const Range* range) override;
    // A new mixer of the level maps that have content, clips first.
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> impl() override;
    void lock() override;
    void unlock() override;
    static QSet<int> rangeLevels() { return {2, 4}; }

    // Silence of duration microseconds in the sound format of the stream's
    // source; null when the factory gives none.
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> createSilenceStream(long long duration) const;

    QMap<int, boost::intrusive_ptr<Zolvex::Proc::ISmartMapAudio>> maps;
    boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> mixer;
    boost::intrusive_ptr<Zolvex::Proc::IMappedStreamAudio> fadeOut;
    bool locked = false;
};

// Holds an engine locked for the scope, so an exception in a rebuild never
// leaves a map locked under the player.
template <class E>
class EngineLock
{
public:
    explicit EngineLock(E& engine) : engine(engine) { engine.lock(); }
    ~EngineLock() { engine.unlock(); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    E& engine;
};

} // namespace Composition
