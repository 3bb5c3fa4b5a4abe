/*
 * Runs the save (conversion) of a recording from the editor window. OnConvertButtonClicked builds
 * the converter settings from the current preset, the cut interval and a free output name, starts
 * a run and swaps the options for a progress view. The controller reports progress and a final
 * status tagged with a run number. Only the number in m_run counts as this panel's save; any other
 * is a stopped run, whose end can start a Save that was waiting. EndSave then tracks the result,
 * deletes or keeps the project, names the saved file and closes the window, or shows an error box.
 */
#include "UI/ProjectEditor/ConvertControlWidget.h"

#include "ApplicationController/ActionController.h"
#include "ApplicationController/AlertMessage.h"
#include "ApplicationController/FeedbackHandler.h"
#include "ApplicationController/IMainController.h"
#include "CaptureProject/IProject.h"
#include "Converter/IConvertationSettingsController.h"
#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/ProjectEditor/ConvertControlWidgetUi.h"
#include "UI/ProjectEditor/EditorWindow.h"
#include "UI/ProjectEditor/ExportManager.h"
#include "UI/ProjectEditor/PlayerControlWidget.h"
#include "UI/ProjectEditor/PlayerWidget.h"
#include "UI/ProjectEditor/PresetComboBox.h"
#include "UI/ProjectEditor/PresetTreePopup.h"
#include "Utils/PathUtils.h"
#include "Utils/TimeText.h"
#include "Utils/WidgetStyle.h"

#include "App/Oromel/Linux/DorunCommunication.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Exception>
#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/Util/Utils.h>

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <boost/current_function.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <stdexcept>

