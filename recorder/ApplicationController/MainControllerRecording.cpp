// The main controller's recording commands: start, pause, resume, stop, the
// error stop, screenshots and the hand-off to the review window.
//
// The recording road (countdown, review window, screenshots) plugs in here;
// until it does, the commands that need it refuse with a log line and
// change nothing.
#include "ApplicationController/MainController.h"

#include "CaptureProject/Project.h"
#include "Core/ICaptureController.h"

#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

void NotAvailable(const char* function)
{
    LOG(WARNING) << function << ": the recording road is not part of this build";
}

} // namespace

bool MainController::IsCapturing() const
{
    return m_captureController && m_captureController->IsCapturing();
}

bool MainController::IsPaused() const
{
    return m_captureController && m_captureController->IsPaused();
}

Zolvex::Util::SteadyTime::Duration MainController::GetCaptureDuration() const
{
    return m_captureController ? m_captureController->GetCaptureDuration() : Zolvex::Util::SteadyTime::Duration();
}

void MainController::SetCaptureVolume(int volume)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": " << volume;
    if (m_captureController)
        m_captureController->SetAudioVolume(volume);
}

void MainController::StartSelectCaptureArea() const
{
    NotAvailable(BOOST_CURRENT_FUNCTION);
}

void MainController::StartCapture(ActionSender)
{
    NotAvailable(BOOST_CURRENT_FUNCTION);
}

void MainController::PauseCapture(ActionSender)
{
    NotAvailable(BOOST_CURRENT_FUNCTION);
}

void MainController::ResumeCapture(ActionSender)
{
    NotAvailable(BOOST_CURRENT_FUNCTION);
}

void MainController::StopCapture(bool deleteProject, ActionSender)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": deleteProject=" << deleteProject;
    // Without the recording road no recording can have been started here;
    // should the engine run anyway, it is stopped so that its file is closed.
    if (m_captureController && m_captureController->IsCapturing())
        m_captureController->StopCapture();
}

void MainController::ForceStopCaptureWithError(const QString& errorMessage)
{
    // Called on the engine's threads: only the hand-over happens here.
    const QString message = errorMessage;
    m_forwarder.Forward([this, message]() {
        LOG(ERROR) << "Capture error: " << message.toStdString();
        if (m_captureController && m_captureController->IsCapturing())
            m_captureController->StopCapture();
    });
}

void MainController::ProcessCountdownNotification()
{
    NotAvailable(BOOST_CURRENT_FUNCTION);
}

void MainController::NotifyBeforeCloseProject()
{
    // Only the review window shows the saved-recording notice.
}

void MainController::LoadProject(const std::string& projectPath)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": " << projectPath;
    m_screenshotsCount = 0;
    // Throws, with the missing folder named, before anything else changes.
    LoadProject(Project::OpenProject(projectPath + "/"));
}

void MainController::LoadProject(const boost::shared_ptr<IProject>& project)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": " << (project ? project->GetProjectPath() : std::string());
    m_currentProject = project;
    NotAvailable("the review window");
}

bool MainController::IsLastCapturedProject() const
{
    return m_editorWindow && m_captureController && m_currentProject &&
        m_currentProject == m_captureController->GetCurrentProject();
}

void MainController::TakeScreenshot(ActionSender)
{
    NotAvailable(BOOST_CURRENT_FUNCTION);
}

void MainController::DeleteCurrentProject()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    if (m_currentProject)
        m_currentProject->DeleteProject();
    m_currentProject.reset();
}

} // namespace Pindrel
} // namespace Zolvex
