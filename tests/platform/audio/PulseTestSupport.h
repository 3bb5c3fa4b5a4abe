// Helpers for tests that run against the private sound server of the test
// run: one test at a time may change the server's state (defaults, volumes,
// loaded devices, what plays on a sink), across test processes.
#pragma once

#include <Platform/Audio/AudioSystem.h>

#include "../../support/decoded_sound.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace ZvTest {

class PulseLock
{
public:
    PulseLock()
    {
        const char* dir = std::getenv("PULSE_RUNTIME_PATH");
        const std::string path = std::string(dir ? dir : "/tmp") + "/zv-tests.lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~PulseLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    int m_fd = -1;
};

// Runs a pactl command; returns its first output line (e.g. a module index).
inline std::string Pactl(const std::string& arguments)
{
    std::string output;
    FILE* pipe = ::popen(("pactl " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char line[256];
    if (std::fgets(line, sizeof line, pipe))
        output = line;
    ::pclose(pipe);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// Puts the server's default output and input back as they were when made,
// however the test that moves them ends.
class DefaultsKept
{
public:
    DefaultsKept() : m_sink(Pactl("get-default-sink")), m_source(Pactl("get-default-source")) {}
    ~DefaultsKept()
    {
        if (!m_sink.empty())
            Pactl("set-default-sink " + m_sink);
        if (!m_source.empty())
            Pactl("set-default-source " + m_source);
    }
    DefaultsKept(const DefaultsKept&) = delete;
    DefaultsKept& operator=(const DefaultsKept&) = delete;

private:
    std::string m_sink;
    std::string m_source;
};

// A null sink that sat idle renders far ahead and starts a new recording
// only when that block ends (up to 2 s). Suspending and resuming it, once
// the streams of a test are connected, starts it afresh at their latency.
inline void WakeSink(const std::string& sink)
{
    Pactl("suspend-sink " + sink + " 1");
    Pactl("suspend-sink " + sink + " 0");
}

// The indices of the streams that play on the server's sinks.
inline std::vector<std::string> SinkInputs()
{
    std::vector<std::string> inputs;
    FILE* pipe = ::popen("pactl list short sink-inputs 2>/dev/null", "r");
    if (!pipe)
        return inputs;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        const std::string index = text.substr(0, text.find_first_of(" \t\n"));
        if (!index.empty())
            inputs.push_back(index);
    }
    ::pclose(pipe);
    return inputs;
}

// Cuts this process's connections to the sound server, as when the server
// dies. Returns false when none was found.
inline bool CutOwnConnection()
{
    const char* server = std::getenv("PULSE_SERVER");
    if (!server || std::strncmp(server, "unix:", 5) != 0)
        return false;
    const std::string path = server + 5;
    bool cut = false;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    while (dirent* entry = ::readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (fd <= 2 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0
            || peer.sun_family != AF_UNIX || path != peer.sun_path)
            continue;
        cut = ::shutdown(fd, SHUT_RDWR) == 0 || cut;
    }
    ::closedir(fds);
    return cut;
}

// Loads a module for the life of the object.
class PulseModule
{
public:
    explicit PulseModule(const std::string& moduleAndArguments)
        : m_index(Pactl("load-module " + moduleAndArguments)) {}
    ~PulseModule() { Unload(); }
    bool Loaded() const { return !m_index.empty(); }
    void Unload()
    {
        if (!m_index.empty())
            Pactl("unload-module " + m_index);
        m_index.clear();
    }

private:
    std::string m_index;
};

// Device events of the previous lock holder reach this process's listeners
// a little later; tests that count notifications let them pass first. The
// server sends events in order, so once a sink of our own has been heard
// to come and to go, every earlier event has been heard too.
inline void SettleDeviceEvents()
{
    namespace Audio = Zolvex::Platform::Audio;
    const std::string marker = "zv_settle_" + std::to_string(::getpid());
    std::mutex mutex;
    std::condition_variable heard;
    int present = -1; // as the last notification found the marker
    const Audio::ListenerId id = Audio::AddDeviceListListener([&] {
        std::vector<Audio::DeviceDescription> devices;
        Audio::GetDevices(devices);
        const bool there = std::any_of(devices.begin(), devices.end(),
                                       [&](const Audio::DeviceDescription& d) { return d.uid == marker; });
        std::lock_guard<std::mutex> lock(mutex);
        present = there ? 1 : 0;
        heard.notify_all();
    });
    const auto waitFor = [&](int state) {
        std::unique_lock<std::mutex> lock(mutex);
        heard.wait_for(lock, std::chrono::seconds(30), [&] { return present == state; });
    };
    PulseModule sink("module-null-sink sink_name=" + marker);
    if (sink.Loaded()) {
        waitFor(1);
        sink.Unload();
        waitFor(0);
    }
    Audio::RemoveDeviceListListener(id);
}

// The strength of one frequency in a mono signal (Goertzel), normalised so
// that a full-scale sine of that frequency gives about 0.5.
inline double ToneLevel(const std::vector<double>& samples, double frequency, double rate)
{
    if (samples.empty())
        return 0.0;
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (double x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return std::sqrt(power) / samples.size();
}

// The strongest level of `frequency` among the whole blocks of `samples`.
// On a busy machine the player of a test tone can fall behind for a moment,
// leaving a short silence in one block; a reader that records the tone
// still gives it whole in the others.
inline double StrongestBlock(const std::vector<double>& samples, std::size_t block, double frequency, double rate)
{
    double strongest = 0.0;
    for (std::size_t begin = 0; block && begin + block <= samples.size(); begin += block) {
        const std::vector<double> part(samples.begin() + begin, samples.begin() + begin + block);
        strongest = std::max(strongest, ToneLevel(part, frequency, rate));
    }
    return strongest;
}

// The level of `frequency` in the first channel between two moments.
inline double LevelBetween(const ZvTest::DecodedSound& sound, double from, double to, double frequency)
{
    const std::size_t begin = static_cast<std::size_t>(std::max(0.0, from) * sound.rate);
    const std::size_t end = std::min(sound.Frames(), static_cast<std::size_t>(std::max(0.0, to) * sound.rate));
    if (sound.channels.empty() || begin >= end)
        return 0.0;
    const std::vector<double> part(sound.channels[0].begin() + begin, sound.channels[0].begin() + end);
    return ZvTest::ToneLevel(part, frequency, sound.rate);
}

// The strongest level of `frequency` in a quarter second between two moments.
inline double Strongest(const ZvTest::DecodedSound& sound, double from, double to, double frequency)
{
    double strongest = 0.0;
    for (double t = std::max(0.0, from); t + 0.25 <= to + 1e-9; t += 0.125)
        strongest = std::max(strongest, LevelBetween(sound, t, t + 0.25, frequency));
    return strongest;
}

// Where in the sound a tone is heard, in quarter seconds up to `end`:
// "0.00-3.25 4.00-4.50 ", for a failure's message.
inline std::string HeardOver(const ZvTest::DecodedSound& sound, double end, double frequency)
{
    std::string spans;
    double from = -1;
    char text[40];
    for (double t = 0; t < end; t += 0.25) {
        const bool heard = LevelBetween(sound, t, t + 0.25, frequency) > 0.03;
        if (heard && from < 0)
            from = t;
        if (!heard && from >= 0) {
            std::snprintf(text, sizeof text, "%.2f-%.2f ", from, t);
            spans += text;
            from = -1;
        }
    }
    if (from >= 0) {
        std::snprintf(text, sizeof text, "%.2f-%.2f ", from, end);
        spans += text;
    }
    return spans;
}

// A sink stands still (suspended) until released, at the latest with the
// object.
class HeldSink
{
public:
    explicit HeldSink(const std::string& sink) : m_sink(sink) { Pactl("suspend-sink " + m_sink + " 1"); }
    ~HeldSink() { Release(); }
    HeldSink(const HeldSink&) = delete;
    HeldSink& operator=(const HeldSink&) = delete;
    void Release() { Pactl("suspend-sink " + m_sink + " 0"); }

private:
    std::string m_sink;
};

// Plays a sine on a sink for its lifetime.
class TonePlayer
{
public:
    // `queuedBuffers` of 1024 frames are kept at the server: more carry the
    // tone over a starved test thread.
    TonePlayer(const std::string& sinkUid, double frequency, float amplitude = 0.5f, int rate = 44100,
               unsigned queuedBuffers = 2)
        : m_stream(sinkUid, Format(rate), 1024,
                   [=](void* data, unsigned frames, long long time) {
                       float* out = static_cast<float*>(data);
                       for (unsigned i = 0; i < frames; ++i) {
                           const float v = amplitude
                               * static_cast<float>(std::sin(2.0 * M_PI * frequency * double(time + i) / rate));
                           out[2 * i] = v;
                           out[2 * i + 1] = v;
                       }
                       std::lock_guard<std::mutex> lock(m_mutex);
                       m_played = time + frames;
                       m_condition.notify_all();
                   },
                   queuedBuffers)
    {
        m_started = m_stream.Start() == Zolvex::Platform::Audio::kSuccess;
    }
    ~TonePlayer() { m_stream.Stop(); }
    bool Started() const { return m_started; }

    // Waits until the sink has asked for `frames` more frames (at most 5 s).
    bool WaitForMore(long long frames)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const long long target = m_played + frames;
        return m_condition.wait_for(lock, std::chrono::seconds(5), [&] { return m_played >= target; });
    }

private:
    static Zolvex::Platform::Audio::StreamFormat Format(int rate)
    {
        Zolvex::Platform::Audio::StreamFormat format;
        format.sampleType = Zolvex::Platform::Audio::SampleType::Float32;
        format.sampleRate = rate;
        format.channels = 2;
        return format;
    }
    std::mutex m_mutex;
    std::condition_variable m_condition;
    long long m_played = 0;
    Zolvex::Platform::Audio::OutputStream m_stream;
    bool m_started = false;
};

inline double Rms(const std::vector<double>& samples)
{
    double sum = 0.0;
    for (double x : samples)
        sum += x * x;
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

} // namespace ZvTest
