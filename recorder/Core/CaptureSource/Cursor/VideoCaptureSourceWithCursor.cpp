/*
 * Wraps a video capture source and, on each read, paints effects into the frame it returns: the
 * cursor, a highlight disc under it, a ring that grows for a short time after a mouse click, and a
 * caption of the last key or modified click. A global event listener records the last click and
 * key stroke under its own lock. Read takes copies of them and judges their ages against the time
 * of the read. The effect bits Read checks are chosen from the settings at StartCapture. Captions
 * are rendered once per key combination and kept in a process-wide cache that every instance
 * shares.
 */
#include "Core/CaptureSource/Cursor/VideoCaptureSourceWithCursor.h"

#include "Core/CaptureSource/Cursor/BlitImage.h"
#include "Core/CaptureSource/Cursor/CircleCoordFrames.h"
#include "Utils/ImageGenerator.h"

#include <Zolvex/Core/Statistics>

#include <QMap>
#include <QPainter>
#include <QStaticText>
#include <QTransform>

#include <boost/thread/locks.hpp>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

using Zolvex::Util::SteadyTime;

namespace {

// How long a click ring shows after the click. The 60 rings are spread over it, about 4 ms each.
const long long kClickRingMs = 250;
// Gap in pixels between the caption and the frame's left and bottom edges.
const int kCaptionMargin = 20;

// Writes a colour in the B, G, R, A byte order that the frames and the blend rules use.
void ToBgra(const QColor& color, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(color.blue());
    out[1] = static_cast<unsigned char>(color.green());
    out[2] = static_cast<unsigned char>(color.red());
    out[3] = static_cast<unsigned char>(color.alpha());
}

// Same byte order as ToBgra, from separate components.
void SetBgra(unsigned char* out, unsigned char b, unsigned char g, unsigned char r, unsigned char a)
{
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = a;
}

// The arguments of one BlitImage call, gathered for the trace log.
struct BlitTrace
{
    const void* dst;
    int dstWidth, dstHeight, dstStride;
    QRect dstRect;
    const void* src;
    int srcWidth, srcHeight, srcStride;
};

// srcRect is logged as the whole source image, which is what every call in this file passes.
std::ostream& operator<<(std::ostream& out, const BlitTrace& t)
{
    return out << "    dst: " << t.dst << "; " << t.dstWidth << ", " << t.dstHeight
               << "; dstRowStride: " << t.dstStride << "; dstRect: " << t.dstRect.x() << ", " << t.dstRect.y()
               << ", " << t.dstRect.width() << ", " << t.dstRect.height() << "\n"
               << "    src: " << t.src << "; " << t.srcWidth << ", " << t.srcHeight
               << "; srcRowStride: " << t.srcStride << "; srcRect: " << 0 << ", " << 0 << ", " << t.srcWidth
               << ", " << t.srcHeight;
}

// Captions by key combination, for the life of the process.
QMap<QKeySequence, QImage>& images()
{
    // Allocated on first use and never freed.
    static auto* cache = new QMap<QKeySequence, QImage>();
    return *cache;
}

boost::mutex& mutex()
{
    // Guards the caption cache and lives as long as it does.
    static auto* m = new boost::mutex();
    return *m;
}

} // namespace

// Defaults: a translucent black box with white border and text, shown for 1000 ms and faded out
// over 100 ms.
VideoCaptureSourceWithCursor::EffectShowKeysData::EffectShowKeysData()
    : backgroundColor(0, 0, 0, 150)
    , borderColor(255, 255, 255, 255)
    , textColor(255, 255, 255, 255)
    , font("Verdana", 18)
    , format(QKeySequence::NativeText)
    , visibleTime(1000)
    , fadeOutTime(100)
{
}

// ---- the event listener ----

VideoCaptureSourceWithCursor::GlobalEventListener::GlobalEventListener(VideoCaptureSourceWithCursor* owner)
    : m_owner(owner)
{
}

VideoCaptureSourceWithCursor::GlobalEventListener::~GlobalEventListener()
{
    StopListening();
}

