// Kinds of capture targets.
#pragma once

namespace Zolvex {
namespace Pindrel {

enum DeviceTypeId : int
{
    DEVICE_TYPE_UNSPECIFIED = 0,
    DEVICE_TYPE_MONITOR = 1,
    DEVICE_TYPE_WINDOW = 2,
    DEVICE_TYPE_WEB_CAMERA = 4,
    DEVICE_TYPE_MICROPHONE = 8,
    DEVICE_TYPE_SYSTEM_AUDIO = 16,
    DEVICE_TYPE_MOUSE = 32,
    // Video kinds with the cursor drawn on them: the kind plus this flag.
    DEVICE_TYPE_WITH_CURSOR = 0x20,
    DEVICE_TYPE_MONITOR_WITH_CURSOR = DEVICE_TYPE_MONITOR | DEVICE_TYPE_WITH_CURSOR,
    DEVICE_TYPE_WINDOW_WITH_CURSOR = DEVICE_TYPE_WINDOW | DEVICE_TYPE_WITH_CURSOR,
    DEVICE_TYPE_SOUNDFLOWER = 64,
};

} // namespace Pindrel
} // namespace Zolvex
