/*
 * Builds the main window's actions, widget tree, status bar and menus in code, assigns them to the
 * pointer members of Ui_MainWindow, and wires them to the window's slots. setupUi is the single
 * entry point and runs the steps in a fixed order. Each step only touches members that an earlier
 * step assigned. The actions and some menus carry string dynamic properties for hotkeys,
 * conditions and platforms, which nothing in this file reads. The player, workspace and edit
 * panels come from Panels factory functions and are wired through Panels::connect. retranslateUi
 * holds every user-visible text, so calling it again resets all of them.
 */
#include "application/MainWindow/MainWindowForm.h"

#include "application/MainWindow/MainWindowPanels.h"
#include "application/storyboard/StoryBoard.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QMenuBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of the action table: the QAction pointer member of Ui_MainWindow to fill, the object
// name for the new action, and the dynamic properties to set on it. The pointer to member lets one
// loop in createActions assign every field.
struct ActionRow
{
    // Applied to the Ui_MainWindow being set up, so it must name a QAction* field. If two rows
    // name the same field, the later action replaces the earlier one in that field, while both
    // stay parented to the window.
    QAction* Ui_MainWindow::*member;
    // Read as Latin-1 and used as the QObject name; connectSlotsByName in setupUi matches slot
    // names against it.
    const char* name;
    // Pairs of property name and value.
    std::initializer_list<std::pair<const char*, const char*>> properties;
};

// Translates in the "MainWindow" context, the same context a MainWindow object's own tr uses, so
// the form and the window share one catalogue. When no translation is loaded, the source text
// comes back unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// A named frame with a raised shadow, owned by the parent. The shape defaults to a styled panel;
// the navigation column and the storyboard holder pass NoFrame instead.
QFrame* makeFrame(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::StyledPanel)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// A named label with no text, owned by the parent; retranslateUi sets the texts of the labels that
// show fixed words.
QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Adds one page to the save-state stack and returns it. The page is created without a parent and
// becomes the stack's child through addWidget, so the order of calls fixes the indexes: empty is
// 0, saved 1, saving 2 and autosaving 3. The layout comes back through the reference. With a null
// label pointer the page gets no label and labelName is not used.
QWidget* makeSaveStatePage(QStackedWidget* stack, const char* name, QGridLayout*& layout, const char* layoutName,
                           QLabel** label, const char* labelName)
{
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    layout = new QGridLayout(page);
    layout->setObjectName(QString::fromLatin1(layoutName));
    layout->setContentsMargins(0, 0, 0, 0);
    if (label) {
        *label = makeLabel(page, labelName);
        (*label)->setAlignment(Qt::AlignCenter);
        layout->addWidget(*label, 0, 0, 1, 1);
    }
    stack->addWidget(page);
    return page;
}

} // namespace

// Order matters: actions first, because the menus, texts and connections take them. Then widgets
// and the status bar, then the menus that hold the actions, then all texts, then the connections,
// which need both ends to exist. Moving a step earlier makes it read members that are not yet
// assigned.
void Ui_MainWindow::setupUi(QMainWindow* window)
{
    // A name the caller already gave is kept; only an unnamed window gets "MainWindow".
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    // Starts at the form's smallest size; the last two lines of setupUi may raise both the size
    // and the minimum.
    window->resize(1010, 556);
    window->setMinimumSize(QSize(1010, 556));
    // Only has an effect on macOS; other platforms ignore it.
    window->setUnifiedTitleAndToolBarOnMac(true);
    createActions(window);
    createWidgets(window);
    createMenus(window);
    retranslateUi(window);
    connectSignals(window);
    // Index 0 is the empty page, so no save state shows until the window picks another page.
    stackedSaveState->setCurrentIndex(0);
    // Must run after every object is named. It connects window slots named on_<object
    // name>_<signal> to matching children; a child renamed later is not picked up.
    QMetaObject::connectSlotsByName(window);
    // The panels may need more than the form's smallest size; a window
    // smaller than its layout would cut them off.
    window->setMinimumSize(window->minimumSize().expandedTo(window->minimumSizeHint()));
    // Example: with the form minimum of 1010 by 556 and a layout hint of 1040 by 560, the minimum
    // becomes 1040 by 560 and the window grows to at least that. A hint below 1010 by 556 leaves
    // both unchanged.
    window->resize(window->size().expandedTo(window->minimumSize()));
}

