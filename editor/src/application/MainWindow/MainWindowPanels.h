#pragma once

// Where the main window meets the panels that live beside it: the workspace
// pages, the edit bar, the player view with its transport panel, the clip
// settings dialog and the export dialog. Every call the window makes on
// them goes through here, so a panel plugs in at one place. A panel whose
// class is not part of this build stays an empty widget of its object name,
// and the calls about it do nothing.

#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QObject;
class QWidget;
class Ui_MainWindow;

namespace Composition {
class Object;
}
namespace Story {
class Object;
class Part;
}
namespace TransitionPreview {
class Object;
}

namespace Panels {

QWidget* makeWorkspaceWidget(QWidget* parent);
QWidget* makeEditPanel(QWidget* parent);
QWidget* makePlayerView(QWidget* parent);
QWidget* makePlayerControlPanel(QWidget* parent);

// A connection of the form; made only when both ends have the members (a
// panel not in this build has neither signals nor slots of its own).
bool connect(QObject* sender, const char* signal, QObject* receiver, const char* member);

// The player view gets the transport panel's playback, the panel the view's
// video output.
void connectPlayer(Ui_MainWindow* ui);
// The workspace widget and the edit panel follow the story.
void setStory(Ui_MainWindow* ui, const Story::Object* story);
void setTransitionPreview(Ui_MainWindow* ui, const TransitionPreview::Object* preview);
void loadAudioSamples(Ui_MainWindow* ui, const QString& folder);
void addAudioFiles(Ui_MainWindow* ui, const QStringList& paths);
// 0 media, 1 audio, 2 transitions.
void gotoPage(Ui_MainWindow* ui, int page);

// The composition the transport panel plays, and giving it another one.
const Composition::Object* playerComposition(Ui_MainWindow* ui);
void setPlayerComposition(Ui_MainWindow* ui, const Composition::Object* composition);
void startPlayer(Ui_MainWindow* ui, bool all);

// The clip settings dialog over the clips, run modally.
void runClipSettings(QWidget* parent, const QList<const Story::Part*>& clips);

// The export dialog: made once, following the story; null when this build
// has none.
QDialog* makeExportDialog(QWidget* parent, const Story::Object* story);
void setExportProjectName(QDialog* dialog, const QString& name);
void updateExportSettings(QDialog* dialog);

} // namespace Panels
