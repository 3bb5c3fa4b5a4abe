/*
 * Runs an audio pass-through. The input stream's callback stores each captured block in the ring,
 * keyed by the input's sample time. The output stream's callback fetches the frames lying m_offset
 * earlier than its own sample time and adds them into its channels according to the channel map.
 * AudioDevice wraps a device id and reads its format through Platform::Audio. Start sets both
 * atomic state words to Starting, creates and starts the streams, and waits until both callbacks
 * report Running. Stop sets both to Stopping, each callback then stops its own stream and reports
 * Idle, and m_ringMutex guards the ring between the two callbacks and the setters.
 */
#include "Utils/Audio/Pulse/Sonvik/ThruEngine.h"

#include <glog/logging.h>

#include <boost/thread/locks.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Zolvex {
namespace Sonvik {

namespace Audio = Zolvex::Platform::Audio;

namespace {

// Reported for a device id the server does not know.
const Audio::Status kNoSuchDevice = -1;

// Fetches the whole device list on each call and matches by id. A list failure keeps the server's
// status, and an id not in the list reports kNoSuchDevice.
bool FindDevice(unsigned id, Audio::DeviceDescription& found, Audio::Status& status)
{
    std::vector<Audio::DeviceDescription> devices;
    status = Audio::GetDevices(devices);
    if (status != Audio::kSuccess)
        return false;
    for (const Audio::DeviceDescription& device : devices)
        if (device.id == static_cast<Audio::DeviceId>(id)) {
            found = device;
            return true;
        }
    status = kNoSuchDevice;
    return false;
}

// The server schedules its streams in blocks; this much slack on each side
// keeps the played frames inside what has been recorded.
const double kSafetySeconds = 0.05;

} // namespace

// ---------------------------------------------------------------- device

void AudioDevice::Init(unsigned newId, bool input)
{
    // Fields are reset before the id check, so id 0 leaves an empty format and no rate override.
    id = newId;
    isInput = input;
    m_streamRate = 0;
    format = StreamDescription();
    if (id == 0)
        return;
    Audio::DeviceFormat deviceFormat;
    const Audio::Status status =
        Audio::GetDeviceFormat(id, isInput ? Audio::Scope::Input : Audio::Scope::Output, deviceFormat);
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't get safety offset (device id: " << id << "): " << status;
        // On failure the device keeps id 0, the same as a device that was never set.
        id = 0;
        return;
    }
    // The safety offset is 0.05 s worth of frames: 2400 frames at 48000 Hz.
    safetyOffset = static_cast<unsigned>(deviceFormat.sampleRate * kSafetySeconds);
    // A buffer size set earlier is kept; only 0 falls back to 512.
    if (bufferSizeFrames == 0)
        bufferSizeFrames = 512;
    UpdateFormat();
}

std::string AudioDevice::GetName() const
{
    Audio::DeviceDescription device;
    Audio::Status status = Audio::kSuccess;
    if (!FindDevice(id, device, status)) {
        LOG(ERROR) << "Can't get an audio device name (device id: " << id << "): " << status;
        return std::string();
    }
    return device.name;
}

std::string AudioDevice::GetUid() const
{
    Audio::DeviceDescription device;
    Audio::Status status = Audio::kSuccess;
    return FindDevice(id, device, status) ? device.uid : std::string();
}

void AudioDevice::UpdateFormat()
{
    Audio::DeviceFormat deviceFormat;
    const Audio::Status status =
        Audio::GetDeviceFormat(id, isInput ? Audio::Scope::Input : Audio::Scope::Output, deviceFormat);
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't get stream format (device id: " << id << "): " << status;
        return;
    }
    // A rate stored by SetSampleRate overrides the device's own rate until Init clears it.
    format.sampleRate = m_streamRate > 0 ? m_streamRate : deviceFormat.sampleRate;
    format.channelsPerFrame = static_cast<unsigned>(deviceFormat.channels.size());
    // Frames are 32-bit floats per channel, matching the Float32 stream format in Start: 2
    // channels give 8 bytes.
    format.bytesPerFrame = format.channelsPerFrame * sizeof(float);
}

void AudioDevice::SetNumFramesInBuffer(unsigned frames)
{
    // Our streams take their buffer size when they are set up.
    bufferSizeFrames = frames;
}

void AudioDevice::SetSampleRate(double rate)
{
    // A non-positive rate is refused, the format is re-read from the device, and any earlier
    // override stays.
    if (rate <= 0) {
        LOG(ERROR) << "Can't set stream format (device id: " << id << "): " << rate;
        UpdateFormat();
        return;
    }
    // Only the stream format changes here; the device itself is not told.
    m_streamRate = rate;
    format.sampleRate = rate;
}

