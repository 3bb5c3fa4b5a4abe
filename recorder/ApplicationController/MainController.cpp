// Construction, destruction and accessors of the main controller.
//
// Plug-in points for the components that come with other work are marked
// "plug-in:"; until then their members stay null and the commands skip them.
#include "ApplicationController/MainController.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/AlertMessage.h"
#include "ApplicationController/FeedbackHandler.h"
#include "ApplicationController/IEditorWindow.h"
#include "ApplicationController/LinksManager.h"
#include "ApplicationController/MainMenuBar.h"
#include "ApplicationController/RecordingNotices.h"
#include "ApplicationController/RecordingOpening.h"
#include "Converter/IConvertationSettingsController.h"
#include "Core/CaptureController.h"
#include "Settings/Capture/CaptureSourceSettingsProvider.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/UserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/CountdownWindow/CountdownWindow.h"
#include "UI/SettingsDialog/SettingsDialog.h"
#include "UI/TrayMenu/CaptureTrayMenu.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Paths.h>
#include <Zolvex/App/UpdateManager.h>
#include <Zolvex/Exception>
#include <Zolvex/Util/MacWindowHelpers.h>

#include <boost/throw_exception.hpp>
#include <glog/logging.h>
#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

namespace {

// Attaches a stack to a std::logic_error and throws it, with the caller's function, file and line
// as its source location. It never returns, so the accessors can dereference right after the
// check.
[[noreturn]] void ThrowNotInitialized(const char* text, const char* function, const char* file, int line)
{
    boost::throw_exception(Zolvex::AddStack(std::logic_error(text)), boost::source_location(file, line, function));
}

// A macro, so that the function, file and line it passes are those of the accessor that uses it,
// not of this helper.
#define ZV_NOT_INITIALIZED(text) ThrowNotInitialized(text, BOOST_CURRENT_FUNCTION, __FILE__, __LINE__)

} // namespace

// Several initialisers feed each other. The main window takes the capture source provider, the
// menu bar takes the main window's QMenuBar, and the action controller takes the menu bar.
// m_globalHotkeyManager(this) already reads the general settings through this, so
// m_userSettingsController must be built before it.
MainController::MainController(EngineFactory engineFactory, EditorWindowFactory editorWindowFactory)
    : m_linksManager(new LinksManager()),
      m_userSettingsController(new UserSettingsController()),
      m_captureSourceSettingsProvider(new CaptureSourceSettingsProvider()),
      m_captureController(nullptr),
      m_editorWindow(nullptr),
      m_editorWindowFactory(editorWindowFactory),
      m_selectAreaManager(new SelectAreaManager(*this)),
      m_mainWindow(new MainWindow(m_captureSourceSettingsProvider, this, nullptr)),
      m_mainMenuBar(new MainMenuBar(m_mainWindow->GetQMenuBar(), this)),
      m_actionController(new ActionController(m_mainMenuBar)),
      m_countdownWindow(nullptr),
      m_captureTrayMenu(new CaptureTrayMenu()),
      m_feedbackHandler(),
      m_dock(),
      m_statisticsHandler(new StatisticsHandler()),
      m_settingsDialog(new SettingsDialog(this, nullptr)),
      m_globalHotkeyManager(this),
      m_activeWindow(nullptr),
      m_screenshotInProgress(false),
      m_screenshotsCount(0),
      m_recordedArea(),
      m_notices(),
      m_forwarder(),
      m_appLocker(),
      m_dorunCommun()
{
    // Safe to call here because m_statisticsHandler was created in the initialiser list; the
    // accessor throws only while it is null.
    GetStatisticsHandler().SetGeneralSettingsController(m_userSettingsController->GetGeneralSettingsController());
    m_selectAreaManager->SetMainWindow(m_mainWindow.get());
    m_settingsDialog->setWindowFlags(m_settingsDialog->windowFlags() | Qt::WindowStaysOnTopHint);
    if (QWidget* panel = PanelWidget())
        panel->setWindowFlags(panel->windowFlags() | Qt::WindowStaysOnTopHint);
    m_dock.reset(new Zolvex::Util::Dock());
    m_feedbackHandler.reset(new FeedbackHandler());
    // An engine factory, when given, builds the capture engine; otherwise the default
    // CaptureController is used. Either one is given this controller and is deleted in the
    // destructor.
    m_captureController = engineFactory ? engineFactory(this) : new CaptureController(this);
    // A recording that goes on without one of its inputs says so, without
    // stopping anything and without being filmed.
    m_notices.reset(new RecordingNotices([this](QRect* recorded, QRect* panel) {
        // Returns false, so that no notice shows, unless a capture runs or the countdown window
        // exists. Otherwise it reports the recorded area and, only when the panel is visible and
        // not minimised, the panel's frame.
        if (!IsCapturing() && !m_countdownWindow)
            return false;
        *recorded = m_recordedArea;
        if (m_mainWindow->isVisible() && !m_mainWindow->isMinimized())
            *panel = m_mainWindow->frameGeometry();
        return true;
    }));
    // The warning text is captured by value and sent through m_forwarder before it reaches
    // m_notices, so the notice is shown from the forwarded call, not from inside the engine's
    // callback.
    m_captureController->SetWarningHandler([this](const QString& text) {
        m_forwarder.Forward([this, text]() { m_notices->Show(text); });
    });
    // Conversion settings are loaded from the application's resources folder before any dialog can
    // use them.
    m_userSettingsController->GetConvertationSettingsController()->LoadSettings(Zolvex::App::GetPathToResources());
    m_settingsDialog->setModal(true);
    RestorePanelGeometry();
    // Tray commands are sent as Tray. Stopping from the tray keeps the project.
    m_captureTrayMenu->stopCallback = [this]() { StopCapture(false, Tray); };
    m_captureTrayMenu->pauseCallback = [this]() { PauseCapture(Tray); };
    m_captureTrayMenu->resumeCallback = [this]() { ResumeCapture(Tray); };
    m_actionController->SetStateIdle();
    // Without an update feed nothing is checked.
    if (m_userSettingsController->GetGeneralSettingsController()->IsAutoUpdateCheckEnabled()
        && Zolvex::App::UpdateManager::HasFeed())
        CreateUpdateCheckHandler();
}

