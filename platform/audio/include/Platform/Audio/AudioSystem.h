// The machine's sound devices, as the recorder sees them: a list of devices
// that can be recorded and/or played to, the default devices, their volumes,
// a device-list change notification, and streams that record from or play to
// one device. Backed by the PulseAudio sound server.
//
// Device model: every sink is one device that can be played to; its monitor
// (what the sink plays) is that same device's input side, so a sink can also
// be recorded. Every other source is an input-only device. A device's `uid`
// is the sink's or source's name, stable across reconnects; its `id` is
// valid until the device goes away.
//
// Every call may block briefly on the sound server; a lost connection is
// made again by the next call. Callbacks and listeners run on threads of
// this layer without any of its locks held, so they may call the rest of
// the interface; they must not destroy the object that runs them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zolvex {
namespace Platform {
namespace Audio {

// 0 for success, otherwise the sound server's error number; StatusText()
// names it.
typedef int Status;
const Status kSuccess = 0;
std::string StatusText(Status status);
// The device asked for is not there, or went away meanwhile.
bool IsDeviceMissing(Status status);

// 0 stands for no device.
typedef long long DeviceId;

enum class Scope { Input, Output };

// The sound server has one default output; the system-output role (alerts
// and interface sounds) is that same device.
enum class Role { Input, Output, SystemOutput };

struct DeviceDescription
{
    DeviceId id = 0;
    std::string uid;
    std::string name;
    bool hasInput = false;
    bool hasOutput = false;
};

enum class SampleType { Int16, Float32 };

// Interleaved, native (little-endian) samples.
struct StreamFormat
{
    SampleType sampleType = SampleType::Int16;
    int sampleRate = 44100;
    int channels = 2;

    int BytesPerSample() const { return sampleType == SampleType::Int16 ? 2 : 4; }
    int BytesPerFrame() const { return BytesPerSample() * channels; }
};

enum class ChannelPosition {
    Unknown, Mono,
    FrontLeft, FrontRight, FrontCenter, LowFrequency,
    RearLeft, RearRight, RearCenter,
    SideLeft, SideRight, FrontLeftOfCenter, FrontRightOfCenter,
    TopCenter, TopFrontLeft, TopFrontRight, TopFrontCenter,
    TopRearLeft, TopRearRight, TopRearCenter,
    Aux
};

// A device's native format on one side.
struct DeviceFormat
{
    int sampleRate = 0;
    std::vector<ChannelPosition> channels;
};

// Sinks first, then the sources that are not monitors, each in the server's
// order.
Status GetDevices(std::vector<DeviceDescription>& devices);

Status GetDefaultDevice(Role role, DeviceId& id);
// Input: a device with an input side; Output and SystemOutput: a device with
// an output side. Both output roles move the one default output.
Status SetDefaultDevice(Role role, DeviceId id);

// Volume as a 0..1 slider position. Element 0 is the device's overall
// (loudest channel's) volume; element n >= 1 is channel n relative to it.
// A missing element is an error, like any unreadable value.
Status GetVolume(DeviceId id, Scope scope, unsigned element, float& volume);

Status GetDeviceFormat(DeviceId id, Scope scope, DeviceFormat& format);

// Starts the device's clock afresh. A device that sat idle may have produced
// its sound up to two seconds ahead, so a recording of it would begin only
// when that block ends; after a restart it begins at once.
Status RestartDevice(DeviceId id);

// The listener runs on one notification thread, after the set of devices
// (ids, uids, names, sides) has changed; bursts of changes are merged.
// Removing a listener waits for a call of it that is under way, unless it
// is removed from the notification thread itself.
typedef unsigned long long ListenerId;
ListenerId AddDeviceListListener(std::function<void()> listener);
void RemoveDeviceListListener(ListenerId id);

// Records one device (its input side) into buffers of a fixed frame count,
// delivered in order on the stream's own thread.
class InputStream
{
public:
    // `frames` is framesPerBuffer, or 0 once (data null): the stream ended
    // because the connection to the sound server failed. A device that goes
    // away simply stops delivering. `sampleTime` is the buffer's first frame,
    // counted in frames recorded since Start(), the stream's own clock. Sound
    // that arrives in bursts is kept (up to two seconds); beyond that a slow
    // callback loses the newest, and the next buffer's `sampleTime` is ahead
    // by the frames lost.
    typedef std::function<void(const void* data, unsigned frames, long long sampleTime)> Callback;

    InputStream(const std::string& deviceUid, const StreamFormat& format,
                unsigned framesPerBuffer, unsigned bufferCount, Callback callback);
    ~InputStream(); // stops

    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Success when the stream could be set up; recording begins shortly
    // after. A running stream is left as it is.
    Status Start();
    // Ends recording immediately; buffers not yet delivered are dropped. From
    // the callback itself it returns without waiting for the callback.
    void Stop();
    bool IsRunning() const;

    const StreamFormat& GetFormat() const;
    unsigned GetFramesPerBuffer() const;

    // When frame 0 was recorded, by the sound server's timing (a source
    // that hands over its sound late puts it before Start()). False until
    // the server has answered, which it normally has before the first
    // buffer is delivered.
    bool GetStartTime(std::chrono::steady_clock::time_point& time) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Plays to one device (its output side), asking for each block on the
// stream's own thread.
class OutputStream
{
public:
    // Fill `frames` frames (at most framesPerBuffer) at `data`, zeroed
    // beforehand. `sampleTime` counts the frames requested since Start().
    // The server keeps about `queuedBuffers` buffers queued (at least two)
    // and starts playing once it holds two. A device that goes away ends
    // the stream; the next Open() or Start() connects it again.
    typedef std::function<void(void* data, unsigned frames, long long sampleTime)> FillCallback;

    OutputStream(const std::string& deviceUid, const StreamFormat& format,
                 unsigned framesPerBuffer, FillCallback fill, unsigned queuedBuffers = 2);
    ~OutputStream(); // stops

    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Connects to the device without playing, so that a later Start()
    // plays at once: a new stream waits for a device that sat idle.
    Status Open();
    // Plays from frame 0 again, opening first when needed. A playing
    // stream is left as it is.
    Status Start();
    // Stops playing and drops what is queued, but stays open. Returns once
    // the fill is no longer called (from the fill itself, at once).
    void Pause();
    // Disconnects.
    void Stop();
    bool IsRunning() const;

    // Frames heard since Start(), by the server's timing of the stream: 0
    // until the first frame reaches the device, never more than were
    // written; 0 while not playing. Kept only for a stream opened with
    // Open() before it is started.
    long long GetPlayedFrames() const;

    const StreamFormat& GetFormat() const;
    unsigned GetFramesPerBuffer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Audio
} // namespace Platform
} // namespace Zolvex
