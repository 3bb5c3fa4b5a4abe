// The convert panel's other ways out: the movie editor, deletion, the
// screenshots folder.
#include "UI/ProjectEditor/ConvertControlWidget.h"

#include "ApplicationController/IMainController.h"
#include "CaptureProject/IProject.h"
#include "Settings/GeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/ProjectEditor/ConvertControlWidgetUi.h"
#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/PlayerWidget.h"
#include "Utils/WidgetStyle.h"

#include "App/HandoffReceipt.h"
#include "App/Oromel/Linux/DorunCommunication.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Util/Utils.h>

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <boost/current_function.hpp>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

namespace {

std::chrono::milliseconds ReceiptWait(EditorWindow& window)
{
    boost::shared_ptr<DorunCommunication> link = window.GetMainController().GetDorunCommun();
    return link ? link->GetTiming().receiptWait : DorunCommunication::Timing().receiptWait;
}

} // namespace

void ConvertControlWidget::OnScreenshotsCountClicked()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    Zolvex::Util::ExploreSingleFile(GetEditorWindow()
                                        .GetMainController()
                                        .GetUserSettingsController()
                                        ->GetGeneralSettingsController()
                                        ->GetScreenshotsFolderPath(),
                                    this);
}

void ConvertControlWidget::OnEditButtonClicked()
{
    EditorWindow& window = GetEditorWindow();
    const std::string path = window.GetVideoFilePath();
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": videfile=" << path;
    if (path.empty() || !QFileInfo::exists(Zolvex::Util::Utf8ToQString(path))) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": video file not exists";
        ShowMissingFileBox();
        OnCancelButtonClicked();
        return;
    }
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": try add file to old Dorun";
    boost::shared_ptr<DorunCommunication> link = window.GetMainController().GetDorunCommun();
    if (!link) {
        FinishEditorHandoff(path, false, "no editor link");
        return;
    }
    // Reaching an editor that is still starting takes a while: the window
    // goes on meanwhile, and Edit waits for the outcome.
    StopWaitingForEditor();
    m_ui->editButton->setEnabled(false);
    Zolvex::App::Handoff::DropReceipt(Zolvex::Util::Utf8ToQString(path));
    // Kept with the recording before the editor can have it: a save or a
    // window coming before the editor's word must not delete it either.
    const boost::shared_ptr<IProject> project = window.GetProject();
    const bool known = project && project->IsHandedOver();
    if (project && !known)
        project->SetHandedOver(true);
    m_handoffProject = project;
    m_handoffKnown = known;
    QObject* relay = new QObject;
    const QPointer<ConvertControlWidget> panel(this);
    QThreadPool::globalInstance()->start([relay, panel, link, path, project, known]() {
        std::string error;
        const bool handed = link->AddFile(path, &error);
        // Back on the GUI thread, where the panel may have gone meanwhile.
        QMetaObject::invokeMethod(
            relay,
            [relay, panel, path, handed, error, project, known]() {
                relay->deleteLater();
                // The editor never had it: the recording is as it was.
                if (!handed && project && !known)
                    project->SetHandedOver(false);
                if (panel)
                    panel->FinishEditorHandoff(path, handed, error);
            },
            Qt::QueuedConnection);
    });
}

