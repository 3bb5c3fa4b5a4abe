// Sinks and sources as read from the server, and how they become devices.
#pragma once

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

    std::vector<DeviceDescription> Devices() const;
};

} // namespace detail
} // namespace Audio
} // namespace Platform
} // namespace Zolvex
