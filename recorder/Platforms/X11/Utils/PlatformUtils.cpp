#include "Platforms/X11/Utils/PlatformUtils.h"

#include <Desktop/Desktop.h>
#include <Zolvex/Proc/DataFF>

#include <boost/throw_exception.hpp>
#include <glog/logging.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

void GetSystemVersion(uint32_t* major, uint32_t* minor, uint32_t* fixLevel)
{
    const Desktop::SystemVersion v = Desktop::GetSystemVersion();
    SystemVersion result;
    if (v.release.empty())
        LOG(ERROR) << "Unable to obtain system version: " << long(errno);
    else
        result = {v.major, v.minor, v.patch};
    if (major)
        *major = result.major;
    if (minor)
        *minor = result.minor;
    if (fixLevel)
        *fixLevel = result.fixLevel;
}

SystemVersion GetSystemVersion()
{
    SystemVersion v;
    GetSystemVersion(&v.major, &v.minor, &v.fixLevel);
    return v;
}

QPoint ClampToScreens(const QPoint& point, const std::vector<QRect>& screens)
{
    for (const QRect& s : screens)
        if (s.contains(point))
            return point;
    const QRect* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const QRect& s : screens) {
        auto gap = [](int v, int low, int size) {
            if (v < low)
                return float(low - v);
            if (v >= low + size)
                return float(v - (low + size));
            return 0.0f;
        };
        const float distance = gap(point.x(), s.x(), s.width()) + gap(point.y(), s.y(), s.height());
        if (distance < best) {
            best = distance;
            nearest = &s;
        }
    }
    if (!nearest)
        return point;
    return QPoint(std::clamp(point.x(), nearest->x(), nearest->x() + nearest->width() - 1),
                  std::clamp(point.y(), nearest->y(), nearest->y() + nearest->height() - 1));
}

QPoint clampedMouseLocation()
{
    std::vector<QRect> screens;
    for (const Desktop::Monitor& m : Desktop::Monitors())
        screens.push_back(m.bounds);
    return ClampToScreens(Desktop::PointerPosition(), screens);
}

QPoint MacCursorPosition()
{
    return clampedMouseLocation();
}

QImage MacTakeScreenshot(const QRect& rect)
{
    QImage image = Desktop::Screenshot(rect);
    if (image.isNull())
        LOG(ERROR) << "Cannot take a screenshot of (" << rect.x() << ", " << rect.y() << ", " << rect.width()
                   << " x " << rect.height() << ")";
    return image;
}

QRectF GetWindowRect(long long windowId)
{
    if (windowId <= 0)
        return QRectF();
    const QRect r = Desktop::WindowRect(uint64_t(windowId));
    return r.isNull() ? QRectF() : QRectF(r);
}

bool WindowIDIsValid(long long windowId)
{
    return windowId > 0 && Desktop::WindowExists(uint64_t(windowId));
}

double GetScreenScale(long long)
{
    return 1.0;
}

boost::intrusive_ptr<Zolvex::Proc::IDataVideo> CreateIDataVideoFromScreen(Desktop::ScreenGrabber& grabber,
                                                                          const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return nullptr;
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame =
        Zolvex::Proc::DataVideoFF::Create(AV_PIX_FMT_BGRA, rect.width(), rect.height(), 1, 1, nullptr, nullptr);
    // The pixels go straight into the frame: one copy per grab.
    if (!grabber.Grab(rect, frame->GetData(), frame->GetFrame()->linesize[0]))
        return nullptr;
    return frame;
}

void CopyImageDataToAVFrame(const void* data, size_t length, size_t bytesPerRow, size_t width, size_t height,
                            AVFrame& frame)
{
    if (!data || length == 0 || bytesPerRow == 0 || width == 0 || height == 0)
        BOOST_THROW_EXCEPTION(std::invalid_argument("Invalid source image parameters"));
    if (width > size_t(std::max(frame.width, 0)) || height > size_t(std::max(frame.height, 0)))
        BOOST_THROW_EXCEPTION(std::logic_error("width and height of sourceImage must be lesser or equal to destFrame!!!"));
    const auto* src = static_cast<const uint8_t*>(data);
    const size_t lineSize = size_t(std::max(frame.linesize[0], 0));
    if (bytesPerRow == lineSize) {
        // Never more than the frame's plane holds.
        std::memcpy(frame.data[0], src, std::min(length, lineSize * size_t(frame.height)));
        return;
    }
    const size_t rowBytes = std::min(lineSize, bytesPerRow);
    for (size_t i = 0; i < height && i * bytesPerRow + rowBytes <= length; ++i)
        std::memcpy(frame.data[0] + i * lineSize, src + i * bytesPerRow, rowBytes);
}

} // namespace Pindrel
} // namespace Zolvex
