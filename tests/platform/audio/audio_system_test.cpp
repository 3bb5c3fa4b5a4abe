#include "PulseTestSupport.h"
#include "../../support/poll_until.h"

#include <Platform/Audio/AudioSystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Audio = Zolvex::Platform::Audio;
using namespace std::chrono_literals;

namespace {

const Audio::DeviceDescription* Find(const std::vector<Audio::DeviceDescription>& devices,
                                     const std::string& uid)
{
    for (const auto& device : devices)
        if (device.uid == uid)
            return &device;
    return nullptr;
}

Audio::DeviceDescription Device(const std::string& uid)
{
    std::vector<Audio::DeviceDescription> devices;
    EXPECT_EQ(Audio::GetDevices(devices), Audio::kSuccess);
    const Audio::DeviceDescription* device = Find(devices, uid);
    return device ? *device : Audio::DeviceDescription();
}

// Counts listener calls and lets a test wait for the next one.
class ListenerProbe
{
public:
    ListenerProbe()
        : m_id(Audio::AddDeviceListListener([this] {
              std::lock_guard<std::mutex> lock(m_mutex);
              ++m_calls;
              m_condition.notify_all();
          }))
    {
    }
    ~ListenerProbe() { Audio::RemoveDeviceListListener(m_id); }

    bool WaitForCalls(int calls)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, 3s, [&] { return m_calls >= calls; });
    }
    int Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_calls = 0;
    Audio::ListenerId m_id;
};

// A sink stands still (suspended) until released, so that the streams
// connected meanwhile hear it from the same frame on.
// Plays noise on a sink for its lifetime, each frame drawn from its own
// index, so that no stretch of it repeats.
class NoisePlayer
{
public:
    explicit NoisePlayer(const std::string& sink)
        : m_stream(sink, Format(), 1024, [](void* data, unsigned frames, long long time) {
              float* out = static_cast<float*>(data);
              for (unsigned i = 0; i < frames; ++i) {
                  uint64_t x = static_cast<uint64_t>(time + i) * 0x9E3779B97F4A7C15ull;
                  x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9ull;
                  x ^= x >> 29;
                  out[2 * i] = static_cast<float>(x & 0xFFFF) / 65536.0f - 0.5f;
                  out[2 * i + 1] = static_cast<float>((x >> 16) & 0xFFFF) / 65536.0f - 0.5f;
              }
          })
    {
        m_started = m_stream.Start() == Audio::kSuccess;
    }
    ~NoisePlayer() { m_stream.Stop(); }
    bool Started() const { return m_started; }

private:
    static Audio::StreamFormat Format()
    {
        Audio::StreamFormat format;
        format.sampleType = Audio::SampleType::Float32;
        return format;
    }
    Audio::OutputStream m_stream;
    bool m_started = false;
};

} // namespace

TEST(AudioSystem, ListsSinksAsPlayableAndRecordableAndSourcesAsInputs)
{
    ZvTest::PulseLock lock;
    ZvTest::PulseModule source("module-null-source source_name=zv_probe_source");
    ASSERT_TRUE(source.Loaded());

    std::vector<Audio::DeviceDescription> devices;
    ASSERT_EQ(Audio::GetDevices(devices), Audio::kSuccess);

    struct Expected { const char* uid; const char* name; bool input; bool output; };
    const Expected table[] = {
        {"zv_speakers", "Speakers", true, true},
        {"zv_sonvik", "Zolvex Sonvik", true, true},
        {"zv_mic", "Test Microphone", true, true},
        {"zv_probe_source", nullptr, true, false},
    };
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.uid);
        const Audio::DeviceDescription* device = Find(devices, expected.uid);
        ASSERT_NE(device, nullptr);
        EXPECT_NE(device->id, 0);
        if (expected.name)
            EXPECT_EQ(device->name, expected.name);
        EXPECT_EQ(device->hasInput, expected.input);
        EXPECT_EQ(device->hasOutput, expected.output);
    }
    // Monitors are not devices of their own.
    EXPECT_EQ(Find(devices, "zv_mic.monitor"), nullptr);
    for (size_t i = 0; i < devices.size(); ++i)
        for (size_t j = i + 1; j < devices.size(); ++j)
            EXPECT_NE(devices[i].id, devices[j].id);
}

