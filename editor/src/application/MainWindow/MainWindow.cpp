/*
 * Implements the editor's main window. It owns the UI, the story and transition providers and the
 * availability controller, and runs the project, media, playback, dialog and status commands.
 * Every project command holds a ProjectChange: while any is alive, files handed over from outside
 * stay queued in handedOver. When the last one ends, the project counts as open and takeHandedOver
 * runs on the next event-loop pass. Taken files go to the storyboard and wait in awaitingReceipt
 * until confirmHandedOver finds them among the story's parts and emits handedOverFileTaken. The
 * save-state indicator steps through its pages on a 500 ms single-shot timer.
 */
#include "application/MainWindow/MainWindow.h"

#include "application/Actions/Action.h"
#include "application/Application/DorunLinkResolver.h"
#include "application/Actions/ControlAvailabilityController.h"
#include "application/MainWindow/MainWindowForm.h"
#include "application/MainWindow/MainWindowPanels.h"
#include "application/MainWindow/StoryProvider.h"
#include "application/Settings/Settings.h"
#include "application/dialogs/NewProjectDialog.h"
#include "application/dialogs/PreferencesDialog.h"
#include "application/dialogs/ProjectSettingsDialog.h"
#include "application/storyboard/StoryBoard.h"
#include "application/util/Customization.h"
#include "application/util/Dialog.h"
#include "application/util/Filesystem.h"
#include "application/util/Format.h"
#include "application/util/Update.h"
#include "application/util/Workaround.h"

#include <Zolvex/App/AboutBoxDialog.h>
#include <Zolvex/App/Paths.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <glog/logging.h>

using SaveLoad = State::SaveLoad<Story::Object>;

class MainWindow::ProjectChange
{
public:
    explicit ProjectChange(MainWindow* window)
        : window(window)
    {
        // Nested commands stack: restoreProject falling back to newProject makes the count 2, and
        // handed-over files wait until both have ended.
        ++window->projectChanges;
    }
    ~ProjectChange()
    {
        --window->projectChanges;
        // Set even when the command returned early (for example, the user cancelled the save
        // question), since the destructor runs on every path.
        window->projectOpen = true;
        // After the command's own events: a load it started may still run.
        MainWindow* const w = window;
        // The window is the call's context object, so the call is dropped if the window is
        // destroyed first.
        QTimer::singleShot(0, w, [w]() { w->takeHandedOver(); });
    }
    ProjectChange(const ProjectChange&) = delete;
    ProjectChange& operator=(const ProjectChange&) = delete;

private:
    MainWindow* window;
};

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_MainWindow())
{
    availabilityController = new Action::ControlAvailabilityController(this);
    saveStateTimer = new QTimer(this);
    storyInfoTimer = new QTimer(this);

    ui->setupUi(this);
    Workaround::Ui::apply(this);
    Panels::connectPlayer(ui);

    transitionPreviewProvider = new TransitionPreviewProvider(this);
    storyProvider = new StoryProvider(this);

    // The story comes from storyProvider, so the providers must exist before these calls.
    const Story::Object* s = story();
    ui->storyBoard->setStory(s);
    Panels::setStory(ui, s);
    Panels::setTransitionPreview(ui, transitionPreviewProvider->observed());
    ui->storyBoard->setSupportedFileExtensions(Filesystem::supportedClipFileExtensions());
    availabilityController->setStory(s);

    Action::parse(ui->menubar);
    Action::parse(ui->storyBoard->actions());
    Update::autoCheck(this);
    availabilityController->parse(ui->menubar);
    availabilityController->parse(ui->exportButton);
    availabilityController->parse(ui->storyBoard->actions());
    availabilityController->setEditingEnalbed(true);

    // Without an update feed the check is offered disabled, as every entry without a target.
    for (QAction* updates : {ui->actionCheckForUpdates, ui->action_CheckForUpdates})
        updates->setEnabled(Update::available());
    for (QAction* about : {ui->actionAbout, ui->action_About})
        connect(about, &QAction::triggered, this, &MainWindow::showAboutBox);

    // Registers openProject(QString) as the slot that loads a project by path.
    Project::registerProjectLoader(this, SLOT(openProject(QString)));
    // Runs once the event loop is running, after construction has returned.
    QTimer::singleShot(0, this, SLOT(deferredInit()));

    saveStateTimer->setInterval(500);
    saveStateTimer->setSingleShot(true);
    connect(saveStateTimer, &QTimer::timeout, this, &MainWindow::updateSaveStateDelayed);
    // Its timeout is connected only in deferredInit, so a start before then updates nothing.
    storyInfoTimer->setInterval(100);
    storyInfoTimer->setSingleShot(true);

    updateWindowTitle();
    const QString resources = QString::fromStdString(Zolvex::App::GetPathToResources().utf8string());
    Panels::loadAudioSamples(ui, resources + QStringLiteral("/resources/samples/stock/music/"));
}