void VideoCaptureSourceWithCursor::GlobalEventListener::OnMousePressed(QMouseEvent* event,
                                                                       const SteadyTime& time)
{
    // Pairs with the lock in GetLastClickData, which Read calls on the capture thread.
    boost::lock_guard<boost::mutex> lock(m_lock);
    switch (event->button()) {
    case Qt::LeftButton:
        // Stores a pointer into the owner's colour array, not a copy, so a colour that SetSettings
        // changes shows on the next ring drawn.
        m_clickColor = m_owner->m_leftClickColor;
        break;
    case Qt::RightButton:
        m_clickColor = m_owner->m_rightClickColor;
        break;
    case Qt::MiddleButton:
        m_clickColor = m_owner->m_middleClickColor;
        break;
    default:
        // Other buttons draw no ring: DrawClickRing returns on a null colour.
        m_clickColor = nullptr;
        break;
    }
    // Screen coordinates; DrawClickRing subtracts the capture rectangle.
    m_clickPosition = event->pos();
    m_clickTime = time;
    // A click with modifiers held shows them as a caption.
    if (event->modifiers() != Qt::NoModifier) {
        m_keyStroke.text.clear();
        // The modifiers alone as a key sequence. Marked released, so the caption starts timing out
        // from the click.
        m_keyStroke.keys = QKeySequence(static_cast<int>(event->modifiers()));
        m_keyStroke.pressed = false;
        m_keyStroke.time = time;
    }
}

void VideoCaptureSourceWithCursor::GlobalEventListener::OnKeyPressed(QKeyEvent* event, const SteadyTime& time)
{
    boost::lock_guard<boost::mutex> lock(m_lock);
    // Replaces any earlier stroke: only the last one is shown.
    m_keyStroke.text = event->text();
    m_keyStroke.keys = QKeySequence(event->key() | static_cast<int>(event->modifiers()));
    m_keyStroke.pressed = true;
    m_keyStroke.time = time;
}

void VideoCaptureSourceWithCursor::GlobalEventListener::OnKeyReleased(QKeyEvent*, const SteadyTime& time)
{
    boost::lock_guard<boost::mutex> lock(m_lock);
    // Keeps the keys and restarts the clock from the release, so the caption stays visible for the
    // full visible time after the key is let go.
    m_keyStroke.pressed = false;
    m_keyStroke.time = time;
}

VideoCaptureSourceWithCursor::GlobalEventListener::ClickData
VideoCaptureSourceWithCursor::GlobalEventListener::GetLastClickData() const
{
    boost::lock_guard<boost::mutex> lock(m_lock);
    // Copied under the lock so the capture thread never sees a half-written click.
    ClickData data;
    data.position = m_clickPosition;
    data.time = m_clickTime;
    data.color = m_clickColor;
    return data;
}

VideoCaptureSourceWithCursor::GlobalEventListener::KeyStrokeData
VideoCaptureSourceWithCursor::GlobalEventListener::GetKeyStroke() const
{
    boost::lock_guard<boost::mutex> lock(m_lock);
    // Returned by value, so the caller's copy is unaffected by later events.
    return m_keyStroke;
}

// ---- the source ----

VideoCaptureSourceWithCursor::VideoCaptureSourceWithCursor(boost::intrusive_ptr<IVideoCaptureSource> source)
    : m_source(source)
    , m_cursorProvider(std::make_unique<CursorProvider>())
{
    // Defaults in B, G, R, A order: red for the left button, blue for the right and green for the
    // middle.
    SetBgra(m_leftClickColor, 0, 0, 255, 255);
    SetBgra(m_rightClickColor, 255, 0, 0, 255);
    SetBgra(m_middleClickColor, 0, 255, 0, 255);
    // The listener points at the click colours: set them first.
    m_listener = std::make_unique<GlobalEventListener>(this);
    // The ring table is built once per process; later instances find it filled.
    FillCircleCoordFrames();
}

VideoCaptureSourceWithCursor::~VideoCaptureSourceWithCursor()
{
    // The listener goes first, so no callback reaches the owner's colours while the other members
    // are destroyed.
    m_listener.reset();
}

long long VideoCaptureSourceWithCursor::GetDuration() const
{
    return m_source->GetDuration();
}

long long VideoCaptureSourceWithCursor::GetPosition()
{
    return m_source->GetPosition();
}

boost::intrusive_ptr<Zolvex::Proc::IData> VideoCaptureSourceWithCursor::ReadStream()
{
    return Read();
}

void VideoCaptureSourceWithCursor::RequestSeek(long long position, boost::intrusive_ptr<Zolvex::Proc::IStream> stream)
{
    m_source->RequestSeek(position, stream);
}

void VideoCaptureSourceWithCursor::DoSeek()
{
    m_source->DoSeek();
}

