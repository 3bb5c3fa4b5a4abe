// The device manager on the sound server: its sinks and sources are the
// devices (Platform/Audio describes the mapping).
#include "Utils/Audio/AudioDeviceManager.h"
#include "Utils/Audio/AudioReader.h"
#include "Utils/Audio/Pulse/Sonvik/ThruEngine.h"

#include <Platform/Audio/AudioSystem.h>

#include <glog/logging.h>

#include <boost/thread/locks.hpp>
#include <boost/weak_ptr.hpp>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace Zolvex {
namespace Util {

namespace Audio = Zolvex::Platform::Audio;

// LoadDevices compares device names against this exact string to find the capture device.
const char* const AudioDeviceManager::zolvexSonvikDeviceName = "Zolvex Sonvik";

// An empty uid is rejected first, so the null device does not count as the grabber when no capture
// device was found.
bool AudioDeviceInfo::IsGrabber() const
{
    return !uid.empty() && uid == AudioDeviceManager::Instance().GetGrabber().uid;
}

class AudioDeviceManager::Impl
{
public:
    // Set in the constructor and removed in the destructor, so device-list callbacks stop before
    // the manager goes away.
    Audio::ListenerId listener = 0;
    bool grabbing = false;
    // Serialises StartGrabbing, StopGrabbing and IsGrabbing. It is kept apart from m_deviceMutex
    // because those methods take the device mutex many times through other calls.
    mutable boost::mutex grabbingMutex;
    Zolvex::Sonvik::ThruEngine engine;
};

namespace {

// The running device watcher, 0 when none.
pid_t defaultAudioDeviceWatcherPid = 0;

// The watcher lives next to the executable. Without a QCoreApplication, the last computed path is
// returned, which is empty if none was ever computed.
QString AudioDeviceWatcherPath()
{
    // Kept for the stop at process exit, when the application is gone; never
    // destroyed, since the manager's own exit-time destructor still reads it.
    static QString* path = new QString;
    if (QCoreApplication::instance())
        *path = QCoreApplication::applicationDirPath() + "/Zolvex Audio Device Watcher";
    return *path;
}

// Returns false for an empty path or a file that cannot be executed; callers then give the outputs
// back themselves.
bool HasAudioDeviceWatcher()
{
    const QByteArray path = AudioDeviceWatcherPath().toLocal8Bit();
    return !path.isEmpty() && ::access(path.constData(), X_OK) == 0;
}

// The watcher receives three decimal ids, in this order: capture device, user's output, user's
// system output.
void StartAudioDeviceWatcher(long long grabberId, long long outputId, long long systemOutputId)
{
    const std::string path = AudioDeviceWatcherPath().toLocal8Bit().toStdString();
    std::vector<std::string> arguments = {path, std::to_string(grabberId), std::to_string(outputId),
                                          std::to_string(systemOutputId)};
    // argv points into the strings held by arguments; these stay alive in the child's copy of
    // memory until execv.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    // Everything the child needs is prepared: after fork it only arms the
    // death notice and execs.
    const pid_t parent = ::getpid();
    // If fork fails (-1), no pid is recorded, so the stop path finds no watcher and restores the
    // outputs directly when grabbing.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Armed before the parent is checked, so that its death is never
        // missed: a parent already gone leaves the notice pending (blocked
        // signals stay pending across exec), and the watcher gives the
        // outputs back at once.
        sigset_t hangup;
        sigemptyset(&hangup);
        sigaddset(&hangup, SIGHUP);
        ::sigprocmask(SIG_BLOCK, &hangup, nullptr);
        ::prctl(PR_SET_PDEATHSIG, SIGHUP);
        // A different parent pid means the original parent died before prctl took effect. The
        // SIGHUP the child sends itself stays pending, because the signal is blocked.
        if (::getppid() != parent)
            ::kill(::getpid(), SIGHUP);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid > 0)
        defaultAudioDeviceWatcherPid = pid;
}

// Waits for the watcher to give the devices back and end; one that does not
// end in time is killed. True when it ended by itself with success.
bool ReapAudioDeviceWatcher(pid_t pid)
{
    // Polls every 5 ms, 400 times in all, so the watcher gets about two seconds.
    int status = 0;
    for (int waited = 0; waited < 2000; waited += 5) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // Only a normal exit with status 0 counts as restored; death by a signal or any non-zero
        // code does not.
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // A waitpid error, such as a pid that is not this process's child, counts as not restored.
        if (done < 0)
            return false;
        ::usleep(5000);
    }
    LOG(ERROR) << "The audio device watcher did not end; killing it";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

} // namespace

