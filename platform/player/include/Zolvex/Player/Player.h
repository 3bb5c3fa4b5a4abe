// The playback engine: it pulls decoded video and audio from two streams,
// hands audio to an audio renderer (whose clock leads) and video frames to a
// video renderer when they are due. All times are microseconds.
#pragma once

#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Proc/Data>
#include <Zolvex/Proc/Interfaces/Stream>
#include <Zolvex/RefCount>

#include <boost/intrusive_ptr.hpp>

namespace Zolvex {
namespace Player {

// Receives the frames to show; called on the engine's thread.
class IVideoRenderer : virtual public Zolvex::IRefCountable
{
public:
    virtual ~IVideoRenderer() {}
    virtual void RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame) = 0;
    // Nothing loaded any more: show no picture.
    virtual void Clear() = 0;
};

// The engine's side of an audio renderer: fills interleaved s16 frames in
// the format the renderer was started with; returns the frames written (the
// rest stays silent). Called on the renderer's own thread.
class IAudioDataProvider
{
public:
    virtual ~IAudioDataProvider() {}
    virtual int ProvideAudio(void* data, int frames) = 0;
};

class IAudioRenderer : virtual public Zolvex::IRefCountable
{
public:
    virtual ~IAudioRenderer() {}
    // Gets the output ready for a later StartRender in this format, which
    // then plays at once; while stopped.
    virtual void PrepareRender(int rate, int channels) = 0;
    // Interleaved s16 at `rate` with `channels`; false when no sound can be
    // played (the engine then times by the wall clock).
    virtual bool StartRender(IAudioDataProvider* provider, int rate, int channels) = 0;
    // Returns once the provider is no longer called; the output stays ready
    // for the next StartRender.
    virtual void StopRender() = 0;
    // Frames heard since StartRender, by the sound server's timing: 0 until
    // the first one is heard.
    virtual long long GetPlayedFrames() const = 0;
};

class IPlayerControl : virtual public Zolvex::IRefCountable
{
public:
    enum Statuses
    {
        STATUS_STOPPED = 0,
        STATUS_IDLE = 1,
        STATUS_PLAYING = 2,
        STATUS_STARTING = 3,
        STATUS_POSITIONING = 4,
        STATUS_POSITIONED = 5,
        STATUS_END_OF_STREAM = 6,
        STATUS_ERROR = 7
    };

    virtual ~IPlayerControl() {}
    // Each call is done when it returns, except from inside an observer
    // callback, where it is queued and runs right after the callback.
    virtual void StartSync() = 0;
    virtual void StopSync() = 0;
    virtual void GoToNextFrameSync() = 0;
    virtual void GoToPrevFrameSync() = 0;
    // Shows the frame at the position, also while stopped; while playing,
    // playback goes on from there.
    virtual void SetPositionSync(long long position) = 0;
    // Ends a positioning: the sound is placed at the shown frame too.
    virtual void CompletePositioningSync() = 0;
    virtual long long GetPlayPosition() const = 0;
    virtual Statuses GetStatus() const = 0;
    // The frame on show; null when none.
    virtual boost::intrusive_ptr<Zolvex::Proc::IDataVideo> GetCurrentImage() const = 0;
    // Shows a frame of the caller's instead.
    virtual void SetImageSync(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> image) = 0;
};

class IPlayerEventObserver
{
public:
    virtual ~IPlayerEventObserver() {}
    // Both on the engine's thread.
    virtual void HandlePosChange(long long position) = 0;
    virtual void HandleStatusChange(IPlayerControl::Statuses status) = 0;
};

class IPlayerEventSender : virtual public Zolvex::IRefCountable
{
public:
    virtual ~IPlayerEventSender() {}
    virtual void AttachObserver(IPlayerEventObserver* observer) = 0;
    // Returns once no callback of the observer runs any more (from a
    // callback itself, at once).
    virtual void DetachObserver(IPlayerEventObserver* observer) = 0;
};

class IPlayerSetup : virtual public Zolvex::IRefCountable
{
public:
    virtual ~IPlayerSetup() {}
    virtual void SetAudioRenderer(boost::intrusive_ptr<IAudioRenderer> renderer) = 0;
    virtual void SetVideoRenderer(boost::intrusive_ptr<IVideoRenderer> renderer) = 0;
    // Setting streams stops playback and places it at 0; the engine lets go
    // of the previous streams before the call returns.
    virtual void SetAudioStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> stream) = 0;
    virtual void SetVideoStreamSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> stream) = 0;
    virtual void SetStreamsSync(boost::intrusive_ptr<Zolvex::Proc::IStreamVideo> video,
                                boost::intrusive_ptr<Zolvex::Proc::IStreamAudio> audio) = 0;
};

// Counters for tests and benchmarks.
struct PlayerStatistics
{
    long long framesShown = 0;
    long long framesDropped = 0;
};

class IPlayerSystem : virtual public Zolvex::IRefCountable
{
public:
    virtual ~IPlayerSystem() {}
    virtual boost::intrusive_ptr<IPlayerSetup> GetSetup() = 0;
    virtual boost::intrusive_ptr<IPlayerControl> GetControl() = 0;
    virtual boost::intrusive_ptr<IPlayerEventSender> GetEventSender() = 0;
    virtual PlayerStatistics GetStatistics() const = 0;
};

boost::intrusive_ptr<IPlayerSystem> CreatePlayerSystem();

} // namespace Player
} // namespace Zolvex