bool VideoCaptureSourceWithCursor::GetSeekResult()
{
    return m_source->GetSeekResult();
}

// Reports no counters of its own, not even the source's.
Zolvex::Core::Property VideoCaptureSourceWithCursor::GetStatistic() const
{
    Zolvex::Core::Property root = Zolvex::Core::GetRootItem();
    root.Add(Zolvex::Core::MakeStatistics("GetStatistic", 0, 0));
    return root;
}

boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> VideoCaptureSourceWithCursor::GetFormatCodec() const
{
    return m_source->GetFormatCodec();
}

QRect VideoCaptureSourceWithCursor::GetCapturingRect()
{
    return m_source->GetCapturingRect();
}

void VideoCaptureSourceWithCursor::StartCapture()
{
    // The cursor highlight and click rings are drawn only together with the cursor. Keystroke
    // captions do not depend on it.
    m_effects = 0;
    if (m_settings.showCursor) {
        m_effects |= EffectCursor;
        if (m_settings.highlightCursor)
            m_effects |= EffectHighlightCursor;
        if (m_settings.highlightClicks)
            m_effects |= EffectHighlightClicks;
    }
    if (m_settings.recordKeystrokes)
        m_effects |= EffectShowKeys;
    VLOG(30) << "VideoCaptureSourceWithCursor::StartCapture() ...\n"
             << "    SHOW CURSOR: " << (m_settings.showCursor ? 1 : 0) << "\n"
             << "    HIGHLIGHT CURSOR: " << (m_settings.highlightCursor ? 1 : 0) << "\n"
             << "    HIGHLIGHT CLICKS: " << (m_settings.highlightClicks ? 1 : 0) << "\n"
             << "    CLICK SOUNDS: " << (m_settings.useClickSounds ? 1 : 0) << "\n"
             << "    RECORD KEYSTROKES: " << (m_settings.recordKeystrokes ? 1 : 0);
    m_source->StartCapture();
}

void VideoCaptureSourceWithCursor::PauseCapture()
{
    m_source->PauseCapture();
}

void VideoCaptureSourceWithCursor::ResumeCapture()
{
    m_source->ResumeCapture();
}

void VideoCaptureSourceWithCursor::StopCapture()
{
    m_source->StopCapture();
}

bool VideoCaptureSourceWithCursor::IsCapturing() const
{
    return m_source->IsCapturing();
}

SteadyTime VideoCaptureSourceWithCursor::GetCaptureStartTime() const
{
    return m_source->GetCaptureStartTime();
}

void VideoCaptureSourceWithCursor::SetCaptureStartTime(const SteadyTime& time)
{
    m_source->SetCaptureStartTime(time);
}

DeviceTypeId VideoCaptureSourceWithCursor::GetDeviceType() const
{
    return m_source->GetDeviceType();
}

void VideoCaptureSourceWithCursor::SetSettings(const CaptureSettings& settings, const Provider& provider)
{
    m_settings = settings;
    m_provider = provider;

    unsigned char highlightColor[4];
    ToBgra(settings.highlightCursorColor, highlightColor);
    // A negative size counts as zero, which turns the highlight off in Read.
    m_highlightSize = std::max(0, settings.highlightCursorSize);
    // Holds size × size B, G, R, A pixels, zeroed before the circle is drawn: a size of 40 gives
    // 6400 bytes.
    m_highlight.assign(static_cast<size_t>(m_highlightSize) * m_highlightSize * 4, 0);
    // Read blends this buffer as premultiplied pixels with BlendBGRAPremult.
    Zolvex::Util::ImageGenerator::FillCircleWithAlphaGradientCubic(m_highlight.data(), m_highlightSize,
                                                                   m_highlightSize, highlightColor);
    // Unset colours keep the defaults.
    if (settings.highlightClicksColorLeft.isValid())
        ToBgra(settings.highlightClicksColorLeft, m_leftClickColor);
    if (settings.highlightClicksColorRight.isValid())
        ToBgra(settings.highlightClicksColorRight, m_rightClickColor);

    // The source gets the same settings the effects were built from.
    m_source->SetSettings(m_settings, m_provider);
}

void VideoCaptureSourceWithCursor::SetQueuedInterval(long long interval)
{
    m_source->SetQueuedInterval(interval);
}

