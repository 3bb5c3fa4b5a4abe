/*
 * Implements the Panels calls. The factories build each panel as its own class but return it as a
 * QWidget, so the form needs only forward declarations. The forwarders take the form's pointers
 * back to those classes with qobject_cast and call on them. The player wiring, the story, the
 * workspace pages, the composition to play and the two dialogs all pass through these functions
 * rather than through the form.
 */
#include "application/MainWindow/MainWindowPanels.h"

#include "application/MainWindow/MainWindowForm.h"
#include "application/export/ExportDialog.h"
#include "application/panels/ClipSettingsDialog.h"
#include "application/panels/EditPanel.h"
#include "application/panels/WorkspaceWidget.h"
#include "application/player/PlayerControlPanel.h"
#include "application/player/PlayerView.h"

#include <QDialog>
#include <QObject>
#include <QWidget>

namespace Panels {

namespace {

// qobject_cast yields null when the widget is not of the named class.
WorkspaceWidget* workspace(Ui_MainWindow* ui) { return qobject_cast<WorkspaceWidget*>(ui->workspaceWidget); }
EditPanel* editPanel(Ui_MainWindow* ui) { return qobject_cast<EditPanel*>(ui->editPanel); }
PlayerView* playerView(Ui_MainWindow* ui) { return qobject_cast<PlayerView*>(ui->playerView); }
PlayerControlPanel* controlPanel(Ui_MainWindow* ui) { return qobject_cast<PlayerControlPanel*>(ui->playerControlPanel); }

} // namespace

QWidget* makeWorkspaceWidget(QWidget* parent) { return new WorkspaceWidget(parent); }
QWidget* makeEditPanel(QWidget* parent) { return new EditPanel(parent); }
QWidget* makePlayerView(QWidget* parent) { return new PlayerView(parent); }
QWidget* makePlayerControlPanel(QWidget* parent) { return new PlayerControlPanel(parent); }

// Uses Qt's string-based connect, so signal and member are checked by name when the call runs, and
// false comes back when either end lacks them.
bool connect(QObject* sender, const char* signal, QObject* receiver, const char* member)
{
    return QObject::connect(sender, signal, receiver, member);
}

// Both widgets must already exist. The panel draws on the view's video output, and the view
// follows the panel's playback record.
void connectPlayer(Ui_MainWindow* ui)
{
    PlayerView* view = playerView(ui);
    PlayerControlPanel* panel = controlPanel(ui);
    panel->setVideoDevice(view->videoOutput());
    view->setPlayback(panel->playbackRecord());
}

void setStory(Ui_MainWindow* ui, const Story::Object* story)
{
    workspace(ui)->setStory(story);
    editPanel(ui)->setStory(story);
}

void setTransitionPreview(Ui_MainWindow* ui, const TransitionPreview::Object* preview)
{
    workspace(ui)->setTransitionPreview(preview);
}

void loadAudioSamples(Ui_MainWindow* ui, const QString& folder) { workspace(ui)->loadAudioSamples(folder); }
void addAudioFiles(Ui_MainWindow* ui, const QStringList& paths) { workspace(ui)->addAudioFiles(paths); }

// For example page 2 opens the transitions page, while 3 or -1 falls to the default and leaves the
// current page as it is.
void gotoPage(Ui_MainWindow* ui, int page)
{
    WorkspaceWidget* pages = workspace(ui);
    switch (page) {
    case 0: pages->gotoAddMediaPage(); break;
    case 1: pages->gotoAddAudioPage(); break;
    case 2: pages->gotoTransitionsPage(); break;
    default: break;
    }
}

const Composition::Object* playerComposition(Ui_MainWindow* ui) { return controlPanel(ui)->composition(); }
void setPlayerComposition(Ui_MainWindow* ui, const Composition::Object* composition)
{
    controlPanel(ui)->setComposition(composition);
}
void startPlayer(Ui_MainWindow* ui, bool all) { controlPanel(ui)->start(all); }

// The dialog lives on the stack and exec blocks until it closes, so it is destroyed on return.
// adjustSize first lets it open at a size that fits its contents.
void runClipSettings(QWidget* parent, const QList<const Story::Part*>& clips)
{
    ClipSettingsDialog dialog(clips, parent);
    dialog.adjustSize();
    dialog.exec();
}

// The dialog is parented to the caller's widget, so Qt deletes it with that widget.
QDialog* makeExportDialog(QWidget* parent, const Story::Object* story)
{
    auto* dialog = new ExportDialog(parent);
    dialog->setStory(story);
    return dialog;
}

// The cast fails on null or on any other dialog class, and then the call is skipped.
void setExportProjectName(QDialog* dialog, const QString& name)
{
    if (auto* exportDialog = qobject_cast<ExportDialog*>(dialog))
        exportDialog->setProjectName(name);
}

void updateExportSettings(QDialog* dialog)
{
    if (auto* exportDialog = qobject_cast<ExportDialog*>(dialog))
        exportDialog->updateSettings();
}

} // namespace Panels
