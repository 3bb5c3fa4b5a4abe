/*
 * Builds and runs the window that reviews one recording: the player on top, its transport bar, a
 * rule, and the convert panel, stacked with no margins. Each child is handed this window before it
 * is used, and the player's position, state and preview signals drive the transport bar.
 * SetMediaProject loads the project's single media file and stores its path in m_recordingLink,
 * which both path getters answer from. The player opens the file only if the recording is
 * complete, so SetRecordingComplete must come first. Closing, hiding and quitting all give way to
 * a running save, and AskToStopSaving stops asking as soon as that save ends.
 */
#include "UI/ProjectEditor/EditorWindow.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/FeedbackHandler.h"
#include "ApplicationController/IMainController.h"
#include "CaptureProject/IProject.h"
#include "Converter/IConvertationSettingsController.h"
#include "Settings/GeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/ProjectEditor/ConvertControlWidget.h"
#include "UI/ProjectEditor/ConvertControlWidgetUi.h"
#include "UI/ProjectEditor/ExportManager.h"
#include "UI/ProjectEditor/PlayerControlWidget.h"
#include "UI/ProjectEditor/PlayerWidget.h"
#include "UI/MainWindow/MainWindow.h"
#include "Utils/OpenQuestions.h"
#include "Utils/ScreenPlacement.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Exception>
#include <Zolvex/Util/Utils.h>

#include <QAbstractButton>
#include <QProgressBar>
#include <QShortcut>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

#include <boost/current_function.hpp>
#include <boost/throw_exception.hpp>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

void Ui_EditorWindow::setupUi(QWidget* window)
{
    // Only a window that has no name yet gets the default one, so a name set before setup is kept.
    if (window->objectName().isEmpty())
        window->setObjectName("EditorWindow");
    window->resize(762, 526);
    window->setWindowTitle("Zolvex Pindrel");
    verticalLayout = new QVBoxLayout(window);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setObjectName("verticalLayout");

    player = new PlayerWidget(window);
    player->setObjectName("player");
    // Vertically MinimumExpanding lets the player take whatever extra height the layout has. With
    // the minimum set below, it never shrinks under 100 by 100 pixels.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(player->sizePolicy().hasHeightForWidth());
    player->setSizePolicy(policy);
    player->setMinimumSize(100, 100);
    verticalLayout->addWidget(player);

    playerControl = new PlayerControlWidget(window);
    playerControl->setObjectName("playerControl");
    verticalLayout->addWidget(playerControl);

    horizontalLine = new QFrame(window);
    horizontalLine->setObjectName("horizontalLine");
    horizontalLine->setFrameShape(QFrame::HLine);
    horizontalLine->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(horizontalLine);

    convertControl = new ConvertControlWidget(window);
    convertControl->setObjectName("convertControl");
    verticalLayout->addWidget(convertControl);

    // Connects any slot of the window named on_<object>_<signal> to that child's signal, matched
    // by the object names set above.
    QMetaObject::connectSlotsByName(window);
}

EditorWindow::EditorWindow(IMainController& controller, QWidget* parent)
    : QWidget(parent), m_ui(new Ui_EditorWindow()), m_controller(controller), m_recordingLink(std::string()),
      m_exportManager(new ExportManager(this))
{
    // setupUi creates the children, so it must run before anything below reaches them.
    m_ui->setupUi(this);
    // The panel's menu bar carries Quit; this window is the user's only one
    // while a recording is reviewed, so it answers the same keys.
    QShortcut* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, [this]() { m_controller.RequestQuit(); });
    // GetEditorWindow throws until SetEditorWindow has run, so every child is given this window
    // here, before it can be used.
    m_ui->player->SetEditorWindow(this);
    m_ui->playerControl->SetEditorWindow(this);
    m_ui->convertControl->SetEditorWindow(this);
    m_ui->convertControl->SetExportManager(m_exportManager);
    // Reparenting hands the export manager's lifetime to the convert panel: Qt deletes it together
    // with that widget.
    m_exportManager->setParent(m_ui->convertControl);

    // Every player position or state change refreshes the transport bar's times, slider and play
    // button; a preview instead moves the active cut thumb.
    connect(m_ui->player, SIGNAL(PositionChanged(qint64)), m_ui->playerControl, SLOT(UpdateUiFromGuiThreadSlot()));
    connect(m_ui->player, SIGNAL(StateChanged(int)), m_ui->playerControl, SLOT(UpdateUiFromGuiThreadSlot()));
    connect(m_ui->player, SIGNAL(PreviewPositionChanged(qint64)), m_ui->playerControl,
            SLOT(ChangePreviewPosition(qint64)));
    // No project is set yet, so this gives the default title.
    UpdateWindowTitle();
}