MainWindow::~MainWindow()
{
    // Notifications that come while the children go no longer reach the window.
    storyProvider->window = nullptr;
    transitionPreviewProvider->window = nullptr;
    // ui is set to null so that changeEvent, which checks it, does not retranslate a deleted form.
    delete ui;
    ui = nullptr;
}

const Story::Object* MainWindow::story() const
{
    return storyProvider->story;
}

const State::Object<Story::Object>* MainWindow::state() const
{
    return storyProvider->state;
}

void MainWindow::init()
{
    restoreSettings();
    // autoSavePath may be null or empty; either way a new project is started instead of a restore.
    const bool autoSaved = state()->autoSavePath && !state()->autoSavePath->isEmpty();
    if (autoSaved)
        QTimer::singleShot(0, this, SLOT(restoreProject()));
    else
        QTimer::singleShot(0, this, SLOT(newProject()));
}

void MainWindow::deferredInit()
{
    exportDialog = Panels::makeExportDialog(this, story());
    Panels::setExportProjectName(exportDialog, projectDisplayName());
    if (exportDialog)
        Panels::connect(exportDialog, SIGNAL(projectSettingsRequested()), this, SLOT(showProjectSettings()));
    // UniqueConnection keeps a second deferredInit from updating the story info twice per timeout.
    connect(storyInfoTimer, &QTimer::timeout, this, &MainWindow::updateStoryInfo, Qt::UniqueConnection);
}

// Project commands.

bool MainWindow::settleModifiedProject()
{
    if (state()->isSaved)
        return true;
    bool saveFirst = false;
    // False means the user cancelled, and the command stops.
    if (!Dialog::alertModifiedProject(saveFirst))
        return false;
    // The user chose to discard the changes.
    if (!saveFirst)
        return true;
    // A save that was cancelled or failed stops the command: nothing is lost.
    return save();
}

bool MainWindow::save()
{
    const Types::String* path = state()->savePath;
    // A save that returns true but leaves the state unsaved still counts as failed.
    if (path && !path->isEmpty())
        return storyProvider->save(*path) && state()->isSaved;
    return saveAs();
}

bool MainWindow::saveAs()
{
    const Types::String* current = state()->savePath;
    const QString path = Filesystem::saveProject(current ? *current : QString());
    if (path.isEmpty())
        return false;
    if (!storyProvider->save(path))
        return false;
    const Types::String* saved = state()->savePath;
    // Records the path the state now holds, not just the path asked for.
    if (saved && !saved->isEmpty())
        Project::addToRecent(*saved);
    Action::update();
    return state()->isSaved;
}

void MainWindow::newProject()
{
    const ProjectChange change(this);
    if (!settleModifiedProject())
        return;
    // create and ready bracket the dialog; CommandParser::Controller emits projectCreated on
    // ready.
    storyProvider->send(SaveLoad::create, nullptr);
    NewProjectDialog dialog(this);
    dialog.setStory(story());
    QString path;
    if (!Settings::dontShowNewProjectDialog()) {
        dialog.exec();
        path = dialog.selectedProjectPath();
        Settings::setDontShowNewProjectDialog(dialog.isDontShowAgainChecked());
    }
    // No path chosen, whether the dialog was skipped or nothing was picked, keeps the new project
    // with the last-used settings.
    if (path.isEmpty())
        dialog.loadLastUsed();
    storyProvider->send(SaveLoad::ready, nullptr);
    if (!path.isEmpty())
        loadProject(path);
}

void MainWindow::loadProject(QString path)
{
    // A file that cannot be read is no project to come back to.
    if (storyProvider->load(path))
        Project::addToRecent(path);
    Action::update();
    const Types::String* saved = state()->savePath;
    // Emits the saved path after the attempt, or an empty string when the state holds none.
    emit projectLoaded(saved ? *saved : QString());
}

void MainWindow::openProject()
{
    const ProjectChange change(this);
    if (!settleModifiedProject())
        return;
    const QString path = Filesystem::openProject(QString());
    if (!path.isEmpty())
        loadProject(path);
}

void MainWindow::openProject(QString path)
{
    const ProjectChange change(this);
    if (!settleModifiedProject())
        return;
    loadProject(path);
}

