/*
 * Grabs the desktop for a monitor or a followed window on the capture thread, while the GUI thread
 * starts, stops and configures the source. Everything both threads touch is kept under m_mutex,
 * and the slow calls (the rectangle function, the sleep, the grab) run outside it on copies.
 * SetSettings must supply a frame rate before Read runs. StartCapture seeds the start and
 * last-grab times, and each Read then paces itself to the frame rate, picks the rectangle, grabs,
 * and stamps the frame with the last grab time less the start time. StopCapture makes pending and
 * later Reads return null.
 */
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"

#include "Core/PindrelException.h"
#include "Platforms/X11/Utils/PlatformUtils.h"

#include <Desktop/Desktop.h>
#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Core/Statistics>

#include <QCoreApplication>
#include <boost/format.hpp>
#include <boost/thread/thread.hpp>
#include <boost/throw_exception.hpp>
#include <glog/logging.h>

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

namespace {

const size_t kMaxDisplays = 20;

// The default pacing wait; boost's sleep_for is an interruption point of the capture thread.
void SleepOnCaptureThread(long long us)
{
    boost::this_thread::sleep_for(boost::chrono::microseconds(us));
}

} // namespace

MacPindrelSource::MacPindrelSource()
    : m_sleep(SleepOnCaptureThread)
{
}

MacPindrelSource::~MacPindrelSource() = default;

long long MacPindrelSource::GetDuration() const
{
    // A live source has no length.
    return 0;
}

long long MacPindrelSource::PositionLocked() const
{
    // Gives 0 while stopped; otherwise the time from the capture start to the start of the latest
    // grab, in microseconds.
    if (!m_capturing)
        return 0;
    return (m_lastGrabTime - m_captureStartTime).Microseconds();
}

long long MacPindrelSource::GetPosition()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return PositionLocked();
}

boost::intrusive_ptr<Zolvex::Proc::IData> MacPindrelSource::ReadStream()
{
    return Read();
}

// Seeking means nothing for a live source: the request is dropped and GetSeekResult reports
// failure.
void MacPindrelSource::RequestSeek(long long, boost::intrusive_ptr<Zolvex::Proc::IStream>) {}

void MacPindrelSource::DoSeek() {}

bool MacPindrelSource::GetSeekResult()
{
    return false;
}

Zolvex::Core::Property MacPindrelSource::GetStatistic() const
{
    Zolvex::Core::Property root = Zolvex::Core::GetRootItem();
    root.Add(Zolvex::Core::MakeStatistics("GetStatistic", 0, 0));
    return root;
}

void MacPindrelSource::Terminate() {}

bool MacPindrelSource::IsTerminated() const
{
    return false;
}