EditorWindow::~EditorWindow()
{
    // The file is unloaded before the project it belongs to is released. m_ui holds only pointers;
    // the widgets themselves are deleted with this window as its children.
    m_ui->player->UnloadFile();
    m_project.reset();
    delete m_ui;
}

void EditorWindow::SetMediaProject(boost::shared_ptr<IProject> project)
{
    // A null project is accepted: it gives empty paths, an emptied link and an unloaded player.
    const std::string projectPath = project ? project->GetProjectPath() : std::string();
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": project=" << project.get() << ", path=" << projectPath;
    m_project = project;

    std::string videoPath;
    std::string audioPath;
    if (project) {
        const Zolvex::Core::Property video = project->GetVideoSources();
        const Zolvex::Core::Property audio = project->GetAudioSources();
        // Only the first video source and the first audio source are used, each appended to the
        // project path. For example, "/rec/p/" and "a.mp4" give "/rec/p/a.mp4".
        if (video.Count() > 0)
            videoPath = projectPath + video.begin()->GetString();
        if (audio.Count() > 0)
            audioPath = projectPath + audio.begin()->GetString();
    }
    // Audio is accepted only when it is absent or lives in the video's own file. Any other layout
    // throws after m_project is set but before the link or the player change.
    if (!audioPath.empty() && audioPath != videoPath) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": Unsupported project structure";
        BOOST_THROW_EXCEPTION(Zolvex::AddStack("Not supported audio/video stream"));
    }

    // Both path getters answer from this link, whether or not the player loads the file.
    m_recordingLink.Reset(videoPath);
    // A project without a recording leaves the player empty, and so does a
    // recording still being completed: it states no length yet, and finding
    // it would read the whole file here. It is opened again once complete.
    const bool readable = !videoPath.empty() && m_recordingComplete;
    if (readable)
        m_ui->player->LoadFile(videoPath);
    else
        m_ui->player->UnloadFile();
    // The cut thumbs go back to spanning the whole length of whatever is now loaded.
    m_ui->playerControl->ResetCutThumb();
    // Without a user settings controller, super speed counts as off.
    const bool superSpeed = m_controller.GetUserSettingsController()
        ? m_controller.GetUserSettingsController()->GetGeneralSettingsController()->IsSuperSpeedEnabled()
        : false;
    // The convert panel checks the file for super speed only under the same rule the player loads
    // by.
    if (readable)
        m_ui->convertControl->CheckAndFillSuperSpeed(videoPath, superSpeed);
    // Pending events are handled first; then the first frame is previewed and the title follows
    // the new project.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_ui->player->PreviewFrame(0);
    UpdateWindowTitle();
}

void EditorWindow::SetRecordingComplete(bool complete)
{
    // Only stores the flag for the next SetMediaProject; the loaded file is left as it is. The
    // convert panel stays disabled until the recording is complete.
    m_recordingComplete = complete;
    m_ui->convertControl->setEnabled(complete);
}

void EditorWindow::SetTakenScreenshotsCount(int count)
{
    m_ui->convertControl->SetTakenScreenshotsCount(count);
}

void EditorWindow::SetConvertationSettingsController(boost::shared_ptr<IConvertationSettingsController> store)
{
    m_ui->convertControl->SetConvertationSettingsController(store);
}

std::string EditorWindow::GetVideoFilePath() const
{
    return m_recordingLink.GetExistFilePath();
}

