/*
 * Keeps the area mode and routes each call to the window that fits it. The constructor builds one
 * publisher shared by the select and modify windows, the provider lister and all three windows;
 * SetVisible shows only the window of the current mode. Calls that make no sense in a mode throw
 * std::logic_error through ThrowAreaError. Changing the mode takes a modal block guard while
 * selecting and pauses or resumes the highlight frame. Every geometry check, whatever the mode,
 * goes to the modify window.
 */
#include "UI/Area/SelectAreaManager.h"

#include "ApplicationController/IMainController.h"
#include "Settings/Capture/CaptureSourceProvidersController.h"
#include "UI/Area/HighlightAreaWindow.h"
#include "UI/Area/ModifyAreaWindow.h"
#include "UI/Area/SelectAreaWindow.h"
#include "UI/Area/SelectionNotifications.h"

#include <Zolvex/Exception>

#include <QObject>

#include <boost/current_function.hpp>
#include <boost/throw_exception.hpp>
#include <glog/logging.h>

#include <cstdlib>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

namespace {

// [[noreturn]] lets the functions that end in these macros return nothing after them; the
// exception carries the caller's file, line and function.
[[noreturn]] void ThrowAreaError(const char* text, const char* function, const char* file, int line)
{
    boost::throw_exception(Zolvex::AddStack(std::logic_error(text)), boost::source_location(file, line, function));
}

// Macros, so that __FILE__, __LINE__ and the function name are those of the call site.
#define ZV_NOT_SUPPORTED() ThrowAreaError("Not supported operation for area window", BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)
#define ZV_INVALID_MODE() ThrowAreaError("Invalidd area type", BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)

// An enum class does not stream, so modes are logged as numbers.
int N(SelectAreaManager::AreaMode mode)
{
    return static_cast<int>(mode);
}

bool IsRecordingMode(SelectAreaManager::AreaMode mode)
{
    // The three modes in which the highlight frame is the window in use.
    return mode == SelectAreaManager::AreaMode::Prepare || mode == SelectAreaManager::AreaMode::Recording ||
           mode == SelectAreaManager::AreaMode::Paused;
}

} // namespace

// Members start in their declared order, so m_publisher and m_lister exist before the windows take
// them. The windows get no parent and are deleted by hand in the destructor. The highlight window
// gets an empty provider pointer.
SelectAreaManager::SelectAreaManager(IMainController& controller)
    : m_controller(controller),
      m_mode(AreaMode::Modify),
      m_publisher(new SelectedAreaNotificationPublisher),
      m_lister(new CaptureSourceProvidersController(controller.GetBundlePath())),
      m_selectWindow(new SelectAreaWindow(m_lister, m_publisher, nullptr)),
      m_modifyWindow(new ModifyAreaWindow(m_publisher, nullptr)),
      m_highlightWindow(new HighlightAreaWindow(boost::shared_ptr<ICaptureRectProvider>()))
{
}

SelectAreaManager::~SelectAreaManager()
{
    // The guard goes first, then the windows, whose destructors unregister from the publisher,
    // which is released last.
    m_modalBlockGuard.reset();
    delete m_highlightWindow;
    delete m_modifyWindow;
    delete m_selectWindow;
    m_lister.reset();
    m_publisher.reset();
}

void SelectAreaManager::SetCurrentAreaMode(AreaMode mode)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": mode=" << N(mode) << ", currentMode=" << N(m_mode);
    // The same mode again changes nothing: no re-show and no change to the blinking.
    if (mode == m_mode)
        return;
    m_mode = mode;
    // The guard lives exactly as long as the mode is Select; any other mode releases it.
    if (mode == AreaMode::Select)
        m_modalBlockGuard = m_controller.GetActionController().CreateModalBlockGuard();
    else
        m_modalBlockGuard.reset();
    const bool wasVisible = IsVisible();
    // Re-applies the current visibility under the new mode: when the modify window was up and the
    // mode becomes Prepare, it is hidden and the highlight frame is shown.
    SetVisible(wasVisible);
    switch (mode) {
    case AreaMode::Paused:
        m_highlightWindow->OnPause();
        break;
    case AreaMode::Recording:
        m_highlightWindow->OnResume();
        break;
    case AreaMode::Prepare:
        m_highlightWindow->OnPause();
        // IsVisible is read again after SetVisible, so the frame is hidden and shown again only
        // when it is up.
        if (IsVisible()) {
            m_highlightWindow->hide();
            m_highlightWindow->show();
        }
        break;
    default:
        break;
    }
}