bool AudioDevice::GetChannelLabels(std::vector<int>& labels) const
{
    labels.clear();
    Audio::DeviceFormat deviceFormat;
    const Audio::Status status =
        Audio::GetDeviceFormat(id, isInput ? Audio::Scope::Input : Audio::Scope::Output, deviceFormat);
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't get channel layout of the output device (" << GetName() << "): " << status;
        return false;
    }
    // One label per channel in device order, so a label's index is its output channel index.
    for (Audio::ChannelPosition position : deviceFormat.channels)
        labels.push_back(LabelForPosition(position));
    return true;
}

// ---------------------------------------------------------------- engine

ThruEngine::ThruEngine()
{
    // The engine starts with the alternating map, so OutputProc has a usable map even before any
    // device labels are read.
    ResetSources();
}

ThruEngine::~ThruEngine()
{
    // Stopping here destroys both streams, whose callbacks hold this pointer, before the members
    // they use go away.
    Stop();
}

void ThruEngine::ResetSources()
{
    DefaultChannelMap(m_channelMap);
}

void ThruEngine::SetDevices(unsigned inputId, unsigned outputId)
{
    // Stop clears m_running, so the old state is saved to restart afterwards.
    const bool wasRunning = m_running;
    Stop();

    m_inputDevice.Init(inputId, true);
    m_outputDevice.Init(outputId, false);
    // Init keeps or defaults the buffer size, so the engine's own size is applied after it.
    m_inputDevice.SetNumFramesInBuffer(m_bufferSize);
    m_outputDevice.SetNumFramesInBuffer(m_bufferSize);

    {
        boost::lock_guard<boost::mutex> lock(m_ringMutex);
        // Frames keyed by the old input device's sample time mean nothing to the new pair.
        m_ring.Clear();
    }
    // The alternating map stays in place if the output is invalid or its labels can't be read.
    ResetSources();

    if (m_outputDevice.IsValid()) {
        std::vector<int> labels;
        if (m_outputDevice.GetChannelLabels(labels))
            BuildChannelMap(labels, m_outputDevice.GetName(), m_channelMap);
    }

    if (wasRunning)
        Start();
}

void ThruEngine::SetBufferSize(unsigned frames)
{
    // Same stop, change and restart pattern as SetDevices.
    const bool wasRunning = m_running;
    Stop();
    m_bufferSize = frames;
    m_inputDevice.SetNumFramesInBuffer(frames);
    m_outputDevice.SetNumFramesInBuffer(frames);
    if (wasRunning)
        Start();
}

void ThruEngine::MatchSampleRate(bool toInput)
{
    // Formats are re-read first so the comparison uses current rates; only the side not chosen is
    // changed.
    m_inputDevice.UpdateFormat();
    m_outputDevice.UpdateFormat();
    if (m_inputDevice.format.sampleRate == m_outputDevice.format.sampleRate)
        return;
    if (toInput)
        m_outputDevice.SetSampleRate(m_inputDevice.format.sampleRate);
    else
        m_inputDevice.SetSampleRate(m_outputDevice.format.sampleRate);
}

void ThruEngine::ComputeThruOffset()
{
    if (!m_running) {
        m_latency = 0;
        m_offset = 0;
        return;
    }
    // Worked example at 48000 Hz with 512-frame buffers: 512+2400+2400+512 = 5824 frames. m_offset
    // adds the measured difference between output and input sample times.
    m_latency = static_cast<int>(m_inputDevice.bufferSizeFrames + m_inputDevice.safetyOffset
                                 + m_outputDevice.safetyOffset + m_outputDevice.bufferSizeFrames);
    m_offset = m_latency + m_inToOutSampleOffset;
}

void ThruEngine::RemoveProcs()
{
    // Destroying a stream waits for its thread.
    m_inputProc.reset();
    m_outputProc.reset();
}

