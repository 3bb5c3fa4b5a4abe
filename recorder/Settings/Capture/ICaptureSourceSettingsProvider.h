// The capture targets the user chose, one per kind.
#pragma once

#include "Core/DeviceTypeId.h"
#include "Core/Provider.h"

namespace Zolvex {
namespace Pindrel {

class ICaptureSourceSettingsProvider
{
public:
    virtual ~ICaptureSourceSettingsProvider() {}

    virtual void SetProvider(const Provider& provider) = 0;
    // The target of that kind; a default Provider (type 0) when none is chosen.
    virtual Provider providerByType(DeviceTypeId type) = 0;
    virtual void UnsetProviderByType(DeviceTypeId type) = 0;
    virtual Provider::List GetCaptureSettings() = 0;
};

} // namespace Pindrel
} // namespace Zolvex