double VideoCaptureSourceWithCursor::GetAverageNumReadsPerSecond() const
{
    return m_source->GetAverageNumReadsPerSecond();
}

void VideoCaptureSourceWithCursor::SetTiming(boost::shared_ptr<CaptureTiming> timing)
{
    // Kept here and passed on, so the wrapper and the source share one timing.
    IVideoCaptureSource::SetTiming(timing);
    m_source->SetTiming(timing);
}

QColor VideoCaptureSourceWithCursor::GetEffectShowKeysTextColor() const
{
    return m_showKeys.textColor;
}

void VideoCaptureSourceWithCursor::SetEffectShowKeysTextColor(const QColor& color)
{
    m_showKeys.textColor = color;
}

QFont VideoCaptureSourceWithCursor::GetEffectShowKeysFont() const
{
    return m_showKeys.font;
}

void VideoCaptureSourceWithCursor::SetEffectShowKeysFont(const QFont& font)
{
    m_showKeys.font = font;
}

bool VideoCaptureSourceWithCursor::GetEffectShowKeysAsNative() const
{
    // Any format other than native text counts as portable.
    return m_showKeys.format == QKeySequence::NativeText;
}

void VideoCaptureSourceWithCursor::SetEffectShowKeysAsNative(bool native)
{
    m_showKeys.format = native ? QKeySequence::NativeText : QKeySequence::PortableText;
}

int VideoCaptureSourceWithCursor::GetEffectShowKeysVisibleTime() const
{
    return m_showKeys.visibleTime;
}

void VideoCaptureSourceWithCursor::SetEffectShowKeysVisibleTime(int ms)
{
    m_showKeys.visibleTime = ms;
}

int VideoCaptureSourceWithCursor::GetEffectShowKeysFadeOutTime() const
{
    return m_showKeys.fadeOutTime;
}

void VideoCaptureSourceWithCursor::SetEffectShowKeysFadeOutTime(int ms)
{
    m_showKeys.fadeOutTime = ms;
}

// Both times are in milliseconds and apply from the next frame drawn.
void VideoCaptureSourceWithCursor::SetEffectShowKeysTiming(int visibleTime, int fadeOutTime)
{
    m_showKeys.visibleTime = visibleTime;
    m_showKeys.fadeOutTime = fadeOutTime;
}

boost::intrusive_ptr<Zolvex::Proc::IDataVideo> VideoCaptureSourceWithCursor::Read()
{
    // Each trace flag is cleared after its first use, so its messages appear for one read at most.
    if (m_traceRead)
        VLOG(30) << "VideoCaptureSourceWithCursor::Read() BEFORE READING";
    // A source that is not capturing yields null without being read.
    if (!m_source->IsCapturing()) {
        if (m_traceRead)
            VLOG(30) << "VideoCaptureSourceWithCursor::Read() NOT IS CAPTURING";
        return nullptr;
    }
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame = m_source->Read();
    if (!frame) {
        if (m_traceRead)
            VLOG(30) << "VideoCaptureSourceWithCursor::Read() CAPTURE SOURCE RETURNS NULL";
        return nullptr;
    }
    // Click and key ages count from now, not from the frame's time stamp.
    const SteadyTime now = SteadyTime::Now();
    const int width = frame->GetWidth();
    const int height = frame->GetHeight();
    const int rowLength = frame->GetRowLength();

    if (m_effects & EffectCursor) {
        // The screen position of frame pixel (0, 0), fetched on every read.
        const QRect rect = m_source->GetCapturingRect();
        if (m_traceCursor)
            VLOG(30) << "VideoCaptureSourceWithCursor::Read() BEFORE DRAWING CURSOR";
        const CursorProvider::Result cursor = m_cursorProvider->DrawCursor(frame, rect);
        if (m_traceCursor)
            VLOG(30) << "VideoCaptureSourceWithCursor::Read() AFTER DRAWING CURSOR";
        m_traceCursor = false;
        // The mouse position in frame coordinates.
        const QPoint relative = cursor.position - rect.topLeft();

        if ((m_effects & EffectHighlightCursor) && m_highlightSize > 0) {
            // Centres the disc on the mouse: a size of 41 gives a half of 20, so the disc spans 20
            // pixels on each side of the pointer.
            const int half = static_cast<int>(m_highlightSize * 0.5);
            const QRect dstRect(relative.x() - half, relative.y() - half, m_highlightSize, m_highlightSize);
            if (m_traceHighlight)
                VLOG(30) << "VideoCaptureSourceWithCursor::Read() BEFORE BLENDING CURSOR HIGHLIGHTING ...\n"
                         << BlitTrace{frame->GetData(), width, height, rowLength * 4, dstRect, m_highlight.data(),
                                      m_highlightSize, m_highlightSize, m_highlightSize * 4};
            Zolvex::Util::BlitImage<4>(Zolvex::Util::BlendBGRAPremult(), frame->GetData(), QSize(width, height),
                                       rowLength * 4, dstRect, m_highlight.data(),
                                       QSize(m_highlightSize, m_highlightSize), m_highlightSize * 4,
                                       QRect(0, 0, m_highlightSize, m_highlightSize));
            if (m_traceHighlight)
                VLOG(30) << "VideoCaptureSourceWithCursor::Read() AFTER BLENDING CURSOR HIGHLIGHTING";
            m_traceHighlight = false;
        }

        if (m_effects & EffectHighlightClicks) {
            if (m_traceClicks)
                VLOG(30) << "VideoCaptureSourceWithCursor::Read() BEFORE HIGHLIGHTING CLICKS";
            // Drawn after the cursor and highlight, so the ring lies on top of them.
            DrawClickRing(*frame, rect, now);
            if (m_traceClicks)
                VLOG(30) << "VideoCaptureSourceWithCursor::Read() AFTER HIGHLIGHTING CLICKS";
            m_traceClicks = false;
        }
    }

    // Drawn last, over all other effects, and whether or not the cursor is shown.
    if (m_effects & EffectShowKeys)
        DrawKeyStroke(*frame, now);

    if (m_traceRead)
        VLOG(30) << "VideoCaptureSourceWithCursor::Read() ...\n"
                 << "    VIDEO DATA: " << static_cast<const void*>(frame.get());
    m_traceRead = false;
    return frame;
}