void MainWindow::restoreProject()
{
    const ProjectChange change(this);
    if (Dialog::alertRestoreSession(state()->autoSaveOlder))
        storyProvider->loadAutoSave();
    else
        newProject();
}

void MainWindow::saveProject()
{
    save();
}

void MainWindow::saveProjectAs()
{
    saveAs();
}

// Media, edit and playback commands.

void MainWindow::addFile(QString path)
{
    // Set in closeEvent; a file arriving then is refused, not queued.
    if (closing) {
        LOG(WARNING) << "File handed over while the editor closes, not taken: " << path.toStdString();
        return;
    }
    handedOver << path;
    // May take the file at once; if it is still queued, a project command or load is running.
    takeHandedOver();
    if (!handedOver.isEmpty())
        LOG(INFO) << "File handed over, waiting for the project: " << path.toStdString();
}

void MainWindow::takeHandedOver()
{
    // A project being made, asked for, or loaded would drop the files.
    if (handedOver.isEmpty() || closing || !projectOpen || projectChanges > 0
        || storyProvider->loadStateObserver->isLoading())
        return;
    // Copied, then cleared, so files arriving during addFiles form a new batch.
    const QStringList files = handedOver;
    handedOver.clear();
    for (const QString& path : files)
        LOG(INFO) << "File handed over: " << path.toStdString();
    // The parts come later: a project that goes before then never took
    // them, and whoever handed them over keeps them.
    awaitingReceipt << files;
    ui->storyBoard->addFiles(files);
    confirmHandedOver();
    // Whoever handed it over expects to see the editor.
    raise();
    activateWindow();
}

void MainWindow::confirmHandedOver()
{
    if (awaitingReceipt.isEmpty() || !storyProvider)
        return;
    QStringList held;
    // Paths are compared as QFileInfo, so two spellings of the same file match.
    for (const Story::Part* part : story()->parts)
        if (part && part->file && part->file->path)
            for (const QString& path : qAsConst(awaitingReceipt))
                if (!held.contains(path) && QFileInfo(path) == QFileInfo(*part->file->path))
                    held << path;
    for (const QString& path : held) {
        // removeAll also drops duplicate entries of the same handed-over path.
        awaitingReceipt.removeAll(path);
        emit handedOverFileTaken(path);
    }
}

void MainWindow::openAddFilesDialog()
{
    ui->storyBoard->addFiles(Filesystem::openFiles());
}

void MainWindow::openAddDirectoryDialog()
{
    ui->storyBoard->addFiles(Filesystem::openDirectory());
}

void MainWindow::openAddAudioDialog()
{
    Panels::addAudioFiles(ui, Filesystem::openAudioFiles());
}

void MainWindow::executeUndo()
{
    storyProvider->undoRedo(State::UndoRedo<Story::Object>::undo);
}

void MainWindow::executeRedo()
{
    storyProvider->undoRedo(State::UndoRedo<Story::Object>::redo);
}

void MainWindow::changePlayingState(bool playing)
{
    storyProvider->setPlaying(playing);
}

void MainWindow::exportToMediaFile()
{
    // With no story composition there is nothing to export.
    if (!story()->storyComposition)
        return;
    // Playback is stopped before the modal export dialog opens.
    emit stopAll();
    if (exportDialog)
        exportDialog->exec();
}

// Dialogs.

void MainWindow::showProjectSettings()
{
    ProjectSettingsDialog dialog(this);
    dialog.setStory(story());
    dialog.exec();
}

void MainWindow::showPreferences()
{
    PreferencesDialog dialog(ui->menuLanguage->actions(), this);
    dialog.exec();
    Panels::updateExportSettings(exportDialog);
}

void MainWindow::showClipSettings()
{
    QList<const Story::Part*> clips;
    for (const Story::Part* part : story()->parts)
        if (part && part->selected)
            clips << part;
    Panels::runClipSettings(this, clips);
}

void MainWindow::showFileInfo(int index)
{
    // The storyboard may name a clip that is gone (-1), or one without a file.
    const auto& parts = story()->parts;
    // -1 and indexes past the end are ignored.
    if (index < 0 || index >= static_cast<int>(parts.size()))
        return;
    const Story::Part* part = parts[index];
    if (!part || !part->file)
        return;
    Dialog::showFileInfo(part->file);
}

void MainWindow::showAboutBox()
{
    // The resolver is the one Application::initActions parents to the application; without it, the
    // About box gets no homepage.
    const auto* links = qApp->findChild<DorunLinkResolver*>();
    const QString home = links ? links->resolveLink(QStringLiteral("HOMEPAGE_URL")) : QString();
    Zolvex::App::AboutBoxDialog::ShowAbout(Customization::applicationName(), QString(), home, true, this);
}

