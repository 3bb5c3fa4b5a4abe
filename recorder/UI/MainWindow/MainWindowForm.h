// The capture panel's form: its two faces, the option buttons and the
// menu bar with every menu entry. Texts are translated in the context
// "MainWindow".
#pragma once

// Forward declarations suffice because this header holds only pointers; the source file includes
// the full Qt headers.
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;

// Every pointer is uninitialised until setupUi runs. The objects it creates are owned through Qt
// parenting by the window passed to setupUi, not by this object, so they die with that window.
class Ui_MainWindow
{
public:
    // Application menu.
    QAction* actionAbout_Zolvex_Pindrel;
    QAction* actionPreferences;
    QAction* actionFAQ_mac;
    QAction* actionGet_More_Zolvex_Software_mac;
    QAction* actionCheck_for_Updates;
    QAction* actionHide_Zolvex_Pindrel;
    QAction* actionHide_Others;
    QAction* actionQuit_Zolvex_Pindrel;
    // Capture menu.
    QAction* actionSelect_an_area_to_capture;
    QAction* actionStart_Recording;
    // Created disabled.
    QAction* actionStop_Recording;
    QAction* actionTake_a_Screenshot;
    QAction* actionOpen_Captured_File;
    QAction* actionClose_Window;
    // Effects menu.
    QAction* actionRecord_keystrokes;
    QAction* actionShow_cursor;
    QAction* actionUse_mouse_click_sound;
    QAction* actionHighlight_clicks;
    QAction* actionHighligtht_cursor;
    // Window menu.
    QAction* actionMinimize;
    QAction* actionZoom;
    QAction* actionBring_All_to_Front;
    // Help menu.
    QAction* actionZolvex_Pindrel_Help;
    QAction* actionFAQ;
    QAction* actionGet_More_Zolvex_Software;
    QAction* actionZolvex_Forum;

    // Holds the recording face above the idle face in one vertical column.
    QWidget* centralWidget;
    // Recording face.
    QWidget* capturingMainWidget;
    QFrame* durationFrame;
    QLabel* durationLabel;
    QLabel* durationValue;
    QFrame* audioVolumeFrame;
    QLabel* audioVolumeLabel;
    QLabel* labelVolumeIcon_1;
    // Range 0 to 200, starting at 100.
    QSlider* capturingVolumeSlider;
    QToolButton* deleteVideoPushButton;
    QToolButton* pauseCapturingPushButton;
    QToolButton* stopCapturingPushButton;
    // Idle face.
    QWidget* defaultMainWidget;
    QFrame* captureAreaFrame;
    QLabel* captureAreaLabel;
    QToolButton* selectAreaPushButton;
    QComboBox* presetComboBox;
    // Both size boxes accept 16 to 1500.
    QSpinBox* widthSpinBox;
    QLabel* xLabel;
    QSpinBox* heightSpinBox;
    QFrame* recordingSourceFrame;
    QToolButton* systemAudioButton;
    QToolButton* audioDevicesButton;
    QLabel* systemAudioLabel;
    QComboBox* audioDevicesComboBox;
    QFrame* recordingOptionsFrame;
    QToolButton* timerOptionsToolButton;
    QToolButton* cursorOptionsToolButton;
    QToolButton* recordKeystrokesToolButton;
    QToolButton* startRecordingPushButton;

    QMenuBar* menuBar;
    QMenu* menuMacOSMenu;
    QMenu* menuFile;
    QMenu* menuEffects;
    QMenu* menuWindow;
    QMenu* menuHelp;

    // Must be called before any other member is used.
    void setupUi(QMainWindow* MainWindow);
    // Requires setupUi to have run on the same window first.
    void retranslateUi(QMainWindow* MainWindow);

private:
    // Called only from setupUi, in this order; both face builders need centralWidget to exist
    // already.
    void setupActions(QMainWindow* MainWindow);
    void setupRecordingFace();
    void setupIdleFace();
    void setupMenus(QMainWindow* MainWindow);
};
