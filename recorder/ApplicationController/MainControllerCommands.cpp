// The main controller's application commands: quit, update checks, about box,
// preferences, showing and minimising, bundle path, keystroke switch, restart.
#include "ApplicationController/MainController.h"
#include "Tracking/StatisticsHandler.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/AppMutexLocker.h"
#include "ApplicationController/FeedbackHandler.h"
#include "ApplicationController/IEditorWindow.h"
#include "ApplicationController/LinksManager.h"
#include "ApplicationController/MainMenuBar.h"
#include "ApplicationController/RecordingNotices.h"
#include "Core/ICaptureController.h"
#include "Platforms/X11/Utils/PlatformUtils.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/SettingsDialog/SettingsDialog.h"
#include "Utils/GlobalEventListener.h"

#include <Zolvex/App/AboutBoxDialog.h>
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/App/Restart.h>
#include <Zolvex/App/UpdateManager.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

// The one automatic update check after start: it runs when the application
// asks for it, by deleting this object on the next pass of the event loop.
class CheckForUpdatesHandler : public QObject
{
public:
    CheckForUpdatesHandler(QWidget* panel, IMainController& controller)
        : QObject(panel ? static_cast<QObject*>(panel) : QCoreApplication::instance()),
          m_panel(panel), m_controller(controller)
    {
        setObjectName("CheckForUpdatesHandler");
        if (Zolvex::App::Application* app = Zolvex::App::Application::Instance())
            QObject::connect(app, &Zolvex::App::Application::AutoUpdateCheckRequested, this,
                             &QObject::deleteLater);
    }

    ~CheckForUpdatesHandler() override
    {
        // Runs from the event loop: nothing may leave it.
        try {
            if (!m_panel)
                return;
            SelectAreaManager* areas = m_controller.GetSelectAreaManager();
            if (areas && areas->CurrentAreaMode() == SelectAreaManager::AreaMode::Select) {
                areas->SetCurrentAreaMode(SelectAreaManager::AreaMode::Modify);
                m_panel->showNormal();
            }
            Zolvex::App::UpdateManager::CheckForUpdates(m_panel.data(), true, {});
        } catch (...) {
            LOG(ERROR) << "Automatic update check failed: " << boost::current_exception_diagnostic_information();
        }
    }

private:
    QPointer<QWidget> m_panel;
    IMainController& m_controller;
};

QString TrQ(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

void MainController::CreateUpdateCheckHandler()
{
    new CheckForUpdatesHandler(PanelWidget(), *this);
}

void MainController::Quit()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    QuitApplication(true);
}

void MainController::QuitWithoutAsking()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    QuitApplication(false);
}

void MainController::QuitApplication(bool mayAskFeedback)
{
    static bool firstCall = false;
    // First of all: what follows may run nested event loops (the feedback
    // prompt), and a start that comes in one must find the program ending.
    m_quitting = true;
    if (m_countdownWindow) {
        // Nothing has been recorded yet: the start is undone, folder and
        // all, as a start that fails is.
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": quitting in the countdown, the recording does not begin";
        UndoStart(m_captureController->GetCurrentProject());
    }
    DeleteCountdownWindow();
    if (IsCapturing()) {
        // Quitting ends a recording the way its stop does: the file is
        // completed and kept, whatever the controls allow at the moment.
        m_actionController->SetStateCapture();
        StopCapture(false, AppQuit);
    }
    if (m_editorWindow)
        m_editorWindow->SetWindowVisible(false);
    if (m_selectAreaManager) {
        m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Modify);
        m_selectAreaManager->SetVisible(false);
    }
    if (!firstCall) {
        firstCall = true;
        if (m_feedbackHandler && mayAskFeedback)
            m_feedbackHandler->OnQuit();
    }
    if (m_statisticsHandler)
        m_statisticsHandler->Deinitialize();
    if (QWidget* panel = PanelWidget())
        panel->close();
    QCoreApplication::quit();
}

void MainController::RequestQuit()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    if (IsCapturing() && !AskToEndRecording())
        return;
    if (m_editorWindow && !m_editorWindow->ConfirmQuit()) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": canceled - the recording is still being saved";
        return;
    }
    Quit();
}

