// The recorder's one registry of audio devices: the device list with the
// system's default devices, the system-sound capture device, observers of
// device changes, audio readers and device volumes.
#pragma once

#include "Utils/Audio/AudioDeviceInfo.h"
#include "Utils/Audio/AudioQuality.h"

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Zolvex {
namespace Util {

class AudioReader;

class AudioDeviceManager : boost::noncopyable
{
public:
    typedef AudioDeviceManagerEventHandler EventHandler;

    // The name of the system-sound capture device.
    static const char* const zolvexSonvikDeviceName;

    static AudioDeviceManager& Instance();

    void AddHandler(boost::shared_ptr<EventHandler> handler);
    void RemoveHandler(boost::shared_ptr<EventHandler> handler);

    boost::shared_ptr<AudioReader> CreateReader(const AudioDeviceInfo& device, AudioQuality quality);

    // Reloads the list; the current and the initial devices become the
    // system's defaults of this moment.
    void LoadDevices();

    std::vector<AudioDeviceInfo> GetDevices() const;
    std::vector<AudioDeviceInfo> GetInputs() const;
    std::vector<AudioDeviceInfo> GetOutputs() const;

    AudioDeviceInfo GetCurrentInput() const;
    AudioDeviceInfo GetCurrentOutput() const;
    AudioDeviceInfo GetCurrentSystemOutput() const;
    AudioDeviceInfo GetInitialInput() const;
    AudioDeviceInfo GetInitialOutput() const;
    AudioDeviceInfo GetInitialSystemOutput() const;

    // Make the device the system's default of that kind.
    void SetCurrentInput(const AudioDeviceInfo& device);
    void SetCurrentOutput(const AudioDeviceInfo& device);
    void SetCurrentSystemOutput(const AudioDeviceInfo& device);

    AudioDeviceInfo FindDeviceById(long long id) const;
    AudioDeviceInfo FindDeviceByUid(const std::string& uid) const;
    // Position of the first device with the same uid, else -1.
    int FindIndexOf(const AudioDeviceInfo& device) const;
    bool IsDeviceValid(const AudioDeviceInfo& device) const;
    bool HasWaveOutMix() const;
    bool CanRecord(const AudioDeviceInfo& device) const;
    bool CanRecord(long long id) const;

    // The system-sound capture device, or the null device.
    AudioDeviceInfo GetGrabber() const;
    bool CanGrab() const;

    // Records system sound: makes the system-sound device the default
    // output and passes what it receives on to the user's output, with the
    // device watcher running beside the recorder. Stopping gives the user's
    // devices back.
    void StartGrabbing();
    void StopGrabbing();
    bool IsGrabbing() const;

    // 0..1; 0 for device id 0, 1 when nothing can be read.
    float GetInputAverageVolume(long long id) const;
    float GetOutputAverageVolume(long long id) const;

private:
    AudioDeviceManager();
    ~AudioDeviceManager();

    enum Position
    {
        CurrentInput,
        CurrentOutput,
        CurrentSystemOutput,
        InitialInput,
        InitialOutput,
        InitialSystemOutput,
        CaptureDevice,
        PositionCount
    };

    AudioDeviceInfo GetAt(Position position) const;
    void SetCurrent(Position position, const AudioDeviceInfo& device);
    float GetAverageVolume(long long id, bool input) const;
    void StopAudioDeviceWatcher();
    void OnDeviceListChanged();
    void OnAudioDevicesChanged(const std::vector<AudioDeviceInfo>& previous);

    class Impl;
    std::unique_ptr<Impl> m_impl;

    std::vector<AudioDeviceInfo> m_devices;
    int m_positions[PositionCount];
    // While grabbing: the user's output and system output from before, by
    // uid; reloads keep them as the initial devices.
    std::string m_grabbedFromOutput;
    std::string m_grabbedFromSystemOutput;
    mutable boost::mutex m_deviceMutex;

    std::vector<boost::shared_ptr<EventHandler>> m_handlers;
    mutable boost::mutex m_handlerMutex;
};

} // namespace Util
} // namespace Zolvex