void ThruEngine::Start()
{
    // Does nothing if already running or if either device is invalid.
    if (m_running || !m_inputDevice.IsValid() || !m_outputDevice.IsValid())
        return;

    m_inputDevice.UpdateFormat();
    m_outputDevice.UpdateFormat();
    // Here the input follows the output's rate.
    if (m_inputDevice.format.sampleRate != m_outputDevice.format.sampleRate) {
        m_inputDevice.SetSampleRate(m_outputDevice.format.sampleRate);
        m_inputDevice.UpdateFormat();
    }
    m_sampleRate = m_inputDevice.format.sampleRate;
    if (m_sampleRate <= 0 || m_inputDevice.format.channelsPerFrame == 0 || m_outputDevice.format.channelsPerFrame == 0) {
        LOG(ERROR) << "Can't start the thru engine";
        return;
    }

    {
        boost::lock_guard<boost::mutex> lock(m_ringMutex);
        // The ring holds two seconds of frames: 96000 at 48000 Hz.
        m_ring.Reserve(m_inputDevice.format.bytesPerFrame, static_cast<unsigned>(2 * m_sampleRate));
    }
    // The work buffer holds one input buffer, which caps the frames OutputProc handles per call.
    m_workBuffer.assign(static_cast<size_t>(m_inputDevice.format.bytesPerFrame) * m_inputDevice.bufferSizeFrames, 0);
    m_offset = 0;
    m_latency = 0;
    m_inToOutSampleOffset = 0;

    // The flag and states are set before the streams exist, so their first callbacks already see
    // Starting.
    m_running = true;
    m_inputState.exchange(Starting);
    m_outputState.exchange(Starting);

    Audio::StreamFormat inputFormat;
    inputFormat.sampleType = Audio::SampleType::Float32;
    inputFormat.sampleRate = static_cast<int>(m_sampleRate);
    inputFormat.channels = static_cast<int>(m_inputDevice.format.channelsPerFrame);
    Audio::StreamFormat outputFormat = inputFormat;
    outputFormat.channels = static_cast<int>(m_outputDevice.format.channelsPerFrame);

    m_inputProc.reset(new Audio::InputStream(m_inputDevice.GetUid(), inputFormat, m_inputDevice.bufferSizeFrames, 3,
        [this](const void* data, unsigned frames, long long time) { InputProc(data, frames, time); }));
    m_outputProc.reset(new Audio::OutputStream(m_outputDevice.GetUid(), outputFormat, m_outputDevice.bufferSizeFrames,
        [this](void* data, unsigned frames, long long time) { OutputProc(data, frames, time); }));

    // The input starts first so recorded frames are in the ring by the time the output asks for
    // them.
    Audio::Status status = m_inputProc->Start();
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't start input procedure: " << status;
        m_running = false;
        // Rolls back everything set above so a later Start can begin again.
        RemoveProcs();
        m_inputState.exchange(Idle);
        m_outputState.exchange(Idle);
        return;
    }
    // An idle capture device would hold the first recorded block back.
    status = Audio::RestartDevice(m_inputDevice.id);
    if (status != Audio::kSuccess)
        LOG(WARNING) << "Can't restart the input device (device id: " << m_inputDevice.id << "): " << status;
    status = m_outputProc->Start();
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't start output procedure: " << status;
        m_running = false;
        m_inputProc->Stop();
        RemoveProcs();
        m_inputState.exchange(Idle);
        m_outputState.exchange(Idle);
        return;
    }

    // The same holds for the first blocks the output device asks for.
    status = Audio::RestartDevice(m_outputDevice.id);
    if (status != Audio::kSuccess)
        LOG(WARNING) << "Can't restart the output device (device id: " << m_outputDevice.id << "): " << status;

    // Polls every millisecond for up to two seconds. The output reaches Running only after the
    // input has, as OutputProc shows.
    bool started = false;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);;) {
        if (m_inputState == Running && m_outputState == Running) {
            started = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        ::usleep(1000);
    }
    if (!started) {
        LOG(ERROR) << "Can't start the thru engine";
        m_running = false;
        m_inputProc->Stop();
        m_outputProc->Stop();
        RemoveProcs();
        m_inputState.exchange(Idle);
        m_outputState.exchange(Idle);
    }

    // m_inToOutSampleOffset is measured by OutputProc before its state becomes Running, so it is
    // ready by the time ComputeThruOffset reads it.
    if (m_running) {
        ComputeThruOffset();
    } else {
        m_latency = 0;
        m_offset = 0;
    }
}

bool ThruEngine::Stop()
{
    // Returns false when already stopped and true otherwise, even after a forced stop.
    if (!m_running)
        return false;
    m_running = false;
    // Each callback sees Stopping, stops its own stream and sets Idle.
    m_inputState.exchange(Stopping);
    m_outputState.exchange(Stopping);

    bool stopped = false;
    // Polls every 5 ms for up to one second.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);;) {
        if (m_inputState == Idle && m_outputState == Idle) {
            stopped = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        ::usleep(5000);
    }
    // If the callbacks did not answer, for example because they no longer run, both streams are
    // stopped from here.
    if (!stopped) {
        LOG(ERROR) << "Can't properly stop the thru engine. Force stopping";
        if (m_inputProc)
            m_inputProc->Stop();
        if (m_outputProc)
            m_outputProc->Stop();
        m_inputState.exchange(Idle);
        m_outputState.exchange(Idle);
    }
    RemoveProcs();
    m_workBuffer.clear();
    // Releases the work buffer's memory until the next Start.
    m_workBuffer.shrink_to_fit();
    return true;
}

