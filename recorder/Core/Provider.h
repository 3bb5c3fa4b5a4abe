// One capture target.
#pragma once

#include "Core/AudioDeviceInfoEx.h"
#include "Core/DeviceTypeId.h"

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

namespace Zolvex {
namespace Pindrel {

struct Provider
{
    typedef std::vector<Provider> List;

    DeviceTypeId type = DEVICE_TYPE_UNSPECIFIED;
    // Display id, window number or audio device id.
    int64_t id = 0;
    // Audio device uid (UTF-8); empty for video targets.
    std::string uid;
    // Display name (UTF-8).
    std::string name;
    int screenType = 0;
    // Global screen points, inclusive corners; null for windows (read live)
    // and audio targets.
    QRect rect;
    double scale = 1.0;
    bool windowServerWindow = false;
    // Further input devices recorded together with this audio target.
    std::vector<AudioDeviceInfoEx> audioDevices;
};

} // namespace Pindrel
} // namespace Zolvex