void SelectAreaManager::SetVisible(bool visible)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": visible=" << (visible ? 1 : 0) << ", currentMode=" << N(m_mode);
    // Each mode hides the other windows and gives its own the requested visibility; an unknown
    // value hides all three.
    switch (m_mode) {
    case AreaMode::Select:
        m_modifyWindow->setVisible(false);
        m_highlightWindow->hide();
        m_selectWindow->setVisible(visible);
        break;
    case AreaMode::Modify:
        m_selectWindow->setVisible(false);
        m_highlightWindow->hide();
        m_modifyWindow->setVisible(visible);
        break;
    case AreaMode::Prepare:
    case AreaMode::Recording:
    case AreaMode::Paused:
        m_selectWindow->setVisible(false);
        m_modifyWindow->setVisible(false);
        if (visible)
            m_highlightWindow->show();
        else
            m_highlightWindow->hide();
        break;
    default:
        m_selectWindow->setVisible(false);
        m_modifyWindow->setVisible(false);
        m_highlightWindow->hide();
        break;
    }
}

bool SelectAreaManager::IsVisible() const
{
    return m_selectWindow->isVisible() || m_modifyWindow->isVisible() || m_highlightWindow->IsShown();
}

void SelectAreaManager::Raise()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": currentMode=" << N(m_mode);
    // In Select as in Modify it is the modify window that is raised; recording modes only log an
    // error.
    if (m_mode == AreaMode::Select || m_mode == AreaMode::Modify)
        m_modifyWindow->raise();
    else if (IsRecordingMode(m_mode))
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": Can not raise highlight area";
}

void SelectAreaManager::SetAlwaysOnTop(AreaMode mode, bool onTop)
{
    // Goes by the mode argument, not m_mode, so a window that is not up can be set too.
    if (mode == AreaMode::Select)
        m_selectWindow->SetAlwaysOnTop(onTop);
    else if (mode == AreaMode::Modify)
        m_modifyWindow->SetAlwaysOnTop(onTop);
    else if (IsRecordingMode(mode))
        m_highlightWindow->SetAlwaysOnTop(onTop);
}

QRect SelectAreaManager::SelectedArea() const
{
    if (m_mode == AreaMode::Select)
        return m_selectWindow->SelectedArea();
    if (m_mode == AreaMode::Modify)
        return m_modifyWindow->SelectedArea();
    // Recording modes throw "not supported"; any other unknown value throws the invalid-mode
    // error.
    if (IsRecordingMode(m_mode))
        ZV_NOT_SUPPORTED();
    ZV_INVALID_MODE();
}

void SelectAreaManager::SetSelectedArea(const QRect& area)
{
    // Logs right minus left and bottom minus top, one less than QRect's size: a 100x50 area at the
    // origin logs as 0:0,99x49.
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": area=" << area.top() << ":" << area.left() << ","
              << (area.right() - area.left()) << "x" << (area.bottom() - area.top()) << ", currentMode=" << N(m_mode);
    // SelectArea's result is dropped, so an area that does not fit leaves the old one in place
    // without an error; unknown modes are ignored.
    if (m_mode == AreaMode::Modify)
        m_modifyWindow->SelectArea(area);
    else if (m_mode == AreaMode::Select || IsRecordingMode(m_mode))
        ZV_NOT_SUPPORTED();
}

void SelectAreaManager::ShiftArea(int dx, int dy)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": dx=" << dx << ", dy=" << dy;
    // Moving every edge by the same amounts shifts the area: (5, -3) moves it 5 right and 3 up,
    // size kept.
    AdjustedArea(dx, dy, dx, dy);
}

void SelectAreaManager::AdjustedArea(int left, int top, int right, int bottom)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": left=" << left << ", top=" << top << ", right=" << right
              << ", bottom=" << bottom;
    // Outside Modify, SelectedArea or SetSelectedArea throws.
    SetSelectedArea(SelectedArea().adjusted(left, top, right, bottom));
}

