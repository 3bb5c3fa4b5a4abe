/*
 * Builds the capture panel's main window by hand, in the pattern of a Qt Designer form. setupUi
 * creates every action first, then the recording face and the idle face stacked in one vertical
 * column inside the central widget, then the menu bar that lists those actions, and last it sets
 * every visible text through retranslateUi. The order matters: menus can only add actions that
 * already exist, and retranslateUi writes through every widget pointer. Each widget and action
 * gets an object name so QMetaObject::connectSlotsByName can bind slots named
 * on_<objectName>_<signal> on the window. Nothing here hides either face.
 */
#include "UI/MainWindow/MainWindowForm.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The action is parented to the window, so Qt deletes it with the window; its object name is what
// connectSlotsByName matches against slot names.
QAction* MakeAction(QMainWindow* window, const char* name)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Buttons default to NoFocus so a click does not take keyboard focus away from other widgets, and
// to text under the icon; the idle face's option and start buttons override that style to icon
// only.
QToolButton* MakeToolButton(QWidget* parent, const char* name, Qt::FocusPolicy focus = Qt::NoFocus)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(focus);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

// Labels default to left and vertically centred; the captions and values that sit above or below
// other controls pass AlignCenter instead.
QLabel* MakeLabel(QWidget* parent, const char* name, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    return label;
}

// Every string goes through the "MainWindow" context, so translation files must use that context
// for these texts to be found.
QString Tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

} // namespace

void Ui_MainWindow::setupUi(QMainWindow* MainWindow)
{
    // A name the caller already gave the window is kept; only an unnamed window becomes
    // "MainWindow".
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->resize(955, 380);
    // Actions must exist before setupMenus adds them to the menus.
    setupActions(MainWindow);

    centralWidget = new QWidget(MainWindow);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    // Zero spacing and margins let the two faces fill the central widget edge to edge.
    auto* column = new QVBoxLayout(centralWidget);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    // Both faces are parented to centralWidget, so they can only be built after it is created.
    setupRecordingFace();
    setupIdleFace();
    // Column order puts the recording face above the idle face.
    column->addWidget(capturingMainWidget);
    column->addWidget(defaultMainWidget);
    MainWindow->setCentralWidget(centralWidget);

    setupMenus(MainWindow);
    // Runs after every widget exists, because it dereferences each member pointer.
    retranslateUi(MainWindow);
    // Called last so that all named children and actions are already in the window's object tree
    // when it searches for matching slots.
    QMetaObject::connectSlotsByName(MainWindow);
}

void Ui_MainWindow::setupActions(QMainWindow* w)
{
    actionAbout_Zolvex_Pindrel = MakeAction(w, "actionAbout_Zolvex_Pindrel");
    actionPreferences = MakeAction(w, "actionPreferences");
    actionFAQ_mac = MakeAction(w, "actionFAQ_mac");
    actionGet_More_Zolvex_Software_mac = MakeAction(w, "actionGet_More_Zolvex_Software_mac");
    actionCheck_for_Updates = MakeAction(w, "actionCheck_for_Updates");
    actionHide_Zolvex_Pindrel = MakeAction(w, "actionHide_Zolvex_Pindrel");
    actionHide_Others = MakeAction(w, "actionHide_Others");
    // Hide Others triggers from any window of the application, not only when this window has
    // focus.
    actionHide_Others->setShortcutContext(Qt::ApplicationShortcut);
    actionQuit_Zolvex_Pindrel = MakeAction(w, "actionQuit_Zolvex_Pindrel");
    // The Quit shortcut fires only while focus is in this window or one of its children.
    actionQuit_Zolvex_Pindrel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actionQuit_Zolvex_Pindrel->setPriority(QAction::HighPriority);

    actionSelect_an_area_to_capture = MakeAction(w, "actionSelect_an_area_to_capture");
    actionStart_Recording = MakeAction(w, "actionStart_Recording");
    actionStop_Recording = MakeAction(w, "actionStop_Recording");
    // Stop Recording starts disabled; nothing in this form enables it.
    actionStop_Recording->setEnabled(false);
    actionTake_a_Screenshot = MakeAction(w, "actionTake_a_Screenshot");
    actionOpen_Captured_File = MakeAction(w, "actionOpen_Captured_File");
    actionClose_Window = MakeAction(w, "actionClose_Window");

    actionRecord_keystrokes = MakeAction(w, "actionRecord_keystrokes");
    actionShow_cursor = MakeAction(w, "actionShow_cursor");
    actionUse_mouse_click_sound = MakeAction(w, "actionUse_mouse_click_sound");
    actionHighlight_clicks = MakeAction(w, "actionHighlight_clicks");
    actionHighligtht_cursor = MakeAction(w, "actionHighligtht_cursor");
    // All five effects are on/off toggles; a checkable action starts unchecked, so Show cursor's
    // explicit false matches the other four.
    for (QAction* a : {actionRecord_keystrokes, actionShow_cursor, actionUse_mouse_click_sound, actionHighlight_clicks,
                       actionHighligtht_cursor})
        a->setCheckable(true);
    actionShow_cursor->setChecked(false);

    actionMinimize = MakeAction(w, "actionMinimize");
    actionZoom = MakeAction(w, "actionZoom");
    actionBring_All_to_Front = MakeAction(w, "actionBring_All_to_Front");

    actionZolvex_Pindrel_Help = MakeAction(w, "actionZolvex_Pindrel_Help");
    actionFAQ = MakeAction(w, "actionFAQ");
    actionGet_More_Zolvex_Software = MakeAction(w, "actionGet_More_Zolvex_Software");
    actionZolvex_Forum = MakeAction(w, "actionZolvex_Forum");
}

