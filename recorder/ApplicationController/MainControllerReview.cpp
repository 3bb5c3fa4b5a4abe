// The main controller's hand-off of a recording to the review window, the
// current project, and screenshots of the capture area.
#include "ApplicationController/MainController.h"
#include "UI/ProjectEditor/EditorWindow.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/AlertMessage.h"
#include "ApplicationController/IEditorWindow.h"
#include "ApplicationController/RecordingNotices.h"
#include "ApplicationController/RecordingOpening.h"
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
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QMetaObject>
#include <QScreen>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>

namespace Zolvex {
namespace Pindrel {

namespace {

const QString screenshotFileExt = QStringLiteral(".png");

// Whether any file the project lists may hold something: only a file that
// is not there or is empty holds nothing (a pipe, which the reading would
// wait on, neither); what can't be looked at is read.
bool HoldsRecordedData(const IProject& project)
{
    for (const Zolvex::Core::Property& files : {project.GetVideoSources(), project.GetAudioSources()})
        for (const Zolvex::Core::Property& file : files) {
            struct stat st;
            const std::string path = project.GetProjectPath() + file.GetString();
            if (::stat(path.c_str(), &st) != 0 ? errno != ENOENT
                                               : S_ISREG(st.st_mode) ? st.st_size > 0 : !S_ISFIFO(st.st_mode))
                return true;
        }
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
    // window that then shows it measures only within a bound. Until it is
    // shown no key or click reaches the recorder's windows, and a start ends it.
    RecordingOpening opening(QDir::toNativeSeparators(QString::fromUtf8(projectPath.c_str())));
    // A later opening (from a box's loop that keeps this one from
    // returning) is its own to end.
    const Zolvex::Util::ScopedFunctionCall opened([this, &opening]() { m_opening = &opening; },
                                                  [this, &opening]() {
                                                      if (m_opening == &opening)
                                                          EndOpening(nullptr);
                                                  },
                                                  true);
    // A reading that ends by an exception of its own is no verdict either.
    const auto readable = std::make_shared<Readability>();
    readable->verdict = Readability::NotRead;
    readable->reason = "the reading failed";
    // Held until the opening ends, not until this returns.
    struct Held
    {
        boost::shared_ptr<ActionController::StateGuard> guard;
        bool cursor = false;
        void Release()
        {
            guard.reset();
            if (cursor)
                QApplication::restoreOverrideCursor();
            cursor = false;
        }
        ~Held() { Release(); }
    };
    const auto held = std::make_shared<Held>();
    held->guard = m_actionController->CreateModalBlockGuard();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    held->cursor = true;
    // The reading may outlive this opening (canceled): it writes to what
    // it shares. What follows it runs as the opening ends, wherever.
    opening.ReadAside(
        [project, readable](const std::atomic<bool>& cancel) {
            *readable = HoldsReadableRecording(*project, Zolvex::Proc::LengthReading::ToItsEnd, &cancel);
            return readable->verdict == Readability::Playable;
        },
        [this, &opening, held, project, readable, projectPath](bool) {
            held->Release();
            GuardedCall("MainController::LoadProject",
                        [&]() { ShowOpenedRecording(opening.GetOutcome() == RecordingOpening::Read, project, *readable, projectPath); });
        });
}

void MainController::ShowOpenedRecording(bool read, const boost::shared_ptr<IProject>& project,
                                         const Readability& readable, const std::string& projectPath)
{
    // Canceled, a start came or the program ends: the recording stays
    // unopened, and what was shown before stays.
    if (!read) {
        ActionSender start = Bar;
        if (EndOpening(&start))
            StartCapture(start);
        return;
    }
    // Only a recording that was read and held nothing playable is offered
    // for deletion; one the system would not let be read stays.
    if (readable.verdict == Readability::NotRead) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": the recording could not be read '" << projectPath
                   << "': " << readable.reason;
        EndOpening(nullptr);
        OfferToDeleteUnreadable(project, QString::fromUtf8(readable.reason.c_str()), false);
        return;
    }
    if (readable.verdict == Readability::NothingPlayable) {
        EndOpening(nullptr);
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
    // A start that came while the review window loaded it.
    ActionSender start = Bar;
    if (EndOpening(&start))
        StartCapture(start);
}

bool MainController::EndOpening(ActionSender* start)
{
    if (!m_opening)
        return false;
    m_opening->Finish();
    const bool started = m_opening->HasStart();
    if (start)
        *start = m_opening->GetStart();
    m_opening = nullptr;
    return started;
}

void MainController::OfferToDeleteUnreadable(const boost::shared_ptr<IProject>& project, const QString& reason,
                                             bool deletable)
{
    const QString folder = QDir::toNativeSeparators(QString::fromUtf8(project->GetProjectPath().c_str()));
    QString text;
    if (!deletable)
        text = QObject::tr("The recording in \"%1\" could not be read: %2.").arg(folder, reason);
    else if (reason.isEmpty())
        text = QObject::tr("The recording in \"%1\" is empty: nothing was recorded.").arg(folder);
    else
        text = QObject::tr("The recording in \"%1\" cannot be read: %2").arg(folder, reason);
    Zolvex::App::AlertBox box(1, QObject::tr("Open Captured File"), text, QMessageBox::NoButton, nullptr,
                              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QAbstractButton* remove = nullptr;
    if (deletable) {
        box.setInformativeText(QObject::tr("Do you want to delete it?"));
        remove = box.addButton(QObject::tr("Delete"), QMessageBox::DestructiveRole);
        box.setDefaultButton(box.addButton(QObject::tr("Keep"), QMessageBox::RejectRole));
    } else {
        box.setInformativeText(QObject::tr("It is kept. Open it again once that is put right."));
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
    }
    box.Exec();
    if (remove && box.clickedButton() == remove) {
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
    // Never over a countdown or a recording, nor instead of its panel.
    if (IsRecordingUnderWay()) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": canceled - capturing in progress";
        return;
    }
    Zolvex::Util::ScopedFunctionCall cursor([]() { QApplication::setOverrideCursor(Qt::WaitCursor); },
                                            []() { QApplication::restoreOverrideCursor(); }, true);
    // An opening from disk ends with this: what it says next (a failure)
    // must be answerable.
    const Zolvex::Util::ScopedFunctionCall opening([]() {}, [this]() {
        if (m_opening)
            m_opening->Finish();
    }, true);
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
    bool startCame = false;
    if (recordingComplete) {
        LoadIntoReviewWindow(project, startCame);
    } else {
        try {
            LoadIntoReviewWindow(project, startCame);
        } catch (...) {
            LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": the recording cannot be read until it is complete: "
                         << boost::current_exception_diagnostic_information();
        }
    }
    // A start came while it loaded: the recording starts instead, and its
    // countdown is not covered by this window.
    if (startCame || (m_opening && m_opening->HasStart())) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": a recording starts; the review window stays hidden";
        return;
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

void MainController::LoadIntoReviewWindow(const boost::shared_ptr<IProject>& project, bool& startCame)
{
    startCame = false;
    // A load within a load (from the event loop it runs) leaves the start to
    // the outer one.
    if (m_reviewLoading) {
        m_editorWindow->SetMediaProject(project);
        return;
    }
    const Zolvex::Util::ScopedFunctionCall loading([this]() { m_reviewLoading = true; },
                                                   [this, &startCame]() {
                                                       m_reviewLoading = false;
                                                       startCame = m_startCame;
                                                       m_startCame = false;
                                                       if (startCame)
                                                           StartAfterCaller(m_startAfterLoad);
                                                   },
                                                   true);
    m_editorWindow->SetMediaProject(project);
}

void MainController::StartAfterCaller(ActionSender sender)
{
    // Posted: the caller (a stop) still sets the panel as it leaves it.
    QMetaObject::invokeMethod(
        m_mainWindow.get(),
        [this, sender]() { GuardedCall("MainController::StartCapture", [&]() { StartCapture(sender); }); },
        Qt::QueuedConnection);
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
    if (!m_actionController->IsTakeScreenshotEnabled() || (m_opening && !m_opening->IsFinished()))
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