// Each action is parented to the window, so it lives as long as the window does.
void Ui_MainWindow::createActions(QMainWindow* window)
{
    // Static, so the table is built once and shared by every window set up. A row with empty
    // braces gets no properties. The actions whose names start with an underscore go into
    // menuMacOSMenu; connectSignals forwards two of them to their twins.
    static const ActionRow rows[] = {
        {&Ui_MainWindow::actionExit, "actionExit", {{"platformTag", "win"}}},
        {&Ui_MainWindow::actionOpenProject, "actionOpenProject", {{"hotkeyTag", "openProject"}}},
        {&Ui_MainWindow::actionSaveProject, "actionSaveProject", {{"hotkeyTag", "save"}}},
        {&Ui_MainWindow::actionSaveProjectAs, "actionSaveProjectAs", {{"hotkeyTag", "saveAs"}}},
        {&Ui_MainWindow::actionAddMediaFile, "actionAddMediaFile", {{"hotkeyTag", "open"}, {"condition", "editable"}}},
        {&Ui_MainWindow::actionSaveMovieToMediaFile, "actionSaveMovieToMediaFile", {{"condition", "composition"}}},
        {&Ui_MainWindow::actionNewProject, "actionNewProject", {{"hotkeyTag", "new"}}},
        {&Ui_MainWindow::actionUndo, "actionUndo", {{"hotkeyTag", "undo"}, {"condition", "undo"}}},
        {&Ui_MainWindow::actionRedo, "actionRedo", {{"hotkeyTag", "redo"}, {"condition", "redo"}}},
        {&Ui_MainWindow::actionDelete, "actionDelete",
         {{"hotkeyTag", "delete"}, {"hotkeyContextTag", "application"}, {"condition", "selection"}}},
        {&Ui_MainWindow::actionCopy, "actionCopy", {{"hotkeyTag", "copy"}, {"condition", "selection"}}},
        {&Ui_MainWindow::actionPaste, "actionPaste", {{"hotkeyTag", "paste"}, {"condition", "paste"}}},
        {&Ui_MainWindow::actionProjectSettings, "actionProjectSettings", {}},
        {&Ui_MainWindow::actionPlayPause, "actionPlayPause",
         {{"hotkeyTag", "playpause"}, {"hotkeyContextTag", "application"}, {"condition", "composition"}}},
        {&Ui_MainWindow::action_Preferences, "action_Preferences", {{"hotkeyTag", "preferences"}}},
        {&Ui_MainWindow::actionHelpTopics, "actionHelpTopics", {{"hotkeyTag", "help"}}},
        {&Ui_MainWindow::actionFAQ, "actionFAQ", {}},
        {&Ui_MainWindow::actionVisitHomepage, "actionVisitHomepage", {}},
        {&Ui_MainWindow::actionCheckForUpdates, "actionCheckForUpdates", {{"platformTag", "win"}}},
        {&Ui_MainWindow::actionAbout, "actionAbout", {{"platformTag", "win"}}},
        {&Ui_MainWindow::action_Hide, "action_Hide", {{"hotkeyTag", "hide"}, {"macSpecificTag", "hide"}}},
        {&Ui_MainWindow::action_Hide_Others, "action_Hide_Others",
         {{"hotkeyTag", "hideOther"}, {"macSpecificTag", "hideOther"}}},
        {&Ui_MainWindow::action_Quit, "action_Quit", {{"hotkeyTag", "quit"}}},
        {&Ui_MainWindow::actionPreferences, "actionPreferences", {}},
        {&Ui_MainWindow::action_About, "action_About", {}},
        {&Ui_MainWindow::action_CheckForUpdates, "action_CheckForUpdates", {}},
        {&Ui_MainWindow::actionNextFrame, "actionNextFrame",
         {{"condition", "composition"}, {"hotkeyTag", "nextFrame"}, {"hotkeyContextTag", "application"}}},
        {&Ui_MainWindow::actionPrevFrame, "actionPrevFrame",
         {{"condition", "composition"}, {"hotkeyTag", "prevFrame"}, {"hotkeyContextTag", "application"}}},
        {&Ui_MainWindow::actionToggleFullScreen, "actionToggleFullScreen",
         {{"hotkeyTag", "fullscreen"}, {"condition", "composition"}, {"hotkeyContextTag", "application"}}},
        {&Ui_MainWindow::actionGoForward, "actionGoForward",
         {{"hotkeyTag", "forward"}, {"hotkeyContextTag", "application"}, {"condition", "canForward"}}},
        {&Ui_MainWindow::actionGoBackward, "actionGoBackward",
         {{"hotkeyTag", "backward"}, {"hotkeyContextTag", "application"}, {"condition", "canBackward"}}},
        {&Ui_MainWindow::actionSplit, "actionSplit", {{"condition", "split"}, {"hotkeyTag", "split"}}},
    };
    for (const ActionRow& row : rows) {
        auto* action = new QAction(window);
        action->setObjectName(QString::fromLatin1(row.name));
        // Each value is stored as a QString variant, not a C string, so code that reads a property
        // back gets a string.
        for (const auto& property : row.properties)
            action->setProperty(property.first, QString::fromLatin1(property.second));
        // Stores the action in the field this row names; a field that no row names is left as it
        // was.
        this->*row.member = action;
    }
}