void Ui_MainWindow::setupRecordingFace()
{
    capturingMainWidget = new QWidget(centralWidget);
    capturingMainWidget->setObjectName(QStringLiteral("capturingMainWidget"));
    // Seven pixel spacing and fourteen pixel side margins, the same values the idle face uses, so
    // both faces line up.
    auto* row = new QHBoxLayout(capturingMainWidget);
    row->setSpacing(7);
    row->setContentsMargins(14, 0, 14, 0);

    durationFrame = new QFrame(capturingMainWidget);
    durationFrame->setObjectName(QStringLiteral("durationFrame"));
    auto* durationGrid = new QGridLayout(durationFrame);
    // Row 0 holds the caption, row 1 the value, and the expanding spacer in row 2 pushes both to
    // the top of the frame.
    durationLabel = MakeLabel(durationFrame, "durationLabel", Qt::AlignCenter);
    durationValue = MakeLabel(durationFrame, "durationValue", Qt::AlignCenter);
    durationGrid->addWidget(durationLabel, 0, 0);
    durationGrid->addWidget(durationValue, 1, 0);
    durationGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    row->addWidget(durationFrame, 0, Qt::AlignVCenter);

    audioVolumeFrame = new QFrame(capturingMainWidget);
    audioVolumeFrame->setObjectName(QStringLiteral("audioVolumeFrame"));
    auto* volumeGrid = new QGridLayout(audioVolumeFrame);
    audioVolumeLabel = MakeLabel(audioVolumeFrame, "audioVolumeLabel", Qt::AlignCenter);
    labelVolumeIcon_1 = MakeLabel(audioVolumeFrame, "labelVolumeIcon_1");
    capturingVolumeSlider = new QSlider(Qt::Horizontal, audioVolumeFrame);
    capturingVolumeSlider->setObjectName(QStringLiteral("capturingVolumeSlider"));
    // The slider starts at the midpoint of its 0 to 200 range; the 120 pixel minimum width keeps
    // it usable when the row is squeezed.
    capturingVolumeSlider->setRange(0, 200);
    capturingVolumeSlider->setValue(100);
    capturingVolumeSlider->setMinimumWidth(120);
    // The caption spans both columns, sitting above the icon in column 0 and the slider in column
    // 1.
    volumeGrid->addWidget(audioVolumeLabel, 0, 0, 1, 2);
    volumeGrid->addWidget(labelVolumeIcon_1, 1, 0);
    volumeGrid->addWidget(capturingVolumeSlider, 1, 1);
    volumeGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    row->addWidget(audioVolumeFrame, 0, Qt::AlignVCenter);

    deleteVideoPushButton = MakeToolButton(capturingMainWidget, "deleteVideoPushButton");
    // The button's current font is copied and only kerning is turned off, so its other font
    // settings are kept.
    QFont font = deleteVideoPushButton->font();
    font.setKerning(false);
    deleteVideoPushButton->setFont(font);
    pauseCapturingPushButton = MakeToolButton(capturingMainWidget, "pauseCapturingPushButton");
    stopCapturingPushButton = MakeToolButton(capturingMainWidget, "stopCapturingPushButton");
    row->addWidget(deleteVideoPushButton, 0, Qt::AlignVCenter);
    row->addWidget(pauseCapturingPushButton, 0, Qt::AlignVCenter);
    row->addWidget(stopCapturingPushButton, 0, Qt::AlignVCenter);
    // The trailing stretch takes all spare width, keeping the frames and buttons packed to the
    // left.
    row->addStretch(1);
}