TEST(AudioSystem, DefaultsAreReadAndWritten)
{
    ZvTest::PulseLock lock;
    ZvTest::DefaultsKept kept;
    const Audio::DeviceDescription speakers = Device("zv_speakers");
    const Audio::DeviceDescription sonvik = Device("zv_sonvik");
    const Audio::DeviceDescription mic = Device("zv_mic");

    Audio::DeviceId id = 0;
    ASSERT_EQ(Audio::GetDefaultDevice(Audio::Role::Output, id), Audio::kSuccess);
    EXPECT_EQ(id, speakers.id);
    ASSERT_EQ(Audio::GetDefaultDevice(Audio::Role::SystemOutput, id), Audio::kSuccess);
    EXPECT_EQ(id, speakers.id);
    ASSERT_EQ(Audio::GetDefaultDevice(Audio::Role::Input, id), Audio::kSuccess);
    EXPECT_EQ(id, mic.id); // its monitor is the default source

    ASSERT_EQ(Audio::SetDefaultDevice(Audio::Role::Output, sonvik.id), Audio::kSuccess);
    ASSERT_EQ(Audio::GetDefaultDevice(Audio::Role::Output, id), Audio::kSuccess);
    EXPECT_EQ(id, sonvik.id);
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_sonvik");
    ASSERT_EQ(Audio::SetDefaultDevice(Audio::Role::SystemOutput, speakers.id), Audio::kSuccess);
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");

    ASSERT_EQ(Audio::SetDefaultDevice(Audio::Role::Input, sonvik.id), Audio::kSuccess);
    EXPECT_EQ(ZvTest::Pactl("get-default-source"), "zv_sonvik.monitor");
    ASSERT_EQ(Audio::SetDefaultDevice(Audio::Role::Input, mic.id), Audio::kSuccess);
    EXPECT_EQ(ZvTest::Pactl("get-default-source"), "zv_mic.monitor");

    EXPECT_NE(Audio::SetDefaultDevice(Audio::Role::Output, 0), Audio::kSuccess);
    EXPECT_NE(Audio::SetDefaultDevice(Audio::Role::Input, 123456789), Audio::kSuccess);
}

TEST(AudioSystem, InputOnlyDeviceCannotBecomeTheOutput)
{
    ZvTest::PulseLock lock;
    ZvTest::DefaultsKept kept;
    ZvTest::PulseModule source("module-null-source source_name=zv_probe_source");
    const Audio::DeviceDescription device = Device("zv_probe_source");
    ASSERT_NE(device.id, 0);
    EXPECT_NE(Audio::SetDefaultDevice(Audio::Role::Output, device.id), Audio::kSuccess);
    EXPECT_EQ(ZvTest::Pactl("get-default-sink"), "zv_speakers");
}

TEST(AudioSystem, VolumeIsOverallLevelAndChannelBalance)
{
    ZvTest::PulseLock lock;
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_volume");
    ASSERT_TRUE(sink.Loaded());
    ZvTest::Pactl("set-sink-volume zv_probe_volume 50% 80%");
    ZvTest::Pactl("set-source-volume zv_probe_volume.monitor 60% 60%");
    const Audio::DeviceDescription device = Device("zv_probe_volume");
    ASSERT_NE(device.id, 0);

    struct Case { Audio::Scope scope; unsigned element; float volume; };
    const Case table[] = {
        {Audio::Scope::Output, 0, 0.8f},
        {Audio::Scope::Output, 1, 0.625f},
        {Audio::Scope::Output, 2, 1.0f},
        {Audio::Scope::Input, 0, 0.6f},
        {Audio::Scope::Input, 1, 1.0f},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.element);
        float volume = -1.0f;
        ASSERT_EQ(Audio::GetVolume(device.id, c.scope, c.element, volume), Audio::kSuccess);
        EXPECT_NEAR(volume, c.volume, 0.002f);
    }
    float volume = 0.0f;
    EXPECT_NE(Audio::GetVolume(device.id, Audio::Scope::Output, 3, volume), Audio::kSuccess);
    EXPECT_NE(Audio::GetVolume(0, Audio::Scope::Output, 0, volume), Audio::kSuccess);
}

