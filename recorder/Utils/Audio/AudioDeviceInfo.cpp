#include "Utils/Audio/AudioDeviceInfo.h"

namespace Zolvex {
namespace Util {

const AudioDeviceInfo AudioDeviceInfo::nullDevice;

} // namespace Util
} // namespace Zolvex
