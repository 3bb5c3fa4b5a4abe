// The main controller's hand-off of a recording to the review window, the
// current project, and screenshots of the capture area.
#include "ApplicationController/MainController.h"
#include "UI/ProjectEditor/EditorWindow.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/AlertMessage.h"
#include "ApplicationController/IEditorWindow.h"
#include "ApplicationController/RecordingNotices.h"
#include "CaptureProject/Project.h"
#include "Core/ICaptureController.h"
#include "Platforms/X11/Utils/PlatformUtils.h"
#include "Settings/Capture/ICaptureSourceSettingsProvider.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/MainWindow/MainWindow.h"
#include "Utils/GuardedCall.h"
#include "Utils/ImageFile.h"
#include "Utils/ScopedFunctionCall.h"

#include <Zolvex/App/AlertBox.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QMetaObject>
#include <QScreen>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace Zolvex {
namespace Pindrel {

namespace {

const QString screenshotFileExt = QStringLiteral(".png");

// Runs `work` on a thread of its own while this one goes on with its events
// (user input waits); its result.
template <class Work>
auto RunAside(Work work) -> decltype(work())
{
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    QEventLoop loop;
    std::thread aside([&task, &loop]() {
        task();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    aside.join();
    return result.get();
}

// Whether any file the project lists holds something.
bool HoldsRecordedData(const IProject& project)
{
    const QDir dir(QString::fromUtf8(project.GetProjectPath().c_str()));
    for (const Zolvex::Core::Property& files : {project.GetVideoSources(), project.GetAudioSources()})
        for (const Zolvex::Core::Property& file : files)
            if (QFileInfo(dir.filePath(QString::fromUtf8(file.GetString().c_str()))).size() > 0)
                return true;
    return false;
}

bool SameFolder(const std::string& a, const std::string& b)
{
    const QString first = QFileInfo(QString::fromUtf8(a.c_str())).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(QString::fromUtf8(b.c_str())).canonicalFilePath();
}

} // namespace

void MainController::NotifyBeforeCloseProject()
{
    if (IsLastCapturedProject() && m_editorWindow->IsWindowVisible())
        m_editorWindow->ShowAutoSaveNotification();
}

void MainController::LoadProject(const std::string& projectPath)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": path='" << projectPath << "'";
    // Any other folder (the projects folder itself, say) would get a project
    // file written into it, and Delete would then take it for a recording.
    // A missing one is named as such by OpenProject.
    const bool exists = QFileInfo::exists(QString::fromUtf8(projectPath.c_str()));
    if (exists && !Project::IsRecordingProject(projectPath)) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": not a recording project '" << projectPath << "'";
        const QString folder = QDir::toNativeSeparators(QString::fromUtf8(projectPath.c_str()));
        throw std::logic_error(QObject::tr("\"%1\" is not a recording. Choose the folder of a recording: it ends in "
                                           ".zpnproj and holds the project file and the recording.")
                                   .arg(folder)
                                   .toStdString());
    }
    m_screenshotsCount = 0;
    const boost::shared_ptr<IProject> project = Project::OpenProject(projectPath + "/");
    if (!HoldsRecordedData(*project)) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": the recording is empty '" << projectPath << "'";
        OfferToDeleteUnreadable(project, QString());
        return;
    }
    // Reading what a recording holds, and the length of one a killed
    // recorder left (which may mean reading all of it), is done aside: the
    // window that then shows it measures only within a bound.
    bool readable = false;
    {
        const boost::shared_ptr<ActionController::StateGuard> guard = m_actionController->CreateModalBlockGuard();
        Zolvex::Util::ScopedFunctionCall cursor([]() { QApplication::setOverrideCursor(Qt::WaitCursor); },
                                                []() { QApplication::restoreOverrideCursor(); }, true);
        readable = RunAside([project]() { return HoldsReadableRecording(*project, Zolvex::Proc::LengthReading::ToItsEnd); });
    }
    // Only a recording of which nothing can be read is offered for deletion.
    if (!readable) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": nothing in the recording can be read '" << projectPath << "'";
        OfferToDeleteUnreadable(project, QObject::tr("nothing in it can be played."));
        return;
    }
    try {
        LoadProject(project);
    } catch (...) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": the recording could not be shown '" << projectPath
                   << "': " << boost::current_exception_diagnostic_information();
        const QString folder = QDir::toNativeSeparators(QString::fromUtf8(projectPath.c_str()));
        AlertBoxMessage(1, QObject::tr("Open Captured File"),
                        QObject::tr("The recording in \"%1\" could not be shown: %2").arg(folder, CurrentExceptionText()),
                        nullptr)
            .Exec();
        // The review window, if any, still holds what it showed before; a
        // recording started meanwhile keeps the panel.
        ShowMainWindow();
    }
}