namespace Zolvex {
namespace Pindrel {

namespace {

// Shorthand for the general settings, reached through the user settings controller.
boost::shared_ptr<IGeneralSettingsController> GeneralSettings(IMainController& controller)
{
    return controller.GetUserSettingsController()->GetGeneralSettingsController();
}

// Field-by-field equality of two intervals. EndSave uses it to tell whether the chosen interval
// differs from the full recording.
bool SameInterval(const CutInterval& a, const CutInterval& b)
{
    return a.hasBegin == b.hasBegin && a.hasEnd == b.hasEnd && a.begin == b.begin && a.end == b.end;
}

} // namespace

// Builds the form, creates the preset pop-up as a child, and hides the progress, screenshot and
// export areas until they have content.
ConvertControlWidget::ConvertControlWidget(QWidget* parent)
    : QWidget(parent), m_ui(new Ui_ConvertControlWidget()), m_popup(nullptr),
      m_controller(ConversionController::Create())
{
    m_ui->setupUi(this);
    m_popup = new PresetTreePopup(this);
    // The theme draws its own; without one the button still shows what it does.
    m_ui->editPresetButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_ui->convertationProgress->hide();
    m_ui->screenshotsFrame->hide();
    m_ui->mediaExportFrame->hide();
    m_popup->hide();
    Retranslate();

    // These are string-based connects: a wrong signature only fails at run time with a warning,
    // not at compile time.
    connect(m_popup, SIGNAL(PresetSelected(int)), this, SLOT(OnPresetSelected(int)));
    connect(m_ui->presetComboBox, SIGNAL(ShowPopupActivated()), this, SLOT(OnPresetTreePopupShow()));
    // Every index change reaches OnCurrentPresetChanged, including those caused by clear() and
    // inserts during rebuilds.
    connect(m_ui->presetComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnCurrentPresetChanged()));
    connect(m_ui->convertButton, SIGNAL(clicked()), this, SLOT(OnConvertButtonClicked()));
    connect(m_ui->cancelButton, SIGNAL(clicked()), this, SLOT(OnCancelButtonClicked()));
    connect(m_ui->deleteProjectButton, SIGNAL(clicked()), this, SLOT(OnDeleteButtonClicked()));
    connect(m_ui->editPresetButton, SIGNAL(clicked()), this, SLOT(OnEditPresetButtonClicked()));
    connect(m_ui->screenshotsCount, SIGNAL(clicked()), this, SLOT(OnScreenshotsCountClicked()));
    connect(m_ui->editButton, SIGNAL(clicked()), this, SLOT(OnEditButtonClicked()));
    connect(m_controller.get(), SIGNAL(ConversionStatusChanged(int, int)), this,
            SLOT(OnConversionStatusChanged(int, int)));
    connect(m_controller.get(), SIGNAL(ConversionProgressChanged(int, int, int)), this,
            SLOT(OnConversionProgressChanged(int, int, int)));
    // With the default connection type, an emit of CloseAllDorunApp from another thread runs the
    // slot queued on this widget's thread.
    connect(this, SIGNAL(CloseAllDorunApp()), this, SLOT(OnCloseAllDorunAppplication()));
    m_receiptPoll = new QTimer(this);
    // While a receipt is awaited, CheckEditorReceipt looks for it every 200 ms.
    m_receiptPoll->setInterval(200);
    connect(m_receiptPoll, &QTimer::timeout, this, &ConvertControlWidget::CheckEditorReceipt);
    m_receiptDeadline = new QTimer(this);
    // The deadline fires once; FinishEditorHandoff sets its interval for each hand-off from
    // ReceiptWait.
    m_receiptDeadline->setSingleShot(true);
    connect(m_receiptDeadline, &QTimer::timeout, this, &ConvertControlWidget::OnEditorReceiptOverdue);
}

ConvertControlWidget::~ConvertControlWidget()
{
    // A run still going must not report into a panel that is gone.
    disconnect(m_controller.get(), nullptr, this, nullptr);
    // Stopped after the disconnect, so no status the controller emits while stopping reaches a
    // slot here.
    m_controller->Stop();
    // Only a link that showEvent registered is unregistered.
    if (m_registeredLink)
        m_registeredLink->UnregisterSubscribers(this);
    m_detailBox.reset();
    m_failureBox.reset();
    m_controller.reset();
    m_store.reset();
    delete m_ui;
}

// Re-applies the form's texts, then restores the Retry text that retranslateUi overwrites while
// the recording is with the editor. It also rebuilds the generic failure box so that box carries
// the new language.
void ConvertControlWidget::Retranslate()
{
    m_ui->retranslateUi(this);
    if (m_handedToEditor) {
        m_ui->deleteProjectButton->setText(tr("Retry"));
        m_ui->deleteProjectButton->setToolTip(tr("Keep the temporary recording file and go back to the main window"));
    }
    m_failureBox.reset(new AlertBoxMessage(1, tr("Error during converting"), tr("Conversion failed."), this));
}

// Wraps each exporter widget in a margin-less frame inside the export layout, and shows the export
// area only when there is at least one widget. A null manager just clears m_exportManager.
void ConvertControlWidget::SetExportManager(ExportManager* manager)
{
    m_exportManager = manager;
    if (!manager)
        return;
    const QList<QWidget*> widgets = manager->GetExporterWidgets();
    for (QWidget* widget : widgets) {
        QFrame* frame = new QFrame();
        QHBoxLayout* layout = new QHBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        m_ui->mediaExportLayout->addWidget(frame);
    }
    m_ui->mediaExportFrame->setVisible(!widgets.isEmpty());
    // Each module's export outcome is forwarded through OnExported to the statistics.
    connect(manager,
            SIGNAL(Exported(const std::string&, bool, const boost::container::flat_map<std::string, std::string>&)),
            this,
            SLOT(OnExported(const std::string&, bool, const boost::container::flat_map<std::string, std::string>&)));
}

void ConvertControlWidget::OnExported(const std::string& moduleName, bool success,
                                      const boost::container::flat_map<std::string, std::string>& moduleParameters)
{
    GetEditorWindow().GetMainController().GetStatisticsHandler().TrackExport(moduleName, success, moduleParameters);
}

// The progress area is shown exactly while a save runs or waits, so its visibility serves as the
// state.
bool ConvertControlWidget::HasConvertionStarted() const
{
    return !m_ui->convertationProgress->isHidden();
}

void ConvertControlWidget::ShowOptions()
{
    m_ui->convertationProgress->hide();
    m_ui->convertationOptions->show();
    EditorWindow& window = GetEditorWindow();
    // GetState or SetStatePreview may throw logic_error. The error is logged, and the player
    // controls are still re-enabled.
    try {
        // Only the state a save took is given back: a recording that started
        // meanwhile keeps its own.
        ActionController& actions = window.GetMainController().GetActionController();
        if (actions.GetState() == ActionController::Convert)
            actions.SetStatePreview();
    } catch (const std::logic_error& e) {
        LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": " << e.what();
    }
    window.GetPlayerControlWidget()->setEnabled(true);
}

// Forgets the current run before stopping the controller. Its final status, coming with the old
// number, is then handled as a stopped run in OnConversionStatusChanged. ConversionEnded is
// emitted on every call.
void ConvertControlWidget::StopConvertion()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    // The run's end is no save of this panel's: its file is only the hidden
    // one it wrote, which the run throws away itself. The name it was to take
    // may hold someone else's file by now.
    if (m_run)
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": run " << m_run << " stopped";
    m_run = 0;
    // A Save that was waiting for an earlier run is dropped too.
    m_saveWaiting = false;
    m_savedProject.reset();
    m_controller->Stop();
    ShowOptions();
    emit ConversionEnded();
}

