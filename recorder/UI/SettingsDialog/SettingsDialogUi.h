// The preferences dialog's form: its widget tree, layouts and texts.
#pragma once

#include "UI/SettingsDialog/CustomTabWidget.h"

#include <Zolvex/App/HotkeyRecordButton.h>
#include <ZLabel.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Holds raw pointers to every widget, layout and spacer of the preferences dialog, grouped by tab.
// The pointers are unset until setupUi runs. setupUi creates each object and places it in the
// dialog's object tree: pages through addTab, nested layouts through addLayout and spacers through
// addItem. Destroying the dialog therefore frees them, and this class has no destructor.
// retranslateUi rewrites the texts in place and can run at any time after setupUi.
class Ui_SettingsDialog
{
public:
    QVBoxLayout* verticalLayout_3;
    // Its page indexes follow setupUi's add order, from general at 0 to audio at 4.
    Zolvex::Pindrel::CustomTabWidget* settingsTab;
    QHBoxLayout* horizontalLayout;
    QDialogButtonBox* buttonBox;

    QWidget* generalTab;
    QVBoxLayout* verticalLayout_6;
    QLabel* languageLabel;
    // Neither setupUi nor retranslateUi adds rows to this box; it starts empty.
    QComboBox* languageComboBox;
    QWidget* autoUpdateWidget;
    QHBoxLayout* horizontalLayout_5;
    QCheckBox* autoUpdateCheckCheckBox;
    ZLabel* autoUpdateLabel;
    QWidget* sendStatisticsWidget;
    QHBoxLayout* horizontalLayout_6;
    QCheckBox* sendStatisticsCheckBox;
    ZLabel* sendStatisticsLabel;
    QFrame* separateStatsAndCountdownLine;
    QWidget* showCountdownWidget;
    QHBoxLayout* horizontalLayout_12;
    QCheckBox* showCountdownCheckBox;
    ZLabel* showCountdownLabel;
    QSpacerItem* verticalSpacer;

    QWidget* filesTab;
    QVBoxLayout* verticalLayout_18;
    QGridLayout* gridLayout_2;
    QLabel* dirCaptureFilesLabel;
    // The three path boxes are ZComboBox objects made by PathCombo and held through their
    // QComboBox base.
    QComboBox* resultsDirectoryComboBox;
    QToolButton* changeResultsDirectoryButton;
    QLabel* dirTemporaryFilesLabel;
    QComboBox* projectsDirectoryComboBox;
    QToolButton* changeProjectsDirectoryButton;
    QToolButton* cleanProjectDirectoryButton;
    QWidget* deleteAfterConversionWidget;
    QHBoxLayout* horizontalLayout_15;
    QCheckBox* deleteAfterConversionCheckBox;
    ZLabel* deleteAfterConversionLabel;
    QFrame* separateDelAfterConvAndDirScreenshotsLine;
    QLabel* dirScreenshotsLabel;
    QComboBox* screenshotsDirectoryComboBox;
    QToolButton* changeScreenshotsDirectoryButton;
    QSpacerItem* verticalSpacer_2;

    QWidget* hotkeyTab;
    QVBoxLayout* verticalLayout_13;
    QLabel* descriptionsKeyShortcutsLabel;
    QGridLayout* gridLayout_3;
    QLabel* startStopCaptureLabel;
    Zolvex::App::HotkeyRecordButton* hotkeyStartStopCapture;
    QLabel* pauseResumeCaptureLabel;
    Zolvex::App::HotkeyRecordButton* hotkeyPauseResumeCapture;
    QLabel* takeScreenshotLabel;
    Zolvex::App::HotkeyRecordButton* hotkeyTakeScreenshot;
    QHBoxLayout* horizontalLayout_10;
    QSpacerItem* horizontalSpacer;
    QPushButton* hotkeysResetDefaultSettings;
    QHBoxLayout* horizontalLayout_9;
    QLabel* labelInvalidHotkeyCombination;
    QSpacerItem* verticalSpacer_3;

    QWidget* videoTab;
    QVBoxLayout* verticalLayout_11;
    QLabel* codecLabel;
    // Like the language box, this starts empty; the form adds no codec rows.
    QComboBox* videoCodecComboBox;
    QLabel* maxCaptureFrameRateLabel;
    // Five fixed rows, from 60 down to 15, which retranslateUi never touches.
    QComboBox* frameRateComboBox;
    QLabel* outputFrameSizeLabel;
    // Each retranslateUi call refills this with ten translated rows, ending with Custom size at
    // index 9.
    QComboBox* frameSizeComboBox;
    QHBoxLayout* horizontalLayout_7;
    QFrame* outputMetricsFrame;
    QHBoxLayout* horizontalLayout_8;
    // Both spin boxes accept 16 to 9999 and start at 720 by 576.
    QSpinBox* widthFrameSpinBox;
    QLabel* separateWidthAndHeightLabel;
    QSpinBox* heightFrameSpinBox;
    QSpacerItem* horizontalSpacer_2;
    QWidget* superSpeedWidget;
    QVBoxLayout* verticalLayout_17;
    QHBoxLayout* horizontalLayout_13;
    QCheckBox* superSpeedCheckBox;
    ZLabel* superSpeedText;
    QLabel* superSpeedIcon;
    QLabel* superSpeedLink;
    QWidget* accelerationWidget;
    QVBoxLayout* accelerationWidgetLayout;
    QWidget* intelHWWidget;
    QVBoxLayout* intelHWLayout;
    QHBoxLayout* horizontalLayout_2;
    QCheckBox* intelHWCheckBox;
    ZLabel* intelHWText;
    QLabel* intelHWIcon;
    QLabel* intelHWLink;
    QWidget* cudaWidget;
    QVBoxLayout* cudaLayout;
    QHBoxLayout* horizontalLayout_4;
    QCheckBox* cudaCheckBox;
    ZLabel* cudaText;
    QLabel* cudaIcon;
    QLabel* cudaLink;
    QFrame* disableAeroLine;
    QHBoxLayout* horizontalLayout_3;
    QCheckBox* disableAeroCheckBox;
    ZLabel* disableAeroText;
    QLabel* disableAeroIcon;
    QHBoxLayout* horizontalLayout_11;
    QCheckBox* useDirectXCheckBox;
    ZLabel* useDirectXText;
    QLabel* useDirectXIcon;
    QSpacerItem* verticalSpacer_4;

    QWidget* audioTab;
    QVBoxLayout* verticalLayout_16;
    QLabel* audioQalityLabel;
    // Six translated rows that retranslateUi rebuilds; setupUi selects row 3.
    QComboBox* audioQualityComboBox;
    QSpacerItem* verticalSpacer_5;

    void setupUi(QDialog* SettingsDialog);
    void retranslateUi(QDialog* SettingsDialog);
};

namespace Ui {
// Names the same form under the Ui namespace and adds nothing to it.
class SettingsDialog : public Ui_SettingsDialog
{
};
} // namespace Ui