void Ui_MainWindow::setupIdleFace()
{
    defaultMainWidget = new QWidget(centralWidget);
    defaultMainWidget->setObjectName(QStringLiteral("defaultMainWidget"));
    auto* row = new QHBoxLayout(defaultMainWidget);
    row->setSpacing(7);
    row->setContentsMargins(14, 0, 14, 0);

    captureAreaFrame = new QFrame(defaultMainWidget);
    captureAreaFrame->setObjectName(QStringLiteral("captureAreaFrame"));
    auto* areaGrid = new QGridLayout(captureAreaFrame);
    // Grid plan: caption across columns 0 to 3 in row 0; the select button spans rows 1 to 3 in
    // column 0; the preset box fills row 1; a fixed 6 pixel spacer forms row 2; width, "x" and
    // height sit in row 3.
    areaGrid->setSpacing(0);
    captureAreaLabel = MakeLabel(captureAreaFrame, "captureAreaLabel");
    selectAreaPushButton = MakeToolButton(captureAreaFrame, "selectAreaPushButton");
    presetComboBox = new QComboBox(captureAreaFrame);
    presetComboBox->setObjectName(QStringLiteral("presetComboBox"));
    // ClickFocus lets a click focus the control while Tab skips it.
    presetComboBox->setFocusPolicy(Qt::ClickFocus);
    widthSpinBox = new QSpinBox(captureAreaFrame);
    widthSpinBox->setObjectName(QStringLiteral("widthSpinBox"));
    widthSpinBox->setFocusPolicy(Qt::ClickFocus);
    // QSpinBox keeps the value inside 16 to 1500; with the height box below, the area starts at
    // 640 by 480.
    widthSpinBox->setRange(16, 1500);
    widthSpinBox->setValue(640);
    xLabel = MakeLabel(captureAreaFrame, "xLabel", Qt::AlignCenter);
    heightSpinBox = new QSpinBox(captureAreaFrame);
    heightSpinBox->setObjectName(QStringLiteral("heightSpinBox"));
    heightSpinBox->setFocusPolicy(Qt::ClickFocus);
    heightSpinBox->setRange(16, 1500);
    heightSpinBox->setValue(480);
    areaGrid->addWidget(captureAreaLabel, 0, 0, 1, 4);
    areaGrid->addWidget(selectAreaPushButton, 1, 0, 3, 1);
    areaGrid->addWidget(presetComboBox, 1, 1, 1, 3);
    areaGrid->addItem(new QSpacerItem(0, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 1);
    areaGrid->addWidget(widthSpinBox, 3, 1);
    areaGrid->addWidget(xLabel, 3, 2);
    areaGrid->addWidget(heightSpinBox, 3, 3);
    row->addWidget(captureAreaFrame, 0, Qt::AlignVCenter);

    recordingSourceFrame = new QFrame(defaultMainWidget);
    recordingSourceFrame->setObjectName(QStringLiteral("recordingSourceFrame"));
    auto* sourceGrid = new QGridLayout(recordingSourceFrame);
    sourceGrid->setSpacing(6);
    systemAudioButton = MakeToolButton(recordingSourceFrame, "systemAudioButton");
    // Both source buttons are checkable, so each works as an on/off toggle.
    systemAudioButton->setCheckable(true);
    audioDevicesButton = MakeToolButton(recordingSourceFrame, "audioDevicesButton");
    audioDevicesButton->setCheckable(true);
    systemAudioLabel = MakeLabel(recordingSourceFrame, "systemAudioLabel", Qt::AlignCenter);
    audioDevicesComboBox = new QComboBox(recordingSourceFrame);
    audioDevicesComboBox->setObjectName(QStringLiteral("audioDevicesComboBox"));
    audioDevicesComboBox->setFocusPolicy(Qt::ClickFocus);
    // Capped at 180 pixels so a long device name cannot widen the row.
    audioDevicesComboBox->setMaximumWidth(180);
    // Row 0 centres each button between two expanding spacers, columns 0 to 2 and 4 to 6, with a
    // fixed 12 pixel gap in column 3. Row 2 places the label under columns 0 to 2 and the device
    // box under 4 to 6, so each sits beneath its button.
    sourceGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    sourceGrid->addWidget(systemAudioButton, 0, 1);
    sourceGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    sourceGrid->addItem(new QSpacerItem(12, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    sourceGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    sourceGrid->addWidget(audioDevicesButton, 0, 5);
    sourceGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 6);
    sourceGrid->addWidget(systemAudioLabel, 2, 0, 1, 3);
    sourceGrid->addWidget(audioDevicesComboBox, 2, 4, 1, 3);
    row->addWidget(recordingSourceFrame, 0, Qt::AlignVCenter);

    recordingOptionsFrame = new QFrame(defaultMainWidget);
    recordingOptionsFrame->setObjectName(QStringLiteral("recordingOptionsFrame"));
    auto* optionsColumn = new QVBoxLayout(recordingOptionsFrame);
    optionsColumn->setSpacing(0);
    optionsColumn->setContentsMargins(0, 0, 0, 0);
    timerOptionsToolButton = MakeToolButton(recordingOptionsFrame, "timerOptionsToolButton");
    cursorOptionsToolButton = MakeToolButton(recordingOptionsFrame, "cursorOptionsToolButton");
    recordKeystrokesToolButton = MakeToolButton(recordingOptionsFrame, "recordKeystrokesToolButton");
    // The three option buttons are icon only and stacked with no gap or margin.
    for (QToolButton* b : {timerOptionsToolButton, cursorOptionsToolButton, recordKeystrokesToolButton}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        optionsColumn->addWidget(b);
    }
    row->addWidget(recordingOptionsFrame, 0, Qt::AlignVCenter);

    // Icon only; retranslateUi also clears its text, so only the icon and tooltip identify it.
    startRecordingPushButton = MakeToolButton(defaultMainWidget, "startRecordingPushButton");
    startRecordingPushButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    row->addWidget(startRecordingPushButton, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void Ui_MainWindow::setupMenus(QMainWindow* w)
{
    menuBar = new QMenuBar(w);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // Each menu is parented to the menu bar, which the window takes over through setMenuBar.
    menuMacOSMenu = new QMenu(menuBar);
    menuMacOSMenu->setObjectName(QStringLiteral("menuMacOSMenu"));
    menuFile = new QMenu(menuBar);
    menuFile->setObjectName(QStringLiteral("menuFile"));
    menuEffects = new QMenu(menuBar);
    menuEffects->setObjectName(QStringLiteral("menuEffects"));
    menuWindow = new QMenu(menuBar);
    menuWindow->setObjectName(QStringLiteral("menuWindow"));
    menuHelp = new QMenu(menuBar);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    w->setMenuBar(menuBar);

    // The order of this list is the left to right order of the menus in the bar.
    for (QMenu* m : {menuMacOSMenu, menuFile, menuEffects, menuWindow, menuHelp})
        menuBar->addAction(m->menuAction());

    menuMacOSMenu->addAction(actionAbout_Zolvex_Pindrel);
    menuMacOSMenu->addAction(actionPreferences);
    menuMacOSMenu->addAction(actionFAQ_mac);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(actionGet_More_Zolvex_Software_mac);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(actionCheck_for_Updates);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(actionHide_Zolvex_Pindrel);
    menuMacOSMenu->addAction(actionHide_Others);
    menuMacOSMenu->addSeparator();
    menuMacOSMenu->addAction(actionQuit_Zolvex_Pindrel);

    menuFile->addAction(actionSelect_an_area_to_capture);
    menuFile->addSeparator();
    menuFile->addAction(actionStart_Recording);
    menuFile->addAction(actionStop_Recording);
    menuFile->addAction(actionTake_a_Screenshot);
    menuFile->addSeparator();
    menuFile->addAction(actionOpen_Captured_File);
    menuFile->addSeparator();
    menuFile->addAction(actionClose_Window);

    menuEffects->addAction(actionRecord_keystrokes);
    menuEffects->addSeparator();
    menuEffects->addAction(actionShow_cursor);
    menuEffects->addSeparator();
    menuEffects->addAction(actionUse_mouse_click_sound);
    menuEffects->addAction(actionHighlight_clicks);
    menuEffects->addAction(actionHighligtht_cursor);

    menuWindow->addAction(actionMinimize);
    menuWindow->addAction(actionZoom);
    menuWindow->addSeparator();
    menuWindow->addAction(actionBring_All_to_Front);
    menuWindow->addSeparator();

    menuHelp->addAction(actionZolvex_Pindrel_Help);
    menuHelp->addAction(actionFAQ);
    menuHelp->addAction(actionZolvex_Forum);
    menuHelp->addSeparator();
    menuHelp->addAction(actionGet_More_Zolvex_Software);
    menuHelp->addSeparator();
}

// Only sets texts, titles and tooltips, so it can run again to refresh them, but only after
// setupUi has created every member. Leading and trailing spaces in the strings are part of the
// lookup key, so translations must match them.
void Ui_MainWindow::retranslateUi(QMainWindow* w)
{
    w->setWindowTitle(Tr("Zolvex Pindrel"));
    actionAbout_Zolvex_Pindrel->setText(Tr(" About Product"));
    actionPreferences->setText(Tr(" Preferences... "));
    actionFAQ_mac->setText(Tr(" FAQ"));
    actionGet_More_Zolvex_Software_mac->setText(Tr(" Get More Zolvex Software"));
    actionCheck_for_Updates->setText(Tr(" Check for Updates"));
    actionHide_Zolvex_Pindrel->setText(Tr(" Hide"));
    actionHide_Others->setText(Tr(" Hide Others"));
    actionQuit_Zolvex_Pindrel->setText(Tr(" Quit"));
    // The icon text differs from the menu text, so anything that shows icon text shows the full
    // name instead.
    actionQuit_Zolvex_Pindrel->setIconText(Tr("Quit Zolvex Pindrel"));
    actionSelect_an_area_to_capture->setText(Tr("Select an area to capture"));
    actionStart_Recording->setText(Tr("Start Recording"));
    actionStop_Recording->setText(Tr("Stop Recording"));
    actionTake_a_Screenshot->setText(Tr("Take a Screenshot"));
    actionOpen_Captured_File->setText(Tr("Open Captured File"));
    actionClose_Window->setText(Tr("Exit"));
    actionRecord_keystrokes->setText(Tr("Record keystrokes"));
    actionShow_cursor->setText(Tr("Show mouse cursor"));
    actionUse_mouse_click_sound->setText(Tr("Use mouse click sound"));
    actionHighlight_clicks->setText(Tr("Highlight clicks"));
    actionHighligtht_cursor->setText(Tr("Highlight cursor"));
    actionMinimize->setText(Tr("Minimize"));
    actionZoom->setText(Tr("Zoom"));
    actionBring_All_to_Front->setText(Tr("Bring All to Front"));
    actionZolvex_Pindrel_Help->setText(Tr("Help Topics"));
    actionFAQ->setText(Tr("FAQ"));
    actionGet_More_Zolvex_Software->setText(Tr("Get More Zolvex Software"));
    actionZolvex_Forum->setText(Tr("Zolvex Forum"));

    durationLabel->setText(Tr("Duration"));
    // A placeholder that stays until something replaces the text.
    durationValue->setText(Tr("00:00:00"));
    audioVolumeLabel->setText(Tr("Volume Audio"));
    labelVolumeIcon_1->setText(QString());
    capturingVolumeSlider->setToolTip(QString());
    deleteVideoPushButton->setText(Tr("Cancel"));
    deleteVideoPushButton->setToolTip(Tr("Cancel recording and delete the temporary file"));
    pauseCapturingPushButton->setText(Tr("Pause"));
    pauseCapturingPushButton->setToolTip(Tr("Pause recording"));
    stopCapturingPushButton->setText(Tr("Stop"));
    stopCapturingPushButton->setToolTip(Tr("End capture and proceed to saving your video"));
    captureAreaLabel->setText(Tr("Select Area"));
    selectAreaPushButton->setToolTip(Tr("Draw the capture area or select a window for capturing"));
    xLabel->setText(Tr("x"));
    systemAudioButton->setToolTip(Tr("Enable system sound recording"));
    audioDevicesButton->setToolTip(Tr("Enable recording from audio devices"));
    systemAudioLabel->setText(Tr("System Audio"));
    timerOptionsToolButton->setToolTip(Tr("Timer"));
    cursorOptionsToolButton->setToolTip(Tr("Cursor options"));
    recordKeystrokesToolButton->setToolTip(Tr("Record keystrokes"));
    startRecordingPushButton->setToolTip(Tr("Start recording"));
    startRecordingPushButton->setText(QString());

    // This title is not passed through Tr, so it is never translated.
    menuMacOSMenu->setTitle(QStringLiteral("MacOSMenu"));
    menuFile->setTitle(Tr("Capture"));
    menuEffects->setTitle(Tr("Effects"));
    menuWindow->setTitle(Tr("Window"));
    menuHelp->setTitle(Tr("Help"));
}