void ConvertControlWidget::OnCancelButtonClicked()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    StopConvertion();
}

// Zero hides the screenshot counter; any other number, negative included, shows it.
void ConvertControlWidget::SetTakenScreenshotsCount(int count)
{
    m_ui->screenshotsFrame->setVisible(count != 0);
    m_ui->screenshotsCount->setText(QString("%1").arg(count));
}

void ConvertControlWidget::ShowMissingFileBox()
{
    Zolvex::App::AlertBox::Exec(1, tr("Error!"), tr("Can't open input file!"), QMessageBox::Ok, this,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

// Shows the progress view at 0 with no remaining time while a stopped run ends.
// OnConversionStatusChanged starts the save once that run reports.
void ConvertControlWidget::WaitForStoppedSave()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the stopped save is still ending";
    m_saveWaiting = true;
    GetEditorWindow().GetPlayerControlWidget()->setEnabled(false);
    m_ui->convertationOptions->hide();
    m_ui->convertationProgress->show();
    m_ui->convertationProgressBar->setValue(0);
    m_ui->presetNameValue->setText(m_ui->presetComboBox->currentText());
    m_ui->remainedTimeLabel->hide();
    m_ui->remainedTimeValue->hide();
    m_ui->elapsedTimeValue->setText(msecsToString(0, false, false));
}

// Starts a save. While the controller still runs a stopped save, it only waits. Otherwise it
// checks the modules, the preset and the source file, fills the converter settings, and starts a
// run whose number goes to m_run. A Zolvex::Exception on the way picks a detailed box and ends the
// save with status 4.
void ConvertControlWidget::OnConvertButtonClicked()
{
    LOG(INFO) << BOOST_CURRENT_FUNCTION;
    // Nothing else can be loaded before a stopped run has ended.
    if (m_controller->IsRunning()) {
        WaitForStoppedSave();
        return;
    }
    m_saveWaiting = false;
    // A failed module check leaves the panel as it is, with no message from here.
    if (m_exportManager && !m_exportManager->RecheckModules())
        return;
    m_detailBox.reset();
    // Page 0 of the acceleration stack stays until the new run's acceleration type selects a page.
    m_ui->accelerateConvertStackedWidget->setCurrentIndex(0);
    EditorWindow& window = GetEditorWindow();
    IMainController& main = window.GetMainController();
    PlayerWidget* player = window.GetPlayerWidget();
    // State 1 is left alone; the player is stopped in any other state before the file is read.
    if (player->GetState() != 1)
        player->Stop();
    // Nothing to convert with: an empty preset store.
    const boost::intrusive_ptr<const Zolvex::Conf::IPreset> current = GetCurrentPreset();
    if (!current) {
        LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": no preset chosen";
        return;
    }

    try {
        const std::string path = window.GetVideoFilePath();
        if (path.empty() || !QFileInfo::exists(Zolvex::Util::Utf8ToQString(path))) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": doesn't exists project file '" << path << "'";
            ShowMissingFileBox();
            OnCancelButtonClicked();
            return;
        }
        // Remembered now, so EndSave deletes the project this save came from even if another
        // project is loaded meanwhile.
        m_savedProject = window.GetProject();
        window.GetPlayerControlWidget()->setEnabled(false);
        m_ui->convertationOptions->hide();
        m_ui->convertationProgress->show();
        m_ui->convertationProgressBar->setValue(0);

        ConversionController::Settings settings;
        settings.sourceFile = Zolvex::ioPath(path);
        settings.cutInterval = window.GetPlayerControlWidget()->GetCutInterval();
        settings.allowSuperSpeed = GeneralSettings(main)->IsSuperSpeedEnabled();

        m_ui->presetNameValue->setText(m_ui->presetComboBox->currentText());
        // Cloned so that removing streams changes only this run's copy, not the stored preset.
        boost::intrusive_ptr<Zolvex::Conf::IPreset> copy = current->Clone();
        m_popup->AddPresetToLastUsedHistory(copy->GetId());
        m_popup->SelectVisibleDisplayMode(Zolvex::Gui::PresetTreeWidget::DisplayByFirstTag);
        // Counts down from the last stream, so RemoveStream(i) never shifts an index still to be
        // visited, and i-- > 0 ends cleanly at 0 with an unsigned index. Example: with 2 streams,
        // stream 1 audio and no audio file, stream 1 is removed and then stream 0 is checked.
        for (std::size_t i = copy->GetStreamCount(); i-- > 0;) {
            const std::string type = copy->GetStreamType(i);
            if (type == Zolvex::Conf::IPreset::STREAM_TYPE_AUDIO) {
                if (window.GetAudioFilePath().empty())
                    copy->RemoveStream(i);
            } else if (type == Zolvex::Conf::IPreset::STREAM_TYPE_VIDEO) {
                if (window.GetVideoFilePath().empty())
                    copy->RemoveStream(i);
            } else {
                // This is not a Zolvex::Exception, so the handler below does not take it.
                throw std::logic_error("Unsupported input stream type");
            }
        }
        settings.preset = copy;

        // The base name is the last name of the directory part of the project path, with
        // ".zpnproj" removed. Example: "a/b/Rec1.zpnproj/c" gives directory "a/b/Rec1.zpnproj",
        // then "Rec1.zpnproj", then "Rec1".
        const QString projectPath =
            Zolvex::Util::Utf8ToQString(window.GetProject() ? window.GetProject()->GetProjectPath() : std::string());
        QString baseName = QFileInfo(QFileInfo(projectPath).path()).fileName();
        baseName.remove(".zpnproj", Qt::CaseSensitive);
        const QString extension =
            QString::fromStdString(Zolvex::Conf::GetDefaultFileExtensionForContainer(copy->GetContainer()));
        // The results folder path is joined without a separator, so it must end with one.
        QString output = GeneralSettings(main)->GetResultsFolderPath() + baseName + "." + extension;
        // numberedFrom keeps the name first wanted, even when a numbered name is used instead.
        settings.numberedFrom = Zolvex::ioPath(Zolvex::Util::QStringToUtf8(output));
        // exists() follows symlinks, so a dangling link reads as absent and isSymLink is checked
        // too. Either case moves the output to the first free numbered name.
        if (QFileInfo::exists(output) || QFileInfo(output).isSymLink()) {
            output = FirstFreeNumberedPath(output);
            VLOG(30) << BOOST_CURRENT_FUNCTION << ": output file '" << Zolvex::Util::QStringToUtf8(output) << "'";
        }
        // m_outputPath holds the intended name. EndSave replaces it with the controller's saved
        // file and compares the two to report a change.
        m_outputPath = output;
        settings.outputFile = Zolvex::ioPath(Zolvex::Util::QStringToUtf8(output));

        m_ui->remainedTimeLabel->hide();
        m_ui->remainedTimeValue->hide();
        m_ui->elapsedTimeValue->setText(msecsToString(0, false, false));
        // Start time for the elapsed display in OnConversionProgressChanged.
        m_startTime = Zolvex::Util::SteadyTime::Now();
        m_controller->Initialize(settings);
        // The acceleration type is read once the controller holds the settings.
        m_ui->accelerateConvertStackedWidget->setCurrentIndex(m_controller->GetAccelerateType());
        // OnConversionStatusChanged matches this run number; a status with any other number is a
        // stopped run that has ended.
        m_run = m_controller->Start();
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": run " << m_run << " saves to '"
                  << Zolvex::Util::QStringToUtf8(output) << "'";

        // Convert state is set only after the run starts, and ShowOptions gives back Preview only
        // from this state.
        main.GetActionController().SetStateConvert();
        if (boost::shared_ptr<FeedbackHandler> feedback = main.GetFeedbackHandler())
            feedback->OnConversion();
    } catch (const Zolvex::Exception& e) {
        LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": " << boost::diagnostic_information(e);
        const Zolvex::Proc::ProcessingError error =
            Zolvex::Proc::ProcessingError::MakeProcessingErrorFromException(boost::current_exception());
        if (error.GetErrorCode() == Zolvex::Proc::ProcessingError::ERROR_NO_INPUT_AUDIO_STREAM) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": NoInputAudioStreamForAudioPreset";
            m_detailBox.reset(new AlertBoxMessage(
                1, tr("Error!"), tr("This recording cannot be saved as an audio file, as it was captured without sound"),
                this));
        } else if (error.GetErrorCode() == Zolvex::Proc::ProcessingError::ERROR_NO_ENCODER) {
            LOG(ERROR) << BOOST_CURRENT_FUNCTION << ": AllEncoderImplementationsDisabled";
            if (error.GetCodecID() == Zolvex::Conf::IFormatCodecAudio::CODEC_ID_MP3) {
                std::string link;
                if (Zolvex::App::Application* app = Zolvex::App::Application::Instance())
                    link = app->GetUrl(Zolvex::App::ILinksManager::URL_GET_LAME, std::string());
                m_detailBox.reset(new AlertBoxMessage(
                    1, tr("Error!"),
                    tr("The necessary MP3 codec could not be found. Please follow the <a href='%1'>link</a> to "
                       "download the free MP3 codec.")
                        .arg(Zolvex::Util::Utf8ToQString(link)),
                    this));
            } else if (error.GetCodecID() == Zolvex::Conf::IFormatCodecAudio::CODEC_ID_AMR_NB) {
                m_detailBox.reset(new AlertBoxMessage(
                    1, tr("Error!"), tr("The selected audio codec is not supported. Please choose a different audio codec."),
                    this));
            }
        }
        // Without a specific box, the exception's description becomes the detail, when that
        // description is not empty.
        if (!m_detailBox)
            ExplainFailure(error.GetDescription());
        // EndSave(4) records the failure and shows the detail box or the generic one; the cancel
        // path then stops the controller and restores the options.
        EndSave(4);
        OnCancelButtonClicked();
    }
}