// A function-local static: it is built on the first call and destroyed at process exit, when its
// destructor stops any grabbing.
AudioDeviceManager& AudioDeviceManager::Instance()
{
    static AudioDeviceManager instance;
    return instance;
}

AudioDeviceManager::AudioDeviceManager() : m_impl(new Impl)
{
    // -1 means no device holds that position; GetAt turns it into the null device.
    std::fill(m_positions, m_positions + PositionCount, -1);
    // The listener is registered before the first load, so a change during construction still
    // triggers a reload.
    m_impl->listener = Audio::AddDeviceListListener([this] { OnDeviceListChanged(); });
    LoadDevices();
}

AudioDeviceManager::~AudioDeviceManager()
{
    // Gives the user's outputs back at exit, so the capture device is not left as the default
    // output.
    StopGrabbing();
    // No calls into a manager that is gone.
    Audio::RemoveDeviceListListener(m_impl->listener);
}

// Handlers are compared by pointer, so two handler objects that are otherwise the same are both
// kept.
void AudioDeviceManager::AddHandler(boost::shared_ptr<EventHandler> handler)
{
    if (!handler) {
        LOG(ERROR) << "Trying to add a null handler. Ignoring";
        return;
    }
    boost::lock_guard<boost::mutex> lock(m_handlerMutex);
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end()) {
        LOG(ERROR) << "Trying to add a duplicate handler. Ignoring";
        return;
    }
    m_handlers.push_back(handler);
}

void AudioDeviceManager::RemoveHandler(boost::shared_ptr<EventHandler> handler)
{
    if (!handler) {
        LOG(ERROR) << "Trying to remove a null handler. Ignoring";
        return;
    }
    boost::lock_guard<boost::mutex> lock(m_handlerMutex);
    // Removes every copy of the handler; a handler that is not registered is simply ignored.
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
}

boost::shared_ptr<AudioReader> AudioDeviceManager::CreateReader(const AudioDeviceInfo& device, AudioQuality quality)
{
    // The manager keeps no reference; the caller owns the reader.
    return boost::shared_ptr<AudioReader>(new AudioReader(device, quality));
}

