// The current frame of a captured window, read from the window system on
// every call.
#pragma once

#include "Settings/Capture/ICaptureRectProvider.h"

#include <QRect>

namespace Zolvex {
namespace Pindrel {

class CaptureWindowRectProvider : public virtual ICaptureRectProvider
{
public:
    explicit CaptureWindowRectProvider(long long windowId) : m_windowId(windowId) {}

    // Global screen points, inclusive corners; the empty rectangle
    // (0, 0, -1, -1) once the window is gone. Defined with the desktop layer.
    QRect GetCaptureRect() const override;

    long long GetWindowId() const { return m_windowId; }

private:
    long long m_windowId;
};

} // namespace Pindrel
} // namespace Zolvex
