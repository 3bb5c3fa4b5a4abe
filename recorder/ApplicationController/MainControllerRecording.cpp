// The main controller's recording commands: start, the countdown's end,
// pause, resume, stop and the error stop from the engine's threads.
#include "ApplicationController/MainController.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/AlertMessage.h"
#include "ApplicationController/IEditorWindow.h"
#include "ApplicationController/LinksManager.h"
#include "ApplicationController/RecordingNotices.h"
#include "ApplicationController/RecordingOpening.h"
#include "CaptureProject/Project.h"
#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/ICaptureController.h"
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Platforms/X11/Utils/PlatformUtils.h"
#include "Settings/Capture/ICaptureSourceSettingsProvider.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/CountdownWindow/CountdownWindow.h"
#include "UI/MainWindow/MainWindow.h"
#include "UI/MainWindow/TimerOptionsWidget.h"
#include "UI/TrayMenu/AbstractCaptureTrayMenu.h"
#include "Utils/GuardedCall.h"
#include "Utils/OpenQuestions.h"
#include "Utils/ScopedFunctionCall.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/Exception>
#include <Zolvex/Proc/ProcessingError>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QPushButton>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>
#include <tuple>

namespace Zolvex {
namespace Pindrel {

namespace {

const Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
const int kCountdownSeconds = 5;
const char* const kMp3CodecId = "mp3";
// How long the error stop waits for the engine to complete the file before
// it looks at what the file holds.
const long long kErrorStopWaitMs = 5000;

Zolvex::Util::ScopedFunctionCall* WaitCursor()
{
    return new Zolvex::Util::ScopedFunctionCall([]() { QApplication::setOverrideCursor(Qt::WaitCursor); },
                                                []() { QApplication::restoreOverrideCursor(); }, true);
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
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    if (m_selectAreaManager) {
        // The panel comes back beside the area once one is chosen.
        if (m_mainWindow)
            m_mainWindow->setVisible(false);
        m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Select);
        m_selectAreaManager->SetVisible(true);
    }
}

bool MainController::StartRefusedByQuit(const char* where) const
{
    if (m_quitting)
        LOG(INFO) << where << ": the program is quitting, no recording starts";
    return m_quitting;
}

void MainController::StartCapture(ActionSender sender)
{
    if (StartRefusedByQuit(BOOST_CURRENT_FUNCTION))
        return;
    // Not while a recording opens: its review window would be shown over the
    // countdown and filmed. The opening ends, and the start is made after it.
    if (m_opening && !m_opening->IsFinished()) {
        m_opening->TakeStart(sender);
        return;
    }
    // Nor while the review window loads the recording just stopped: it is
    // kept, and the new one starts once the loading is over.
    if (m_reviewLoading) {
        if (!m_startCame) {
            LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the review window is loading, the recording starts after it";
            m_startCame = true;
            m_startAfterLoad = sender;
        }
        return;
    }
    if (!m_actionController->IsStartCaptureEnabled() || m_countdownWindow)
        return;
    m_screenshotsCount = 0;
    if (m_editorWindow && !m_editorWindow->HideIfAllowed())
        return;
    // The review window may have told the user something first, and a quit
    // may have come while it did.
    if (StartRefusedByQuit(BOOST_CURRENT_FUNCTION))
        return;
    // A question still open would be filmed, and its answer would come when
    // another recording is current: it goes unanswered.
    CloseOpenQuestions();

    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": start capture";
    m_mainWindow->setVisible(true);
    m_activeWindow = m_mainWindow.get();

    if (!m_globalHotkeyManager.CheckCollision().empty()) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": found hotkey collisions";
        Zolvex::App::AlertBox box(
            0, QString(),
            QObject::tr("You have set a custom keyboard shortcut that is already registered as a system shortcut and "
                        "cannot be used. Click Change Shortcuts to set a different shortcut. If you click Continue, "
                        "the custom shortcut will be inactive."),
            QMessageBox::NoButton, nullptr, kDialogFlags);
        box.addButton(Zolvex::App::AlertBox::tr("Continue"), QMessageBox::AcceptRole);
        QAbstractButton* change = box.addButton(Zolvex::App::AlertBox::tr("Change Shortcuts"), QMessageBox::ActionRole);
        box.Exec();
        if (StartRefusedByQuit(BOOST_CURRENT_FUNCTION))
            return;
        if (box.clickedButton() == change) {
            LOG(INFO) << BOOST_CURRENT_FUNCTION << ": show settings dialog and cancel start capture";
            ShowSettingsDialog(2);
            return;
        }
    }

