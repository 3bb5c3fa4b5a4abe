/*
 * Declares the form of the editor's main window as plain pointers: the actions, the widget tree
 * and the menus. The widget tree is a splitter with the workspace and edit panel on one side and
 * the player and story board on the other, above a status frame that shows durations, file count,
 * project settings, export and save state. setupUi builds all of it on the given window. The
 * private helpers split that work into actions, widgets, status bar, menus and signal connections.
 * retranslateUi sets the visible texts again.
 */
#pragma once

// The widget tree, menus and actions of the editor's main window. The
// panels of the workspace, the edit bar and the player sit in their places
// as widgets of their own classes (see MainWindowPanels.h); the form holds
// only pointers, all parented to the window.

#include <QtGlobal>

class QAction;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class StoryBoard;

class Ui_MainWindow
{
public:
    QAction* actionExit;
    QAction* actionOpenProject;
    QAction* actionSaveProject;
    QAction* actionSaveProjectAs;
    QAction* actionAddMediaFile;
    QAction* actionSaveMovieToMediaFile;
    QAction* actionNewProject;
    QAction* actionUndo;
    QAction* actionRedo;
    QAction* actionDelete;
    QAction* actionCopy;
    QAction* actionPaste;
    QAction* actionProjectSettings;
    QAction* actionPlayPause;
    QAction* action_Preferences;
    QAction* actionHelpTopics;
    QAction* actionFAQ;
    QAction* actionVisitHomepage;
    QAction* actionCheckForUpdates;
    QAction* actionAbout;
    QAction* action_Hide;
    QAction* action_Hide_Others;
    QAction* action_Quit;
    QAction* actionPreferences;
    QAction* action_About;
    QAction* action_CheckForUpdates;
    QAction* actionNextFrame;
    QAction* actionPrevFrame;
    QAction* actionToggleFullScreen;
    QAction* actionGoForward;
    QAction* actionGoBackward;
    QAction* actionSplit;

    QWidget* centralwidget;
    QGridLayout* gridLayout;
    QSplitter* splitter;
    QWidget* layoutWidgetL;
    QGridLayout* workspaceLayout;
    QFrame* navigationFrame;
    QGridLayout* gridLayout_2;
    QToolButton* mediaButton;
    QToolButton* audioButton;
    QToolButton* transitionsButton;
    QFrame* workspaceFrame;
    QVBoxLayout* verticalLayout_4;
    // Held as a plain QWidget; MainWindowPanels casts it back with qobject_cast to reach the
    // workspace calls, as it does for editPanel, playerView and playerControlPanel.
    QWidget* workspaceWidget;
    QFrame* editLeftFrame;
    QFrame* editFrame;
    QVBoxLayout* verticalLayout_3;
    QWidget* editPanel;
    QWidget* layoutWidgetR;
    QVBoxLayout* playerLayout;
    QFrame* playerViewFrame;
    QVBoxLayout* verticalLayout;
    QWidget* playerView;
    QWidget* playerControlPanel;
    QFrame* storyFrame;
    QGridLayout* gridLayout_3;
    QLabel* storyLabel;
    QFrame* storyBoardHolder;
    QVBoxLayout* verticalLayout_2;
    StoryBoard* storyBoard;
    QFrame* statusBar;
    QGridLayout* gridLayout_4;
    QLabel* labelDurationVideo;
    QLabel* videoDuration;
    QLabel* labelProjectSettings;
    QLabel* projectSettings;
    QToolButton* projectSettingsButton;
    QPushButton* exportButton;
    QLabel* labelDurationAudio;
    QLabel* audioDuration;
    QLabel* labelFilesCount;
    QLabel* filesCount;
    QLabel* autoSaveError;
    // One page per save state (empty, saved, saving, autosaving). StoryProvider::save switches it
    // to pageSaveStateSaving itself when saving a project that is already saved.
    QStackedWidget* stackedSaveState;
    QWidget* pageSaveStateEmpty;
    QGridLayout* gridLayout_5;
    QWidget* pageSaveStateSaved;
    QGridLayout* gridLayout_6;
    QLabel* label;
    QWidget* pageSaveStateSaving;
    QGridLayout* gridLayout_7;
    QLabel* label_2;
    QWidget* pageSaveStateAutoSaving;
    QGridLayout* gridLayout_8;
    QLabel* label_3;

    QMenuBar* menubar;
    QMenu* menuMacOSMenu;
    QMenu* menuFile;
    QMenu* menuRecentProjects;
    QMenu* menuEdit;
    QMenu* menuPlayback;
    QMenu* menuSettings;
    QMenu* menuLanguage;
    QMenu* menuHelp;
    QMenu* menuLanguage_mac;

    // Must run before anything reads the pointers above, since they are set only here.
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

private:
    void createActions(QMainWindow* window);
    void createWidgets(QMainWindow* window);
    void createStatusBar();
    void createMenus(QMainWindow* window);
    void connectSignals(QMainWindow* window);
};
