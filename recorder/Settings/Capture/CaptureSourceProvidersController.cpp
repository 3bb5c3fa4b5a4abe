/*
 * Answers, per device kind, which capture targets can be picked. Live monitors and windows come
 * from the platform source on each call, while the standard capture areas are read once from the
 * bundle when the controller is built.
 */
#include "Settings/Capture/CaptureSourceProvidersController.h"

#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Settings/Capture/StandardPindrelSource.h"

#include <Zolvex/Exception>

#include <boost/throw_exception.hpp>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

CaptureSourceProvidersController::CaptureSourceProvidersController(const QString& bundlePath)
    : m_standardSource(new StandardPindrelSource(bundlePath))
{
}

CaptureSourceProvidersController::~CaptureSourceProvidersController() = default;

Provider::List CaptureSourceProvidersController::GetAvaliableDevicesByType(DeviceTypeId type)
{
    switch (type) {
    case DEVICE_TYPE_MONITOR: {
        // The standard areas are appended after the live monitors, in file order.
        Provider::List result = MacPindrelSource::GetAvaliableMonitors();
        const Provider::List standard = m_standardSource->GetAvaliableDevices();
        result.insert(result.end(), standard.begin(), standard.end());
        return result;
    }
    case DEVICE_TYPE_WINDOW:
        return MacPindrelSource::GetAvaliableWindows();
    case DEVICE_TYPE_MICROPHONE:
        // Audio kinds get a logic error carrying a stack rather than an empty list.
        BOOST_THROW_EXCEPTION(Zolvex::AddStack(std::logic_error(
            "Audio devices are no longer supported here. Use Zolvex::Util::AudioDeviceManager instead.")));
    default:
        return Provider::List();
    }
}

long long CaptureSourceProvidersController::GetCurrentDeviceByType(DeviceTypeId type)
{
    if (type == DEVICE_TYPE_MONITOR)
        return MacPindrelSource::GetCurrentDisplayID();
    // Only monitors have a current device; every other kind answers -1.
    return -1;
}

} // namespace Pindrel
} // namespace Zolvex