boost::intrusive_ptr<Zolvex::Proc::IDataVideo> MacPindrelSource::Read()
{
    if (m_firstRead)
        VLOG(30) << "MacPindrelSource::Read() BEFORE READING";

    // The GUI thread may stop capture while this runs: work on a copy taken
    // under the lock, and take the new grab time only while still capturing.
    std::function<void(long long)> sleep;
    std::function<QRect()> rectFunction;
    Zolvex::Util::SteadyTime lastGrab;
    double frameRate;
    long long overrun;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_capturing)
            return nullptr;
        sleep = m_sleep;
        rectFunction = m_rectFunction;
        lastGrab = m_lastGrabTime;
        frameRate = m_frameRate;
        overrun = m_sleepOverrun;
    }

    // This check also catches NaN and the 0 that is left when SetSettings was never called.
    if (!(frameRate > 0))
        BOOST_THROW_EXCEPTION(PindrelException() << ErrDescription("Invalid frame rate"));
    // The next grab starts one period after the start of the last one; late
    // grabs do not catch up. What the previous sleep overran (timer slack, a
    // busy machine) is taken off this one, up to half a period, so that small
    // delays do not add up to lost frames.
    const double period = 1000000.0 / frameRate;
    // At 30 fps the period is 33,333 µs. Taken 10,000 µs after the last grab with a 2,000 µs
    // overrun, the wait is 21,333 µs, and an overrun is never counted above 16,666 µs.
    const double wait = period - double((Zolvex::Util::SteadyTime::Now() - lastGrab).Microseconds()) -
                        std::min(double(overrun), period / 2);
    // Stays empty when no wait is needed, and an empty due records no overrun.
    Zolvex::Util::SteadyTime due;
    if (wait > 0) {
        due = Zolvex::Util::SteadyTime::Now() + Zolvex::Util::SteadyTime::Duration::FromMicroseconds(
                                                    static_cast<long long>(wait));
        sleep(static_cast<long long>(wait));
    }
    // Asked outside the lock, because the function may be slow or take its own locks.
    const QRect followed = rectFunction ? rectFunction() : QRect();

    QRect rect;
    uint32_t displayId;
    long long position;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_capturing)
            return nullptr;
        // On the first Read after StartCapture the wait runs about one period from the start, so
        // the first frame is stamped near one period rather than at 0.
        m_lastGrabTime = Zolvex::Util::SteadyTime::Now();
        m_sleepOverrun = due ? std::max<long long>(0, (m_lastGrabTime - due).Microseconds()) : 0;
        position = PositionLocked();
        if (!followed.isEmpty())
            m_captureRect = followed;
        rect = m_captureRect;
        displayId = m_displayId;
    }

    // Made lazily, so the grabber is created on the capture thread that uses it.
    if (!m_grabber)
        m_grabber = std::make_unique<Desktop::ScreenGrabber>();
    boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame;
    // The grabber's own view of the layout: no extra round trip per frame.
    if (m_grabber->MonitorActive(displayId))
        frame = CreateIDataVideoFromScreen(*m_grabber, rect);
    // A followed window that moved between reading its place and the grab
    // would leave the frame showing what was behind it: grab it where it is now.
    for (int retry = 0; frame && rectFunction && retry < 2; ++retry) {
        const QRect now = rectFunction();
        // An empty answer or an unchanged place ends the loop. At most two grabs follow the first
        // one, and a failed grab leaves frame null for the throw below.
        if (now.isEmpty() || now == rect)
            break;
        rect = now;
        frame = CreateIDataVideoFromScreen(*m_grabber, rect);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Written only while capturing, as in the locked block before the grab.
        if (m_capturing)
            m_captureRect = rect;
    }
    if (!frame)
        // The capture thread logs the SDK's description; the engine reads its own.
        BOOST_THROW_EXCEPTION(PindrelException() << ErrDescription("Failed to make screenshot")
                                                 << Zolvex::TagDescription("Failed to make screenshot"));
    // Pixels are one per point here, so the grab already has the
    // rectangle's size and nothing is scaled.
    frame->SetTimestamp(position);

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted under the lock because GetAverageNumReadsPerSecond reads it from other threads.
        ++m_grabCount;
    }
    if (m_firstRead) {
        VLOG(30) << "MacPindrelSource::Read() ...\n"
                 << "    VIDEO DATA: " << static_cast<const void*>(frame.get());
        m_firstRead = false;
    }
    return frame;
}

boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> MacPindrelSource::GetFormatCodec() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    boost::intrusive_ptr<Zolvex::Conf::IFormatCodecVideo> format = Zolvex::Conf::IFormatCodecVideo::Create();
    const QRect& r = m_provider.rect;
    // The corners are inclusive, so right − left + 1 is the width. The frame rate is truncated:
    // 29.97 becomes 29.
    format->InitByPixelAspect(r.right() - r.left() + 1, r.bottom() - r.top() + 1, 1, 1);
    format->SetFrameRate(static_cast<int>(static_cast<unsigned>(m_frameRate)), 1);
    format->SetPixelFormat(AV_PIX_FMT_BGRA);
    return format;
}

QRect MacPindrelSource::GetCapturingRect()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A followed window: where the latest frame was taken.
    if (m_rectFunction && m_capturing)
        return m_captureRect;
    // When no window is followed, or capture is stopped, the provider's rectangle is returned as
    // given.
    return m_provider.rect;
}

void MacPindrelSource::StartCapture()
{
    std::function<QRect()> rectFunction;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        rectFunction = m_rectFunction;
    }
    // Asked before taking the lock for the same reason as in Read; a non-empty answer replaces the
    // provider's rectangle.
    const QRect followed = rectFunction ? rectFunction() : QRect();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capturing = true;
    // Both times are set equal, so the first Read paces a full period from the start.
    m_captureStartTime = m_lastGrabTime = Zolvex::Util::SteadyTime::Now();
    m_grabCount = 0;
    m_sleepOverrun = 0;
    const QRect& r = m_provider.rect;
    // Turns inclusive corners into a width and height: corners (0,0) and (1919,1079) give 1920 by
    // 1080.
    m_captureRect = QRect(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
    if (!followed.isEmpty())
        m_captureRect = followed;
    // Only the low 32 bits of the id name the display.
    m_displayId = static_cast<uint32_t>(m_provider.id & 0xFFFFFFFF);
}