MainController::~MainController()
{
    // Geometry is saved first, while m_mainWindow still exists; SavePanelGeometry does nothing
    // once it has been reset.
    SavePanelGeometry();
    m_dorunCommun.reset();
    m_appLocker.reset();
    // The hotkey manager and the forwarder are members by value and go last
    // among these, after the dialog that may still refer to them is gone.
    m_settingsDialog.reset();
    // Each raw pointer is set to null after deletion, so an accessor that runs during teardown
    // throws std::logic_error instead of using freed memory.
    delete m_statisticsHandler;
    m_statisticsHandler = nullptr;
    m_dock.reset();
    m_feedbackHandler.reset();
    delete m_captureTrayMenu;
    m_captureTrayMenu = nullptr;
    delete m_countdownWindow;
    m_countdownWindow = nullptr;
    // A selection in progress holds a guard on the action controller.
    if (m_selectAreaManager && m_selectAreaManager->CurrentAreaMode() == SelectAreaManager::AreaMode::Select)
        m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Modify);
    // The action controller goes before the menu bar it was built on, and the menu bar goes before
    // the main window whose QMenuBar it uses.
    delete m_actionController;
    m_actionController = nullptr;
    delete m_mainMenuBar;
    m_mainMenuBar = nullptr;
    m_mainWindow.reset();
    delete m_selectAreaManager;
    m_selectAreaManager = nullptr;
    // The editor window and the capture engine are deleted after every window that might call into
    // them.
    delete m_editorWindow;
    m_editorWindow = nullptr;
    delete m_captureController;
    m_captureController = nullptr;
    m_captureSourceSettingsProvider.reset();
    m_userSettingsController.reset();
    m_currentProject.reset();
    delete m_linksManager;
    m_linksManager = nullptr;
    // A recording's reading that an ending opening left stops soon; one
    // stuck in the system does not hold the program's end.
    RecordingOpening::WaitForReadingsAside(std::chrono::seconds(1));
}

QWidget* MainController::PanelWidget() const
{
    return m_mainWindow.get();
}

void MainController::SavePanelGeometry()
{
    if (m_mainWindow)
        m_mainWindow->SaveGeometry();
}

void MainController::RestorePanelGeometry()
{
    if (m_mainWindow)
        m_mainWindow->RestoreGeometry();
}

QWidget* MainController::GetActiveWindow()
{
    return m_activeWindow;
}

MainWindow* MainController::GetMainWindow()
{
    return m_mainWindow.get();
}

boost::shared_ptr<IUserSettingsController> MainController::GetUserSettingsController()
{
    return m_userSettingsController;
}

boost::shared_ptr<FeedbackHandler> MainController::GetFeedbackHandler()
{
    return m_feedbackHandler;
}

// Throws std::logic_error when null, which happens only after the destructor has deleted the
// handler.
StatisticsHandler& MainController::GetStatisticsHandler()
{
    if (!m_statisticsHandler)
        ZV_NOT_INITIALIZED("Not initialized handler");
    return *m_statisticsHandler;
}

MainMenuBar& MainController::GetMainMenuBar()
{
    if (!m_mainMenuBar)
        ZV_NOT_INITIALIZED("Not initialized main menu bar controller");
    return *m_mainMenuBar;
}

ActionController& MainController::GetActionController()
{
    if (!m_actionController)
        ZV_NOT_INITIALIZED("Not initialized main menu bar controller");
    return *m_actionController;
}

AbstractCaptureTrayMenu& MainController::GetCaptureTrayMenu()
{
    if (!m_captureTrayMenu)
        ZV_NOT_INITIALIZED("Not initialized tray menu");
    return *m_captureTrayMenu;
}

LinksManager* MainController::GetLinksManager()
{
    return m_linksManager;
}

// Points at a by-value member, so it stays valid exactly as long as this controller.
IGlobalHotkeyManager* MainController::GetGlobalHotkeyManager()
{
    return &m_globalHotkeyManager;
}

boost::shared_ptr<DorunCommunication> MainController::GetDorunCommun()
{
    return m_dorunCommun;
}

void MainController::SetAppLocker(boost::shared_ptr<Zolvex::Util::ILocker> locker)
{
    m_appLocker = locker;
}

void MainController::SetDorunCommun(boost::shared_ptr<DorunCommunication> link)
{
    m_dorunCommun = link;
}

SelectAreaManager* MainController::GetSelectAreaManager()
{
    return m_selectAreaManager;
}

// The reference count lives in m_refCount; AddRef and Release adjust it from const methods.
long MainController::AddRef() const
{
    return m_refCount.AddRefImpl();
}

long MainController::GetRefCount() const
{
    return m_refCount.GetRefCountImpl();
}

// Deletes this when the count reaches zero. After a zero return the caller must not touch the
// object again.
long MainController::Release() const
{
    const long count = m_refCount.ReleaseImpl();
    if (count == 0)
        delete this;
    return count;
}

} // namespace Pindrel
} // namespace Zolvex
