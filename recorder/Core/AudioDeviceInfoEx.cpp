#include "Core/AudioDeviceInfoEx.h"

namespace Zolvex {
namespace Pindrel {

namespace {
// Registered with the first entry made, so that queued signals can carry it.
const int kMetaTypeId = qRegisterMetaType<AudioDeviceInfoEx>("Zolvex::Pindrel::AudioDeviceInfoEx");
} // namespace

AudioDeviceInfoEx::AudioDeviceInfoEx() : deviceType(DEVICE_TYPE_MICROPHONE)
{
    (void)kMetaTypeId;
}

AudioDeviceInfoEx::AudioDeviceInfoEx(DeviceTypeId type, const std::string& name_) : deviceType(type)
{
    name = name_;
}

AudioDeviceInfoEx::AudioDeviceInfoEx(const Zolvex::Util::AudioDeviceInfo& info, DeviceTypeId type)
    : Zolvex::Util::AudioDeviceInfo(info), deviceType(type)
{
}

} // namespace Pindrel
} // namespace Zolvex