TEST(AudioSystem, DeviceFormatNamesChannels)
{
    ZvTest::PulseLock lock;
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_surround channels=6 "
                             "channel_map=front-left,front-right,front-center,lfe,rear-left,rear-right");
    ASSERT_TRUE(sink.Loaded());
    const Audio::DeviceDescription device = Device("zv_probe_surround");
    Audio::DeviceFormat format;
    ASSERT_EQ(Audio::GetDeviceFormat(device.id, Audio::Scope::Output, format), Audio::kSuccess);
    EXPECT_GT(format.sampleRate, 0);
    const std::vector<Audio::ChannelPosition> expected = {
        Audio::ChannelPosition::FrontLeft, Audio::ChannelPosition::FrontRight,
        Audio::ChannelPosition::FrontCenter, Audio::ChannelPosition::LowFrequency,
        Audio::ChannelPosition::RearLeft, Audio::ChannelPosition::RearRight};
    EXPECT_EQ(format.channels, expected);
}

TEST(AudioSystem, ListenerHearsDevicesComeAndGo)
{
    ZvTest::PulseLock lock;
    ZvTest::SettleDeviceEvents();
    ListenerProbe probe;
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_plug");
    ASSERT_TRUE(sink.Loaded());
    ASSERT_TRUE(probe.WaitForCalls(1));
    EXPECT_NE(Device("zv_probe_plug").id, 0);

    sink.Unload();
    ASSERT_TRUE(probe.WaitForCalls(2));
    EXPECT_EQ(Device("zv_probe_plug").id, 0);
    // A burst of server events (sink, monitor, module) is one notification.
    EXPECT_EQ(probe.Calls(), 2);
}

TEST(AudioSystem, RecordsWhatIsPlayedOnASink)
{
    ZvTest::PulseLock lock;
    const double rate = 44100.0, frequency = 1000.0;

    Audio::StreamFormat playFormat;
    playFormat.sampleType = Audio::SampleType::Float32;
    playFormat.sampleRate = 44100;
    playFormat.channels = 2;
    std::atomic<long long> played{0};
    long long expectedTime = 0;
    bool timesInOrder = true;
    // Buffers of two seconds keep about four seconds of the tone queued on
    // the server, so that the sink never runs dry however late this process
    // comes to fill them: the recording holds the tone whole, without gaps.
    Audio::OutputStream tone("zv_mic", playFormat, 2 * 44100, [&](void* data, unsigned frames, long long time) {
        timesInOrder = timesInOrder && time == expectedTime;
        expectedTime = time + frames;
        float* out = static_cast<float*>(data);
        for (unsigned i = 0; i < frames; ++i) {
            const float v = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * frequency * (time + i) / rate));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        played += frames;
    });
    // Opened first, the stream tells when its sound is heard; the recording
    // begins only then.
    ASSERT_EQ(tone.Open(), Audio::kSuccess);
    ASSERT_EQ(tone.Start(), Audio::kSuccess);
    ZvTest::WakeSink("zv_mic");
    ASSERT_TRUE(ZvTest::PollUntil([&] { return tone.GetPlayedFrames() > 0; }, 10s));

    Audio::StreamFormat recordFormat; // s16 stereo 44100
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<long long> times;
    std::vector<double> left;
    bool badSize = false;
    Audio::InputStream input("zv_mic", recordFormat, 4411, 3, [&](const void* data, unsigned frames, long long time) {
        std::lock_guard<std::mutex> guard(mutex);
        badSize = badSize || frames != 4411;
        times.push_back(time);
        const int16_t* samples = static_cast<const int16_t*>(data);
        for (unsigned i = 0; i < frames; ++i)
            left.push_back(samples[2 * i] / 32768.0);
        condition.notify_all();
    });
    ASSERT_EQ(input.Start(), Audio::kSuccess);
    EXPECT_TRUE(input.IsRunning());
    ZvTest::WakeSink("zv_mic");
    {
        std::unique_lock<std::mutex> guard(mutex);
        ASSERT_TRUE(condition.wait_for(guard, 3s, [&] { return times.size() >= 4; }));
    }
    input.Stop();
    tone.Stop();
    EXPECT_FALSE(input.IsRunning());

    EXPECT_FALSE(badSize);
    EXPECT_TRUE(timesInOrder);
    EXPECT_GT(played.load(), 0);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], static_cast<long long>(i) * 4411);
    // The first buffer spans the waking of the sink.
    const std::vector<double> tail(left.begin() + 4411, left.end());
    EXPECT_NEAR(ZvTest::StrongestBlock(tail, 4411, frequency, rate), 0.25, 0.05);
    EXPECT_LT(ZvTest::StrongestBlock(tail, 4411, 1500.0, rate), 0.02);
}

