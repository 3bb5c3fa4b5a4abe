/*
 * Answers the public device queries from a Snapshot of every sink and source, which WithSnapshot
 * hands to each query together with the connection and context, and maps server indices to
 * DeviceIds and back. Each server request passes a stack-held query object to a callback that
 * fills it and signals the loop, while Connection::Wait blocks until the operation ends. A sink's
 * id also reaches its monitor source, so one id covers both sides of a sink; non-monitor sources
 * get ids of their own. Setters look the device up in the snapshot first and return
 * PA_ERR_NOENTITY when it is absent.
 */
#include "Connection.h"
#include "Devices.h"

#include <algorithm>

namespace Zolvex {
namespace Platform {
namespace Audio {

namespace detail {

namespace {

// records points at the caller's vector; status holds an error reported by the list itself (eol <
// 0), apart from the operation's own result.
template <class Record>
struct ListQuery
{
    std::vector<Record>* records;
    Status status = kSuccess;
};

// A null name or description becomes an empty string; volume, channel map and rate are copied as
// the server gave them at query time.
template <class Info>
void Fill(DeviceRecord& record, const Info& info)
{
    record.index = info.index;
    record.name = info.name ? info.name : "";
    record.description = info.description ? info.description : "";
    record.volume = info.volume;
    record.channelMap = info.channel_map;
    record.sampleRate = info.sample_spec.rate;
}

// Called once per sink, then once more with eol set; records keep the server's order, and related
// is the sink's monitor source index. Every call signals, because Wait re-checks the operation
// state on each wake.
void OnSink(pa_context* context, const pa_sink_info* info, int eol, void* data)
{
    auto* query = static_cast<ListQuery<DeviceRecord>*>(data);
    if (eol < 0)
        query->status = pa_context_errno(context);
    else if (!eol && info) {
        DeviceRecord record;
        Fill(record, *info);
        record.related = info->monitor_source;
        query->records->push_back(record);
    }
    Connection::Get().Signal();
}

// related is the sink this source monitors, or PA_INVALID_INDEX for a source that is not a
// monitor; Devices() relies on this to hide monitors.
void OnSource(pa_context* context, const pa_source_info* info, int eol, void* data)
{
    auto* query = static_cast<ListQuery<DeviceRecord>*>(data);
    if (eol < 0)
        query->status = pa_context_errno(context);
    else if (!eol && info) {
        DeviceRecord record;
        Fill(record, *info);
        record.related = info->monitor_of_sink;
        query->records->push_back(record);
    }
    Connection::Get().Signal();
}

struct ServerQuery
{
    std::string defaultSink;
    std::string defaultSource;
};

// A null info leaves both names as they were; null names become empty strings.
void OnServer(pa_context*, const pa_server_info* info, void* data)
{
    auto* query = static_cast<ServerQuery*>(data);
    if (info) {
        query->defaultSink = info->default_sink_name ? info->default_sink_name : "";
        query->defaultSource = info->default_source_name ? info->default_source_name : "";
    }
    Connection::Get().Signal();
}

struct SuccessQuery
{
    bool success = false;
};

// Wait only reports that the operation completed, so WaitForSuccess also checks this flag from the
// server.
void OnSuccess(pa_context*, int success, void* data)
{
    static_cast<SuccessQuery*>(data)->success = success != 0;
    Connection::Get().Signal();
}

// Sinks are read before sources in two separate requests. An error in either the operation or its
// list returns at once, keeping any records already appended.
Status QueryDevices(pa_context* context, std::vector<DeviceRecord>& sinks, std::vector<DeviceRecord>& sources)
{
    Connection& connection = Connection::Get();
    ListQuery<DeviceRecord> sinkQuery{&sinks};
    Status status = connection.Wait(pa_context_get_sink_info_list(context, &OnSink, &sinkQuery), context);
    if (status == kSuccess)
        status = sinkQuery.status;
    if (status != kSuccess)
        return status;
    ListQuery<DeviceRecord> sourceQuery{&sources};
    status = connection.Wait(pa_context_get_source_info_list(context, &OnSource, &sourceQuery), context);
    if (status == kSuccess)
        status = sourceQuery.status;
    return status;
}

const DeviceRecord* FindByIndex(const std::vector<DeviceRecord>& records, uint32_t index)
{
    for (const DeviceRecord& record : records)
        if (record.index == index)
            return &record;
    return nullptr;
}

const DeviceRecord* FindByName(const std::vector<DeviceRecord>& records, const std::string& name)
{
    for (const DeviceRecord& record : records)
        if (record.name == name)
            return &record;
    return nullptr;
}

// All 32 aux positions map to the single Aux value, so the aux number is lost; any other position
// not listed, including an invalid one, is Unknown.
ChannelPosition FromPulse(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_MONO: return ChannelPosition::Mono;
    case PA_CHANNEL_POSITION_FRONT_LEFT: return ChannelPosition::FrontLeft;
    case PA_CHANNEL_POSITION_FRONT_RIGHT: return ChannelPosition::FrontRight;
    case PA_CHANNEL_POSITION_FRONT_CENTER: return ChannelPosition::FrontCenter;
    case PA_CHANNEL_POSITION_LFE: return ChannelPosition::LowFrequency;
    case PA_CHANNEL_POSITION_REAR_LEFT: return ChannelPosition::RearLeft;
    case PA_CHANNEL_POSITION_REAR_RIGHT: return ChannelPosition::RearRight;
    case PA_CHANNEL_POSITION_REAR_CENTER: return ChannelPosition::RearCenter;
    case PA_CHANNEL_POSITION_SIDE_LEFT: return ChannelPosition::SideLeft;
    case PA_CHANNEL_POSITION_SIDE_RIGHT: return ChannelPosition::SideRight;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER: return ChannelPosition::FrontLeftOfCenter;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER: return ChannelPosition::FrontRightOfCenter;
    case PA_CHANNEL_POSITION_TOP_CENTER: return ChannelPosition::TopCenter;
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT: return ChannelPosition::TopFrontLeft;
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT: return ChannelPosition::TopFrontRight;
    case PA_CHANNEL_POSITION_TOP_FRONT_CENTER: return ChannelPosition::TopFrontCenter;
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT: return ChannelPosition::TopRearLeft;
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT: return ChannelPosition::TopRearRight;
    case PA_CHANNEL_POSITION_TOP_REAR_CENTER: return ChannelPosition::TopRearCenter;
    default:
        if (position >= PA_CHANNEL_POSITION_AUX0 && position <= PA_CHANNEL_POSITION_AUX31)
            return ChannelPosition::Aux;
        return ChannelPosition::Unknown;
    }
}

} // namespace

// Sinks get even ids and sources odd ones, offset so that no index gives 0 (no device): sink 0 is
// 2, sink 3 is 8, source 0 is 3, source 3 is 9. The index is widened before adding, so
// PA_INVALID_INDEX cannot wrap.
DeviceId SinkId(uint32_t index)
{
    return (static_cast<DeviceId>(index) + 1) * 2;
}

DeviceId SourceId(uint32_t index)
{
    return (static_cast<DeviceId>(index) + 1) * 2 + 1;
}

// Both lists are cleared first, so a failed load holds only records from this load.
Status Snapshot::Load(pa_context* context)
{
    sinks.clear();
    sources.clear();
    return QueryDevices(context, sinks, sources);
}

// Reverses SinkId: id 8 gives index 8/2-1 = 3. Zero, negative and odd ids give null, and so does a
// sink missing from the current list.
const DeviceRecord* Snapshot::Sink(DeviceId id) const
{
    if (id < 2 || id % 2 != 0)
        return nullptr;
    return FindByIndex(sinks, static_cast<uint32_t>(id / 2 - 1));
}

// Id 9 gives index (9-1)/2-1 = 3. Monitors are found too, though Devices() and GetDefaultDevice
// never hand out their ids.
const DeviceRecord* Snapshot::Source(DeviceId id) const
{
    if (id < 3 || id % 2 != 1)
        return nullptr;
    return FindByIndex(sources, static_cast<uint32_t>((id - 1) / 2 - 1));
}

// A sink id resolves to its monitor; a sink whose monitor is not in the list has no input side.
// Any other id is looked up as a source.
const DeviceRecord* Snapshot::InputSide(DeviceId id) const
{
    if (const DeviceRecord* sink = Sink(id))
        return sink->related == PA_INVALID_INDEX ? nullptr : FindByIndex(sources, sink->related);
    return Source(id);
}

const DeviceRecord* Snapshot::OutputSide(DeviceId id) const
{
    return Sink(id);
}

// The same rule by uid: a sink's name gives its monitor, so recording a sink records what it
// plays. Sinks are searched first.
const DeviceRecord* Snapshot::RecordSourceFor(const std::string& uid) const
{
    if (const DeviceRecord* sink = FindByName(sinks, uid))
        return sink->related == PA_INVALID_INDEX ? nullptr : FindByIndex(sources, sink->related);
    return FindByName(sources, uid);
}

const DeviceRecord* Snapshot::PlaySinkFor(const std::string& uid) const
{
    return FindByName(sinks, uid);
}

std::vector<DeviceDescription> Snapshot::Devices() const
{
    std::vector<DeviceDescription> devices;
    for (const DeviceRecord& sink : sinks) {
        DeviceDescription device;
        device.id = SinkId(sink.index);
        device.uid = sink.name;
        device.name = sink.description;
        device.hasOutput = true;
        // True only when the monitor is actually in the sources just loaded.
        device.hasInput = sink.related != PA_INVALID_INDEX && FindByIndex(sources, sink.related);
        devices.push_back(device);
    }
    for (const DeviceRecord& source : sources) {
        if (source.related != PA_INVALID_INDEX)
            continue; // a monitor: the input side of its sink
        DeviceDescription device;
        device.id = SourceId(source.index);
        device.uid = source.name;
        device.name = source.description;
        device.hasInput = true;
        devices.push_back(device);
    }
    return devices;
}

} // namespace detail

using detail::Connection;
using detail::LoopLock;
using detail::Snapshot;
using detail::WithSnapshot;

std::string StatusText(Status status)
{
    // Handled here because any other value goes to pa_strerror as a server error number.
    if (status == kSuccess)
        return "OK";
    const char* text = pa_strerror(status);
    return text ? text : "Unknown error";
}

bool IsDeviceMissing(Status status)
{
    // PA_ERR_NOENTITY is what the lookups here return for an unknown id; PA_ERR_KILLED is counted
    // with it.
    return status == PA_ERR_NOENTITY || status == PA_ERR_KILLED;
}

namespace {

// Waits for an operation that reports success through detail::OnSuccess; a
// refused operation gives the context's error (or PA_ERR_INVALID).
Status WaitForSuccess(Connection& connection, pa_context* context, pa_operation* operation,
                      const detail::SuccessQuery& query)
{
    Status status = connection.Wait(operation, context);
    if (status == kSuccess && !query.success) {
        status = pa_context_errno(context);
        if (status == kSuccess)
            status = PA_ERR_INVALID;
    }
    return status;
}

const detail::DeviceRecord* SideOf(const Snapshot& snapshot, DeviceId id, bool input)
{
    return input ? snapshot.InputSide(id) : snapshot.OutputSide(id);
}

} // namespace

Status GetDevices(std::vector<DeviceDescription>& devices)
{
    // Cleared first, so a failure leaves the caller an empty list.
    devices.clear();
    return WithSnapshot([&](Connection&, pa_context*, const Snapshot& snapshot) {
        devices = snapshot.Devices();
        return kSuccess;
    });
}

Status GetDefaultDevice(Role role, DeviceId& id)
{
    // The id stays 0 and the call still succeeds when the default is not in the snapshot.
    id = 0;
    return WithSnapshot([&](Connection& connection, pa_context* context, const Snapshot& snapshot) {
        detail::ServerQuery server;
        const Status status =
            connection.Wait(pa_context_get_server_info(context, &detail::OnServer, &server), context);
        if (status != kSuccess)
            return status;
        if (role == Role::Input) {
            if (const detail::DeviceRecord* source = detail::FindByName(snapshot.sources, server.defaultSource)) {
                // A monitor as the default source maps to its sink's id, the only id such a device
                // has; a monitor whose sink is not listed gives 0.
                if (source->related != PA_INVALID_INDEX && detail::FindByIndex(snapshot.sinks, source->related))
                    id = detail::SinkId(source->related);
                else if (source->related == PA_INVALID_INDEX)
                    id = detail::SourceId(source->index);
            }
        } else if (const detail::DeviceRecord* sink = detail::FindByName(snapshot.sinks, server.defaultSink)) {
            id = detail::SinkId(sink->index);
        }
        return kSuccess;
    });
}

Status SetDefaultDevice(Role role, DeviceId id)
{
    return WithSnapshot([&](Connection& connection, pa_context* context, const Snapshot& snapshot) {
        // The Input role needs an input side, so a sink id sets the sink's monitor as the default
        // source; the other roles need a sink.
        const detail::DeviceRecord* side = SideOf(snapshot, id, role == Role::Input);
        if (!side)
            return Status(PA_ERR_NOENTITY);
        detail::SuccessQuery query;
        pa_operation* operation = role == Role::Input
            ? pa_context_set_default_source(context, side->name.c_str(), &detail::OnSuccess, &query)
            : pa_context_set_default_sink(context, side->name.c_str(), &detail::OnSuccess, &query);
        return WaitForSuccess(connection, context, operation, query);
    });
}

Status GetVolume(DeviceId id, Scope scope, unsigned element, float& volume)
{
    volume = 0.0f;
    return WithSnapshot([&](Connection&, pa_context*, const Snapshot& snapshot) {
        const detail::DeviceRecord* side = SideOf(snapshot, id, scope == Scope::Input);
        // element == channels is allowed, since channel elements count from 1.
        if (!side || element > side->volume.channels)
            return Status(PA_ERR_NOENTITY);
        // Example with PA_VOLUME_NORM 65536 and a stereo device at 65536 and 32768: element 0 is
        // 1.0, element 1 is 1.0, element 2 is 0.5. Element 0 is capped at 1; when every channel is
        // at 0, each channel reads 0 instead of dividing by zero.
        const double loudest = pa_cvolume_max(&side->volume);
        if (element == 0)
            volume = static_cast<float>(std::min(1.0, loudest / PA_VOLUME_NORM));
        else
            volume = loudest > 0 ? static_cast<float>(side->volume.values[element - 1] / loudest) : 0.0f;
        return kSuccess;
    });
}

Status GetDeviceFormat(DeviceId id, Scope scope, DeviceFormat& format)
{
    // Reset first, so a failure leaves rate 0 and no channels.
    format = DeviceFormat();
    return WithSnapshot([&](Connection&, pa_context*, const Snapshot& snapshot) {
        const detail::DeviceRecord* side = SideOf(snapshot, id, scope == Scope::Input);
        if (!side)
            return Status(PA_ERR_NOENTITY);
        // Rate and map belong to the record that SideOf chose, so a sink's input side reports its
        // monitor's format.
        format.sampleRate = static_cast<int>(side->sampleRate);
        for (unsigned i = 0; i < side->channelMap.channels; ++i)
            format.channels.push_back(detail::FromPulse(side->channelMap.map[i]));
        return kSuccess;
    });
}

Status RestartDevice(DeviceId id)
{
    return WithSnapshot([&](Connection& connection, pa_context* context, const Snapshot& snapshot) {
        // A sink id acts on the sink itself, not its monitor; any other id is tried as a source.
        const detail::DeviceRecord* sink = snapshot.Sink(id);
        const detail::DeviceRecord* source = sink ? nullptr : snapshot.Source(id);
        if (!sink && !source)
            return Status(PA_ERR_NOENTITY);
        // Suspends (1) and then resumes (0) by name; stops at the first failure.
        for (int suspend = 1; suspend >= 0; --suspend) {
            detail::SuccessQuery query;
            pa_operation* operation = sink
                ? pa_context_suspend_sink_by_name(context, sink->name.c_str(), suspend, &detail::OnSuccess, &query)
                : pa_context_suspend_source_by_name(context, source->name.c_str(), suspend, &detail::OnSuccess, &query);
            const Status status = WaitForSuccess(connection, context, operation, query);
            if (status != kSuccess)
                return status;
        }
        return kSuccess;
    });
}

ListenerId AddDeviceListListener(std::function<void()> listener)
{
    // May block, since AddListener reads the device list to set the baseline.
    return Connection::Get().AddListener(std::move(listener));
}

void RemoveDeviceListListener(ListenerId id)
{
    Connection::Get().RemoveListener(id);
}

} // namespace Audio
} // namespace Platform
} // namespace Zolvex