void ConvertControlWidget::FinishEditorHandoff(const std::string& path, bool handed, std::string error)
{
    EditorWindow& window = GetEditorWindow();
    // A window closed, or showing another recording, by now keeps its look.
    const bool current = isVisible() && window.GetVideoFilePath() == path;
    if (current) {
        m_handedToEditor = false;
        m_ui->editButton->setEnabled(!handed);
        if (!handed)
            m_handoffProject.reset();
    }
    if (handed) {
        // The editor has the file, not yet a project with it: Edit stays
        // greyed, and Retry comes once the editor confirms.
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": file sent, waiting for the editor to take it";
        if (current) {
            m_awaitedFile = path;
            m_receiptPoll->start();
            m_receiptDeadline->start(static_cast<int>(ReceiptWait(window).count()));
            CheckEditorReceipt();
        }
    }
    window.GetMainController().GetStatisticsHandler().TrackExportMacDorun(handed, &error);
    if (handed) {
        // The watcher's word that the editor has gone may have come before
        // this outcome, when nothing was awaited yet.
        const boost::shared_ptr<DorunCommunication> link = window.GetMainController().GetDorunCommun();
        if (current && !m_awaitedFile.empty() && link && !link->IsDorunExist())
            OnCloseAllDorunAppplication();
        return;
    }
    LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": the editor did not get the file: " << error;
    const QString text = error == "Cannot start dorun"
        ? tr("Zolvex Dorun could not be started.")
        : tr("Zolvex Dorun did not answer, so the recording was not handed to it. If Zolvex Dorun is open, close it and try again.");
    Zolvex::App::AlertBox::Exec(1, tr("Error!"), text, QMessageBox::Ok, this,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

void ConvertControlWidget::CheckEditorReceipt()
{
    if (m_awaitedFile.empty() || !Zolvex::App::Handoff::TakeReceipt(Zolvex::Util::Utf8ToQString(m_awaitedFile)))
        return;
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": file added success";
    m_awaitedFile.clear();
    m_receiptPoll->stop();
    m_receiptDeadline->stop();
    m_handedToEditor = true;
    m_ui->editButton->setEnabled(false);
    Zolvex::Util::ApplyWidgetStyle(m_ui->deleteProjectButton, "RetryButton", "SubStyle");
    m_ui->deleteProjectButton->setText(tr("Retry"));
    m_ui->deleteProjectButton->setToolTip(tr("Keep the temporary recording file and go back to the main window"));
}

void ConvertControlWidget::OnEditorReceiptOverdue()
{
    CheckEditorReceipt();
    if (m_awaitedFile.empty())
        return;
    // The file stays awaited: an editor that takes it late (its user was
    // answering a question) still turns Delete into Retry.
    LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": the editor did not take " << m_awaitedFile;
    m_ui->editButton->setEnabled(true);
    ShowNotTakenBox();
}

void ConvertControlWidget::ShowNotTakenBox()
{
    Zolvex::App::AlertBox::Exec(1, tr("Error!"),
                                tr("Zolvex Dorun did not take the recording, so it is in no project. The recording "
                                   "is still here: save it, or try Edit again."),
                                QMessageBox::Ok, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

void ConvertControlWidget::StopWaitingForEditor()
{
    m_receiptPoll->stop();
    m_receiptDeadline->stop();
    if (m_awaitedFile.empty())
        return;
    // A confirmation that comes later belongs to no hand-off.
    Zolvex::App::Handoff::DropReceipt(Zolvex::Util::Utf8ToQString(m_awaitedFile));
    m_awaitedFile.clear();
}

bool ConvertControlWidget::WasHandedToEditor(const boost::shared_ptr<IProject>& project)
{
    // A confirmation that came in since the last look shows as Retry.
    CheckEditorReceipt();
    // This window's own hand-off counts even when the mark could not be
    // written into the project file.
    return project && (project == m_handoffProject || project->IsHandedOver());
}

void ConvertControlWidget::ForgetUntakenHandoff()
{
    if (m_handoffProject && !m_handoffKnown)
        m_handoffProject->SetHandedOver(false);
    m_handoffProject.reset();
}

void ConvertControlWidget::TellKeptForEditor(const boost::shared_ptr<IProject>& project)
{
    const QString folder = QDir::toNativeSeparators(Zolvex::Util::Utf8ToQString(project->GetProjectPath()));
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the recording was handed to the editor, kept in '"
              << project->GetProjectPath() << "'";
    const QString saved = QDir::toNativeSeparators(m_outputPath);
    // This window's hand-off is still on; otherwise it was an earlier one.
    const QString text = project == m_handoffProject
        ? tr("The recording has been saved as \"%1\".\n\nThe recording in \"%2\" has not been deleted: Zolvex "
             "Dorun is editing it. Delete it once you no longer need it in Zolvex Dorun.")
        : tr("The recording has been saved as \"%1\".\n\nThe recording in \"%2\" has not been deleted: it was "
             "handed to Zolvex Dorun, whose projects may still use it. Delete it once you no longer need it in "
             "Zolvex Dorun.");
    Zolvex::App::AlertBox::Exec(Zolvex::App::AlertBox::Information, tr("Saved"), text.arg(saved, folder),
                                QMessageBox::Ok, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

void ConvertControlWidget::OnDeleteButtonClicked()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    EditorWindow& window = GetEditorWindow();
    if (m_handedToEditor) {
        window.GetPlayerWidget()->UnloadFile();
        window.close();
        return;
    }
    // The answer is about the recording shown now, whatever is current when it comes.
    const boost::shared_ptr<IProject> asked = window.GetProject();
    Zolvex::App::ConfirmationAlertBox box(GeneralSettingsController::GetSettingsManager(), 2, QString(),
                                          tr("The recording will be permanently deleted."),
                                          QMessageBox::Ok | QMessageBox::Cancel, this,
                                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.SetConfirmationId("remove_current_project");
    box.SetConfirmationText(tr("Always delete"));
    box.button(QMessageBox::Ok)->setText(tr("Delete"));
    if (box.Exec() != QMessageBox::Ok)
        return;
    if (m_handedToEditor) {
        // The editor took it into a project while the user was asked.
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": handed to the editor meanwhile, kept";
        return;
    }
    window.DeleteProject(asked);
}

void ConvertControlWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (boost::shared_ptr<DorunCommunication> link = GetEditorWindow().GetMainController().GetDorunCommun()) {
        link->RegisterSubscribers(this);
        m_registeredLink = link;
    }
}

void ConvertControlWidget::OnCloseAllDorunApp()
{
    emit CloseAllDorunApp();
}

void ConvertControlWidget::OnCloseAllDorunAppplication()
{
    // An editor that quits without the receipt has not taken the file; one
    // already overdue has been told.
    CheckEditorReceipt();
    const bool untold = !m_awaitedFile.empty() && m_receiptDeadline->isActive();
    if (!m_awaitedFile.empty())
        ForgetUntakenHandoff();
    RestoreStateToDeleteProject();
    if (untold)
        ShowNotTakenBox();
}

} // namespace Pindrel
} // namespace Zolvex