void ThruEngine::InputProc(const void* data, unsigned frames, long long sampleTime)
{
    // The state is read once so every branch below acts on the same value.
    const unsigned state = m_inputState;
    if (state == Stopping) {
        m_inputProc->Stop();
        m_inputState.exchange(Idle);
        return;
    }
    // Empty or null blocks are skipped without changing the state.
    if (frames == 0 || !data)
        return; // the server went away; Stop() ends the rest
    if (state == Starting) {
        // The first input sample time is kept for OutputProc to measure the offset against.
        m_firstInputTime = static_cast<double>(sampleTime);
        m_inputState.exchange(Running);
    }
    boost::lock_guard<boost::mutex> lock(m_ringMutex);
    // A block larger than the ring is dropped by Store.
    m_ring.Store(static_cast<const unsigned char*>(data), frames, sampleTime);
}

void ThruEngine::Resynchronize(long long outputTime, unsigned frames)
{
    // A stream's sample time counts the frames it delivered; the server may
    // deliver a device's sound in bursts (an idle device up to two seconds
    // at once), so the difference measured at the start can be off by that
    // much. When the frames due lie outside the window of one to two
    // latencies behind the newest recorded frame, measure it again.
    const int latency = m_latency;
    // There is nothing to measure against before ComputeThruOffset sets a latency, or while the
    // ring is empty.
    if (latency <= 0 || m_ring.IsEmpty())
        return;
    const long long frame = static_cast<long long>(outputTime - m_offset);
    const long long after = m_ring.GetEndFrame() - (frame + frames);
    // The frames due are accepted if they end between zero and two latencies before the newest
    // stored frame: with latency 5824 and end 100000, a block ending anywhere from 88352 to 100000
    // passes.
    if (after >= 0 && after <= 2LL * latency)
        return;
    // Otherwise the offset is reset so the block ends exactly one latency behind: outputTime -
    // m_offset becomes wanted. Example: outputTime 50000, end 100000, latency 5824 and 512 frames
    // give wanted 93664 and m_offset -43664.
    const long long wanted = m_ring.GetEndFrame() - latency - frames;
    m_inToOutSampleOffset = static_cast<double>(outputTime - wanted) - latency;
    m_offset = latency + m_inToOutSampleOffset;
}

void ThruEngine::OutputProc(void* data, unsigned frames, long long sampleTime)
{
    const unsigned state = m_outputState;
    if (state == Stopping) {
        m_outputProc->Stop();
        m_outputState.exchange(Idle);
        return;
    }
    if (state == Starting) {
        if (m_inputState == Running) {
            // Output waits for the input's first block, then records how far output sample time is
            // ahead of input sample time.
            m_inToOutSampleOffset = static_cast<double>(sampleTime) - m_firstInputTime;
            m_outputState.exchange(Running);
        }
        // Calls made while Starting write no audio.
        return;
    }
    if (state != Running)
        return;

    const unsigned inChannels = m_inputDevice.format.channelsPerFrame;
    const unsigned outChannels = m_outputDevice.format.channelsPerFrame;
    // Frames beyond the work buffer's capacity are left untouched in the output.
    const unsigned workFrames = inChannels ? static_cast<unsigned>(m_workBuffer.size() / (inChannels * sizeof(float))) : 0;
    const unsigned count = std::min(frames, workFrames);
    if (count == 0)
        return;
    {
        boost::lock_guard<boost::mutex> lock(m_ringMutex);
        Resynchronize(sampleTime, count);
        bool fetched = false;
        // The block read ends m_offset frames behind the output's sample time.
        m_ring.Fetch(m_workBuffer.data(), count, static_cast<long long>(sampleTime - m_offset), &fetched);
        // Frames not (or no longer) in the ring play as silence, never as
        // the previous block again.
        if (!fetched)
            std::memset(m_workBuffer.data(), 0, m_workBuffer.size());
    }

    const float* in = reinterpret_cast<const float*>(m_workBuffer.data());
    float* out = static_cast<float*>(data);
    // With mono input, map value 2 reads channel 0, and value 3 plays that single channel once
    // rather than doubling it.
    const unsigned second = inChannels > 1 ? 1 : 0;
    // Output channels past the 64th get nothing.
    const unsigned mapped = std::min<unsigned>(outChannels, kMaxMappedChannels);
    for (unsigned c = 0; c < mapped; ++c) {
        const int m = m_channelMap[c];
        // Value 0 is silence; values outside 1 to 3 are skipped too.
        if (m < 1 || m > 3)
            continue;
        for (unsigned f = 0; f < count; ++f) {
            const float* frame = in + static_cast<size_t>(f) * inChannels;
            float v;
            if (m == 1)
                v = frame[0];
            else if (m == 2)
                v = frame[second];
            else
                v = second ? frame[0] + frame[1] : frame[0];
            // The value is added into the output buffer rather than written over it.
            out[static_cast<size_t>(f) * outChannels + c] += v;
        }
    }
}

} // namespace Sonvik
} // namespace Zolvex
