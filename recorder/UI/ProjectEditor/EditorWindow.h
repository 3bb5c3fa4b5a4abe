// The review window: the recording's picture, its transport bar with the
// trim thumbs, and the panel that saves, hands over or deletes it.
#pragma once

#include "ApplicationController/IEditorWindow.h"
#include "Utils/TemporaryHardLink.h"

#include <QWidget>

#include <boost/shared_ptr.hpp>

#include <string>

class QFrame;
class QVBoxLayout;

namespace Zolvex {
namespace Pindrel {

class ConvertControlWidget;
class ExportManager;
class IConvertationSettingsController;
class IMainController;
class IProject;
class PlayerControlWidget;
class PlayerWidget;

struct Ui_EditorWindow
{
    QVBoxLayout* verticalLayout = nullptr;
    PlayerWidget* player = nullptr;
    PlayerControlWidget* playerControl = nullptr;
    QFrame* horizontalLine = nullptr;
    ConvertControlWidget* convertControl = nullptr;

    void setupUi(QWidget* window);
};

class EditorWindow : public QWidget, public IEditorWindow
{
    Q_OBJECT
public:
    EditorWindow(IMainController& controller, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Throws std::logic_error "Not supported audio/video stream" for a
    // project whose sound lives in another file than its picture.
    void SetMediaProject(boost::shared_ptr<IProject> project) override;
    void SetTakenScreenshotsCount(int count) override;
    void SetRecordingComplete(bool complete) override;
    void SetConvertationSettingsController(boost::shared_ptr<IConvertationSettingsController> store) override;
    boost::shared_ptr<IProject> GetMediaProject() const override { return m_project; }
    void SetWindowVisible(bool visible) override { setVisible(visible); }
    bool IsWindowVisible() const override { return isVisible(); }
    QWidget* Widget() override { return this; }

    ConvertControlWidget* GetConvertControlWidget() { return m_ui->convertControl; }
    PlayerWidget* GetPlayerWidget() { return m_ui->player; }
    PlayerControlWidget* GetPlayerControlWidget() { return m_ui->playerControl; }
    ExportManager* GetExportManager() { return m_exportManager; }
    // The recording, or its hard link once the file itself is gone, or empty.
    std::string GetVideoFilePath() const;
    // Sound and picture share one file.
    std::string GetAudioFilePath() const;

    IMainController& GetMainController() { return m_controller; }
    boost::shared_ptr<IProject> GetProject() const { return m_project; }

    // Deletes that recording, the one a question of this window was about;
    // the window closes when it still shows it.
    void DeleteProject(const boost::shared_ptr<IProject>& project);
    void Retranslate();
    // False while a conversion runs: the window stays.
    bool HideIfAllowed() override;
    bool ConfirmQuit() override;
    void ShowAutoSaveNotification() override;
    void UpdateWindowTitle();

    // The player reached the end of the recording (GUI thread).
    void OnPlaybackFinished();

signals:
    void PlaybackFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // While a save runs: asks whether to stop it (`question` with the percent
    // done, `stop` the button that does); true when nothing is being saved or
    // the user stops it.
    bool AskToStopSaving(const char* caller, const QString& title, const QString& question, const QString& stop);

    Ui_EditorWindow* m_ui;
    IMainController& m_controller;
    boost::shared_ptr<IProject> m_project;
    TemporaryHardLink m_recordingLink;
    ExportManager* m_exportManager;
    // Placed by its first show; later shows keep where the user put it.
    bool m_placed = false;
    // False while the recording is still being completed.
    bool m_recordingComplete = true;
};

} // namespace Pindrel
} // namespace Zolvex
