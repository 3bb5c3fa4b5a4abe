// Lists the capture targets that can be chosen, by kind.
#pragma once

#include "Core/Provider.h"

#include <QString>
#include <memory>

namespace Zolvex {
namespace Pindrel {

class StandardPindrelSource;

class CaptureSourceProvidersController
{
public:
    // Loads the standard capture areas from the bundle at once.
    explicit CaptureSourceProvidersController(const QString& bundlePath);
    virtual ~CaptureSourceProvidersController();

    // Monitors followed by the standard areas for 1, windows for 2, nothing
    // for other kinds; audio devices (8) come from the audio device manager.
    Provider::List GetAvaliableDevicesByType(DeviceTypeId type);
    // The main display's id for monitors, else -1.
    long long GetCurrentDeviceByType(DeviceTypeId type);

private:
    std::unique_ptr<StandardPindrelSource> m_standardSource;
};

} // namespace Pindrel
} // namespace Zolvex
