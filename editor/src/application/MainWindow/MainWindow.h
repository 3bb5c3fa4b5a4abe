#pragma once

// The editor's window: workspace pages and edit bar on the left, the player
// on the right, the storyboard below and a status bar with the durations,
// the file count, the project settings, the export button and the save
// indicator. It holds no document of its own: the story and its document
// state are reached through the story provider, and every project command is
// a document message sent through it.

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class QCloseEvent;
class QDialog;
class QEvent;
class QTimer;
class Ui_MainWindow;

namespace Action {
class ControlAvailabilityController;
}
namespace Story {
class Object;
}
namespace State {
template <class S>
class Object;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor)
public:
    class StoryProvider;
    class TransitionPreviewProvider;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Restores the window's place and schedules the first project: the
    // autosaved one when there is one, else a new one.
    void init();
    void loadProject(QString path);
    void updateWindowTitle();

    QColor linkColor() const;
    void setLinkColor(const QColor& color);

    Ui_MainWindow* form() const { return ui; }
    StoryProvider* provider() const { return storyProvider; }
    TransitionPreviewProvider* previewProvider() const { return transitionPreviewProvider; }
    Action::ControlAvailabilityController* availability() const { return availabilityController; }
    QTimer* storyInfoRefresh() const { return storyInfoTimer; }
    QTimer* saveStateSteps() const { return saveStateTimer; }
    const Story::Object* story() const;
    const State::Object<Story::Object>* state() const;
    // The project's name for the title and the export: the file's name
    // without its extension, or the default name.
    QString projectDisplayName() const;

signals:
    void stopAll();
    void projectLoaded(QString path);
    // A file handed over by the recorder is now in the open project.
    void handedOverFileTaken(QString path);

public slots:
    void openProject(QString path);
    // A file handed over by the recorder: it goes into the project that is
    // open once no project is being opened or replaced; while the window
    // closes it is refused, and the recorder gets no receipt.
    void addFile(QString path);
    void deferredInit();
    void openAddFilesDialog();
    void openAddDirectoryDialog();
    void openAddAudioDialog();
    void changePlayingState(bool playing);
    void exportToMediaFile();
    void showProjectSettings();
    void newProject();
    void openProject();
    void saveProject();
    void saveProjectAs();
    void restoreProject();
    void executeUndo();
    void executeRedo();
    void showPreferences();
    void showFileInfo(int index);
    void showClipSettings();
    void checkForUpdates();
    void showStoryLoadError(QString path);
    QString askStoryPathResolve(QString path);
    void showStoryComposition();
    void showTransitionComposition();
    void gotoAddMediaPage();
    void gotoAddAudioPage();
    void gotoTransitionsPage();
    void updateStoryInfo();
    void updateSaveState(bool isSaving, bool isAutoSaving);
    void updateSaveStateDelayed();
    void scheduleStoryInfoUpdate();
    // A save that failed, with the system's reason: an alert.
    void showSaveError(QString path, QString reason);
    // Why autosaves fail, in the status bar; empty once one succeeds.
    void showAutoSaveError(QString reason);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Marks a project command under way: handed-over files wait for its end.
    class ProjectChange;

    // Adds the waiting handed-over files when a project is open and settled.
    void takeHandedOver();
    // Tells whoever handed them over of the files the story now holds.
    void confirmHandedOver();
    // The modified-project question; false when the command is to stop:
    // the user cancelled, or the save the user asked for did not happen.
    bool settleModifiedProject();
    // Saves to the known path or asks for one; whether the project is saved.
    bool save();
    bool saveAs();
    void saveSettings();
    void restoreSettings();
    void retranslate();
    void gotoPage(int page);
    void showAboutBox();

    Ui_MainWindow* ui;
    StoryProvider* storyProvider = nullptr;
    TransitionPreviewProvider* transitionPreviewProvider = nullptr;
    Action::ControlAvailabilityController* availabilityController = nullptr;
    QDialog* exportDialog = nullptr;
    QTimer* saveStateTimer = nullptr;
    QTimer* storyInfoTimer = nullptr;
    // The player shows a transition preview.
    bool previewShown = false;
    // Handed-over files not yet in a project, and what holds them back.
    QStringList handedOver;
    // Added to the storyboard, not yet parts of the story.
    QStringList awaitingReceipt;
    int projectChanges = 0;
    bool projectOpen = false;
    // From the quit question on: a project about to go takes no file.
    bool closing = false;
};
