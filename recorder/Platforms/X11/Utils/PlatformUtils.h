// The desktop queries the capture engine and the recorder's services make
// around screen grabbing. Coordinates are the recorder's: origin at the
// top-left corner of the primary screen, y downwards.
#pragma once

#include <Zolvex/Proc/Data>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;

namespace Desktop {
class ScreenGrabber;
}

namespace Zolvex {
namespace Pindrel {

struct SystemVersion
{
    uint32_t major = 10;
    uint32_t minor = 0;
    uint32_t fixLevel = 0;
};

// The running system's version; 10.0.0 (and a log line) when it cannot be read.
SystemVersion GetSystemVersion();
// Fills those of the three that are given.
void GetSystemVersion(uint32_t* major, uint32_t* minor, uint32_t* fixLevel);

// The point moved onto the nearest screen when it lies on none: the screen
// with the smallest horizontal plus vertical gap, the first one on a tie.
QPoint ClampToScreens(const QPoint& point, const std::vector<QRect>& screens);
// The mouse position, moved onto the nearest screen when it lies on none.
QPoint clampedMouseLocation();
// The mouse position; callable from any thread.
QPoint MacCursorPosition();

// An ARGB32 copy of the rectangle of the desktop; null (and a log line) when
// the rectangle is empty or the desktop cannot be read.
QImage MacTakeScreenshot(const QRect& rect);

// The window's frame (x, y, width, height); all zeros when the window is gone.
QRectF GetWindowRect(long long windowId);
bool WindowIDIsValid(long long windowId);

// Every display is drawn one pixel per point here.
double GetScreenScale(long long displayId);

// A new BGRA frame holding a copy of the rectangle's pixels; null when the
// rectangle is empty or cannot be grabbed.
boost::intrusive_ptr<Zolvex::Proc::IDataVideo> CreateIDataVideoFromScreen(Desktop::ScreenGrabber& grabber,
                                                                          const QRect& rect);

// Copies height rows of packed image bytes into the first plane of the frame.
// Throws std::invalid_argument for missing data or a zero size and
// std::logic_error when the image is larger than the frame.
void CopyImageDataToAVFrame(const void* data, size_t length, size_t bytesPerRow, size_t width, size_t height,
                            AVFrame& frame);

} // namespace Pindrel
} // namespace Zolvex