bool MainController::AskToEndRecording()
{
    const boost::shared_ptr<IProject> asked = m_captureController->GetCurrentProject();
    Zolvex::App::AlertBox box(Zolvex::App::AlertBox::Question, TrQ("Quit"),
                              TrQ("A recording is running. Stop it and keep the recording, or discard it?"),
                              QMessageBox::NoButton, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QPushButton* keep = box.addButton(TrQ("Stop and Keep"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(TrQ("Discard"), QMessageBox::DestructiveRole);
    QPushButton* goOn = box.addButton(TrQ("Continue Recording"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(goOn);
    // Asked where the notices go, never over what is recorded. A recording
    // of the whole screen leaves no such room: it pauses while the question
    // is up, so that the question is not filmed either way.
    const bool pausedToAsk = !m_notices->PlaceAside(&box) && !IsPaused();
    if (pausedToAsk) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": paused while asking";
        m_captureController->PauseCapture();
    }
    // The hotkey, the time limit or an engine error may stop it meanwhile.
    m_notices->CloseWhenRecordingEnds(&box);
    box.Exec();
    const QAbstractButton* answer = box.clickedButton();
    if (!answer && (!IsCapturing() || m_captureController->GetCurrentProject() != asked)) {
        // Stopped and kept by its own stop: what is left is the quit the
        // user asked for, as it goes with nothing recording.
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the recording asked about has ended, the quit goes on";
        return true;
    }
    if (answer == keep) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": stop and keep the recording";
        return true;
    }
    if (answer == discard) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": discard the recording";
        // A recording that ended meanwhile (its time limit, an error, the
        // hotkey) is not this one any more, nor is one started after it.
        if (m_captureController->GetCurrentProject() == asked)
            StopCapture(true, AppQuit);
        else
            LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the recording asked about has ended";
        return true;
    }
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": go on recording";
    if (pausedToAsk && IsCapturing() && m_captureController->GetCurrentProject() == asked)
        m_captureController->ResumeCapture();
    return false;
}

void MainController::CheckForUpdates(bool silent)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": silent=" << (silent ? 1 : 0);
    if (silent) {
        if (!m_userSettingsController->GetGeneralSettingsController()->IsAutoUpdateCheckEnabled()
            || !Zolvex::App::UpdateManager::HasFeed())
            return;
        Zolvex::App::UpdateManager::CheckForUpdates(PanelWidget(), true, {});
    } else {
        Zolvex::App::UpdateManager::CheckForUpdates(PanelWidget(), false, {});
    }
}

void MainController::ShowAboutDialog()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": enter";
    const QString home = m_linksManager->GetHomeURL(Zolvex::App::ILinksManager::URL_SRC_MENUABOUT);
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    const QString name = app ? app->GetFullApplicationName() : QCoreApplication::applicationName();
    Zolvex::App::AboutBoxDialog::ShowAbout(name, QString(), home, true, PanelWidget());
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": leave";
}

void MainController::ShowSettingsDialog(int page)
{
    if (!m_actionController->IsPropertyDialogEnabled())
        return;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": page=" << page;
    boost::shared_ptr<ActionController::StateGuard> guard = m_actionController->CreateModalBlockGuard();
    m_globalHotkeyManager.DisableHotkeys();
    // Hotkeys come back even when the dialog throws.
    struct HotkeysBack
    {
        GlobalHotkeyManager& manager;
        ~HotkeysBack() { manager.EnableHotkeys(); }
    } hotkeysBack{m_globalHotkeyManager};
    if (page != -1)
        m_settingsDialog->SetSelectedPage(static_cast<SettingsDialog::SettingDialogPage>(page));
    m_settingsDialog->exec();
    if (m_mainMenuBar)
        static_cast<IMenuBarController*>(m_mainMenuBar)
            ->UpdateShortcuts(*m_userSettingsController->GetGeneralSettingsController());
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": leave";
}

void MainController::ShowMainWindow()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    QWidget* panel = PanelWidget();
    // A window that closes while a recording starts or runs (the review
    // window, a box) leaves the panel and its controls to the recording, in
    // reach (where it was kept off the recorded area, minimised or not).
    if (IsRecordingUnderWay()) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": a recording is under way";
        if (panel && !panel->isVisible())
            panel->setVisible(true);
        return;
    }
    if (panel)
        panel->setVisible(true);
    m_actionController->SetStateIdle();
    m_activeWindow = panel;
}

void MainController::ShowActiveWindow()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    if (m_activeWindow)
        m_activeWindow->setVisible(true);
}

void MainController::ShowMinimizedActiveWindow()
{
    if (m_activeWindow)
        m_activeWindow->showMinimized();
}

QString MainController::GetBundlePath()
{
    return QCoreApplication::applicationDirPath().section('/', 0, -3);
}

bool MainController::SetEnabledRecordKeystrokes(bool enabled)
{
    if (enabled && !Zolvex::Util::GlobalEventListener::CheckRightsToCatchKeyboard()) {
        uint32_t major = 0, minor = 0;
        GetSystemVersion(&major, &minor, nullptr);
        const bool security = major >= 10 && minor >= 9;
        const QString pane = security ? QStringLiteral("/System/Library/PreferencePanes/Security.prefPane")
                                      : QStringLiteral("/System/Library/PreferencePanes/UniversalAccessPref.prefPane");
        const QString instruction =
            security ? TrQ("Grant access to this application in Security & Privacy preferences, located in System "
                           "Preferences.")
                     : TrQ("Grant access to assistive devices in Accessibility preferences, located in System "
                           "Preferences.");
        QMessageBox box;
        box.setText("<b>" + TrQ("Zolvex Pindrel needs access to the keyboard.") + "</b>");
        box.setInformativeText(instruction);
        box.addButton(TrQ("Open System Preferences"), QMessageBox::AcceptRole);
        QPushButton* deny = box.addButton(TrQ("Deny"), QMessageBox::RejectRole);
        box.setDefaultButton(deny);
        box.exec();
        if (box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::AcceptRole) {
            // Started with an argument list: the pane path never passes a shell.
            QProcess::startDetached(QStringLiteral("open"), QStringList() << pane);
        }
        enabled = false;
    }
    m_userSettingsController->GetGeneralSettingsController()->SetRecordKeystrokes(enabled);
    return enabled;
}

bool MainController::IsEnabledRecordKeystrokes() const
{
    return m_userSettingsController->GetGeneralSettingsController()->IsRecordKeystrokes();
}

void MainController::RestartApplication()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    if (m_appLocker)
        m_appLocker->UnlockAppMutex();
    Zolvex::App::RestartApplication(false, QPixmap());
}

} // namespace Pindrel
} // namespace Zolvex