// The central grid puts the splitter in row 0 across both columns. Row 2 holds the story label
// frame in column 0 and the storyboard in column 1, and row 3 holds the status bar across both
// columns; row 1 stays empty. Only row 0 stretches, so extra height goes to the workspace and the
// player.
void Ui_MainWindow::createWidgets(QMainWindow* window)
{
    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    gridLayout = new QGridLayout(centralwidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    splitter = new QSplitter(centralwidget);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setOrientation(Qt::Horizontal);
    splitter->setLineWidth(0);
    splitter->setHandleWidth(6);
    // Neither side can be dragged down to nothing; each keeps at least its minimum size.
    splitter->setChildrenCollapsible(false);

    layoutWidgetL = new QWidget(splitter);
    layoutWidgetL->setObjectName(QStringLiteral("layoutWidgetL"));
    // Two rows by two columns: navigation and workspace in row 0, a filler frame and the edit
    // panel in row 1. Column 1 stretches, so extra width goes to the workspace and edit panel,
    // while column 0 keeps the 76-pixel width shared by the navigation frame and editLeftFrame.
    workspaceLayout = new QGridLayout(layoutWidgetL);
    workspaceLayout->setObjectName(QStringLiteral("workspaceLayout"));
    workspaceLayout->setContentsMargins(0, 0, 0, 0);
    workspaceLayout->setColumnStretch(1, 1);

    navigationFrame = makeFrame(layoutWidgetL, "navigationFrame", QFrame::NoFrame);
    navigationFrame->setMinimumWidth(76);
    gridLayout_2 = new QGridLayout(navigationFrame);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    // Pointers to the three member fields, so the loop assigns the members themselves; the names
    // array must stay in the same order.
    QToolButton** buttons[] = {&mediaButton, &audioButton, &transitionsButton};
    const char* buttonNames[] = {"mediaButton", "audioButton", "transitionsButton"};
    for (int i = 0; i < 3; ++i) {
        *buttons[i] = new QToolButton(navigationFrame);
        (*buttons[i])->setObjectName(QString::fromLatin1(buttonNames[i]));
        (*buttons[i])->setCheckable(true);
        // Button i goes to row i. The expanding spacer in row 3 keeps the buttons packed at the
        // top.
        gridLayout_2->addWidget(*buttons[i], i, 0, 1, 1);
    }
    // Checked to match the media page. Each button is checkable on its own; no button group is
    // made here.
    mediaButton->setChecked(true);
    gridLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0, 1, 1);
    workspaceLayout->addWidget(navigationFrame, 0, 0, 1, 1);

    workspaceFrame = makeFrame(layoutWidgetL, "workspaceFrame");
    verticalLayout_4 = new QVBoxLayout(workspaceFrame);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    // The factory returns a plain widget; its signals and slots are reached by name in
    // connectSignals.
    workspaceWidget = Panels::makeWorkspaceWidget(workspaceFrame);
    workspaceWidget->setObjectName(QStringLiteral("workspaceWidget"));
    workspaceWidget->setMinimumWidth(400);
    verticalLayout_4->addWidget(workspaceWidget);
    workspaceLayout->addWidget(workspaceFrame, 0, 1, 1, 1);

    // An empty frame under the navigation column; its 44-pixel minimum height matches the edit
    // panel's.
    editLeftFrame = makeFrame(layoutWidgetL, "editLeftFrame");
    editLeftFrame->setMinimumSize(QSize(76, 44));
    workspaceLayout->addWidget(editLeftFrame, 1, 0, 1, 1);
    editFrame = makeFrame(layoutWidgetL, "editFrame");
    verticalLayout_3 = new QVBoxLayout(editFrame);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    editPanel = Panels::makeEditPanel(editFrame);
    editPanel->setObjectName(QStringLiteral("editPanel"));
    editPanel->setMinimumHeight(44);
    verticalLayout_3->addWidget(editPanel);
    workspaceLayout->addWidget(editFrame, 1, 1, 1, 1);
    splitter->addWidget(layoutWidgetL);

    layoutWidgetR = new QWidget(splitter);
    layoutWidgetR->setObjectName(QStringLiteral("layoutWidgetR"));
    playerLayout = new QVBoxLayout(layoutWidgetR);
    playerLayout->setObjectName(QStringLiteral("playerLayout"));
    playerLayout->setContentsMargins(0, 0, 0, 0);
    playerViewFrame = makeFrame(layoutWidgetR, "playerViewFrame");
    playerViewFrame->setLineWidth(0);
    verticalLayout = new QVBoxLayout(playerViewFrame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    playerView = Panels::makePlayerView(playerViewFrame);
    playerView->setObjectName(QStringLiteral("playerView"));
    // The smallest picture size; together with the minimum widths on the left, it limits how far
    // the splitter can move.
    playerView->setMinimumSize(QSize(521, 293));
    verticalLayout->addWidget(playerView);
    // The picture takes the height the window gains; the transport keeps its own.
    playerLayout->addWidget(playerViewFrame, 1);
    playerControlPanel = Panels::makePlayerControlPanel(layoutWidgetR);
    playerControlPanel->setObjectName(QStringLiteral("playerControlPanel"));
    playerControlPanel->setProperty("timerIdleColor", QColor(255, 255, 255, 255));
    playerControlPanel->setProperty("timerActiveColor", QColor(232, 110, 89, 255));
    // The panel never grows taller than its size hint, so the frame above, added with stretch 1,
    // takes all the extra height.
    playerControlPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    playerLayout->addWidget(playerControlPanel);
    splitter->addWidget(layoutWidgetR);
    gridLayout->addWidget(splitter, 0, 0, 1, 2);

    storyFrame = makeFrame(centralwidget, "storyFrame");
    gridLayout_3 = new QGridLayout(storyFrame);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    storyLabel = makeLabel(storyFrame, "storyLabel");
    gridLayout_3->addWidget(storyLabel, 0, 0, 1, 1);
    gridLayout->addWidget(storyFrame, 2, 0, 1, 1);

    storyBoardHolder = makeFrame(centralwidget, "storyBoardHolder", QFrame::NoFrame);
    storyBoardHolder->setLineWidth(0);
    verticalLayout_2 = new QVBoxLayout(storyBoardHolder);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    storyBoard = new StoryBoard(storyBoardHolder);
    storyBoard->setObjectName(QStringLiteral("storyBoard"));
    // Fixed height, so the grid never stretches the storyboard; extra window height stays with row
    // 0.
    storyBoard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    storyBoard->setMinimumHeight(124);
    // Scroll bars that are always shown keep the viewport the same size whether or not the content
    // overflows.
    storyBoard->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    storyBoard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    storyBoard->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    verticalLayout_2->addWidget(storyBoard);
    gridLayout->addWidget(storyBoardHolder, 2, 1, 1, 1);

    // createStatusBar parents the bar to centralwidget, so it must run after that widget exists.
    createStatusBar();
    gridLayout->addWidget(statusBar, 3, 0, 1, 2);
    gridLayout->setRowStretch(0, 1);
    window->setCentralWidget(centralwidget);
}

// Two rows by eight columns. Row 0 holds the video duration, a spacer, the project settings and
// their button, the autosave error, and the export button, which spans both rows in column 7. Row
// 1 holds the audio duration, the file count, and the save-state stack under the autosave error.
// Only column 6 stretches, and it gives that room to those two.
void Ui_MainWindow::createStatusBar()
{
    statusBar = makeFrame(centralwidget, "statusBar");
    // Same minimum width as the one setupUi gives the window.
    statusBar->setMinimumSize(QSize(1010, 57));
    gridLayout_4 = new QGridLayout(statusBar);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setRowStretch(0, 1);
    gridLayout_4->setColumnStretch(6, 1);

    labelDurationVideo = makeLabel(statusBar, "labelDurationVideo");
    gridLayout_4->addWidget(labelDurationVideo, 0, 0, 1, 1);
    videoDuration = makeLabel(statusBar, "videoDuration");
    gridLayout_4->addWidget(videoDuration, 0, 1, 1, 1);
    gridLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2, 1, 1);
    labelProjectSettings = makeLabel(statusBar, "labelProjectSettings");
    gridLayout_4->addWidget(labelProjectSettings, 0, 3, 1, 1);
    projectSettings = makeLabel(statusBar, "projectSettings");
    gridLayout_4->addWidget(projectSettings, 0, 4, 1, 1);
    projectSettingsButton = new QToolButton(statusBar);
    projectSettingsButton->setObjectName(QStringLiteral("projectSettingsButton"));
    gridLayout_4->addWidget(projectSettingsButton, 0, 5, 1, 1);
    // Empty unless autosaves fail; the column's stretch keeps its space.
    autoSaveError = makeLabel(statusBar, "autoSaveError");
    // Ignored horizontally, so a long reason widens neither the bar nor the window. The label gets
    // whatever width the stretched column has, and the rest of the text is cut off.
    autoSaveError->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    gridLayout_4->addWidget(autoSaveError, 0, 6, 1, 1);
    exportButton = new QPushButton(statusBar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    // Tagged with the same condition as actionSaveMovieToMediaFile in the action table.
    exportButton->setProperty("condition", QStringLiteral("composition"));
    exportButton->setProperty("styleHint", QStringLiteral("activeButton"));
    gridLayout_4->addWidget(exportButton, 0, 7, 2, 1);

    labelDurationAudio = makeLabel(statusBar, "labelDurationAudio");
    gridLayout_4->addWidget(labelDurationAudio, 1, 0, 1, 1);
    audioDuration = makeLabel(statusBar, "audioDuration");
    // Spans columns 1 and 2, taking the space the spacer holds in row 0.
    gridLayout_4->addWidget(audioDuration, 1, 1, 1, 2);
    labelFilesCount = makeLabel(statusBar, "labelFilesCount");
    gridLayout_4->addWidget(labelFilesCount, 1, 3, 1, 1);
    filesCount = makeLabel(statusBar, "filesCount");
    gridLayout_4->addWidget(filesCount, 1, 4, 1, 2);

    stackedSaveState = new QStackedWidget(statusBar);
    stackedSaveState->setObjectName(QStringLiteral("stackedSaveState"));
    // The empty page has no label, so both the label pointer and its name are null.
    pageSaveStateEmpty = makeSaveStatePage(stackedSaveState, "pageSaveStateEmpty", gridLayout_5, "gridLayout_5",
                                           nullptr, nullptr);
    pageSaveStateSaved =
        makeSaveStatePage(stackedSaveState, "pageSaveStateSaved", gridLayout_6, "gridLayout_6", &label, "label");
    pageSaveStateSaving =
        makeSaveStatePage(stackedSaveState, "pageSaveStateSaving", gridLayout_7, "gridLayout_7", &label_2, "label_2");
    pageSaveStateAutoSaving = makeSaveStatePage(stackedSaveState, "pageSaveStateAutoSaving", gridLayout_8,
                                                "gridLayout_8", &label_3, "label_3");
    // Sits under autoSaveError in column 6, the stretched column.
    gridLayout_4->addWidget(stackedSaveState, 1, 6, 1, 1);
}

// Builds the menu bar from menus whose entries are the actions made in createActions, so it must
// run after that step. Both language menus get a lafMenu property of "locale", and the menu bar an
// empty platformTag; nothing in this file reads them.
void Ui_MainWindow::createMenus(QMainWindow* window)
{
    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    menubar->setProperty("platformTag", QString(""));
    // A named, empty menu owned by the given parent; a submenu's parent is its outer menu.
    auto menu = [](QWidget* parent, const char* name) {
        auto* m = new QMenu(parent);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    menuMacOSMenu = menu(menubar, "menuMacOSMenu");
    menuLanguage_mac = menu(menuMacOSMenu, "menuLanguage_mac");
    menuLanguage_mac->setProperty("lafMenu", QStringLiteral("locale"));
    menuFile = menu(menubar, "menuFile");
    menuRecentProjects = menu(menuFile, "menuRecentProjects");
    menuEdit = menu(menubar, "menuEdit");
    menuPlayback = menu(menubar, "menuPlayback");
    menuSettings = menu(menubar, "menuSettings");
    menuLanguage = menu(menuSettings, "menuLanguage");
    menuLanguage->setProperty("lafMenu", QStringLiteral("locale"));
    menuHelp = menu(menubar, "menuHelp");
    window->setMenuBar(menubar);

    // The order on the bar follows this list; submenus are added further down, through their
    // menuAction, inside their outer menus.
    for (QMenu* m : {menuMacOSMenu, menuFile, menuEdit, menuPlayback, menuSettings, menuHelp})
        menubar->addAction(m->menuAction());

    // Preferences and update checks appear here as action_Preferences and action_CheckForUpdates,
    // and in Settings and Help as other actions; connectSignals links each pair.
    menuMacOSMenu->addAction(action_About);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(action_CheckForUpdates);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(menuLanguage_mac->menuAction());
    menuMacOSMenu->addAction(action_Preferences);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(action_Hide);
    menuMacOSMenu->addAction(action_Hide_Others);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(action_Quit);

    menuFile->addAction(actionAddMediaFile);
    menuFile->addSeparator();
    menuFile->addAction(actionSaveMovieToMediaFile);
    menuFile->addSeparator();
    menuFile->addAction(actionNewProject);
    menuFile->addAction(actionOpenProject);
    // Left empty here; retranslateUi gives it an empty recentProjects property.
    menuFile->addAction(menuRecentProjects->menuAction());
    menuFile->addSeparator();
    menuFile->addAction(actionSaveProject);
    menuFile->addAction(actionSaveProjectAs);
    menuFile->addSeparator();
    menuFile->addAction(actionExit);

    menuEdit->addAction(actionUndo);
    menuEdit->addAction(actionRedo);
    menuEdit->addSeparator();
    menuEdit->addAction(actionDelete);
    menuEdit->addAction(actionCopy);
    menuEdit->addAction(actionPaste);
    menuEdit->addSeparator();
    menuEdit->addAction(actionSplit);
    menuEdit->addSeparator();
    menuEdit->addAction(actionProjectSettings);

    menuPlayback->addAction(actionPlayPause);
    menuPlayback->addSeparator();
    menuPlayback->addAction(actionToggleFullScreen);
    menuPlayback->addAction(actionGoForward);
    menuPlayback->addAction(actionGoBackward);
    menuPlayback->addSeparator();
    menuPlayback->addAction(actionNextFrame);
    menuPlayback->addAction(actionPrevFrame);

    menuSettings->addAction(menuLanguage->menuAction());
    menuSettings->addAction(actionPreferences);

    menuHelp->addAction(actionHelpTopics);
    menuHelp->addAction(actionFAQ);
    menuHelp->addSeparator();
    menuHelp->addAction(actionVisitHomepage);
    menuHelp->addAction(actionCheckForUpdates);
    menuHelp->addSeparator();
    menuHelp->addAction(actionAbout);
}

// These string-based connections are checked only at run time. A misspelled name or a changed
// signature in MainWindow, StoryBoard or a panel gives a warning and no connection, not a compile
// error. The panel widgets are wired through Panels::connect instead of QObject::connect.
void Ui_MainWindow::connectSignals(QMainWindow* window)
{
    QObject::connect(actionExit, SIGNAL(triggered()), window, SLOT(close()));
    QObject::connect(action_Quit, SIGNAL(triggered()), window, SLOT(close()));
    // The underscore twins trigger their counterparts, so each command's window slot hangs off one
    // action: actionCheckForUpdates and actionPreferences.
    QObject::connect(action_CheckForUpdates, SIGNAL(triggered()), actionCheckForUpdates, SLOT(trigger()));
    QObject::connect(action_Preferences, SIGNAL(triggered()), actionPreferences, SLOT(trigger()));
    // Copy, paste and delete act on the storyboard directly, without going through the window.
    QObject::connect(actionCopy, SIGNAL(triggered()), storyBoard, SLOT(copySelected()));
    QObject::connect(actionPaste, SIGNAL(triggered()), storyBoard, SLOT(paste()));
    QObject::connect(actionDelete, SIGNAL(triggered()), storyBoard, SLOT(deleteSelected()));
    // This action and the workspace's addFilesRequested signal open the same dialog.
    QObject::connect(actionAddMediaFile, SIGNAL(triggered()), window, SLOT(openAddFilesDialog()));
    QObject::connect(actionProjectSettings, SIGNAL(triggered()), window, SLOT(showProjectSettings()));
    QObject::connect(actionNewProject, SIGNAL(triggered()), window, SLOT(newProject()));
    QObject::connect(actionOpenProject, SIGNAL(triggered()), window, SLOT(openProject()));
    QObject::connect(actionSaveProject, SIGNAL(triggered()), window, SLOT(saveProject()));
    QObject::connect(actionUndo, SIGNAL(triggered()), window, SLOT(executeUndo()));
    QObject::connect(actionRedo, SIGNAL(triggered()), window, SLOT(executeRedo()));
    QObject::connect(actionSaveProjectAs, SIGNAL(triggered()), window, SLOT(saveProjectAs()));
    Panels::connect(actionPlayPause, SIGNAL(triggered()), playerControlPanel, SLOT(togglePlaying()));
    Panels::connect(actionNextFrame, SIGNAL(triggered()), playerControlPanel, SLOT(nextFrame()));
    Panels::connect(actionPrevFrame, SIGNAL(triggered()), playerControlPanel, SLOT(prevFrame()));
    Panels::connect(actionToggleFullScreen, SIGNAL(triggered()), playerControlPanel, SLOT(toggleFullScreen()));
    QObject::connect(mediaButton, SIGNAL(clicked()), window, SLOT(gotoAddMediaPage()));
    QObject::connect(audioButton, SIGNAL(clicked()), window, SLOT(gotoAddAudioPage()));
    QObject::connect(transitionsButton, SIGNAL(clicked()), window, SLOT(gotoTransitionsPage()));
    Panels::connect(workspaceWidget, SIGNAL(addFilesRequested()), window, SLOT(openAddFilesDialog()));
    Panels::connect(workspaceWidget, SIGNAL(addDirectoryRequested()), window, SLOT(openAddDirectoryDialog()));
    // The player reports its play state to the window; the storyboard's start and stop requests go
    // straight to the player.
    Panels::connect(playerControlPanel, SIGNAL(playingStateChanged(bool)), window, SLOT(changePlayingState(bool)));
    Panels::connect(storyBoard, SIGNAL(playbackStartRequested(bool)), playerControlPanel, SLOT(start(bool)));
    Panels::connect(storyBoard, SIGNAL(playbackStopRequested()), playerControlPanel, SLOT(stop()));
    QObject::connect(storyBoard, SIGNAL(infoRequested(int)), window, SLOT(showFileInfo(int)));
    QObject::connect(actionSaveMovieToMediaFile, SIGNAL(triggered()), window, SLOT(exportToMediaFile()));
    Panels::connect(workspaceWidget, SIGNAL(addAudioRequested()), window, SLOT(openAddAudioDialog()));
    // stopAll fans out to both the workspace and the player.
    Panels::connect(window, SIGNAL(stopAll()), workspaceWidget, SLOT(stop()));
    Panels::connect(window, SIGNAL(stopAll()), playerControlPanel, SLOT(stop()));
    QObject::connect(actionPreferences, SIGNAL(triggered()), window, SLOT(showPreferences()));
    Panels::connect(editPanel, SIGNAL(settingsRequested()), window, SLOT(showClipSettings()));
    QObject::connect(actionCheckForUpdates, SIGNAL(triggered()), window, SLOT(checkForUpdates()));
    // The export button and actionSaveMovieToMediaFile both reach exportToMediaFile; the settings
    // button and actionProjectSettings both reach showProjectSettings.
    QObject::connect(exportButton, SIGNAL(clicked()), window, SLOT(exportToMediaFile()));
    QObject::connect(projectSettingsButton, SIGNAL(clicked()), window, SLOT(showProjectSettings()));
    Panels::connect(actionGoForward, SIGNAL(triggered()), playerControlPanel, SLOT(stepForward()));
    Panels::connect(actionGoBackward, SIGNAL(triggered()), playerControlPanel, SLOT(stepBackward()));
    Panels::connect(actionSplit, SIGNAL(triggered()), editPanel, SLOT(splitCurrent()));
    QObject::connect(storyBoard, SIGNAL(clipPropertiesRequested()), window, SLOT(showClipSettings()));
    QObject::connect(storyBoard, SIGNAL(clicked()), window, SLOT(showStoryComposition()));
}

// Sets every text the form shows, so running it again replaces all of them. The source strings are
// the translation keys, leading space and ellipsis included; changing one here separates it from
// its existing translations.
void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    // Qt shows its modified marker at the [*] placeholder while the window is flagged as modified,
    // and hides it otherwise.
    window->setWindowTitle(tr("Dorun [*]"));
    const std::pair<QAction*, const char*> texts[] = {
        {actionExit, " E&xit"},
        {actionOpenProject, " &Open Project"},
        {actionSaveProject, " &Save Project"},
        {actionSaveProjectAs, " Save Project As\u2026"},
        {actionAddMediaFile, " &Add Media File\u2026"},
        {actionSaveMovieToMediaFile, " Save &Movie to Media File"},
        {actionNewProject, " &New Project"},
        {actionUndo, " &Undo"},
        {actionRedo, " &Redo"},
        {actionDelete, " &Delete"},
        {actionCopy, " &Copy"},
        {actionPaste, " &Paste"},
        {actionProjectSettings, " Project &Settings"},
        {actionPlayPause, " &Play / Pause"},
        {action_Preferences, " Preferences"},
        {actionHelpTopics, " Help &Topics"},
        {actionFAQ, " &FAQ"},
        {actionVisitHomepage, " Visit &Homepage"},
        {actionCheckForUpdates, " Check for &Updates\u2026"},
        {actionAbout, " &About"},
        {action_Hide, " &Hide"},
        {action_Hide_Others, " Hide &Others"},
        {action_Quit, " &Quit"},
        {actionPreferences, " &Preferences..."},
        {action_About, " &About Product"},
        {action_CheckForUpdates, " &Check For Updates"},
        {actionNextFrame, " &Next frame"},
        {actionPrevFrame, " P&revious frame"},
        {actionToggleFullScreen, " Toggle &fullscreen"},
        {actionGoForward, " Go +0.5 sec"},
        {actionGoBackward, " Go -0.5 sec"},
        {actionSplit, " Spl&it clip"},
    };
    for (const auto& text : texts)
        text.first->setText(tr(text.second));
    action_About->setToolTip(tr("About"));
    // Each help action's link is the translation of its key, so every language can supply its own;
    // with no translation, the key text itself is stored.
    actionHelpTopics->setProperty("linkTag", tr("HELP_URL"));
    actionFAQ->setProperty("linkTag", tr("FAQ_URL"));
    actionVisitHomepage->setProperty("linkTag", tr("HOMEPAGE_URL"));

    mediaButton->setToolTip(tr("Video & Photo"));
    // These buttons show no text; their tool tips carry the names.
    mediaButton->setText(QString());
    audioButton->setToolTip(tr("Audio"));
    audioButton->setText(QString());
    transitionsButton->setToolTip(tr("Transitions"));
    transitionsButton->setText(QString());
    // The form leaves this empty and sets no text for it.
    storyLabel->setText(QString());
    labelDurationVideo->setText(tr("Duration of your video:"));
    labelProjectSettings->setText(tr("Project settings:"));
    projectSettingsButton->setText(QString());
    exportButton->setToolTip(tr("Save project as a movie"));
    exportButton->setText(tr("Export"));
    labelDurationAudio->setText(tr("Duration of your audio:"));
    labelFilesCount->setText(tr("Files in project:"));
    filesCount->setText(QString());
    // Texts for the saved, saving and autosaving pages, indexes 1 to 3 of the stack.
    label->setText(tr("Saved"));
    label_2->setText(tr("Saving..."));
    label_3->setText(tr("Autosaving..."));

    menuMacOSMenu->setTitle(tr(" MacOSMenu"));
    menuLanguage_mac->setTitle(tr(" Language"));
    menuFile->setTitle(tr(" &File"));
    menuRecentProjects->setTitle(tr(" &Recent Projects"));
    menuRecentProjects->setProperty("recentProjects", QString());
    menuEdit->setTitle(tr(" &Edit"));
    menuPlayback->setTitle(tr(" &Playback"));
    menuSettings->setTitle(tr(" &Settings"));
    // The platform tags for Settings (win) and menuMacOSMenu (mac) are set here, not in
    // createMenus, so each run of retranslateUi sets them again.
    menuSettings->setProperty("platformTag", QStringLiteral("win"));
    menuLanguage->setTitle(tr(" Language"));
    menuHelp->setTitle(tr(" &Help"));
    menuMacOSMenu->setProperty("platformTag", QStringLiteral("mac"));

    // These buttons get their faces from the theme, which gave them before
    // their texts were cleared here when they were polished early.
    for (QToolButton* button : {mediaButton, audioButton, transitionsButton, projectSettingsButton})
        if (button->testAttribute(Qt::WA_WState_Polished))
            button->style()->polish(button);
}