    boost::shared_ptr<IGeneralSettingsController> general =
        m_userSettingsController->GetGeneralSettingsController();
    StatisticsHandler::ExtendCaptureInfo info;
    info.sender = sender;
    info.durationLimitEnabled = m_mainWindow->m_timerOptionsWidget->IsDurationLimitEnabled();
    info.countdownShown = general->IsShowCountdownWindow();
    // The folder this start makes; only it is removed when the start fails.
    boost::shared_ptr<IProject> created;
    try {
        ChooseScreenWhenNoTarget();
        const Provider::List providers = m_captureSourceSettingsProvider->GetCaptureSettings();
        const CaptureSettings settings = general->GetCaptureSettings(m_captureSourceSettingsProvider);
        Provider target = m_captureSourceSettingsProvider->providerByType(DEVICE_TYPE_MONITOR);
        if (target.type == DEVICE_TYPE_UNSPECIFIED)
            target = m_captureSourceSettingsProvider->providerByType(DEVICE_TYPE_WINDOW);
        // The kind of area lives in the panel's preset list; the target is always custom.
        std::tie(info.screenTypeId, info.width, info.height) = m_mainWindow->GetScreenTypeIdAndWindowSize();
        info.audioSources = m_mainWindow->GetSoundDeviceIds();
        {
            boost::scoped_ptr<Zolvex::Util::ScopedFunctionCall> cursor(WaitCursor());
            created = Project::CreateProject(Project::GenerateProjectPath(settings.projectPath, 0));
            m_currentProject = created;
            m_captureController->Initialize(created, settings, providers);
            m_actionController->SetStateModalBlock();
            // The frame windows give way to the highlight around what is recorded.
            if (m_selectAreaManager) {
                m_selectAreaManager->SetVisible(false);
                m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Prepare);
                m_selectAreaManager->SetCurrentVideoProvider(target);
                m_selectAreaManager->SetVisible(true);
            }
        }
        m_mainWindow->SetMainWindowMode(Starting);
        info.encoders = m_captureController->GetEncodersImplList();
        GetStatisticsHandler().TrackCaptureStarted(general, info);
        KeepPanelOffCaptureArea(target);
        m_recordedArea = CaptureRect(target);

        if (general->IsShowCountdownWindow()) {
            DeleteCountdownWindow();
            m_countdownWindow = new CountdownWindow(kCountdownSeconds, this);
            m_countdownWindow->UpdateText(*general);
            if (m_mainWindow->m_timerOptionsWidget->IsDurationLimitEnabled())
                m_countdownWindow->SetDurationLimitText(
                    QObject::tr("%1 m").arg(m_mainWindow->m_timerOptionsWidget->GetDurationLimit()));
            LOG(INFO) << BOOST_CURRENT_FUNCTION << ": show coundown window";
            m_countdownWindow->setVisible(true);
            m_countdownWindow->StartCountdown();
        } else {
            LOG(INFO) << BOOST_CURRENT_FUNCTION << ": call ProcessCountdownNotification()";
            ProcessCountdownNotification();
        }
    } catch (const Zolvex::Exception& e) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": " << boost::diagnostic_information(e);
        const Zolvex::Proc::ProcessingError error =
            Zolvex::Proc::ProcessingError::MakeProcessingErrorFromException(boost::current_exception());
        RollBackFailedStart(created);
        if (error.GetErrorCode() == 7) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": NoInputAudioStreamForAudioPreset";
            AlertBoxMessage(1, QApplication::tr("Error!"),
                            QApplication::tr("This recording cannot be saved as an audio file, as it was captured "
                                             "without sound"),
                            nullptr)
                .Exec();
        } else if (error.GetErrorCode() == Zolvex::Proc::ProcessingError::ERROR_NO_ENCODER) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": AllEncoderImplementationsDisabled";
            if (error.GetCodecID() == kMp3CodecId) {
                const Zolvex::App::ILinksManager* links = Zolvex::App::Application::Instance();
                const QString link = links ? QString::fromUtf8(
                                                 links->GetUrl(Zolvex::App::ILinksManager::URL_GET_LAME, "").c_str())
                                           : QString();
                AlertBoxMessage(1, QApplication::tr("Error!"),
                                QApplication::tr("The necessary MP3 codec could not be found. Please follow the <a "
                                                 "href='%1'>link</a> to download the free MP3 codec.")
                                    .arg(link),
                                nullptr)
                    .Exec();
            }
        }
    } catch (const std::exception& e) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": capture error:"
                   << boost::current_exception_diagnostic_information();
        StatisticsHandler::ExtendCaptureInfo failed = info;
        failed.sender = ActionSender(0);
        failed.durationMs = GetCaptureDuration().Milliseconds();
        GetStatisticsHandler().TrackCaptureFailed(general, failed, e.what());
        RollBackFailedStart(created);
        Zolvex::App::AlertBox::Exec(1, QString(),
                                    QObject::tr("Invalid destination path. Can't access the specified output folder"),
                                    QMessageBox::NoButton, nullptr, kDialogFlags);
    }
}