void MainController::OfferToDeleteUnreadable(const boost::shared_ptr<IProject>& project, const QString& reason)
{
    const QString folder = QDir::toNativeSeparators(QString::fromUtf8(project->GetProjectPath().c_str()));
    const QString text = reason.isEmpty()
        ? QObject::tr("The recording in \"%1\" is empty: nothing was recorded.").arg(folder)
        : QObject::tr("The recording in \"%1\" cannot be read: %2").arg(folder, reason);
    Zolvex::App::AlertBox box(1, QObject::tr("Open Captured File"), text, QMessageBox::NoButton, nullptr,
                              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setInformativeText(QObject::tr("Do you want to delete it?"));
    QAbstractButton* remove = box.addButton(QObject::tr("Delete"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QObject::tr("Keep"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.Exec();
    if (box.clickedButton() == remove) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": deleting '" << project->GetProjectPath() << "'";
        DeleteProject(project);
    }
    // A recording started meanwhile keeps the panel.
    if (IsRecordingUnderWay())
        return;
    ShowMainWindow();
}

void MainController::LoadProject(const boost::shared_ptr<IProject>& project)
{
    ShowInReviewWindow(project, true);
}

void MainController::ShowInReviewWindow(const boost::shared_ptr<IProject>& project, bool recordingComplete)
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": project=0x" << project.get();
    if (IsCapturing()) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": canceled - capturing in progress";
        return;
    }
    Zolvex::Util::ScopedFunctionCall cursor([]() { QApplication::setOverrideCursor(Qt::WaitCursor); },
                                            []() { QApplication::restoreOverrideCursor(); }, true);
    if (m_editorWindow) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": hide editor window";
        m_editorWindow->SetWindowVisible(false);
    } else {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": editor window not created. Create it";
        m_editorWindow = m_editorWindowFactory ? m_editorWindowFactory(*this) : new EditorWindow(*this, nullptr);
    }
    if (!m_editorWindow) {
        // No review window in this build: the recording stays on disk and
        // the capture panel remains the user's window.
        LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": review window unavailable, project kept at '"
                     << (project ? project->GetProjectPath() : std::string()) << "'";
        m_currentProject = project;
        return;
    }
    m_editorWindow->SetConvertationSettingsController(m_userSettingsController->GetConvertationSettingsController());
    m_editorWindow->SetRecordingComplete(recordingComplete);
    if (recordingComplete) {
        m_editorWindow->SetMediaProject(project);
    } else {
        try {
            m_editorWindow->SetMediaProject(project);
        } catch (...) {
            LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": the recording cannot be read until it is complete: "
                         << boost::current_exception_diagnostic_information();
        }
    }
    // Current once shown: one the window could not show never was.
    m_currentProject = project;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": review window opens '" << (project ? project->GetProjectPath() : std::string())
              << "'";
    m_editorWindow->SetTakenScreenshotsCount(m_screenshotsCount);
    m_editorWindow->SetWindowVisible(true);
    m_mainWindow->setVisible(false);
    m_actionController->SetStatePreview();
    m_activeWindow = m_editorWindow->Widget();
}

bool MainController::IsLastCapturedProject() const
{
    return m_editorWindow && m_captureController && m_editorWindow->GetMediaProject() &&
        m_editorWindow->GetMediaProject() == m_captureController->GetCurrentProject();
}

void MainController::DeleteProject(const boost::shared_ptr<IProject>& project)
{
    if (!project)
        return;
    const std::string path = project->GetProjectPath();
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": '" << path << "'";
    const boost::shared_ptr<IProject> recording =
        IsRecordingUnderWay() ? m_captureController->GetCurrentProject() : boost::shared_ptr<IProject>();
    const QString projects = m_userSettingsController->GetGeneralSettingsController()->GetProjectsFolderPath();
    if (recording && SameFolder(recording->GetProjectPath(), path)) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": refused to delete the recording under way";
        return;
    }
    if (!projects.isEmpty() && SameFolder(projects.toStdString(), path)) {
        // Never the folder of every recording.
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": refused to delete the projects folder";
    } else {
        project->DeleteProject();
    }
    if (m_currentProject && (m_currentProject == project || m_currentProject->GetProjectPath() == path))
        m_currentProject.reset();
}