// A callback that falls behind by more than the stream keeps loses sound;
// the sample times of what comes next count the lost frames, so that the
// recording's time line keeps pace with the device. The device's own account
// is a second recording of it that keeps up: both hear it from the same
// frame on, so a buffer of the slow one holds what the other one got at the
// same sample time.
TEST(AudioSystem, SoundLostByASlowCallbackStillCountsInTheSampleTime)
{
    ZvTest::PulseLock lock;
    ZvTest::HeldSink held("zv_mic");
    NoisePlayer noise("zv_mic");
    ASSERT_TRUE(noise.Started());

    Audio::StreamFormat format; // s16 stereo 44100
    const unsigned frames = 4410;
    const size_t frameBytes = static_cast<size_t>(format.BytesPerFrame());
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<uint8_t> heard; // all the keeping-up recording got, from frame 0
    bool heardAll = true;
    // Waits for `done` by the device's time, not the wall clock's, which a
    // loaded server falls far behind: as long as the device goes on
    // recording, up to twenty seconds of its sound. Such a server stands
    // still for seconds at a time; one that gives nothing for half a minute
    // has stopped.
    const auto waitWhileRecording = [&](std::unique_lock<std::mutex>& guard, const std::function<bool()>& done) {
        for (;;) {
            const size_t before = heard.size();
            if (!condition.wait_for(guard, 30s, [&] { return done() || heard.size() != before; }))
                return false;
            if (done())
                return true;
            if (heard.size() > 20u * 44100 * frameBytes)
                return false;
        }
    };
    // The reference queues all the sound the test waits for, so that it
    // loses none however late its worker runs or however much a server that
    // fell behind hands over at once.
    Audio::InputStream reference("zv_mic", format, frames, 200, [&](const void* data, unsigned count, long long time) {
        std::lock_guard<std::mutex> guard(mutex);
        if (!count)
            return;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        heardAll = heardAll && static_cast<size_t>(time) * frameBytes == heard.size();
        heard.insert(heard.end(), bytes, bytes + count * frameBytes);
        condition.notify_all();
    });
    std::vector<long long> times;
    std::vector<std::vector<uint8_t>> buffers;
    Audio::InputStream input("zv_mic", format, frames, 3, [&](const void* data, unsigned count, long long time) {
        std::unique_lock<std::mutex> guard(mutex);
        if (!count)
            return;
        // The first call stalls until the device has recorded well past the
        // two seconds the stream holds.
        if (times.empty())
            waitWhileRecording(guard, [&] { return heard.size() >= 35u * frames * frameBytes; });
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        times.push_back(time);
        buffers.emplace_back(bytes, bytes + count * frameBytes);
        condition.notify_all();
    });
    ASSERT_EQ(reference.Start(), Audio::kSuccess);
    ASSERT_EQ(input.Start(), Audio::kSuccess);
    held.Release();
    {
        // Past the stall, until a second and a half of the device's time
        // has come after it, and the keeping-up recording has that too.
        std::unique_lock<std::mutex> guard(mutex);
        const long long until = 50LL * frames;
        ASSERT_TRUE(waitWhileRecording(guard, [&] {
            return !times.empty() && times.back() >= until
                && heard.size() >= static_cast<size_t>(times.back() + frames) * frameBytes;
        })) << "the slow stream got " << times.size() << " buffers, up to frame "
            << (times.empty() ? 0 : times.back()) << "; the reference " << heard.size() / frameBytes
            << " frames, all of them: " << heardAll;
    }
    input.Stop();
    reference.Stop();
    std::lock_guard<std::mutex> guard(mutex);
    ASSERT_TRUE(heardAll) << "the keeping-up recording lost sound";
    size_t jump = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_EQ(times[i] % frames, 0);
        EXPECT_GT(times[i], times[i - 1]);
        if (!jump && times[i] - times[i - 1] > frames)
            jump = i;
    }
    EXPECT_NE(jump, 0u);
    int differing = 0;
    bool soundAfterJump = false;
    for (size_t i = 0; i < times.size(); ++i) {
        const size_t at = static_cast<size_t>(times[i]) * frameBytes;
        ASSERT_LE(at + buffers[i].size(), heard.size());
        if (std::memcmp(heard.data() + at, buffers[i].data(), buffers[i].size()) != 0)
            ++differing;
        if (i >= jump)
            soundAfterJump = soundAfterJump
                || std::any_of(buffers[i].begin(), buffers[i].end(), [](uint8_t b) { return b != 0; });
    }
    EXPECT_EQ(differing, 0) << "of " << times.size() << " buffers, the jump at " << jump;
    EXPECT_TRUE(soundAfterJump);
}