// Elapsed time comes from the panel's own start time, not from the controller. A negative
// remaining time leaves the remaining fields as they were, hidden at the start. Example:
// remainedSeconds 75 is passed to msecsToString as 75000.
void ConvertControlWidget::OnConversionProgressChanged(int progressPercent, int, int remainedSeconds)
{
    const long long elapsed = (Zolvex::Util::SteadyTime::Now() - m_startTime).Milliseconds();
    m_ui->elapsedTimeValue->setText(msecsToString(static_cast<int>(elapsed), false, false));
    m_ui->convertationProgressBar->setValue(progressPercent);
    if (remainedSeconds >= 0) {
        m_ui->remainedTimeValue->setText(msecsToString(remainedSeconds * 1000, false, false));
        m_ui->remainedTimeValue->show();
        m_ui->remainedTimeLabel->show();
    }
}

// Example: Save is pressed while stopped run 4 is ending, and m_run is 0. The status for run 4
// arrives with the controller idle, so the waiting save starts as a new run.
void ConvertControlWidget::OnConversionStatusChanged(int status, int run)
{
    if (!m_run || run != m_run) {
        // A stopped run has ended: it saved nothing, and a Save that waited
        // for it starts now.
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": the stopped run " << run << " has ended";
        // The controller must also be idle; a stopped run that is still going keeps the wait on.
        if (m_saveWaiting && !m_controller->IsRunning()) {
            m_saveWaiting = false;
            ShowOptions();
            OnConvertButtonClicked();
        }
        return;
    }
    // Cleared before EndSave, so any later status is treated as coming from a stopped run.
    m_run = 0;
    EndSave(status);
}