void AudioDeviceManager::LoadDevices()
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    // Cleared first, so any failure below leaves an empty list and every position at -1, and every
    // getter returns the null device.
    m_devices.clear();
    std::fill(m_positions, m_positions + PositionCount, -1);

    Audio::DeviceId defaultInput = 0, defaultOutput = 0, defaultSystemOutput = 0;
    Audio::Status status = Audio::GetDefaultDevice(Audio::Role::Input, defaultInput);
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't get default input device, reason: " << status;
        return;
    }
    status = Audio::GetDefaultDevice(Audio::Role::Output, defaultOutput);
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't get default output device, reason: " << status;
        return;
    }
    status = Audio::GetDefaultDevice(Audio::Role::SystemOutput, defaultSystemOutput);
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't get default output device, reason: " << status;
        return;
    }
    std::vector<Audio::DeviceDescription> devices;
    status = Audio::GetDevices(devices);
    if (status != Audio::kSuccess) {
        LOG(ERROR) << "Can't get audio device list, reason: " << status;
        return;
    }

    // One device can hold several roles. For example, a device that is both the default output and
    // the default system output gets both flags and both positions.
    for (const Audio::DeviceDescription& device : devices) {
        AudioDeviceInfo info(device.id, device.uid, device.name, 0);
        if (device.hasInput)
            info.flags |= AudioDeviceInfo::FLAG_INPUT;
        if (device.hasOutput)
            info.flags |= AudioDeviceInfo::FLAG_OUTPUT;

        const int position = static_cast<int>(m_devices.size());
        // If several devices carry the name, the last one in the list becomes the capture device.
        if (info.name == zolvexSonvikDeviceName)
            m_positions[CaptureDevice] = position;
        if (device.id == defaultInput) {
            info.flags |= AudioDeviceInfo::FLAG_DEFAULT_INPUT;
            m_positions[InitialInput] = m_positions[CurrentInput] = position;
        }
        if (device.id == defaultOutput) {
            info.flags |= AudioDeviceInfo::FLAG_DEFAULT_OUTPUT;
            m_positions[InitialOutput] = m_positions[CurrentOutput] = position;
        }
        if (device.id == defaultSystemOutput) {
            info.flags |= AudioDeviceInfo::FLAG_DEFAULT_SYSTEM_OUTPUT;
            m_positions[InitialSystemOutput] = m_positions[CurrentSystemOutput] = position;
        }
        m_devices.push_back(info);
    }

    // While grabbing, the system-sound device is the default output; the
    // devices to give back are the ones from before.
    if (!m_grabbedFromOutput.empty() || !m_grabbedFromSystemOutput.empty()) {
        // While grabbing, the initial positions are found again by the saved uids, taking the
        // first match. A saved device that has left the list leaves -1, so the initial getter
        // returns the null device.
        m_positions[InitialOutput] = m_positions[InitialSystemOutput] = -1;
        for (size_t i = 0; i < m_devices.size(); ++i) {
            if (!m_grabbedFromOutput.empty() && m_devices[i].uid == m_grabbedFromOutput
                && m_positions[InitialOutput] < 0)
                m_positions[InitialOutput] = static_cast<int>(i);
            if (!m_grabbedFromSystemOutput.empty() && m_devices[i].uid == m_grabbedFromSystemOutput
                && m_positions[InitialSystemOutput] < 0)
                m_positions[InitialSystemOutput] = static_cast<int>(i);
        }
    }
}

// Returns a copy made under the lock, so callers iterate over a snapshot.
std::vector<AudioDeviceInfo> AudioDeviceManager::GetDevices() const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    return m_devices;
}

std::vector<AudioDeviceInfo> AudioDeviceManager::GetInputs() const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    std::vector<AudioDeviceInfo> inputs;
    for (const AudioDeviceInfo& device : m_devices)
        if (device.flags & AudioDeviceInfo::FLAG_INPUT)
            inputs.push_back(device);
    return inputs;
}

std::vector<AudioDeviceInfo> AudioDeviceManager::GetOutputs() const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    std::vector<AudioDeviceInfo> outputs;
    for (const AudioDeviceInfo& device : m_devices)
        if (device.flags & AudioDeviceInfo::FLAG_OUTPUT)
            outputs.push_back(device);
    return outputs;
}

AudioDeviceInfo AudioDeviceManager::GetAt(Position position) const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    const int index = m_positions[position];
    // A position that points past the list's end also yields the null device.
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return AudioDeviceInfo::nullDevice;
    return m_devices[index];
}

AudioDeviceInfo AudioDeviceManager::GetCurrentInput() const { return GetAt(CurrentInput); }
AudioDeviceInfo AudioDeviceManager::GetCurrentOutput() const { return GetAt(CurrentOutput); }
AudioDeviceInfo AudioDeviceManager::GetCurrentSystemOutput() const { return GetAt(CurrentSystemOutput); }
AudioDeviceInfo AudioDeviceManager::GetInitialInput() const { return GetAt(InitialInput); }
AudioDeviceInfo AudioDeviceManager::GetInitialOutput() const { return GetAt(InitialOutput); }
AudioDeviceInfo AudioDeviceManager::GetInitialSystemOutput() const { return GetAt(InitialSystemOutput); }

