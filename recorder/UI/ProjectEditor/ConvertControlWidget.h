// The strip under the review window's player: save the recording with a
// preset (with progress and cancel), hand it to the movie editor, delete it,
// open the screenshots folder, and the media-library exporters.
#pragma once

#include "Converter/ConversionController.h"
#include "UI/ProjectEditor/EditorWindowReferrer.h"
#include "Utils/SteadyTime.h"

#include "App/Oromel/IDorunCommunicationNotificationHandler.h"

#include <Zolvex/Conf/Preset>

#include <QWidget>

#include <boost/container/flat_map.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

class QShowEvent;
class QTimer;

namespace Zolvex {
namespace App {
class DorunCommunication;
}
namespace Pindrel {

class AlertBoxMessage;
class ExportManager;
class IConvertationSettingsController;
class IProject;
class PresetTreePopup;
struct Ui_ConvertControlWidget;

class ConvertControlWidget : public QWidget,
                             public EditorWindowReferrer,
                             public Zolvex::App::IDorunCommunicationNotificationHandler
{
    Q_OBJECT
public:
    explicit ConvertControlWidget(QWidget* parent);
    ~ConvertControlWidget() override;
    ConvertControlWidget(const ConvertControlWidget&) = delete;
    ConvertControlWidget& operator=(const ConvertControlWidget&) = delete;

    void Retranslate();
    void SetExportManager(ExportManager* manager);
    bool HasConvertionStarted() const;
    void StopConvertion();
    boost::intrusive_ptr<const Zolvex::Conf::IPreset> GetCurrentPreset() const;
    void SetTakenScreenshotsCount(int count);
    void RestoreStateToDeleteProject();

    void SetConvertationSettingsController(boost::shared_ptr<IConvertationSettingsController> store);
    void FillPresetComboBox(boost::intrusive_ptr<const Zolvex::Conf::IPreset> preset);
    void SetPresetsList(const std::vector<boost::intrusive_ptr<const Zolvex::Conf::IPreset> >& presets);
    void CheckAndFillSuperSpeed(const std::string& file, bool allowSuperSpeed);

    // Where the current or last conversion writes.
    QString GetOutputPath() const { return m_outputPath; }
    bool IsHandedToEditor() const { return m_handedToEditor; }
    // The editor has the file but has not yet confirmed it is in a project.
    bool IsWaitingForEditor() const { return !m_awaitedFile.empty(); }
    Ui_ConvertControlWidget& GetForm() { return *m_ui; }
    PresetTreePopup* GetPresetPopup() { return m_popup; }
    ConversionController& GetConversionController() { return *m_controller; }

    void OnCloseAllDorunApp() override;

signals:
    void CloseAllDorunApp();
    // A save has ended, done, failed or stopped: what asks about it is moot.
    void ConversionEnded();

public slots:
    void OnConvertButtonClicked();
    void OnCancelButtonClicked();
    void OnDeleteButtonClicked();
    // The end of run `run`: acted on only when it is the save on show.
    void OnConversionStatusChanged(int status, int run);
    void OnConversionProgressChanged(int progressPercent, int elapsedSeconds, int remainedSeconds);
    void OnEditPresetButtonClicked();
    void OnPresetTreePopupShow();
    void OnPresetSelected(int presetIndex);
    void OnCurrentPresetChanged();
    void OnScreenshotsCountClicked();
    void OnExported(const std::string& moduleName, bool success,
                    const boost::container::flat_map<std::string, std::string>& moduleParameters);
    void OnEditButtonClicked();
    void OnCloseAllDorunAppplication();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowOptions();
    void ShowMissingFileBox();
    // The end of the save on show: 3 saved, 4 failed.
    void EndSave(int status);
    // A Save while a stopped save still ends starts once that has ended.
    void WaitForStoppedSave();
    // Says so when a file took the save's name meanwhile and the movie got
    // another.
    void TellSavedUnderAnotherName(const QString& wanted);
    // Makes the failure box name the reason, when there is one.
    void ExplainFailure(const std::string& reason);
    // The outcome of handing `path` to the movie editor, on the GUI thread.
    void FinishEditorHandoff(const std::string& path, bool handed, std::string error);
    // The hand-off is done once the editor has the file in a project.
    void CheckEditorReceipt();
    // No receipt within the link's bound: Edit again, and the user is told.
    void OnEditorReceiptOverdue();
    void ShowNotTakenBox();
    void StopWaitingForEditor();
    // Whether the recording of `project` was ever handed to the movie
    // editor, by any window or run: the editor's projects may name it, so
    // only the user's own Delete takes it.
    bool WasHandedToEditor(const boost::shared_ptr<IProject>& project);
    // The editor went without taking the file this window handed over: the
    // recording is as free as it was before Edit.
    void ForgetUntakenHandoff();
    // The saved file's notice, saying why the recording stays after all.
    void TellKeptForEditor(const boost::shared_ptr<IProject>& project);
    QString RowText(const boost::intrusive_ptr<const Zolvex::Conf::IPreset>& preset) const;

    Ui_ConvertControlWidget* m_ui;
    PresetTreePopup* m_popup;
    boost::shared_ptr<IConvertationSettingsController> m_store;
    boost::intrusive_ptr<ConversionController> m_controller;
    Zolvex::Util::SteadyTime m_startTime;
    // The controller's run of the save on show; 0 when none is (a stopped
    // run's end is then nothing of this panel's).
    int m_run = 0;
    // Save was pressed while a stopped run still ended.
    bool m_saveWaiting = false;
    std::unique_ptr<AlertBoxMessage> m_failureBox;
    std::unique_ptr<AlertBoxMessage> m_detailBox;
    QString m_outputPath;
    // The recording being saved, deleted afterwards when the settings say so.
    boost::shared_ptr<IProject> m_savedProject;
    ExportManager* m_exportManager = nullptr;
    bool m_handedToEditor = false;
    // The recording this window handed over, until the window closes or the
    // editor goes, and whether it had been handed over before that.
    boost::shared_ptr<IProject> m_handoffProject;
    bool m_handoffKnown = false;
    // The file handed over that the editor has not yet taken into a
    // project; empty when none is awaited.
    std::string m_awaitedFile;
    QTimer* m_receiptPoll = nullptr;
    QTimer* m_receiptDeadline = nullptr;
    // The link this panel is registered with, to leave it before going.
    boost::shared_ptr<Zolvex::App::DorunCommunication> m_registeredLink;
};

} // namespace Pindrel
} // namespace Zolvex
