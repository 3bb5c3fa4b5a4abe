/*
 * Desktop helpers for the X11 build: the system version, a pointer position kept on a screen,
 * screenshots, window lookups, and the zero-copy wrap that turns a grabbed image into a BGRA frame
 * for the encoders. CreateIDataVideoFromScreen hands each grab to ScreenFrame, whose buffer owns
 * the image until its last reference is gone. CopyImageDataToAVFrame is the copying path for
 * pixels that arrive as a raw block.
 */
#include "Platforms/X11/Utils/PlatformUtils.h"

#include <Desktop/Desktop.h>
#include <Zolvex/RefCount>

#include <boost/throw_exception.hpp>
#include <glog/logging.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

void GetSystemVersion(uint32_t* major, uint32_t* minor, uint32_t* fixLevel)
{
    const Desktop::SystemVersion v = Desktop::GetSystemVersion();
    SystemVersion result;
    // An empty release string means the query failed: errno is logged and the fields keep
    // SystemVersion's defaults.
    if (v.release.empty())
        LOG(ERROR) << "Unable to obtain system version: " << long(errno);
    else
        result = {v.major, v.minor, v.patch};
    // Each output pointer may be null and is then skipped.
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
    // A point that lies on any screen is returned as is.
    for (const QRect& s : screens)
        if (s.contains(point))
            return point;
    // Otherwise the screen with the smallest horizontal plus vertical gap wins, the first one on a
    // tie, and the point is clamped into it. With screens (0,0) 1920x1080 and (1920,0) 1280x1024,
    // the point (3300,500) has gaps 1380 and 100, so the second screen wins and gives (3199,500).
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
    // With no screens at all, the point comes back unchanged.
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
    // A failed grab logs the rectangle and still returns the null image.
    if (image.isNull())
        LOG(ERROR) << "Cannot take a screenshot of (" << rect.x() << ", " << rect.y() << ", " << rect.width()
                   << " x " << rect.height() << ")";
    return image;
}

QRectF GetWindowRect(long long windowId)
{
    // Ids of 0 and below are not looked up and give a null rectangle.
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
    // One pixel per point, so nothing is scaled on this platform.
    return 1.0;
}

namespace {

// A BGRA frame over the pixels of one grab, without copying them: the grab's
// memory goes back to the grabber when the last reference to the frame's
// buffer is gone (encoders may keep one past the frame).
class ScreenFrame : public Zolvex::Proc::IDataVideo, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit ScreenFrame(const std::shared_ptr<Desktop::GrabbedImage>& image)
        : m_frame(av_frame_alloc())
    {
        if (!m_frame)
            throw std::bad_alloc();
        // The shared_ptr is copied to the heap so that the buffer's opaque pointer keeps the image
        // alive. ReleaseImage deletes it when the buffer's last reference goes.
        auto* holder = new std::shared_ptr<Desktop::GrabbedImage>(image);
        m_frame->buf[0] = av_buffer_create(image->Data(), size_t(image->Stride()) * image->Size().height(),
                                           &ScreenFrame::ReleaseImage, holder, 0);
        // A destructor never runs when its constructor throws, so the holder and the frame are
        // freed here.
        if (!m_frame->buf[0]) {
            delete holder;
            av_frame_free(&m_frame);
            throw std::bad_alloc();
        }
        // The plane points into the grab itself; the buffer covers stride times height bytes of
        // it.
        m_frame->data[0] = image->Data();
        m_frame->linesize[0] = image->Stride();
        m_frame->format = AV_PIX_FMT_BGRA;
        m_frame->width = image->Size().width();
        m_frame->height = image->Size().height();
        m_frame->sample_aspect_ratio = AVRational{1, 1};
    }
    // Frees only this frame's reference to the buffer; the image lives on while other references
    // to the buffer remain.
    ~ScreenFrame() override { av_frame_free(&m_frame); }

    int64_t GetTimestamp() const override { return m_timestamp; }
    void SetTimestamp(int64_t us) override { m_timestamp = us; }
    int64_t GetDuration() const override { return m_duration; }
    void SetDuration(int64_t us) override { m_duration = us; }
    uint8_t* GetData() override { return m_frame->data[0]; }
    const uint8_t* GetData() const override { return m_frame->data[0]; }
    std::size_t GetDataSize() const override { return std::size_t(m_frame->linesize[0]) * m_frame->height; }
    AVFrame* GetFrame() override { return m_frame; }
    const AVFrame* GetFrame() const override { return m_frame; }
    int GetWidth() const override { return m_frame->width; }
    int GetHeight() const override { return m_frame->height; }
    // Four bytes per BGRA pixel.
    int GetRowLength() const override { return m_frame->linesize[0] / 4; }
    AVPixelFormat GetPixelFormat() const override { return AV_PIX_FMT_BGRA; }

private:
    static void ReleaseImage(void* holder, uint8_t*) { delete static_cast<std::shared_ptr<Desktop::GrabbedImage>*>(holder); }

    AVFrame* m_frame;
    int64_t m_timestamp = 0;
    int64_t m_duration = 0;
};

} // namespace

boost::intrusive_ptr<Zolvex::Proc::IDataVideo> CreateIDataVideoFromScreen(Desktop::ScreenGrabber& grabber,
                                                                          const QRect& rect)
{
    const std::shared_ptr<Desktop::GrabbedImage> image = grabber.Grab(rect);
    // A failed grab gives null, and Read turns that null into an exception.
    if (!image)
        return nullptr;
    return new ScreenFrame(image);
}

void CopyImageDataToAVFrame(const void* data, size_t length, size_t bytesPerRow, size_t width, size_t height,
                            AVFrame& frame)
{
    if (!data || length == 0 || bytesPerRow == 0 || width == 0 || height == 0)
        BOOST_THROW_EXCEPTION(std::invalid_argument("Invalid source image parameters"));
    // The image may be smaller than the frame but never larger.
    if (width > size_t(std::max(frame.width, 0)) || height > size_t(std::max(frame.height, 0)))
        BOOST_THROW_EXCEPTION(std::logic_error("width and height of sourceImage must be lesser or equal to destFrame!!!"));
    const auto* src = static_cast<const uint8_t*>(data);
    const size_t lineSize = size_t(std::max(frame.linesize[0], 0));
    // Equal strides let the whole block go over in one copy.
    if (bytesPerRow == lineSize) {
        // Never more than the frame's plane holds.
        std::memcpy(frame.data[0], src, std::min(length, lineSize * size_t(frame.height)));
        return;
    }
    // Otherwise the copy goes row by row, each row cut to the shorter stride, and stops at any row
    // that would read past length. For example, a 7,744-byte source row goes into a 7,680-byte
    // frame row as its first 7,680 bytes.
    const size_t rowBytes = std::min(lineSize, bytesPerRow);
    for (size_t i = 0; i < height && i * bytesPerRow + rowBytes <= length; ++i)
        std::memcpy(frame.data[0] + i * lineSize, src + i * bytesPerRow, rowBytes);
}

} // namespace Pindrel
} // namespace Zolvex