void AudioDeviceManager::SetCurrent(Position position, const AudioDeviceInfo& device)
{
    // Any position other than CurrentInput and CurrentOutput is treated as the system output.
    const char* prefix = position == CurrentInput ? "Can't set default input to "
        : position == CurrentOutput              ? "Can't set default output to "
                                                 : "Can't set default system output to ";
    // Inputs need FLAG_INPUT and both kinds of output need FLAG_OUTPUT. The check uses the flags
    // of the passed device, not those of the list entry.
    const uint32_t needed = position == CurrentInput ? AudioDeviceInfo::FLAG_INPUT : AudioDeviceInfo::FLAG_OUTPUT;
    const Audio::Role role = position == CurrentInput ? Audio::Role::Input
        : position == CurrentOutput                   ? Audio::Role::Output
                                                      : Audio::Role::SystemOutput;

    // FindIndexOf takes the device mutex itself.
    const int index = FindIndexOf(device);
    // boost::mutex is not recursive, so calling FindIndexOf while holding this lock would
    // deadlock.
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    if (index < 0 || !(device.flags & needed)) {
        LOG(ERROR) << prefix << device.name << ", because it's invalid";
        return;
    }
    // The position is stored before the server call; the next LoadDevices reads the server's
    // actual defaults again.
    m_positions[position] = index;
    const Audio::Status status = Audio::SetDefaultDevice(role, device.id);
    if (status != Audio::kSuccess)
        LOG(ERROR) << prefix << device.name << ", reason: " << status;
}

void AudioDeviceManager::SetCurrentInput(const AudioDeviceInfo& device) { SetCurrent(CurrentInput, device); }
void AudioDeviceManager::SetCurrentOutput(const AudioDeviceInfo& device) { SetCurrent(CurrentOutput, device); }
void AudioDeviceManager::SetCurrentSystemOutput(const AudioDeviceInfo& device) { SetCurrent(CurrentSystemOutput, device); }

// Returns the first device with that id, or the null device if none matches.
AudioDeviceInfo AudioDeviceManager::FindDeviceById(long long id) const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    for (const AudioDeviceInfo& device : m_devices)
        if (device.id == id)
            return device;
    return AudioDeviceInfo::nullDevice;
}

AudioDeviceInfo AudioDeviceManager::FindDeviceByUid(const std::string& uid) const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    for (const AudioDeviceInfo& device : m_devices)
        if (device.uid == uid)
            return device;
    return AudioDeviceInfo::nullDevice;
}

int AudioDeviceManager::FindIndexOf(const AudioDeviceInfo& device) const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    for (size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].uid == device.uid)
            return static_cast<int>(i);
    return -1;
}

// All four fields must match through operator==. A device whose flags have changed since it was
// fetched (for example, it is no longer the default) is therefore not valid.
bool AudioDeviceManager::IsDeviceValid(const AudioDeviceInfo& device) const
{
    if (device.uid.empty())
        return false;
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    return std::find(m_devices.begin(), m_devices.end(), device) != m_devices.end();
}

bool AudioDeviceManager::HasWaveOutMix() const
{
    boost::lock_guard<boost::mutex> lock(m_deviceMutex);
    for (const AudioDeviceInfo& device : m_devices)
        if (device.flags & AudioDeviceInfo::FLAG_WAVE_OUT_MIX)
            return true;
    return false;
}

bool AudioDeviceManager::CanRecord(const AudioDeviceInfo& device) const
{
    return AudioReader::CanRecord(device);
}

bool AudioDeviceManager::CanRecord(long long id) const
{
    // An unknown id passes the null device on to AudioReader::CanRecord.
    return CanRecord(FindDeviceById(id));
}

AudioDeviceInfo AudioDeviceManager::GetGrabber() const
{
    const AudioDeviceInfo grabber = GetAt(CaptureDevice);
    if (!grabber.uid.empty())
        VLOG(30) << "Grab devide: " << grabber.name;
    return grabber;
}