// Pausing does not stop grabbing in this source.
void MacPindrelSource::PauseCapture() {}

void MacPindrelSource::ResumeCapture() {}

void MacPindrelSource::StopCapture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capturing = false;
    // Cleared so that GetCaptureStartTime reads empty once stopped; Read sees m_capturing false at
    // either locked check and returns null.
    m_captureStartTime = Zolvex::Util::SteadyTime();
}

bool MacPindrelSource::IsCapturing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_capturing;
}

Zolvex::Util::SteadyTime MacPindrelSource::GetCaptureStartTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_captureStartTime;
}

void MacPindrelSource::SetCaptureStartTime(const Zolvex::Util::SteadyTime& time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captureStartTime = time;
}

DeviceTypeId MacPindrelSource::GetDeviceType() const
{
    return DEVICE_TYPE_MONITOR;
}

void MacPindrelSource::SetSettings(const CaptureSettings& settings, const Provider& provider)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
    m_provider = provider;
    // The only place m_frameRate is set, and Read needs it above 0.
    m_frameRate = settings.frameRate;
}

double MacPindrelSource::GetAverageNumReadsPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const long long position = PositionLocked();
    // Before any stream time has passed there is nothing to measure.
    if (position <= 0)
        return -1.0;
    // 90 grabs over a position of 3,000,000 µs give 30 reads per second. A stopped source also
    // answers -1, because its position is 0.
    return double(m_grabCount) / (double(position) / 1000000.0);
}

void MacPindrelSource::SetCaptureRectFunction(std::function<QRect()> rect)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rectFunction = rect;
}

void MacPindrelSource::SetSleepFunction(std::function<void(long long)> sleep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty function restores the default wait.
    m_sleep = sleep ? sleep : SleepOnCaptureThread;
}

Provider::List MacPindrelSource::GetAvaliableMonitors()
{
    Provider::List result;
    for (const Desktop::Monitor& m : Desktop::Monitors()) {
        // At most kMaxDisplays entries; any further monitors are left out.
        if (result.size() == kMaxDisplays)
            break;
        Provider p;
        p.type = DEVICE_TYPE_MONITOR;
        p.id = m.id;
        // Falls back to a translated generic name when the monitor has none.
        p.name = !m.name.empty() ? m.name : QCoreApplication::translate("", "Monitor").toUtf8().toStdString();
        p.screenType = 0;
        p.rect = m.bounds;
        p.scale = GetScreenScale(m.id);
        p.windowServerWindow = false;
        result.push_back(p);
    }
    return result;
}

Provider::List MacPindrelSource::GetAvaliableWindows()
{
    Provider::List result;
    const int64_t ownPid = QCoreApplication::applicationPid();
    for (const Desktop::Window& w : Desktop::Windows()) {
        // The recorder's own windows are skipped by process id.
        if (w.ownerPid == ownPid)
            continue;
        int kind = GetWindowType(w.ownerName, w.name);
        // Panels and the desktop background are the system's own windows here.
        if (w.role == Desktop::WindowRole::Dock)
            kind = 2;
        else if (w.role == Desktop::WindowRole::Desktop && kind == 0)
            kind = 1;
        // Kind 2 windows are never listed, and kind 1 marks a window server window.
        if (kind == 2)
            continue;
        Provider p;
        p.type = DEVICE_TYPE_WINDOW;
        p.id = static_cast<int64_t>(w.id);
        // The name is "Owner - [Title]", or the owner alone for a window without a title.
        p.name = w.name.empty() ? w.ownerName : (boost::format("%1% - [%2%]") % w.ownerName % w.name).str();
        p.screenType = 0;
        // Left null because a window's place is read live while recording.
        p.rect = QRect();
        p.scale = 1.0;
        p.windowServerWindow = kind == 1;
        result.push_back(p);
    }
    return result;
}

int MacPindrelSource::GetWindowType(const std::string& ownerName, const std::string& windowName)
{
    if (ownerName == "SystemUIServer")
        return 2;
    // Order matters: the window server's menubar and cursor windows return 2 before its other
    // windows return 1.
    if (ownerName == "Window Server" &&
        (windowName.find("Menubar") != std::string::npos || windowName == "Cursor"))
        return 2;
    if (ownerName == "Dock")
        return 2;
    if (ownerName == "Finder" && windowName.empty())
        return 2;
    if (ownerName == "Window Server")
        return 1;
    return 0;
}

long long MacPindrelSource::GetCurrentDisplayID()
{
    return Desktop::PrimaryMonitorId();
}

} // namespace Pindrel
} // namespace Zolvex
