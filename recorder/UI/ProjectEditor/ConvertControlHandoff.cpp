// The convert panel's other ways out: the movie editor, deletion, the
// screenshots folder.
#include "UI/ProjectEditor/ConvertControlWidget.h"

#include "ApplicationController/IMainController.h"
#include "Settings/GeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/ProjectEditor/ConvertControlWidgetUi.h"
#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/PlayerWidget.h"
#include "Utils/WidgetStyle.h"

#include "App/Oromel/Linux/DorunCommunication.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Util/Utils.h>

#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

#include <boost/current_function.hpp>
#include <glog/logging.h>

namespace Zolvex {
namespace Pindrel {

void ConvertControlWidget::OnScreenshotsCountClicked()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    Zolvex::Util::ExploreSingleFile(GetEditorWindow()
                                        .GetMainController()
                                        .GetUserSettingsController()
                                        ->GetGeneralSettingsController()
                                        ->GetScreenshotsFolderPath());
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
    std::string error;
    boost::shared_ptr<DorunCommunication> link = window.GetMainController().GetDorunCommun();
    const bool handed = link && link->AddFile(path, &error);
    if (!link)
        error = "no editor link";
    m_handedToEditor = handed;
    if (handed) {
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": file added success";
        Zolvex::Util::ApplyWidgetStyle(m_ui->deleteProjectButton, "RetryButton", "SubStyle");
        m_ui->deleteProjectButton->setText(tr("Retry"));
        m_ui->deleteProjectButton->setToolTip(tr("Keep the temporary recording file and go back to the main window"));
        m_ui->editButton->setEnabled(false);
    }
    window.GetMainController().GetStatisticsHandler().TrackExportMacDorun(handed, &error);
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
    Zolvex::App::ConfirmationAlertBox box(GeneralSettingsController::GetSettingsManager(), 2, QString(),
                                          tr("The recording will be permanently deleted."),
                                          QMessageBox::Ok | QMessageBox::Cancel, this,
                                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.SetConfirmationId("remove_current_project");
    box.SetConfirmationText(tr("Always delete"));
    box.button(QMessageBox::Ok)->setText(tr("Delete"));
    if (box.Exec() == QMessageBox::Ok)
        window.DeleteProject();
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
    RestoreStateToDeleteProject();
}

} // namespace Pindrel
} // namespace Zolvex