void MainController::ChooseScreenWhenNoTarget()
{
    if (m_captureSourceSettingsProvider->providerByType(DEVICE_TYPE_MONITOR).type != DEVICE_TYPE_UNSPECIFIED ||
        m_captureSourceSettingsProvider->providerByType(DEVICE_TYPE_WINDOW).type != DEVICE_TYPE_UNSPECIFIED)
        return;
    // Nothing chosen on the area windows: the whole main display is recorded.
    const Provider::List monitors = MacPindrelSource::GetAvaliableMonitors();
    const long long current = MacPindrelSource::GetCurrentDisplayID();
    for (const Provider& monitor : monitors)
        if (monitor.id == current || &monitor == &monitors.back()) {
            LOG(INFO) << BOOST_CURRENT_FUNCTION << ": no target chosen, recording '" << monitor.name << "'";
            m_captureSourceSettingsProvider->SetProvider(monitor);
            return;
        }
}

void MainController::RollBackFailedStart(const boost::shared_ptr<IProject>& started)
{
    LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": back to idle";
    UndoStart(started);
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    m_mainWindow->setVisible(true);
    if (m_selectAreaManager) {
        m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Modify);
        m_selectAreaManager->SetVisible(true);
    }
}

void MainController::UndoStart(const boost::shared_ptr<IProject>& started)
{
    DeleteCountdownWindow();
    if (m_captureController && m_captureController->IsCapturing())
        m_captureController->StopCapture();
    // Only the folder this start made is removed; one recorded or opened
    // earlier stays, whatever was shown meanwhile.
    if (started) {
        started->DeleteProject();
        if (m_currentProject == started)
            m_currentProject.reset();
    }
    m_captureTrayMenu->Hide();
    m_actionController->SetStateIdle();
    m_mainWindow->SetMainWindowMode(Idle);
    m_notices->RecordingEnded();
}

bool MainController::IsRecordingUnderWay() const
{
    // Starting also covers the moment between the countdown's end and the
    // engine's start, whose wait lets events through.
    return m_countdownWindow || IsCapturing() || (m_mainWindow && m_mainWindow->GetMainWindowMode() == Starting);
}

void MainController::DeleteCountdownWindow()
{
    if (!m_countdownWindow)
        return;
    m_countdownWindow->close();
    // The countdown may be inside its own timer's tick: no delete here.
    m_countdownWindow->deleteLater();
    m_countdownWindow = nullptr;
}

QRect MainController::CaptureRect(const Provider& target)
{
    if (target.type == DEVICE_TYPE_WINDOW || target.type == DEVICE_TYPE_WINDOW_WITH_CURSOR)
        return GetWindowRect(target.id).toRect();
    return target.rect;
}

void MainController::KeepPanelOffCaptureArea(const Provider& target)
{
    const QRect capture = CaptureRect(target);
    const QRect frame = m_mainWindow->frameGeometry();
    if (capture.isEmpty() || !frame.intersects(capture))
        return;
    QPoint pos;
    const QScreen* on = QGuiApplication::screenAt(capture.center());
    const QRect screen = on ? on->geometry() : QGuiApplication::primaryScreen()->geometry();
    if (PanelPositionOff(capture, screen, frame.size(), &pos))
        m_mainWindow->move(pos);
    else
        m_mainWindow->showMinimized();
}

bool MainController::PanelPositionOff(const QRect& capture, const QRect& screen, const QSize& panel, QPoint* pos)
{
    const int gap = 8;
    const int x = qBound(screen.left(), capture.center().x() - panel.width() / 2, screen.right() - panel.width() + 1);
    const int y = qBound(screen.top(), capture.center().y() - panel.height() / 2, screen.bottom() - panel.height() + 1);
    const QPoint candidates[] = {
        QPoint(x, capture.bottom() + 1 + gap), QPoint(x, capture.top() - gap - panel.height()),
        QPoint(capture.right() + 1 + gap, y), QPoint(capture.left() - gap - panel.width(), y)};
    for (const QPoint& candidate : candidates) {
        const QRect placed(candidate, panel);
        if (screen.contains(placed) && !placed.intersects(capture)) {
            *pos = candidate;
            return true;
        }
    }
    return false;
}