// Ends this panel's save: status 3 counts as success and 4 as failure. Any other value only
// gathers the statistics info and does nothing more.
void ConvertControlWidget::EndSave(int status)
{
    // Before its boxes and the window's closing: a question about the save
    // goes first.
    if (status == 3 || status == 4)
        emit ConversionEnded();
    EditorWindow& window = GetEditorWindow();
    IMainController& main = window.GetMainController();
    PlayerControlWidget* controls = window.GetPlayerControlWidget();
    StatisticsHandler::ExtendTranscodingInfo info;
    // The recording counts as cut when the chosen interval differs from the full one in any bound
    // or flag.
    info.cut = !SameInterval(controls->GetCutInterval(), controls->GetFullInterval());
    info.removeProject = GeneralSettings(main)->IsDeleteProjectAfterConversion();
    info.openedProject = !main.IsLastCapturedProject();
    info.accelerateType = m_controller->GetAccelerateType();

    if (status == 3) {
        // The requested name, kept so the user can be told when the file ended up under another
        // name.
        const QString wanted = m_outputPath;
        const std::string saved = m_controller->GetSavedFile();
        // An empty saved name keeps the requested one.
        if (!saved.empty())
            m_outputPath = Zolvex::Util::Utf8ToQString(saved);
        LOG(INFO) << BOOST_CURRENT_FUNCTION << ": saved as '" << Zolvex::Util::QStringToUtf8(m_outputPath) << "'";
        main.GetStatisticsHandler().TrackTranscoding(true, GetCurrentPreset(), info);
        ShowOptions();
        // A project handed to the editor is not deleted after saving; the user is told where it is
        // kept instead.
        if (GeneralSettings(main)->IsDeleteProjectAfterConversion() && m_savedProject) {
            if (WasHandedToEditor(m_savedProject)) {
                TellKeptForEditor(m_savedProject);
            } else {
                // The player unloads the file only if it still shows this project, so another
                // loaded recording stays.
                if (window.GetProject() == m_savedProject)
                    window.GetPlayerWidget()->UnloadFile();
                main.DeleteProject(m_savedProject);
            }
        }
        m_savedProject.reset();
        if (m_outputPath != wanted)
            TellSavedUnderAnotherName(wanted);
        // The saved file is shown in the file manager, and the window closes before the exports
        // start.
        Zolvex::Util::ExploreSingleFile(m_outputPath);
        window.close();
        // The copies run on and report by themselves; waiting here would
        // freeze the window for as long as they take.
        if (m_exportManager)
            m_exportManager->ExportFile(Zolvex::Util::QStringToUtf8(m_outputPath));
    } else if (status == 4) {
        main.GetStatisticsHandler().TrackTranscoding(false, GetCurrentPreset(), info);
        // A detail box prepared at the start takes precedence. Otherwise the controller's error
        // text, if any, makes one, and the generic box covers the rest.
        if (!m_detailBox)
            ExplainFailure(m_controller->GetErrorText());
        if (m_detailBox)
            m_detailBox->Exec();
        else
            m_failureBox->Exec();
        ShowOptions();
    }
}

