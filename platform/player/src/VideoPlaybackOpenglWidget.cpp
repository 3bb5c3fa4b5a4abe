/*
 * Shows the player engine's video in a Qt widget through the nested Renderer, which the engine
 * calls on its own thread. RenderFrame scales each frame with swscale straight to the widget's
 * picture rectangle and hands the QImage to Deliver. Deliver stores it under m_mutex and emits
 * updateRequired, which is queued to update() so that paintEvent draws it on the widget's thread.
 * Renderer holds a plain pointer back to the widget, which the destructor clears through Detach.
 * The lock order is always the renderer's m_mutex, then the widget's m_mutex.
 */
#include <Zolvex/Player/VideoPlaybackOpenglWidget.h>

#include <QPainter>
#include <QResizeEvent>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Zolvex {
namespace Player {

// Scales frames on the engine's thread for the widget. The widget may go
// away at any time; the renderer then drops frames.
class VideoPlaybackOpenglWidget::Renderer : public IVideoRenderer, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    explicit Renderer(VideoPlaybackOpenglWidget* owner) : m_owner(owner) {}
    // sws_freeContext accepts a null context, so a renderer that never scaled a frame is destroyed
    // without a check.
    ~Renderer() override { sws_freeContext(m_sws); }

    // Takes the renderer's lock, so it waits for a running RenderFrame or Clear to return before
    // the widget goes.
    void Detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_owner = nullptr;
    }

    // Holds m_mutex for the whole call, so Detach cannot clear m_owner while the owner is still in
    // use here.
    void RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_owner || !frame)
            return;
        const int width = frame->GetWidth();
        const int height = frame->GetHeight();
        if (width <= 0 || height <= 0)
            return;
        // The frame is scaled to its final display size. For example, a 1920x1080 frame in an
        // 800x600 widget that keeps the aspect ratio gives 800x450, and paintEvent then draws it
        // 1:1.
        QSize target;
        {
            std::lock_guard<std::mutex> guard(m_owner->m_mutex);
            target = m_owner->PictureRect(QSize(width, height)).size();
        }
        // The target is empty while the widget has no size or the frame has none; such frames are
        // dropped.
        if (target.isEmpty())
            return;

        const uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
        int strides[4] = {0, 0, 0, 0};
        const AVFrame* av = frame->GetFrame();
        // Frames with an FFmpeg frame behind them pass all four planes and line sizes as they are.
        if (av) {
            for (int i = 0; i < 4; ++i) {
                planes[i] = av->data[i];
                strides[i] = av->linesize[i];
            }
        } else {
            // A packed frame without an FFmpeg frame behind it.
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(frame->GetPixelFormat());
            if (!desc || (desc->flags & AV_PIX_FMT_FLAG_PLANAR))
                return;
            planes[0] = frame->GetData();
            // Stride in bytes comes from the row length in pixels. For example, 1920 pixels at 32
            // padded bits give 1920 * 32 / 8 = 7680 bytes.
            strides[0] = frame->GetRowLength() * av_get_padded_bits_per_pixel(desc) / 8;
        }
        // The cached context is reused until the source size, the format or the target size
        // changes, for example after a resize.
        m_sws = sws_getCachedContext(m_sws, width, height, frame->GetPixelFormat(), target.width(),
                                     target.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                     nullptr);
        if (!m_sws)
            return;
        // Format_RGB32 is stored as B, G, R, A bytes on little-endian machines, which matches the
        // BGRA output of swscale.
        QImage picture(target, QImage::Format_RGB32);
        uint8_t* out[4] = {picture.bits(), nullptr, nullptr, nullptr};
        int outStrides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
        sws_scale(m_sws, planes, strides, 0, height, out, outStrides);
        m_owner->Deliver(picture);
    }

    // A null picture makes paintEvent fill only the background.
    void Clear() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_owner)
            m_owner->Deliver(QImage());
    }

private:
    std::mutex m_mutex;
    VideoPlaybackOpenglWidget* m_owner;
    SwsContext* m_sws = nullptr;
};

VideoPlaybackOpenglWidget::VideoPlaybackOpenglWidget(QWidget* parent)
    : QWidget(parent), m_renderer(new Renderer(this)), m_size(size())
{
    // paintEvent fills every pixel itself, so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The queued connection runs update() on the widget's thread even when Deliver is called from
    // the engine thread. The cast picks the overload of update() that takes no arguments.
    connect(this, &VideoPlaybackOpenglWidget::updateRequired, this,
            static_cast<void (QWidget::*)()>(&QWidget::update), Qt::QueuedConnection);
}

VideoPlaybackOpenglWidget::~VideoPlaybackOpenglWidget()
{
    // The renderer may outlive the widget through its references; once detached, it drops every
    // frame.
    m_renderer->Detach();
}

void VideoPlaybackOpenglWidget::SetResizeMode(ViewResizeMode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
}

VideoPlaybackOpenglWidget::ViewResizeMode VideoPlaybackOpenglWidget::GetResizeMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

void VideoPlaybackOpenglWidget::SetBackgroundColor(const QColor& color)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_background = color;
    }
    update();
}

QColor VideoPlaybackOpenglWidget::GetBackgroundColor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_background;
}

boost::intrusive_ptr<IVideoRenderer> VideoPlaybackOpenglWidget::GetRenderer() const
{
    return m_renderer;
}

QImage VideoPlaybackOpenglWidget::GetCurrentPicture() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_picture;
}

void VideoPlaybackOpenglWidget::Deliver(const QImage& picture)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = picture;
    }
    // Emitted after the lock is released, because the queued slot needs no lock.
    emit updateRequired();
}

// With m_mutex held.
QRect VideoPlaybackOpenglWidget::PictureRect(const QSize& picture) const
{
    if (picture.isEmpty() || m_size.isEmpty())
        return QRect();
    if (m_mode == RESIZE_STRETCH)
        return QRect(QPoint(0, 0), m_size);
    // Example: a 1920x1080 picture in an 800x600 widget becomes 800x450, placed at (0, 75).
    const QSize fitted = picture.scaled(m_size, Qt::KeepAspectRatio);
    return QRect(QPoint((m_size.width() - fitted.width()) / 2, (m_size.height() - fitted.height()) / 2),
                 fitted);
}

// m_size is written under the lock because RenderFrame reads it on the engine thread. The picture
// already stored keeps its old size and is scaled into the new rectangle until the next frame
// arrives.
void VideoPlaybackOpenglWidget::resizeEvent(QResizeEvent* event)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_size = event->size();
    }
    QWidget::resizeEvent(event);
}

// Copies the state under the lock and paints outside it, so painting never holds up the engine
// thread.
void VideoPlaybackOpenglWidget::paintEvent(QPaintEvent*)
{
    QImage picture;
    QColor background;
    QRect place;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        picture = m_picture;
        background = m_background;
        place = PictureRect(picture.size());
    }
    QPainter painter(this);
    painter.fillRect(rect(), background);
    if (!picture.isNull())
        painter.drawImage(place, picture);
}

} // namespace Player
} // namespace Zolvex