void MainController::ProcessCountdownNotification()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    DeleteCountdownWindow();
    // A tick of a countdown that the quit has already undone.
    if (StartRefusedByQuit(BOOST_CURRENT_FUNCTION))
        return;
    // Called by the countdown's timer, where no exception may pass: a start
    // that fails is undone, project folder and all, and the user told why.
    QString failure;
    try {
        if (m_selectAreaManager)
            m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Recording);
        // The countdown must be off the screen before the first frame is taken.
        QGuiApplication::sync();
        if (!m_captureController->WaitForInitializationComplete(5000)) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": the capture did not get ready";
            failure = QObject::tr("The recording could not start.");
        } else {
            m_captureController->StartCapture();
            m_captureTrayMenu->SetCaptureState(AbstractCaptureTrayMenu::Recording);
            m_captureTrayMenu->Show();
            m_mainWindow->SetMainWindowMode(Recording);
            m_mainWindow->activateWindow();
            m_actionController->SetStateCapture();
            return;
        }
    } catch (...) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": the recording could not start: "
                   << boost::current_exception_diagnostic_information();
        failure = QObject::tr("The recording could not start: %1").arg(CurrentExceptionText());
    }
    GuardedCall("MainController::ProcessCountdownNotification",
                [this]() { RollBackFailedStart(m_captureController->GetCurrentProject()); });
    Zolvex::App::AlertBox::Exec(1, QObject::tr("Capture error"), failure, QMessageBox::Ok, nullptr, kDialogFlags);
}

void MainController::PauseCapture(ActionSender sender)
{
    if (m_countdownWindow)
        return;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": seneder=" << sender;
    m_captureController->PauseCapture();
    m_mainWindow->OnPause();
    if (m_selectAreaManager)
        m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Paused);
    m_captureTrayMenu->SetCaptureState(AbstractCaptureTrayMenu::Paused);
    GetStatisticsHandler().TrackCapturePaused(sender);
}

void MainController::ResumeCapture(ActionSender sender)
{
    if (m_countdownWindow)
        return;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": seneder=" << sender;
    m_captureController->ResumeCapture();
    m_mainWindow->OnResume();
    if (m_selectAreaManager)
        m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Recording);
    m_captureTrayMenu->SetCaptureState(AbstractCaptureTrayMenu::Recording);
}

void MainController::StopCapture(bool deleteProject, ActionSender sender)
{
    DoStopCapture(deleteProject, sender, std::string());
}

bool MainController::DoStopCapture(bool deleteProject, ActionSender sender, const std::string& errorMessage)
{
    if (!m_actionController->IsStopCaptureEnabled() || m_countdownWindow || !IsCapturing())
        return false;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": deleteProject=" << (deleteProject ? 1 : 0) << ", sender=" << sender
              << ", errorMessage=" << errorMessage;
    Zolvex::Util::ScopedFunctionCall cursor([]() { QApplication::setOverrideCursor(Qt::WaitCursor); },
                                            []() { QApplication::restoreOverrideCursor(); }, true);
    // The stop is about the capture's own recording, whatever was shown or
    // opened while it ran.
    const boost::shared_ptr<IProject> recording = m_captureController->GetCurrentProject();
    boost::shared_ptr<IGeneralSettingsController> general =
        m_userSettingsController->GetGeneralSettingsController();
    StatisticsHandler::ExtendCaptureInfo info;
    std::tie(info.screenTypeId, info.width, info.height) = m_mainWindow->GetScreenTypeIdAndWindowSize();
    info.audioSources = m_mainWindow->GetSoundDeviceIds();
    info.durationMs = GetCaptureDuration().Milliseconds();
    info.screenshotTaken = m_screenshotsCount > 0;
    info.sender = sender;
    info.durationLimitEnabled = m_mainWindow->m_timerOptionsWidget->IsDurationLimitEnabled();
    info.countdownShown = general->IsShowCountdownWindow();
    info.encoders = m_captureController->GetEncodersImplList();
    info.frameRateRatio = -1.0;
    for (const auto& source : m_captureController->GetCaptureSources()) {
        const double reads = source ? source->GetAverageNumReadsPerSecond() : -1.0;
        if (reads >= 0) {
            info.frameRateRatio = reads / general->GetFrameRate();
            break;
        }
    }
    if (!errorMessage.empty())
        GetStatisticsHandler().TrackCaptureFailed(general, info, errorMessage);
    else if (deleteProject)
        GetStatisticsHandler().TrackCaptureCanceled(general, info);
    else
        GetStatisticsHandler().TrackCaptureFinished(recording, general, info);

    m_captureController->StopCapture();
    // Asked before the review window opens the file: a stop that completes
    // while it does so still leaves it with the unfinished file.
    bool completed = m_captureController->WaitForStopComplete(0);
    if (!errorMessage.empty() && !deleteProject) {
        // The engine has completed the file as far as it could; only one
        // with nothing readable in it goes. Unless that can be told, it stays.
        completed = completed || m_captureController->WaitForStopComplete(kErrorStopWaitMs);
        deleteProject =
            completed && recording && HoldsReadableRecording(*recording).verdict == Readability::NothingPlayable;
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": " << (deleteProject ? "nothing readable was recorded"
                                                                        : "the recording up to the error stays");
    }
    // Quitting keeps the recording without opening it for review.
    const bool quitting = sender == AppQuit;
    if (m_selectAreaManager) {
        m_selectAreaManager->SetCurrentAreaMode(SelectAreaManager::AreaMode::Modify);
        m_selectAreaManager->SetVisible(false);
    }
    m_captureTrayMenu->Hide();
    m_actionController->SetStateIdle();
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    bool showPanel = true;
    if (deleteProject) {
        DeleteProject(recording);
    } else if (quitting) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the recording stays in '"
                  << (recording ? recording->GetProjectPath() : std::string()) << "'";
        showPanel = false;
    } else {
        ShowInReviewWindow(recording, completed);
        // Without a review window, or with one kept hidden for a start that
        // came while it loaded, the panel stays the user's.
        showPanel = !m_editorWindow || !m_editorWindow->IsWindowVisible();
        if (m_editorWindow && !completed)
            ReloadWhenRecordingComplete(recording);
    }
    m_mainWindow->SetMainWindowMode(Idle);
    m_mainWindow->setVisible(showPanel);
    if (m_selectAreaManager)
        m_selectAreaManager->SetVisible(showPanel);
    m_notices->RecordingEnded();
    return !deleteProject;
}

