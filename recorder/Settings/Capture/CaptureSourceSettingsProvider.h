// The capture targets the user chose: at most one video and one audio target.
#pragma once

#include "Settings/Capture/ICaptureSourceSettingsProvider.h"

#include <map>

namespace Zolvex {
namespace Pindrel {

class CaptureSourceSettingsProvider : virtual public ICaptureSourceSettingsProvider
{
public:
    // A monitor replaces a window and the other way round; the same for the
    // microphone and system audio.
    void SetProvider(const Provider& provider) override;
    // Remembers an empty target (type 0) for a kind that has none.
    Provider providerByType(DeviceTypeId type) override;
    void UnsetProviderByType(DeviceTypeId type) override;
    // The chosen targets in the order of their kinds: video first.
    Provider::List GetCaptureSettings() override;

private:
    std::map<DeviceTypeId, Provider> m_providers;
};

} // namespace Pindrel
} // namespace Zolvex