bool AudioDeviceManager::CanGrab() const
{
    // False when the last load found no device with the capture device's name, or when a load
    // failed.
    return !GetGrabber().uid.empty();
}

bool AudioDeviceManager::IsGrabbing() const
{
    boost::lock_guard<boost::mutex> lock(m_impl->grabbingMutex);
    return m_impl->grabbing;
}

void AudioDeviceManager::StopAudioDeviceWatcher()
{
    // Without the watcher, the outputs are set straight back to the initial devices; while
    // grabbing, these are the saved ones.
    if (!HasAudioDeviceWatcher()) {
        LOG(ERROR) << "Can't find " << AudioDeviceWatcherPath().toLocal8Bit().constData();
        SetCurrentOutput(GetInitialOutput());
        SetCurrentSystemOutput(GetInitialSystemOutput());
        return;
    }
    // In StopGrabbing the grabbing flag is still true at this point, so a failed watcher leads to
    // a direct restore. In StartGrabbing the flag is false, so nothing is restored there.
    bool restored = false;
    if (defaultAudioDeviceWatcherPid != 0) {
        ::kill(defaultAudioDeviceWatcherPid, SIGTERM);
        restored = ReapAudioDeviceWatcher(defaultAudioDeviceWatcherPid);
    }
    // Cleared even after a failure, so a later stop never signals a pid that is no longer the
    // watcher's.
    defaultAudioDeviceWatcherPid = 0;
    ::usleep(100000);
    // A watcher that never ran, or failed, gave nothing back.
    if (!restored && m_impl->grabbing) {
        SetCurrentOutput(GetInitialOutput());
        SetCurrentSystemOutput(GetInitialSystemOutput());
    }
}

void AudioDeviceManager::StartGrabbing()
{
    boost::lock_guard<boost::mutex> lock(m_impl->grabbingMutex);
    // Reloads first, so the initial devices are the defaults of this moment, or the saved ones if
    // grabbing is already under way.
    LoadDevices();
    if (m_impl->grabbing)
        return;
    const AudioDeviceInfo grabber = GetGrabber();
    // Nothing is done when there is no capture device, or when it is already the current output.
    if (grabber.uid.empty() || grabber.id == GetCurrentOutput().id)
        return;

    const AudioDeviceInfo initialOutput = GetInitialOutput();
    const AudioDeviceInfo initialSystemOutput = GetInitialSystemOutput();

    // Stops any leftover watcher before a new one is started.
    StopAudioDeviceWatcher();
    {
        boost::lock_guard<boost::mutex> devices(m_deviceMutex);
        // Saved before the output is switched, so the reloads the switch triggers keep the user's
        // devices as the initial ones.
        m_grabbedFromOutput = initialOutput.uid;
        m_grabbedFromSystemOutput = initialSystemOutput.uid;
    }
    if (HasAudioDeviceWatcher())
        StartAudioDeviceWatcher(grabber.id, initialOutput.id, initialSystemOutput.id);
    else
        LOG(ERROR) << "Can't find " << AudioDeviceWatcherPath().toLocal8Bit().constData();

    SetCurrentOutput(grabber);
    // The system output moves to the capture device only when it was the same device as the
    // output.
    if (initialSystemOutput.id == initialOutput.id)
        SetCurrentSystemOutput(grabber);

    // The engine receives the capture device's sound and plays it on the user's output, so the
    // user still hears it.
    m_impl->engine.SetDevices(static_cast<unsigned>(grabber.id), static_cast<unsigned>(initialOutput.id));
    m_impl->engine.Start();
    // Set last, so every early return above leaves grabbing false.
    m_impl->grabbing = true;
}

void AudioDeviceManager::StopGrabbing()
{
    boost::lock_guard<boost::mutex> lock(m_impl->grabbingMutex);
    if (!m_impl->grabbing)
        return;
    // The engine stops before the outputs are given back. The flag is cleared only afterwards,
    // because StopAudioDeviceWatcher's fallback depends on it being true.
    m_impl->engine.Stop();
    StopAudioDeviceWatcher();
    m_impl->grabbing = false;
    {
        boost::lock_guard<boost::mutex> devices(m_deviceMutex);
        // Cleared before the reload, so the initial devices become the system defaults again,
        // which the restore has just made the user's devices.
        m_grabbedFromOutput.clear();
        m_grabbedFromSystemOutput.clear();
    }
    LoadDevices();
}