void MainController::ReloadWhenRecordingComplete(const boost::shared_ptr<IProject>& project)
{
    if (!project)
        return;
    // The review window has opened a file that is still being written, whose
    // length is not known yet: it opens it again once the file is complete.
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the recording is still being completed";
    QTimer* poll = new QTimer(m_mainWindow.get());
    poll->setObjectName("reviewReloadPoll");
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, project]() {
        if (!m_captureController->WaitForStopComplete(0))
            return;
        poll->stop();
        poll->deleteLater();
        if (!m_editorWindow || m_editorWindow->GetMediaProject() != project || IsRecordingUnderWay())
            return;
        m_editorWindow->SetRecordingComplete(true);
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": recording completed, the review window opens it again";
        GuardedCall("MainController::ReloadWhenRecordingComplete",
                    [this, project]() {
                        bool startCame = false;
                        LoadIntoReviewWindow(project, startCame);
                    },
                    false);
    });
    poll->start(100);
}

void MainController::ForceStopCaptureWithError(const QString& errorMessage)
{
    // Engine threads: log and hand over, nothing else.
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": errorMessage=" << errorMessage.toStdString();
    StopOnEngineError(errorMessage, false);
}

void MainController::AbandonCaptureWithError(const QString& errorMessage)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": errorMessage=" << errorMessage.toStdString();
    StopOnEngineError(errorMessage, true);
}

void MainController::StopOnEngineError(const QString& errorMessage, bool keepNothing)
{
    const QString message = errorMessage;
    m_forwarder.Forward([this, message, keepNothing]() {
        const ActionController::State before = m_actionController->GetState();
        m_actionController->SetStateCapture();
        DeleteCountdownWindow();
        QString text = message;
        if (IsCapturing()) {
            // A recording that never got going goes with its folder, as a
            // failed start does, whatever its file holds.
            if (DoStopCapture(keepNothing, ActionSender(0), message.toStdString()))
                text += "\n\n" + QObject::tr("What was recorded up to the error has been kept.");
        } else if (m_mainWindow->GetMainWindowMode() == Starting) {
            // Failed before the engine ran: nothing to stop, but back to idle.
            RollBackFailedStart(m_captureController->GetCurrentProject());
        } else {
            // Nothing of ours was running: the state the error found comes back.
            m_actionController->SetState(before);
        }
        Zolvex::App::AlertBox::Exec(1, QObject::tr("Capture error"), text, QMessageBox::Ok, nullptr, kDialogFlags);
    });
}

} // namespace Pindrel
} // namespace Zolvex