void MainWindow::checkForUpdates()
{
    Update::check(this);
}

void MainWindow::showStoryLoadError(QString path)
{
    Dialog::showWarning(tr("Can't load project file"),
                        tr("Cannot open the project file '%1'. Wrong format or corrupted file.").arg(path));
}

QString MainWindow::askStoryPathResolve(QString path)
{
    const QFileInfo info(path);
    // Browsing without picking a file asks again; any other answer ends the loop with an empty
    // path.
    for (;;) {
        const int answer = Dialog::alertMissingFile(info.fileName(), info.absolutePath());
        if (answer == Dialog::browse) {
            const QString found = Filesystem::findMissingFile(path);
            if (!found.isEmpty())
                return found;
            continue;
        }
        if (answer == Dialog::abort)
            storyProvider->loadStateObserver->abort();
        return QString();
    }
}

// The player's source.

void MainWindow::showTransitionComposition()
{
    StoryProvider::CompositionObserver* observer = storyProvider->compositionObserver;
    // The position is saved only while the player shows the story, so showStoryComposition goes
    // back to where the story was.
    if (Panels::playerComposition(ui) == story()->currentComposition)
        observer->savePosition();
    const TransitionPreview::Object* preview = transitionPreviewProvider->observed();
    const Composition::Object* composition = preview ? preview->composition : nullptr;
    previewShown = true;
    Panels::setPlayerComposition(ui, composition);
    Panels::startPlayer(ui, false);
    ui->editPanel->setEnabled(false);
    availabilityController->setComposition(composition);
    availabilityController->setEditingEnalbed(false);
}

void MainWindow::showStoryComposition()
{
    const Composition::Object* composition = story()->currentComposition;
    // Nothing to do when the story is already shown and no preview replaced it.
    if (Panels::playerComposition(ui) == composition && !previewShown)
        return;
    previewShown = false;
    Panels::setPlayerComposition(ui, composition);
    storyProvider->compositionObserver->restorePosition();
    ui->editPanel->setEnabled(true);
    availabilityController->setComposition(composition);
    availabilityController->setEditingEnalbed(true);
}

// Navigation.

void MainWindow::gotoPage(int page)
{
    QToolButton* buttons[] = {ui->mediaButton, ui->audioButton, ui->transitionsButton};
    // Pages 0, 1 and 2 match the media, audio and transitions buttons, and only the page's own
    // button stays checked.
    for (int i = 0; i < 3; ++i)
        buttons[i]->setChecked(i == page);
    Panels::gotoPage(ui, page);
}

void MainWindow::gotoAddMediaPage()
{
    gotoPage(0);
}

void MainWindow::gotoAddAudioPage()
{
    gotoPage(1);
}

void MainWindow::gotoTransitionsPage()
{
    gotoPage(2);
}

// Status.

void MainWindow::updateSaveState(bool isSaving, bool isAutoSaving)
{
    // The auto-saving page replaces only the empty page, so it never hides an ongoing "Saving".
    if (ui->stackedSaveState->currentWidget() == ui->pageSaveStateEmpty && isAutoSaving) {
        ui->stackedSaveState->setCurrentWidget(ui->pageSaveStateAutoSaving);
        saveStateTimer->start();
    }
    if (isSaving) {
        ui->stackedSaveState->setCurrentWidget(ui->pageSaveStateSaving);
        // Saving is followed by Saved after 500 ms, then by the empty page after another 500 ms.
        saveStateTimer->start();
    }
    setWindowModified(!state()->isSaved);
}

void MainWindow::updateSaveStateDelayed()
{
    // Second step of that sequence; any other page goes straight back to empty.
    if (ui->stackedSaveState->currentWidget() == ui->pageSaveStateSaving) {
        ui->stackedSaveState->setCurrentWidget(ui->pageSaveStateSaved);
        saveStateTimer->start();
        return;
    }
    ui->stackedSaveState->setCurrentWidget(ui->pageSaveStateEmpty);
}

void MainWindow::showSaveError(QString path, QString reason)
{
    // Nothing was saved: no "Saved" may follow.
    saveStateTimer->stop();
    ui->stackedSaveState->setCurrentWidget(ui->pageSaveStateEmpty);
    setWindowModified(!state()->isSaved);
    LOG(WARNING) << "Project not saved to " << path.toStdString() << ": " << reason.toStdString();
    Dialog::showWarning(tr("Can't save project file"),
                        tr("The project could not be saved to '%1'.<br>%2")
                            .arg(path.toHtmlEscaped(), reason.toHtmlEscaped()));
}