TEST(AudioSystem, StreamsOnMissingDevicesDoNotStart)
{
    Audio::StreamFormat format;
    Audio::InputStream input("zv_no_such_device", format, 441, 3, [](const void*, unsigned, long long) {});
    EXPECT_NE(input.Start(), Audio::kSuccess);
    EXPECT_FALSE(input.IsRunning());
    Audio::OutputStream output("zv_no_such_device", format, 441, [](void*, unsigned, long long) {});
    EXPECT_NE(output.Start(), Audio::kSuccess);
    EXPECT_FALSE(output.IsRunning());
    input.Stop(); // harmless when not running
}

// An opened stream that the server ended before Start (its device went and
// came back) is connected again by Start, and still tells how much of its
// sound was heard: a player's clock runs on it.
TEST(AudioSystem, AStreamEndedBeforeStartPlaysAndCountsWhatIsHeard)
{
    ZvTest::PulseLock lock;
    const std::string load = "module-null-sink sink_name=zv_probe_restart";
    std::unique_ptr<ZvTest::PulseModule> sink(new ZvTest::PulseModule(load));
    ASSERT_TRUE(sink->Loaded());
    Audio::StreamFormat format;
    format.sampleType = Audio::SampleType::Float32;
    format.channels = 2;
    std::atomic<long long> provided{0};
    Audio::OutputStream output("zv_probe_restart", format, 1024,
                               [&](void*, unsigned frames, long long) { provided += frames; });
    ASSERT_EQ(output.Open(), Audio::kSuccess);
    ZvTest::SettleDeviceEvents();
    {
        // The stream hears of its end before the device list changes.
        ListenerProbe probe;
        sink.reset();
        ASSERT_TRUE(probe.WaitForCalls(1));
    }
    sink.reset(new ZvTest::PulseModule(load));
    ASSERT_TRUE(sink->Loaded());

    ASSERT_EQ(output.Start(), Audio::kSuccess);
    EXPECT_TRUE(output.IsRunning());
    ZvTest::WakeSink("zv_probe_restart");
    EXPECT_TRUE(ZvTest::PollUntil([&] { return output.GetPlayedFrames() > 4410; }, 5s))
        << "heard " << output.GetPlayedFrames() << " of " << provided.load() << " frames";
    EXPECT_LE(output.GetPlayedFrames(), provided.load());
    output.Stop();
}

TEST(AudioSystem, RecordingAVanishedDeviceEndsQuietly)
{
    ZvTest::PulseLock lock;
    ZvTest::PulseModule sink("module-null-sink sink_name=zv_probe_gone");
    ASSERT_TRUE(sink.Loaded());
    ZvTest::TonePlayer tone("zv_probe_gone", 440.0);
    ASSERT_TRUE(tone.Started());
    std::mutex mutex;
    std::condition_variable condition;
    int buffers = 0, ends = 0;
    Audio::StreamFormat format;
    Audio::InputStream input("zv_probe_gone", format, 441, 3, [&](const void*, unsigned frames, long long) {
        std::lock_guard<std::mutex> guard(mutex);
        (frames ? buffers : ends)++;
        condition.notify_all();
    });
    ASSERT_EQ(input.Start(), Audio::kSuccess);
    ZvTest::WakeSink("zv_probe_gone");
    {
        std::unique_lock<std::mutex> guard(mutex);
        ASSERT_TRUE(condition.wait_for(guard, 3s, [&] { return buffers > 0; }));
    }
    ListenerProbe probe;
    sink.Unload();
    // A device going away is not an error of the stream: no end mark. The
    // stream hears of it before the device list changes.
    ASSERT_TRUE(probe.WaitForCalls(1));
    input.Stop();
    std::lock_guard<std::mutex> guard(mutex);
    EXPECT_EQ(ends, 0);
}