void SelectAreaManager::ResizeArea(int width, int height)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": width=" << width << ", height=" << height;
    const QRect a = SelectedArea();
    const int dW = width - a.width(), dH = height - a.height();
    // First try: same top-left corner, new size.
    QRect c(a.left(), a.top(), width, height);
    if (ItIsPossibleSelectArea(c)) {
        SetSelectedArea(c);
        return;
    }
    int R = -1, B = -1;
    bool first = true;
    // R and B come from the first screen piece of the candidate, then from any later piece that
    // ends further left (width changed) or higher (height changed).
    for (const QRect& piece : GetUnionScreensRegion().intersected(QRegion(c))) {
        if (first) {
            R = piece.right();
            B = piece.bottom();
            first = false;
            continue;
        }
        if (dW != 0) {
            if (piece.right() < R) {
                R = piece.right();
                B = piece.bottom();
            }
            if (dH != 0 && piece.bottom() < B) {
                R = piece.right();
                B = piece.bottom();
            }
        } else if (dH != 0 && piece.bottom() < B) {
            R = piece.right();
            B = piece.bottom();
        }
    }
    QRect result;
    // Worked case: one screen 0 to 1919, area 1700 to 1799, new width 300. The candidate ends at
    // 1999, so d is 80 and its right becomes 1919; n is 200 + 1799 - 1919 = 80, and the last
    // fitting left is 1620, giving width 300 again.
    if (dW != 0) {
        const int d = std::abs(R - c.right());
        if (d > 0) {
            c.setRight(c.right() - d);
            const int n = std::abs(dW) + a.right() - R;
            // Later fitting candidates overwrite earlier ones, so the one grown furthest left or
            // up wins.
            for (int k = 1; k <= n; ++k) {
                QRect t = c;
                t.setLeft(c.left() - k);
                if (ItIsPossibleSelectArea(t))
                    result = t;
            }
        }
    }
    if (dH != 0) {
        const int e = std::abs(B - c.bottom());
        if (e > 0) {
            c.setBottom(c.bottom() - e);
            const int n = std::abs(dH) + a.bottom() - B;
            for (int k = 1; k <= n; ++k) {
                QRect t = c;
                t.setTop(c.top() - k);
                if (ItIsPossibleSelectArea(t))
                    result = t;
            }
        }
    }
    // A default QRect has its right before its left, so it fails here when nothing fit; the
    // clipped candidate is then used only if it fits.
    if (result.left() <= result.right() && result.top() <= result.bottom())
        SetSelectedArea(result);
    else if (c.left() <= c.right() && c.top() <= c.bottom() && ItIsPossibleSelectArea(c))
        SetSelectedArea(c);
}

bool SelectAreaManager::ItIsPossibleSelectArea(const QRect& area) const
{
    // Delegated to the modify window in every mode, so the same minimum and screen rules apply.
    return m_modifyWindow->ItIsPossibleSelectArea(area);
}

QRegion SelectAreaManager::GetUnionScreensRegion() const
{
    return m_modifyWindow->GetUnionScreensRegion();
}

void SelectAreaManager::SetVideoProvider(const Provider& provider)
{
    // Select and Modify pass the provider on; recording modes throw; unknown modes do nothing.
    if (m_mode == AreaMode::Select)
        m_selectWindow->SetVideoProvider(provider);
    else if (m_mode == AreaMode::Modify)
        m_modifyWindow->SetVideoProvider(provider);
    else if (IsRecordingMode(m_mode))
        ZV_NOT_SUPPORTED();
}

void SelectAreaManager::SetCurrentVideoProvider(const Provider& provider)
{
    // The reverse of SetVideoProvider: only recording modes reach the highlight frame.
    if (IsRecordingMode(m_mode))
        m_highlightWindow->SetCurrentVideoProvider(provider);
    else if (m_mode == AreaMode::Select || m_mode == AreaMode::Modify)
        ZV_NOT_SUPPORTED();
}

void SelectAreaManager::RegisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber)
{
    // The same publisher both windows registered with, so outside subscribers see their changes
    // too.
    m_publisher->RegisterNotificationSubscriber(subscriber);
}

void SelectAreaManager::UnregisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber)
{
    m_publisher->UnregisterNotificationSubscriber(subscriber);
}

void SelectAreaManager::NotifySelectedAreaChanged(ISelectionAreaNotificationSubscriber* sender, QRect area)
{
    m_publisher->NotifySelectedAreaChanged(sender, area);
}

QRect SelectAreaManager::GetDesktopRect() const
{
    // Taken from the modify window whatever the mode.
    return m_modifyWindow->GetDesktopRect();
}

CaptureSourceProvidersController* SelectAreaManager::GetCaptureSourceProvidersController()
{
    return m_lister.get();
}

QPoint SelectAreaManager::MapFromGlobal(const QPoint& point) const
{
    if (m_mode == AreaMode::Modify)
        return m_modifyWindow->mapFromGlobal(point);
    if (m_mode == AreaMode::Select || IsRecordingMode(m_mode))
        ZV_NOT_SUPPORTED();
    ZV_INVALID_MODE();
}

void SelectAreaManager::SetMainWindow(MainWindow* window)
{
    // Only the modify window gets it, for the focus and activation hand-off.
    m_modifyWindow->SetMainWindow(window);
}

void SelectAreaManager::ConnectDesktopAreaChanged(QObject* receiver, const char* slot)
{
    // "2DesktopAreaChanged()" is the text the SIGNAL macro yields; the slot must likewise be a
    // SLOT-style string.
    QObject::connect(m_modifyWindow, "2DesktopAreaChanged()", receiver, slot, Qt::AutoConnection);
}

} // namespace Pindrel
} // namespace Zolvex
