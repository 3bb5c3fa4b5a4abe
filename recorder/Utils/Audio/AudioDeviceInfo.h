// One audio device as a value, and the observer of device-list changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zolvex {
namespace Util {

struct AudioDeviceInfo
{
    enum Flags : uint32_t
    {
        FLAG_INPUT = 1,
        FLAG_OUTPUT = 2,
        FLAG_DEFAULT_INPUT = 4,
        FLAG_DEFAULT_OUTPUT = 8,
        FLAG_DEFAULT_SYSTEM_OUTPUT = 16,
        FLAG_WAVE_OUT_MIX = 64,
    };

    int64_t id = 0;
    std::string uid;
    std::string name;
    uint32_t flags = 0;

    AudioDeviceInfo() {}
    AudioDeviceInfo(int64_t id_, const std::string& uid_, const std::string& name_, uint32_t flags_)
        : id(id_), uid(uid_), name(name_), flags(flags_)
    {
    }

    // True when the device's uid is that of the system-sound capture device;
    // defined with the device manager.
    bool IsGrabber() const;

    bool operator==(const AudioDeviceInfo& o) const
    {
        return id == o.id && uid == o.uid && name == o.name && flags == o.flags;
    }
    bool operator!=(const AudioDeviceInfo& o) const { return !(*this == o); }

    // What lookups return when they find nothing; recognised by its empty uid.
    static const AudioDeviceInfo nullDevice;
};

// Observer of the audio device manager; the manager exposes it as
// AudioDeviceManager::EventHandler. Held by shared_ptr to this type, so no
// virtual destructor is needed for deletion through it.
class AudioDeviceManagerEventHandler
{
public:
    virtual void OnAudioDevicesChanged(const std::vector<AudioDeviceInfo>& previous) { (void)previous; }
    virtual void OnAudioDeviceConnected(const AudioDeviceInfo& device) { (void)device; }
    virtual void OnAudioDeviceDisconnected(const AudioDeviceInfo& device) { (void)device; }

protected:
    ~AudioDeviceManagerEventHandler() {}
};

} // namespace Util
} // namespace Zolvex
