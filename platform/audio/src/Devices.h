// Sinks and sources as read from the server, and how they become devices.
#pragma once

#include "Connection.h"
#include "Platform/Audio/AudioSystem.h"

#include <pulse/pulseaudio.h>

#include <string>
#include <vector>

namespace Zolvex {
namespace Platform {
namespace Audio {
namespace detail {

struct DeviceRecord
{
    uint32_t index = PA_INVALID_INDEX;
    std::string name;
    std::string description;
    // A sink's monitor source, or the sink a source monitors.
    uint32_t related = PA_INVALID_INDEX;
    pa_cvolume volume{};
    pa_channel_map channelMap{};
    uint32_t sampleRate = 0;
};

// Sink and source indices live in separate spaces; ids keep them apart and
// never give 0.
DeviceId SinkId(uint32_t index);
DeviceId SourceId(uint32_t index);

struct Snapshot
{
    std::vector<DeviceRecord> sinks;
    std::vector<DeviceRecord> sources;

    // With the loop locked and the context ready.
    Status Load(pa_context* context);

    const DeviceRecord* Sink(DeviceId id) const;
    const DeviceRecord* Source(DeviceId id) const;
    // The source that records the device, and the sink that plays to it.
    const DeviceRecord* InputSide(DeviceId id) const;
    const DeviceRecord* OutputSide(DeviceId id) const;
    const DeviceRecord* RecordSourceFor(const std::string& uid) const;
    const DeviceRecord* PlaySinkFor(const std::string& uid) const;

    std::vector<DeviceDescription> Devices() const;
};

// Every device call and stream start: lock the loop, make sure the context
// is ready, read the server's devices, then run
// `body(connection, context, snapshot)` with the loop still locked.
template <class Body>
Status WithSnapshot(Body&& body)
{
    Connection& connection = Connection::Get();
    LoopLock lock(connection);
    pa_context* context = nullptr;
    Status status = connection.ReadyContext(context);
    if (status != kSuccess)
        return status;
    Snapshot snapshot;
    status = snapshot.Load(context);
    if (status != kSuccess)
        return status;
    return body(connection, context, snapshot);
}

} // namespace detail
} // namespace Audio
} // namespace Platform
} // namespace Zolvex