float AudioDeviceManager::GetAverageVolume(long long id, bool input) const
{
    // Id 0 means no device.
    if (id == 0)
        return 0.0f;
    const Audio::Scope scope = input ? Audio::Scope::Input : Audio::Scope::Output;
    float master = 1.0f;
    // Element 0 is the master volume; if it cannot be read, a factor of 1 is used.
    Audio::Status status = Audio::GetVolume(id, scope, 0, master);
    const bool haveMaster = status == Audio::kSuccess;
    if (!haveMaster)
        master = 1.0f;

    float sum = 0.0f;
    int channels = 0;
    // Elements 1 and 2 are averaged over those that answer. Example: a master of 0.5 with channels
    // at 0.8 and 0.6 gives 0.7 × 0.5 = 0.35.
    for (unsigned element = 1; element <= 2; ++element) {
        float volume = 0.0f;
        const Audio::Status channelStatus = Audio::GetVolume(id, scope, element, volume);
        if (channelStatus == Audio::kSuccess) {
            sum += volume;
            ++channels;
        } else {
            status = channelStatus;
        }
    }
    if (channels > 0)
        return sum / channels * master;
    // With no channel readable, only the master is used.
    if (haveMaster)
        return master;
    LOG(ERROR) << "Can't get" << (input ? " input" : " output") << " volume of the device " << id
               << ", reason: " << status;
    // Nothing was readable; the logged status is the last failure seen.
    return 1.0f;
}

float AudioDeviceManager::GetInputAverageVolume(long long id) const
{
    return GetAverageVolume(id, true);
}

float AudioDeviceManager::GetOutputAverageVolume(long long id) const
{
    return GetAverageVolume(id, false);
}

void AudioDeviceManager::OnDeviceListChanged()
{
    // A snapshot is taken before the reload, so the two lists can be compared.
    std::vector<AudioDeviceInfo> previous = GetDevices();
    LoadDevices();
    OnAudioDevicesChanged(previous);
}

void AudioDeviceManager::OnAudioDevicesChanged(const std::vector<AudioDeviceInfo>& previous)
{
    // Observers run without any of the manager's locks, so they may call
    // back into it; one destroyed meanwhile is skipped.
    std::vector<boost::weak_ptr<EventHandler>> handlers;
    {
        boost::lock_guard<boost::mutex> lock(m_handlerMutex);
        handlers.assign(m_handlers.begin(), m_handlers.end());
    }
    auto forEach = [&handlers](const std::function<void(EventHandler&)>& call) {
        for (const boost::weak_ptr<EventHandler>& weak : handlers)
            if (boost::shared_ptr<EventHandler> handler = weak.lock())
                call(*handler);
    };
    auto contains = [](const std::vector<AudioDeviceInfo>& list, const std::string& uid) {
        for (const AudioDeviceInfo& device : list)
            if (device.uid == uid)
                return true;
        return false;
    };

    // The whole-list notice goes first, then disconnections, then connections.
    forEach([&](EventHandler& handler) { handler.OnAudioDevicesChanged(previous); });

    // Lists are compared by uid only, so a device that changed its name or flags is reported as
    // neither connected nor disconnected.
    const std::vector<AudioDeviceInfo> current = GetDevices();
    for (const AudioDeviceInfo& device : previous)
        if (!contains(current, device.uid))
            forEach([&](EventHandler& handler) { handler.OnAudioDeviceDisconnected(device); });
    for (const AudioDeviceInfo& device : current)
        if (!contains(previous, device.uid))
            forEach([&](EventHandler& handler) { handler.OnAudioDeviceConnected(device); });
}

} // namespace Util
} // namespace Zolvex
