#include "Settings/Capture/CaptureWindowRectProvider.h"

#include "Platforms/X11/Utils/PlatformUtils.h"

namespace Zolvex {
namespace Pindrel {

QRect CaptureWindowRectProvider::GetCaptureRect() const
{
    // A window that is gone reads as all zeros: the empty rectangle.
    const QRectF frame = GetWindowRect(m_windowId);
    const int left = static_cast<int>(frame.x());
    const int top = static_cast<int>(frame.y());
    return QRect(QPoint(left, top), QPoint(left + static_cast<int>(frame.width()) - 1,
                                           top + static_cast<int>(frame.height()) - 1));
}

} // namespace Pindrel
} // namespace Zolvex
