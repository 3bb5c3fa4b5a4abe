// Owns the three on-screen windows that show the capture area and decides
// which of them is up, by area mode: the selection window while the user
// picks a target, the modification window while the area is adjusted, the
// highlight frame from the countdown until the recording stops. The one
// entry point through which the controller and the capture panel reach them.
#pragma once

#include "ApplicationController/ActionController.h"
#include "Core/Provider.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <boost/shared_ptr.hpp>

class QObject;

namespace Zolvex {
namespace Pindrel {

class CaptureSourceProvidersController;
class HighlightAreaWindow;
class IMainController;
class ISelectionAreaNotificationSubscriber;
class MainWindow;
class ModifyAreaWindow;
class SelectAreaWindow;
class SelectedAreaNotificationPublisher;

class SelectAreaManager
{
public:
    enum class AreaMode
    {
        Select = 0,
        Modify = 1,
        Prepare = 2,
        Recording = 3,
        Paused = 4,
    };

    explicit SelectAreaManager(IMainController& controller);
    ~SelectAreaManager();
    SelectAreaManager(const SelectAreaManager&) = delete;
    SelectAreaManager& operator=(const SelectAreaManager&) = delete;

    AreaMode CurrentAreaMode() const { return m_mode; }
    void SetCurrentAreaMode(AreaMode mode);
    void SetVisible(bool visible);
    bool IsVisible() const;
    void Raise();
    void SetAlwaysOnTop(AreaMode mode, bool onTop);

    // Operations that make no sense in the current mode throw
    // std::logic_error.
    QRect SelectedArea() const;
    void SetSelectedArea(const QRect& area);
    void ShiftArea(int dx, int dy);
    void AdjustedArea(int left, int top, int right, int bottom);
    // Keeps the top-left corner where the screens allow, else grows the area
    // to the left or upwards.
    void ResizeArea(int width, int height);
    bool ItIsPossibleSelectArea(const QRect& area) const;
    QRegion GetUnionScreensRegion() const;
    void SetVideoProvider(const Provider& provider);
    void SetCurrentVideoProvider(const Provider& provider);

    void RegisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber);
    void UnregisterNotificationSubscriber(ISelectionAreaNotificationSubscriber* subscriber);
    void NotifySelectedAreaChanged(ISelectionAreaNotificationSubscriber* sender, QRect area);

    QRect GetDesktopRect() const;
    CaptureSourceProvidersController* GetCaptureSourceProvidersController();
    QPoint MapFromGlobal(const QPoint& point) const;
    void SetMainWindow(MainWindow* window);
    void ConnectDesktopAreaChanged(QObject* receiver, const char* slot);

    // The windows themselves, for tests and the screenshot command.
    SelectAreaWindow* GetSelectWindow() const { return m_selectWindow; }
    ModifyAreaWindow* GetModifyWindow() const { return m_modifyWindow; }
    HighlightAreaWindow* GetHighlightWindow() const { return m_highlightWindow; }

private:
    IMainController& m_controller;
    AreaMode m_mode;
    boost::shared_ptr<SelectedAreaNotificationPublisher> m_publisher;
    boost::shared_ptr<CaptureSourceProvidersController> m_lister;
    SelectAreaWindow* m_selectWindow;
    ModifyAreaWindow* m_modifyWindow;
    HighlightAreaWindow* m_highlightWindow;
    boost::shared_ptr<ActionController::StateGuard> m_modalBlockGuard;
};

} // namespace Pindrel
} // namespace Zolvex