std::string EditorWindow::GetAudioFilePath() const
{
    // Returns the same file as the video, since SetMediaProject accepts no separate audio file.
    return m_recordingLink.GetExistFilePath();
}

void EditorWindow::DeleteProject(const boost::shared_ptr<IProject>& project)
{
    // A null project is ignored without a log entry.
    if (!project)
        return;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": poject path=" << project->GetProjectPath();
    // Only the project shown here closes the window, and close() runs closeEvent, which may ask
    // about a running save. The controller then deletes the project, whichever one it was.
    if (project == m_project) {
        m_ui->player->UnloadFile();
        close();
        m_project.reset();
    }
    m_controller.DeleteProject(project);
}

void EditorWindow::Retranslate()
{
    m_ui->playerControl->Retranslate();
    m_ui->convertControl->Retranslate();
    UpdateWindowTitle();
}

bool EditorWindow::HideIfAllowed()
{
    // A running conversion keeps the window: the result is false and nothing else happens.
    if (m_ui->convertControl->HasConvertionStarted())
        return false;
    // Asked about this window's recording, they go unanswered before it hides.
    CloseOpenQuestions(this);
    // A window that is already hidden counts as hidden: the result is true and the controller is
    // not notified again.
    if (!isVisible())
        return true;
    m_controller.NotifyBeforeCloseProject();
    hide();
    return true;
}

bool EditorWindow::ConfirmQuit()
{
    // AskToStopSaving fills %1 in the question with the save's percent.
    return AskToStopSaving(BOOST_CURRENT_FUNCTION, tr("Quit"),
                           tr("The recording is still being saved (%1 %). Stop saving and quit? The unfinished file "
                              "will be deleted."),
                           tr("Stop and Quit"));
}