void ConvertControlWidget::TellSavedUnderAnotherName(const QString& wanted)
{
    LOG(WARNING) << BOOST_CURRENT_FUNCTION << ": '" << Zolvex::Util::QStringToUtf8(wanted)
                 << "' was taken while saving";
    const QString text = tr("A file named \"%1\" appeared in the folder while the recording was being saved. That "
                            "file has been kept, and the recording has been saved as \"%2\".")
                             .arg(QFileInfo(wanted).fileName(), QDir::toNativeSeparators(m_outputPath));
    Zolvex::App::AlertBox::Exec(Zolvex::App::AlertBox::Information, tr("Saved"), text, QMessageBox::Ok, this,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

// An empty reason leaves m_detailBox as it was, so the caller falls back to an earlier detail or
// the generic box.
void ConvertControlWidget::ExplainFailure(const std::string& reason)
{
    if (!reason.empty())
        m_detailBox.reset(new AlertBoxMessage(1, tr("Error during converting"),
                                              tr("Conversion failed.") + "\n" + Zolvex::Util::Utf8ToQString(reason),
                                              this));
}

// Ends any receipt wait, forgets the hand-off, turns Retry back into Delete and makes Edit
// available again.
void ConvertControlWidget::RestoreStateToDeleteProject()
{
    // The receipt is dropped first, so a confirmation arriving after the reset cannot turn the
    // button into Retry again.
    StopWaitingForEditor();
    m_handedToEditor = false;
    m_handoffProject.reset();
    Zolvex::Util::ApplyWidgetStyle(m_ui->deleteProjectButton, QString(), "SubStyle");
    m_ui->deleteProjectButton->setText(tr("Delete"));
    m_ui->deleteProjectButton->setToolTip(tr("Permanently delete this recording"));
    m_ui->editButton->setEnabled(true);
}

} // namespace Pindrel
} // namespace Zolvex