void VideoCaptureSourceWithCursor::DrawClickRing(Zolvex::Proc::IDataVideo& frame, const QRect& rect,
                                                 const SteadyTime& now)
{
    // A copy taken under the listener's lock; the listener may overwrite it meanwhile.
    const GlobalEventListener::ClickData click = m_listener->GetLastClickData();
    const SteadyTime start = GetCaptureStartTime();
    // Clicks before the capture started (the record button's) never show.
    if (!click.color || !click.time || !start || (click.time - start).Microseconds() <= 0)
        return;
    // Age in milliseconds. A click stamped after now, or older than 250 ms, draws nothing.
    const long long age = (now - click.time).Milliseconds();
    if (age < 0 || age > kClickRingMs)
        return;
    const CircleFrames& rings = CircleCoordFrames();
    // The age picks the ring: 125 ms gives ring 30, while exactly 250 ms gives 60, past the table,
    // so nothing is drawn.
    const auto index = static_cast<size_t>(double(age) / double(kClickRingMs) * 60.0);
    if (index >= rings.size())
        return;

    uint8_t* pixels = frame.GetData();
    const int width = frame.GetWidth();
    const int height = frame.GetHeight();
    const int rowLength = frame.GetRowLength();
    // The click centre in frame coordinates.
    const int cx = click.position.x() - rect.left();
    const int cy = click.position.y() - rect.top();
    for (const QPoint& p : rings[index]) {
        const int x = cx + p.x();
        const int y = cy + p.y();
        // Within the visible width: row padding is no part of the picture.
        if (x < 0 || x >= width || y < 0 || y >= height)
            continue;
        // Rows are rowLength pixels of four bytes each.
        uint8_t* px = pixels + (static_cast<long>(y) * rowLength + x) * 4;
        // Ring pixels are overwritten, not blended. The alpha byte is left as it was.
        px[0] = click.color[0];
        px[1] = click.color[1];
        px[2] = click.color[2];
    }
}

// Caption opacity on the 0 to 256 scale of BlendBGRAPremultFade: full up to visibleTime, then
// falling to 0 over fadeOutTime. With 1000 and 100, an age of 1050 ms gives 128.
int VideoCaptureSourceWithCursor::KeyStrokeFade(long long elapsedMs, int visibleTime, int fadeOutTime)
{
    if (elapsedMs <= visibleTime)
        return 256;
    // Without a fade-out time, the caption vanishes as soon as its visible time is over.
    if (fadeOutTime <= 0)
        return 0;
    const int fade = static_cast<int>((1.0f - float(elapsedMs - visibleTime) / float(fadeOutTime)) * 256.0f);
    // A key held past the fade-out has faded out, not turned negative.
    return std::max(0, std::min(256, fade));
}