boost::shared_ptr<IProject> MainController::GetCurrentProject() const
{
    if (IsRecordingUnderWay() && m_captureController)
        return m_captureController->GetCurrentProject();
    return m_currentProject;
}

QString MainController::GetProjectName() const
{
    const boost::shared_ptr<IProject> current = GetCurrentProject();
    if (!current)
        return QString();
    const QString name = QDir(QString::fromStdString(current->GetProjectPath())).dirName();
    return name.section(QLatin1Char('.'), 0, 0);
}

std::string MainController::GenerateProjectPath(const std::string& folder)
{
    return Project::GenerateProjectPath(folder, 0);
}

void MainController::TakeScreenshot(ActionSender sender)
{
    if (!m_actionController->IsTakeScreenshotEnabled())
        return;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": sender=" << sender;
    const boost::shared_ptr<ActionController::StateGuard> guard = m_actionController->CreateModalBlockGuard();
    if (!m_mainWindow->isVisible() || m_screenshotInProgress) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": canceled by (!m_mainWindow->isVisible() || m_isTakingScreenshot)";
        return;
    }
    Zolvex::Util::ScopedFunctionCall busy([this]() { m_screenshotInProgress = true; },
                                          [this]() { m_screenshotInProgress = false; }, true);
    // No area chosen yet: the chosen screen, else the primary one.
    QRect area = m_mainWindow->GetSelectedArea();
    if (area.isEmpty())
        area = m_captureSourceSettingsProvider->providerByType(DEVICE_TYPE_MONITOR).rect;
    if (area.isEmpty() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->geometry();
    // The area's frame is not part of the picture: off the screen for the grab.
    const bool framesShown = m_selectAreaManager && m_selectAreaManager->IsVisible();
    if (framesShown) {
        m_selectAreaManager->SetVisible(false);
        QGuiApplication::sync();
    }
    const QImage image = MacTakeScreenshot(area);
    if (framesShown)
        m_selectAreaManager->SetVisible(true);

    const boost::shared_ptr<IGeneralSettingsController> general =
        m_userSettingsController->GetGeneralSettingsController();
    QDir folder(general->GetScreenshotsFolderPath());
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));
    QString name = QObject::tr("Screenshot");
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    name += QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    const QString base = folder.absoluteFilePath(name);

    if (IsCapturing() || m_countdownWindow) {
        QuickSaveScreenshot(image, base);
        return;
    }

    QFileDialog dialog(nullptr, QObject::tr("Save As"));
    dialog.setParent(m_mainWindow.get(), dialog.windowFlags());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QObject::tr("PNG (*.png);;BMP (*.bmp *.rle *.dib);;JPG (*.jpg *.jpeg *.jpe)"));
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setDirectory(folder.absolutePath());
    dialog.selectFile(base + screenshotFileExt);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() &&
        !dialog.selectedFiles().first().isEmpty()) {
        const QString file = dialog.selectedFiles().first();
        const QString reason = SaveImageFile(image, file);
        if (!reason.isEmpty()) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": could not write '" << file.toStdString()
                       << "': " << reason.toStdString();
            AlertBoxMessage(1, QObject::tr("Screenshot"),
                            QObject::tr("The screenshot could not be saved to \"%1\": %2.").arg(file, reason),
                            m_mainWindow.get())
                .Exec();
        }
    }
    GetStatisticsHandler().TrackScreenshot(sender);
}

void MainController::QuickSaveScreenshot(const QImage& image, const QString& base)
{
    QString file = base + screenshotFileExt;
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = base + QLatin1Char(' ') + QString::number(n) + screenshotFileExt;
    const QString reason = SaveImageFile(image, file);
    // A shot that was not written is no shot: it is not counted, and the
    // recording goes on while the user learns why.
    if (!reason.isEmpty()) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": could not write '" << file.toStdString()
                   << "': " << reason.toStdString();
        m_notices->Show(QObject::tr("Screenshots cannot be saved in \"%1\": %2.")
                            .arg(QFileInfo(file).absolutePath(), reason));
        return;
    }
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": saved '" << file.toStdString() << "'";
    ++m_screenshotsCount;
}

} // namespace Pindrel
} // namespace Zolvex