bool EditorWindow::AskToStopSaving(const char* caller, const QString& title, const QString& question,
                                   const QString& stop)
{
    // With nothing being saved there is nothing to ask, and the caller may go on.
    if (!m_ui->convertControl->HasConvertionStarted())
        return true;
    // The convert panel's progress bar supplies the percent, both for the first text and for every
    // update.
    const QProgressBar* bar = m_ui->convertControl->GetForm().convertationProgressBar;
    LOG(INFO) << caller << ": saving at " << bar->value() << " %";
    Zolvex::App::AlertBox box(Zolvex::App::AlertBox::Question, title, question.arg(bar->value()),
                              QMessageBox::Ok | QMessageBox::Cancel, this,
                              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The buttons take the caller's wording. Cancel ("Keep Saving") is the default, so Enter keeps
    // the save going.
    box.button(QMessageBox::Ok)->setText(stop);
    box.button(QMessageBox::Cancel)->setText(tr("Keep Saving"));
    box.setDefaultButton(QMessageBox::Cancel);
    // It says how far the save is while it is up, and goes when the save
    // ends: then nothing is left to stop, and what was asked for goes on.
    connect(bar, &QProgressBar::valueChanged, &box,
            [&box, question](int percent) { box.setText(question.arg(percent)); });
    // Both connections use the box as their context object, so Qt drops them when the box is
    // destroyed at return. That is why the lambdas may hold references to these stack objects.
    bool ended = false;
    connect(m_ui->convertControl, &ConvertControlWidget::ConversionEnded, &box, [&box, &ended]() {
        // An answer already given stands.
        if (!box.isVisible())
            return;
        ended = true;
        box.reject();
    });
    // If the save ends, the box is rejected, so `ended` rather than the button decides the result
    // below.
    const bool stopped = box.Exec() == QMessageBox::Ok;
    // A save that ended while the box was up yields true, because nothing is left to stop.
    if (ended) {
        LOG(INFO) << caller << ": the save ended while asked";
        return true;
    }
    LOG(INFO) << caller << ": " << (stopped ? "stop" : "keep saving");
    return stopped;
}

void EditorWindow::ShowAutoSaveNotification()
{
    // The guard lives until return, so it covers the whole time the box is open.
    boost::shared_ptr<ActionController::StateGuard> guard = m_controller.GetActionController().CreateModalBlockGuard();
    // The notice names the folder two levels above the project path: "/cap/rec1/proj" gives
    // "/cap". A null project gives an empty path.
    const QString projectFolder = QFileInfo(Zolvex::Util::Utf8ToQString(m_project ? m_project->GetProjectPath()
                                                                                   : std::string()))
                                      .path();
    const QString directory = QFileInfo(projectFolder).path();
    const QString text = tr("Your recording has been saved as a temporary *.zpnproj file in your captured files "
                            "directory: %1.\nUse Capture > Open Captured File to open the recording and convert it "
                            "into a suitable format.")
                             .arg(directory);
    Zolvex::App::ConfirmationAlertBox box(GeneralSettingsController::GetSettingsManager(), 0, QString(), text,
                                          QMessageBox::Ok, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.SetConfirmationId("project_automatically_saved");
    box.Exec();
}

void EditorWindow::UpdateWindowTitle()
{
    // Without a project, the title is the application's name.
    if (!m_project) {
        setWindowTitle(tr("Zolvex Pindrel"));
        return;
    }
    const QString path = Zolvex::Util::Utf8ToQString(m_project->GetProjectPath());
    // The title is the name of the folder holding the project path: "/cap/rec1/proj" gives "rec1".
    setWindowTitle(QFileInfo(QFileInfo(path).path()).fileName());
}

void EditorWindow::OnPlaybackFinished()
{
    // The feedback handler is optional; the signal is emitted either way.
    if (boost::shared_ptr<FeedbackHandler> feedback = m_controller.GetFeedbackHandler())
        feedback->OnPlaybackFinished();
    emit PlaybackFinished();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // Closing stops the save under way, which deletes the unfinished file:
    // only on the user's word. A save that finished while the user was asked
    // has nothing left to keep the window for.
    if (!AskToStopSaving(BOOST_CURRENT_FUNCTION, tr("Close"),
                         tr("The recording is still being saved (%1 %). Stop saving and close the window? The "
                            "unfinished file will be deleted."),
                         tr("Stop and Close")) &&
        m_ui->convertControl->HasConvertionStarted()) {
        // Ignoring the event keeps the window open and the save running.
        event->ignore();
        return;
    }
    // Once closing is settled, playback and any conversion stop, RestoreStateToDeleteProject runs
    // on the convert panel, and the main window comes back.
    m_ui->player->Stop();
    m_ui->convertControl->StopConvertion();
    m_ui->convertControl->RestoreStateToDeleteProject();
    m_controller.ShowMainWindow();
    event->accept();
}

void EditorWindow::showEvent(QShowEvent* event)
{
    // Without a window manager a new window opens at the screen's top-left
    // corner: the first show centres it on the capture panel's screen. No show
    // leaves it reaching past its screen.
    if (isWindow()) {
        // The first show measures against the main window's screen; later shows measure against
        // the screen this window is on.
        QScreen* screen = ScreenOf(m_placed ? static_cast<QWidget*>(this) : m_controller.GetMainWindow());
        // With no screen the rectangle is empty, and the window is left as it is.
        const QRect free = screen ? screen->availableGeometry() : QRect();
        if (!free.isEmpty()) {
            // The frame is the size of the decorations: the frame geometry minus the client size.
            const QSize frame = frameGeometry().size() - size();
            // With a free area of 1280×720, a frame of 0×30 and a size of 1400×800, the window
            // becomes 1280×690. If that is smaller than minimumSize, the minimum wins and the
            // window can still reach past the screen.
            resize(size().boundedTo(free.size() - frame).expandedTo(minimumSize()));
            const QSize whole = size() + frame;
            move(m_placed ? KeptInside(free, pos(), whole) : CentredIn(free, whole));
            m_placed = true;
        }
    }
    QWidget::showEvent(event);
}

void EditorWindow::changeEvent(QEvent* event)
{
    // A language change retranslates and returns here; the base handler is not called for it.
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        return;
    }
    QWidget::changeEvent(event);
}

} // namespace Pindrel
} // namespace Zolvex