void VideoCaptureSourceWithCursor::DrawKeyStroke(Zolvex::Proc::IDataVideo& frame, const SteadyTime& now)
{
    const GlobalEventListener::KeyStrokeData key = m_listener->GetKeyStroke();
    // A null time means no key or modified click has been seen yet.
    if (!key.time)
        return;
    const long long elapsed = (now - key.time).Milliseconds();
    // Returns early for a released stroke past its visible and fade-out times. A held key counts
    // from its press and fades the same way through KeyStrokeFade.
    if (!key.pressed && elapsed > static_cast<long long>(m_showKeys.visibleTime) + m_showKeys.fadeOutTime)
        return;
    const int fade = KeyStrokeFade(elapsed, m_showKeys.visibleTime, m_showKeys.fadeOutTime);
    // Nothing to see; the blend would still darken the frame a little.
    if (fade <= 0)
        return;
    // The caption is looked up and drawn from the key sequence only.
    const QImage image = GetImageForKeySequence(key.text, key.keys, m_showKeys);
    if (image.isNull())
        return;

    const int width = frame.GetWidth();
    const int height = frame.GetHeight();
    const int stride = frame.GetRowLength() * 4;
    // Bottom-left corner, 20 pixels in from both edges: a caption 100 pixels tall on a 1080-row
    // frame starts at row 960. BlitImage clips a caption too large for the frame.
    const QRect dstRect(kCaptionMargin, height - image.height() - kCaptionMargin, image.width(), image.height());
    if (m_traceKeys)
        VLOG(30) << "VideoCaptureSourceWithCursor::Read() BEFORE BLENDING KEYSTROKE ...\n"
                 << BlitTrace{frame.GetData(), width, height, stride, dstRect, image.constBits(), image.width(),
                              image.height(), image.width() * 4};
    // The frame's stride comes from its row length, the caption's from its own bytes per line.
    Zolvex::Util::BlitImage<4>(Zolvex::Util::BlendBGRAPremultFade(fade), frame.GetData(), QSize(width, height),
                               stride, dstRect, image.constBits(), image.size(), image.bytesPerLine(),
                               QRect(0, 0, image.width(), image.height()));
    if (m_traceKeys)
        VLOG(30) << "VideoCaptureSourceWithCursor::Read() AFTER BLENDING KEYSTROKE";
    m_traceKeys = false;
}

QImage VideoCaptureSourceWithCursor::GetImageForKeySequence(const QString&, const QKeySequence& keys,
                                                             const EffectShowKeysData& style)
{
    // The capture thread reads while another recording's thread may insert:
    // every lookup takes the lock.
    boost::lock_guard<boost::mutex> lock(mutex());
    auto& cache = images();
    const auto found = cache.constFind(keys);
    // A cached caption is reused whatever style it was drawn with, so a later change of font or
    // colours does not redraw it.
    if (found != cache.constEnd() && !found->isNull())
        return *found;

    QStaticText caption(keys.toString(style.format));
    caption.prepare(QTransform(), style.font);
    const QSizeF size = caption.size();
    // Leaves 18 pixels around the text on each side: text measuring 60 × 22 gives a 96 × 58 image.
    QImage image(static_cast<int>(size.width() + 36), static_cast<int>(size.height() + 36),
                 QImage::Format_ARGB32_Premultiplied);
    // Transparent outside the box, so BlitImage skips those pixels.
    image.fill(0);
    {
        // The painter is scoped so it finishes before the image is cached and returned.
        QPainter painter(&image);
        painter.setBrush(QBrush(style.backgroundColor, Qt::SolidPattern));
        painter.setPen(QPen(QBrush(style.borderColor), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Inset by 2 pixels so the 2-pixel border stays inside the image.
        const QRect box(2, 2, image.width() - 4, image.height() - 4);
        painter.drawRects(&box, 1);
        painter.setPen(style.textColor);
        painter.setFont(style.font);
        // Placed at the 18-pixel margin that the image size allowed for.
        painter.drawStaticText(18, 18, caption);
    }
    // Also replaces a null entry that the lookup passed over.
    cache.insert(keys, image);
    return image;
}

} // namespace Pindrel
} // namespace Zolvex
