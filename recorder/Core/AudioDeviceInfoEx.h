// An entry of the recorder's audio device list: a device and the kind of
// target it serves as.
#pragma once

#include "Core/DeviceTypeId.h"
#include "Utils/Audio/AudioDeviceInfo.h"

#include <QMetaType>

namespace Zolvex {
namespace Pindrel {

struct AudioDeviceInfoEx : public Zolvex::Util::AudioDeviceInfo
{
    DeviceTypeId deviceType;

    AudioDeviceInfoEx();
    AudioDeviceInfoEx(DeviceTypeId type, const std::string& name);
    AudioDeviceInfoEx(const Zolvex::Util::AudioDeviceInfo& info, DeviceTypeId type);

    // The kind is not part of a device's identity.
    bool operator==(const AudioDeviceInfoEx& o) const
    {
        return static_cast<const Zolvex::Util::AudioDeviceInfo&>(*this) ==
               static_cast<const Zolvex::Util::AudioDeviceInfo&>(o);
    }
    bool operator!=(const AudioDeviceInfoEx& o) const { return !(*this == o); }
};

} // namespace Pindrel
} // namespace Zolvex

Q_DECLARE_METATYPE(Zolvex::Pindrel::AudioDeviceInfoEx)
