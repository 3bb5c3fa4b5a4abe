/*
 * Keeps at most one chosen target per kind in a map ordered by kind. Monitor and window exclude
 * each other, and so do microphone and system audio.
 */
#include "Settings/Capture/CaptureSourceSettingsProvider.h"

namespace Zolvex {
namespace Pindrel {

namespace {

DeviceTypeId ExclusivePartner(DeviceTypeId type)
{
    switch (type) {
    case DEVICE_TYPE_MONITOR:
        return DEVICE_TYPE_WINDOW;
    case DEVICE_TYPE_WINDOW:
        return DEVICE_TYPE_MONITOR;
    case DEVICE_TYPE_MICROPHONE:
        return DEVICE_TYPE_SYSTEM_AUDIO;
    case DEVICE_TYPE_SYSTEM_AUDIO:
        return DEVICE_TYPE_MICROPHONE;
    default:
        return DEVICE_TYPE_UNSPECIFIED;
    }
}

} // namespace

void CaptureSourceSettingsProvider::SetProvider(const Provider& provider)
{
    const DeviceTypeId partner = ExclusivePartner(provider.type);
    // The partner is dropped before the new entry is stored, so setting a monitor after a window
    // leaves only the monitor.
    if (partner != DEVICE_TYPE_UNSPECIFIED)
        m_providers.erase(partner);
    m_providers[provider.type] = provider;
}

Provider CaptureSourceSettingsProvider::providerByType(DeviceTypeId type)
{
    // operator[] inserts a default Provider for an absent kind, which is why GetCaptureSettings
    // filters by type.
    return m_providers[type];
}

void CaptureSourceSettingsProvider::UnsetProviderByType(DeviceTypeId type)
{
    m_providers.erase(type);
}

Provider::List CaptureSourceSettingsProvider::GetCaptureSettings()
{
    Provider::List result;
    for (const auto& entry : m_providers)
        if (entry.second.type != DEVICE_TYPE_UNSPECIFIED)
            result.push_back(entry.second);
    return result;
}

} // namespace Pindrel
} // namespace Zolvex