void MainWindow::showAutoSaveError(QString reason)
{
    if (!reason.isEmpty())
        LOG(WARNING) << "Autosave failed: " << reason.toStdString();
    // The status bar has room for the system's words, which end the
    // reason; the whole of it, with the file's path, is the tool tip.
    const QString why = reason.mid(reason.lastIndexOf(QStringLiteral(": ")) + 1).trimmed();
    ui->autoSaveError->setText(reason.isEmpty() ? QString() : tr("Autosave failed: %1").arg(why));
    ui->autoSaveError->setToolTip(reason.isEmpty() ? QString() : tr("Autosave failed: %1").arg(reason));
}

void MainWindow::scheduleStoryInfoUpdate()
{
    if (!storyInfoTimer->isActive())
        storyInfoTimer->start();
}

void MainWindow::updateStoryInfo()
{
    const Story::Object* s = story();
    const QString settings =
        Format::projectSettings(static_cast<const Media::Video*>(s), static_cast<const Media::Audio*>(s));
    long long videoSeconds = 0;
    long long audioSeconds = 0;
    const Composition::Object* composition = s->storyComposition;
    if (composition && composition->range) {
        // Divided by 1000 with truncation, so 61500 gives 61.
        videoSeconds = (composition->range->to - composition->range->from) / 1000;
        long long audioEnd = 0;
        // The audio length is the latest end among level-4 ranges, measured from zero, not a span.
        for (const Composition::Range* range : composition->ranges)
            if (range && range->level == 4)
                audioEnd = std::max(audioEnd, range->to);
        audioSeconds = audioEnd / 1000;
    }
    ui->videoDuration->setText(Format::time(static_cast<int>(videoSeconds)));
    ui->audioDuration->setText(Format::time(static_cast<int>(audioSeconds)));
    ui->projectSettings->setText(settings);
    int visible = 0;
    // Only visible parts are counted.
    for (const Story::Part* part : s->parts)
        if (part && part->isVisible)
            ++visible;
    ui->filesCount->setText(QString::number(visible));
    Panels::setExportProjectName(exportDialog, projectDisplayName());
    updateWindowTitle();
}

QString MainWindow::projectDisplayName() const
{
    const QString name = storyProvider->projectName();
    // An unnamed project shows the default name from Settings.
    return name.isEmpty() ? Settings::projectNameDefault() : name;
}

void MainWindow::updateWindowTitle()
{
    // The "[*]" marker shows the modified mark set by setWindowModified.
    setWindowTitle(tr("%1 - %2 [*]").arg(Customization::applicationName(), projectDisplayName()));
}

// Window.

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ignored first; only QWidget::closeEvent accepts it, so a cancelled close leaves the window
    // open.
    event->ignore();
    closing = true;
    if (!settleModifiedProject()) {
        closing = false;
        // The close was called off, so files queued while it ran can now be taken.
        takeHandedOver();
        return;
    }
    saveSettings();
    QWidget::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    // ui may already be null during destruction.
    if (event->type() == QEvent::LanguageChange && ui)
        retranslate();
    QWidget::changeEvent(event);
}

void MainWindow::retranslate()
{
    ui->retranslateUi(this);
    updateStoryInfo();
    setWindowModified(!state()->isSaved);
}

void MainWindow::saveSettings()
{
    Settings::setMainWindowGeometry(saveGeometry());
    // Version 0 matches the one restoreSettings passes to restoreState.
    Settings::setMainWindowState(saveState(0));
}

void MainWindow::restoreSettings()
{
    const QByteArray geometry = Settings::mainWindowGeometry();
    // Empty stored values are skipped, so a first start keeps the default geometry.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray windowState = Settings::mainWindowState();
    if (!windowState.isEmpty())
        restoreState(windowState, 0);
}

QColor MainWindow::linkColor() const
{
    return QApplication::palette().color(QPalette::Link);
}

void MainWindow::setLinkColor(const QColor& color)
{
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Link, color);
    // Visited links get the same color, so links never change color once followed.
    palette.setBrush(QPalette::All, QPalette::LinkVisited, color);
    QApplication::setPalette(palette);
    // Also published as a style fragment, for example "color: #3366cc", on the application's
    // "linkStyle" property.
    qApp->setProperty("linkStyle", QStringLiteral("color: %1").arg(color.name()));
}