TEST(AudioSystem, LosingTheServerEndsARecording)
{
    ZvTest::PulseLock lock;
    ZvTest::TonePlayer tone("zv_mic", 440.0);
    std::mutex mutex;
    std::condition_variable condition;
    int buffers = 0, ends = 0;
    Audio::StreamFormat format;
    Audio::InputStream input("zv_mic", format, 441, 3, [&](const void* data, unsigned frames, long long) {
        std::lock_guard<std::mutex> guard(mutex);
        if (frames)
            ++buffers;
        else
            ends += data == nullptr ? 1 : 100;
        condition.notify_all();
    });
    ASSERT_EQ(input.Start(), Audio::kSuccess);
    ZvTest::WakeSink("zv_mic");
    {
        std::unique_lock<std::mutex> guard(mutex);
        ASSERT_TRUE(condition.wait_for(guard, 3s, [&] { return buffers > 0; }));
    }
    ASSERT_TRUE(ZvTest::CutOwnConnection());
    {
        std::unique_lock<std::mutex> guard(mutex);
        ASSERT_TRUE(condition.wait_for(guard, 3s, [&] { return ends > 0; }));
        EXPECT_EQ(ends, 1);
    }
    input.Stop();

    // The next call connects again.
    std::vector<Audio::DeviceDescription> devices;
    EXPECT_EQ(Audio::GetDevices(devices), Audio::kSuccess);
    EXPECT_NE(Find(devices, "zv_mic"), nullptr);
}

// The server says when a stream's first frame was recorded, before that
// frame is delivered: about when the stream started for a sink's monitor,
// which hands its sound over as it plays; two seconds before for the sine
// source, which hands over two-second blocks after recording them.
struct StartTimeCase
{
    const char* name;
    const char* module; // loaded for the case, or null
    const char* uid;
    double seconds;     // the first frame's time after the start
};

class StreamStartTimeTest : public ::testing::TestWithParam<StartTimeCase>
{
};

TEST_P(StreamStartTimeTest, IsKnownBeforeTheFirstBuffer)
{
    ZvTest::PulseLock lock;
    std::unique_ptr<ZvTest::PulseModule> module;
    if (GetParam().module) {
        module.reset(new ZvTest::PulseModule(GetParam().module));
        ASSERT_TRUE(module->Loaded());
    }
    std::unique_ptr<ZvTest::TonePlayer> tone;
    if (!GetParam().module)
        tone.reset(new ZvTest::TonePlayer(GetParam().uid, 440.0));
    Audio::StreamFormat format;
    std::mutex mutex;
    std::condition_variable condition;
    bool delivered = false, knownFirst = false;
    std::chrono::steady_clock::time_point recorded, arrived;
    Audio::InputStream* self = nullptr;
    Audio::InputStream input(GetParam().uid, format, 4410, 3, [&](const void*, unsigned, long long) {
        std::lock_guard<std::mutex> guard(mutex);
        if (!delivered) {
            arrived = std::chrono::steady_clock::now();
            knownFirst = self->GetStartTime(recorded);
        }
        delivered = true;
        condition.notify_all();
    });
    self = &input;
    std::chrono::steady_clock::time_point unused;
    EXPECT_FALSE(input.GetStartTime(unused));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(input.Start(), Audio::kSuccess);
    if (tone)
        ZvTest::WakeSink(GetParam().uid);
    {
        std::unique_lock<std::mutex> guard(mutex);
        ASSERT_TRUE(condition.wait_for(guard, 10s, [&] { return delivered; }));
        ASSERT_TRUE(knownFirst);
    }
    input.Stop();
    // Bounded by what the test saw happen, however late the server starts the
    // stream or the buffer comes on a loaded machine: the first frame was
    // recorded no earlier than the start was asked for (less what the source
    // held already), and at least the buffer's length before it arrived.
    const auto seconds = [](std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const double buffer = 4410 / 44100.0;
    EXPECT_GE(seconds(recorded - start), GetParam().seconds - 0.3);
    EXPECT_LE(seconds(recorded - arrived), GetParam().seconds - buffer + 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, StreamStartTimeTest,
    ::testing::Values(StartTimeCase{"SinkMonitor", nullptr, "zv_mic", 0.0},
                      StartTimeCase{"SineSource", "module-sine-source source_name=zv_sine_start frequency=440",
                                    "zv_sine_start", -2.0}),
    [](const ::testing::TestParamInfo<StartTimeCase>& i) { return std::string(i.param.name); });
