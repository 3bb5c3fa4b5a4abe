/*
 * Builds the preferences dialog's widget tree. setupUi creates five tabs in this order: general,
 * files, keyboard shortcuts, video, audio. Each widget is named and set up through the small
 * factory helpers below, and the tab widget sits above an OK/Cancel button box. setupUi then calls
 * retranslateUi, which writes every visible text and refills the two combo boxes whose rows are
 * translated; only after that does it choose the first selections. Finally it ties label clicks to
 * their check boxes and calls connectSlotsByName, which matches the object names given here.
 */
#include "UI/SettingsDialog/SettingsDialogUi.h"

#include <ZComboBox.h>
#include <Zolvex/Util/Utils.h>

#include <QCoreApplication>

namespace {

// Creates a check box that keeps its hint size instead of stretching, so the label beside it takes
// the row's spare width. checked is only the form's starting state; the dialog later restores the
// stored preferences over it.
QCheckBox* FixedCheckBox(QWidget* parent, const char* name, bool checked)
{
    QCheckBox* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setChecked(checked);
    return box;
}

// Creates the clickable text that goes beside a check box. It wraps onto more lines instead of
// eliding, and setupUi ties its clicked() signal to the box's click().
ZLabel* WrappedLabel(QWidget* parent, const char* name)
{
    ZLabel* label = new ZLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setEliding(false);
    label->setClickable(true);
    return label;
}

// Creates a plain label with wrapping off by default. The labels of the files and shortcuts tabs
// pass true so that long translations break onto new lines.
QLabel* Label(QWidget* parent, const char* name, bool wrap = false)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(wrap);
    return label;
}

// Creates the icon slot at the end of an option row. The Maximum horizontal policy lets it shrink
// to its content but never grow, which leaves the width to the text.
QLabel* IconLabel(QWidget* parent, const char* name)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return label;
}

// Creates a link label. Rich text is needed so that the anchor markup retranslateUi sets is shown
// as a link rather than as raw tags.
QLabel* LinkLabel(QWidget* parent, const char* name)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::RichText);
    Zolvex::Util::OpenLinksThroughOpenUrl(label);
    return label;
}

// Creates a sunken horizontal rule that separates groups of options on a page.
QFrame* Line(QWidget* parent, const char* name)
{
    QFrame* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// With a parent, the layout is installed on that widget at once. With nullptr it stands alone and
// must be nested with addLayout, which then owns it; the rows placed inside another layout use
// this second form.
QHBoxLayout* HBox(QWidget* parent, const char* name)
{
    QHBoxLayout* layout = parent ? new QHBoxLayout(parent) : new QHBoxLayout();
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

// Every caller passes a widget, so the new layout becomes that widget's top-level layout.
QVBoxLayout* VBox(QWidget* parent, const char* name)
{
    QVBoxLayout* layout = new QVBoxLayout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

QComboBox* Combo(QWidget* parent, const char* name)
{
    QComboBox* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A folder chooser: a path too long for the box is cut in the middle, so that
// the folders of one tree still differ, and shows whole on hover.
QComboBox* PathCombo(QWidget* parent, const char* name)
{
    ZComboBox* box = new ZComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEliding(true);
    box->setElideMode(Qt::ElideMiddle);
    // The box fits its width to the contents only once, when first shown, so longer paths added
    // later are elided instead of widening the fixed-size dialog.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    return box;
}

QToolButton* Tool(QWidget* parent, const char* name)
{
    QToolButton* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QSpinBox* Spin(QWidget* parent, const char* name)
{
    QSpinBox* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    // The range has to be set before setValue. A new QSpinBox allows only 0 to 99, so
    // setValue(720) would otherwise clamp to 99.
    spin->setRange(16, 9999);
    return spin;
}

// Looks up text under the SettingsDialog translation context, so translation files must list these
// strings under that context; no disambiguation text is passed.
QString Tr(const char* text) { return QCoreApplication::translate("SettingsDialog", text, nullptr); }

const char* const placeholderLink = "<a href='#'>Learn more</a>";

} // namespace

void Ui_SettingsDialog::setupUi(QDialog* SettingsDialog)
{
    // A name the dialog already has is kept; only an unnamed dialog gets this default.
    if (SettingsDialog->objectName().isEmpty())
        SettingsDialog->setObjectName(QString::fromUtf8("SettingsDialog"));
    // Minimum and maximum equal the starting size, so the dialog can't be resized and every page
    // must fit in 490 by 455 pixels.
    SettingsDialog->resize(490, 455);
    SettingsDialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SettingsDialog->setMinimumSize(QSize(490, 455));
    SettingsDialog->setMaximumSize(QSize(490, 455));
    SettingsDialog->setWindowTitle(QString::fromUtf8("Zolvex Pindrel"));

    verticalLayout_3 = VBox(SettingsDialog, "verticalLayout_3");
    // Zero margins let the tab widget and the button row reach the dialog's edges.
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    settingsTab = new Zolvex::Pindrel::CustomTabWidget(SettingsDialog);
    settingsTab->setObjectName(QString::fromUtf8("settingsTab"));
    // West puts the tab bar down the left side. The tabs get indexes 0 to 4 in the order added
    // below, matching the SettingDialogPage values, so the addTab calls must keep this order.
    settingsTab->setTabPosition(QTabWidget::West);

    // Tab 0: general.
    generalTab = new QWidget();
    // The page is created without a parent; addTab at the end of this section reparents it into
    // the tab widget, which then owns it.
    generalTab->setObjectName(QString::fromUtf8("generalTab"));
    verticalLayout_6 = VBox(generalTab, "verticalLayout_6");
    languageLabel = Label(generalTab, "languageLabel");
    verticalLayout_6->addWidget(languageLabel);
    languageComboBox = Combo(generalTab, "languageComboBox");
    verticalLayout_6->addWidget(languageComboBox);
    autoUpdateWidget = new QWidget(generalTab);
    autoUpdateWidget->setObjectName(QString::fromUtf8("autoUpdateWidget"));
    horizontalLayout_5 = HBox(autoUpdateWidget, "horizontalLayout_5");
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    // All three general boxes start checked; these are only the form's defaults.
    autoUpdateCheckCheckBox = FixedCheckBox(autoUpdateWidget, "autoUpdateCheckCheckBox", true);
    horizontalLayout_5->addWidget(autoUpdateCheckCheckBox);
    autoUpdateLabel = WrappedLabel(autoUpdateWidget, "autoUpdateLabel");
    horizontalLayout_5->addWidget(autoUpdateLabel);
    verticalLayout_6->addWidget(autoUpdateWidget);
    sendStatisticsWidget = new QWidget(generalTab);
    sendStatisticsWidget->setObjectName(QString::fromUtf8("sendStatisticsWidget"));
    horizontalLayout_6 = HBox(sendStatisticsWidget, "horizontalLayout_6");
    horizontalLayout_6->setContentsMargins(0, 0, 0, 0);
    sendStatisticsCheckBox = FixedCheckBox(sendStatisticsWidget, "sendStatisticsCheckBox", true);
    horizontalLayout_6->addWidget(sendStatisticsCheckBox);
    sendStatisticsLabel = WrappedLabel(sendStatisticsWidget, "sendStatisticsLabel");
    horizontalLayout_6->addWidget(sendStatisticsLabel);
    verticalLayout_6->addWidget(sendStatisticsWidget);
    separateStatsAndCountdownLine = Line(generalTab, "separateStatsAndCountdownLine");
    verticalLayout_6->addWidget(separateStatsAndCountdownLine);
    showCountdownWidget = new QWidget(generalTab);
    showCountdownWidget->setObjectName(QString::fromUtf8("showCountdownWidget"));
    horizontalLayout_12 = HBox(showCountdownWidget, "horizontalLayout_12");
    horizontalLayout_12->setContentsMargins(0, 0, 0, 0);
    showCountdownCheckBox = FixedCheckBox(showCountdownWidget, "showCountdownCheckBox", true);
    horizontalLayout_12->addWidget(showCountdownCheckBox);
    showCountdownLabel = WrappedLabel(showCountdownWidget, "showCountdownLabel");
    horizontalLayout_12->addWidget(showCountdownLabel);
    verticalLayout_6->addWidget(showCountdownWidget);
    // The MinimumExpanding spacer takes the page's spare height, keeping the options packed at the
    // top.
    verticalSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    verticalLayout_6->addItem(verticalSpacer);
    settingsTab->addTab(generalTab, QString());

    // Tab 1: files.
    filesTab = new QWidget();
    filesTab->setObjectName(QString::fromUtf8("filesTab"));
    verticalLayout_18 = VBox(filesTab, "verticalLayout_18");
    // The grid has three columns: path boxes in column 0, browse buttons in column 1, and the
    // clean button in column 2. Labels, the delete-after-conversion row and the separator span all
    // three. Each folder takes a label row and then a box row: captured files at rows 0 and 1,
    // temporary files at 2 and 3, screenshots at 6 and 7.
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QString::fromUtf8("gridLayout_2"));
    dirCaptureFilesLabel = Label(filesTab, "dirCaptureFilesLabel", true);
    gridLayout_2->addWidget(dirCaptureFilesLabel, 0, 0, 1, 3);
    resultsDirectoryComboBox = PathCombo(filesTab, "resultsDirectoryComboBox");
    gridLayout_2->addWidget(resultsDirectoryComboBox, 1, 0);
    changeResultsDirectoryButton = Tool(filesTab, "changeResultsDirectoryButton");
    gridLayout_2->addWidget(changeResultsDirectoryButton, 1, 1);
    dirTemporaryFilesLabel = Label(filesTab, "dirTemporaryFilesLabel", true);
    gridLayout_2->addWidget(dirTemporaryFilesLabel, 2, 0, 1, 3);
    projectsDirectoryComboBox = PathCombo(filesTab, "projectsDirectoryComboBox");
    gridLayout_2->addWidget(projectsDirectoryComboBox, 3, 0);
    changeProjectsDirectoryButton = Tool(filesTab, "changeProjectsDirectoryButton");
    gridLayout_2->addWidget(changeProjectsDirectoryButton, 3, 1);
    // Only the temporary-files row has this third button, placed in column 2.
    cleanProjectDirectoryButton = Tool(filesTab, "cleanProjectDirectoryButton");
    gridLayout_2->addWidget(cleanProjectDirectoryButton, 3, 2);
    deleteAfterConversionWidget = new QWidget(filesTab);
    deleteAfterConversionWidget->setObjectName(QString::fromUtf8("deleteAfterConversionWidget"));
    horizontalLayout_15 = HBox(deleteAfterConversionWidget, "horizontalLayout_15");
    horizontalLayout_15->setContentsMargins(0, 0, 0, 0);
    deleteAfterConversionCheckBox = FixedCheckBox(deleteAfterConversionWidget, "deleteAfterConversionCheckBox", true);
    horizontalLayout_15->addWidget(deleteAfterConversionCheckBox);
    deleteAfterConversionLabel = WrappedLabel(deleteAfterConversionWidget, "deleteAfterConversionLabel");
    horizontalLayout_15->addWidget(deleteAfterConversionLabel);
    // The delete-after-conversion option sits at row 4, under the temporary folder it concerns,
    // and the separator follows at row 5.
    gridLayout_2->addWidget(deleteAfterConversionWidget, 4, 0, 1, 3);
    separateDelAfterConvAndDirScreenshotsLine = Line(filesTab, "separateDelAfterConvAndDirScreenshotsLine");
    gridLayout_2->addWidget(separateDelAfterConvAndDirScreenshotsLine, 5, 0, 1, 3);
    dirScreenshotsLabel = Label(filesTab, "dirScreenshotsLabel", true);
    gridLayout_2->addWidget(dirScreenshotsLabel, 6, 0, 1, 3);
    screenshotsDirectoryComboBox = PathCombo(filesTab, "screenshotsDirectoryComboBox");
    gridLayout_2->addWidget(screenshotsDirectoryComboBox, 7, 0);
    changeScreenshotsDirectoryButton = Tool(filesTab, "changeScreenshotsDirectoryButton");
    gridLayout_2->addWidget(changeScreenshotsDirectoryButton, 7, 1);
    verticalLayout_18->addLayout(gridLayout_2);
    verticalSpacer_2 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    verticalLayout_18->addItem(verticalSpacer_2);
    settingsTab->addTab(filesTab, QString());

    // Tab 2: keyboard shortcuts.
    hotkeyTab = new QWidget();
    hotkeyTab->setObjectName(QString::fromUtf8("hotkeyTab"));
    verticalLayout_13 = VBox(hotkeyTab, "verticalLayout_13");
    descriptionsKeyShortcutsLabel = Label(hotkeyTab, "descriptionsKeyShortcutsLabel", true);
    verticalLayout_13->addWidget(descriptionsKeyShortcutsLabel);
    gridLayout_3 = new QGridLayout();
    gridLayout_3->setObjectName(QString::fromUtf8("gridLayout_3"));
    startStopCaptureLabel = Label(hotkeyTab, "startStopCaptureLabel", true);
    gridLayout_3->addWidget(startStopCaptureLabel, 0, 0);
    // Each shortcut row puts a wrapping label in column 0 and a HotkeyRecordButton in column 1.
    // The rows are start/stop at 0, pause/resume at 1 and screenshot at 2.
    hotkeyStartStopCapture = new Zolvex::App::HotkeyRecordButton(hotkeyTab);
    hotkeyStartStopCapture->setObjectName(QString::fromUtf8("hotkeyStartStopCapture"));
    gridLayout_3->addWidget(hotkeyStartStopCapture, 0, 1);
    pauseResumeCaptureLabel = Label(hotkeyTab, "pauseResumeCaptureLabel", true);
    gridLayout_3->addWidget(pauseResumeCaptureLabel, 1, 0);
    hotkeyPauseResumeCapture = new Zolvex::App::HotkeyRecordButton(hotkeyTab);
    hotkeyPauseResumeCapture->setObjectName(QString::fromUtf8("hotkeyPauseResumeCapture"));
    gridLayout_3->addWidget(hotkeyPauseResumeCapture, 1, 1);
    takeScreenshotLabel = Label(hotkeyTab, "takeScreenshotLabel", true);
    gridLayout_3->addWidget(takeScreenshotLabel, 2, 0);
    hotkeyTakeScreenshot = new Zolvex::App::HotkeyRecordButton(hotkeyTab);
    hotkeyTakeScreenshot->setObjectName(QString::fromUtf8("hotkeyTakeScreenshot"));
    gridLayout_3->addWidget(hotkeyTakeScreenshot, 2, 1);
    verticalLayout_13->addLayout(gridLayout_3);
    // This row is built without a parent and nested below the grid. The spacer ahead of the button
    // pushes it to the right edge.
    horizontalLayout_10 = HBox(nullptr, "horizontalLayout_10");
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_10->addItem(horizontalSpacer);
    hotkeysResetDefaultSettings = new QPushButton(hotkeyTab);
    hotkeysResetDefaultSettings->setObjectName(QString::fromUtf8("hotkeysResetDefaultSettings"));
    horizontalLayout_10->addWidget(hotkeysResetDefaultSettings);
    verticalLayout_13->addLayout(horizontalLayout_10);
    horizontalLayout_9 = HBox(nullptr, "horizontalLayout_9");
    // The invalid-combination message wraps in its own row under the reset button.
    labelInvalidHotkeyCombination = Label(hotkeyTab, "labelInvalidHotkeyCombination", true);
    horizontalLayout_9->addWidget(labelInvalidHotkeyCombination);
    verticalLayout_13->addLayout(horizontalLayout_9);
    verticalSpacer_3 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_13->addItem(verticalSpacer_3);
    settingsTab->addTab(hotkeyTab, QString());

    // Tab 3: video.
    videoTab = new QWidget();
    videoTab->setObjectName(QString::fromUtf8("videoTab"));
    verticalLayout_11 = VBox(videoTab, "verticalLayout_11");
    codecLabel = Label(videoTab, "codecLabel");
    verticalLayout_11->addWidget(codecLabel);
    videoCodecComboBox = Combo(videoTab, "videoCodecComboBox");
    verticalLayout_11->addWidget(videoCodecComboBox);
    maxCaptureFrameRateLabel = Label(videoTab, "maxCaptureFrameRateLabel");
    verticalLayout_11->addWidget(maxCaptureFrameRateLabel);
    frameRateComboBox = Combo(videoTab, "frameRateComboBox");
    // The frame rates are fixed numerals and are not translated, so retranslateUi never refills
    // this list the way it refills the frame-size and audio boxes.
    for (const char* rate : {"60", "50", "30", "25", "15"})
        frameRateComboBox->addItem(QString::fromLatin1(rate));
    verticalLayout_11->addWidget(frameRateComboBox);
    outputFrameSizeLabel = Label(videoTab, "outputFrameSizeLabel");
    verticalLayout_11->addWidget(outputFrameSizeLabel);
    frameSizeComboBox = Combo(videoTab, "frameSizeComboBox");
    verticalLayout_11->addWidget(frameSizeComboBox);
    horizontalLayout_7 = HBox(nullptr, "horizontalLayout_7");
    outputMetricsFrame = new QFrame(videoTab);
    outputMetricsFrame->setObjectName(QString::fromUtf8("outputMetricsFrame"));
    horizontalLayout_8 = HBox(outputMetricsFrame, "horizontalLayout_8");
    widthFrameSpinBox = Spin(outputMetricsFrame, "widthFrameSpinBox");
    // 720 by 576 are the starting custom width and height, both inside the 16 to 9999 range set by
    // Spin.
    widthFrameSpinBox->setValue(720);
    horizontalLayout_8->addWidget(widthFrameSpinBox);
    separateWidthAndHeightLabel = Label(outputMetricsFrame, "separateWidthAndHeightLabel");
    separateWidthAndHeightLabel->setText(QString::fromUtf8("x"));
    horizontalLayout_8->addWidget(separateWidthAndHeightLabel);
    heightFrameSpinBox = Spin(outputMetricsFrame, "heightFrameSpinBox");
    heightFrameSpinBox->setValue(576);
    horizontalLayout_8->addWidget(heightFrameSpinBox);
    horizontalLayout_7->addWidget(outputMetricsFrame);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    horizontalLayout_7->addItem(horizontalSpacer_2);
    verticalLayout_11->addLayout(horizontalLayout_7);

    // The SuperSpeed block stacks a row of check box, text and icon over a link label. Zero
    // spacing and margins keep the link tight under its text.
    superSpeedWidget = new QWidget(videoTab);
    superSpeedWidget->setObjectName(QString::fromUtf8("superSpeedWidget"));
    verticalLayout_17 = VBox(superSpeedWidget, "verticalLayout_17");
    verticalLayout_17->setSpacing(0);
    verticalLayout_17->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_13 = HBox(nullptr, "horizontalLayout_13");
    superSpeedCheckBox = FixedCheckBox(superSpeedWidget, "superSpeedCheckBox", true);
    horizontalLayout_13->addWidget(superSpeedCheckBox);
    superSpeedText = WrappedLabel(superSpeedWidget, "superSpeedText");
    horizontalLayout_13->addWidget(superSpeedText);
    superSpeedIcon = IconLabel(superSpeedWidget, "superSpeedIcon");
    superSpeedIcon->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_13->addWidget(superSpeedIcon);
    verticalLayout_17->addLayout(horizontalLayout_13);
    superSpeedLink = LinkLabel(superSpeedWidget, "superSpeedLink");
    verticalLayout_17->addWidget(superSpeedLink);
    verticalLayout_11->addWidget(superSpeedWidget);

    // The acceleration group holds two blocks built the same way as SuperSpeed, Intel first and
    // then CUDA, 8 pixels apart. Unlike the SuperSpeed box, both of their check boxes start
    // unchecked.
    accelerationWidget = new QWidget(videoTab);
    accelerationWidget->setObjectName(QString::fromUtf8("accelerationWidget"));
    accelerationWidgetLayout = VBox(accelerationWidget, "accelerationWidgetLayout");
    accelerationWidgetLayout->setSpacing(8);
    accelerationWidgetLayout->setContentsMargins(0, 0, 0, 0);
    intelHWWidget = new QWidget(accelerationWidget);
    intelHWWidget->setObjectName(QString::fromUtf8("intelHWWidget"));
    intelHWLayout = VBox(intelHWWidget, "intelHWLayout");
    intelHWLayout->setSpacing(0);
    intelHWLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2 = HBox(nullptr, "horizontalLayout_2");
    intelHWCheckBox = FixedCheckBox(intelHWWidget, "intelHWCheckBox", false);
    horizontalLayout_2->addWidget(intelHWCheckBox);
    intelHWText = WrappedLabel(intelHWWidget, "intelHWText");
    horizontalLayout_2->addWidget(intelHWText);
    intelHWIcon = IconLabel(intelHWWidget, "intelHWIcon");
    horizontalLayout_2->addWidget(intelHWIcon);
    intelHWLayout->addLayout(horizontalLayout_2);
    intelHWLink = LinkLabel(intelHWWidget, "intelHWLink");
    intelHWLayout->addWidget(intelHWLink);
    accelerationWidgetLayout->addWidget(intelHWWidget);
    cudaWidget = new QWidget(accelerationWidget);
    cudaWidget->setObjectName(QString::fromUtf8("cudaWidget"));
    cudaLayout = VBox(cudaWidget, "cudaLayout");
    cudaLayout->setSpacing(0);
    cudaLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_4 = HBox(nullptr, "horizontalLayout_4");
    cudaCheckBox = FixedCheckBox(cudaWidget, "cudaCheckBox", false);
    horizontalLayout_4->addWidget(cudaCheckBox);
    cudaText = WrappedLabel(cudaWidget, "cudaText");
    horizontalLayout_4->addWidget(cudaText);
    cudaIcon = IconLabel(cudaWidget, "cudaIcon");
    horizontalLayout_4->addWidget(cudaIcon);
    cudaLayout->addLayout(horizontalLayout_4);
    cudaLink = LinkLabel(cudaWidget, "cudaLink");
    cudaLayout->addWidget(cudaLink);
    accelerationWidgetLayout->addWidget(cudaWidget);
    verticalLayout_11->addWidget(accelerationWidget);

    // A rule separates the conversion options above from the capture options below.
    disableAeroLine = Line(videoTab, "disableAeroLine");
    verticalLayout_11->addWidget(disableAeroLine);
    horizontalLayout_3 = HBox(nullptr, "horizontalLayout_3");
    horizontalLayout_3->setSpacing(0);
    disableAeroCheckBox = FixedCheckBox(videoTab, "disableAeroCheckBox", true);
    horizontalLayout_3->addWidget(disableAeroCheckBox);
    disableAeroText = WrappedLabel(videoTab, "disableAeroText");
    horizontalLayout_3->addWidget(disableAeroText);
    disableAeroIcon = IconLabel(videoTab, "disableAeroIcon");
    horizontalLayout_3->addWidget(disableAeroIcon);
    verticalLayout_11->addLayout(horizontalLayout_3);
    horizontalLayout_11 = HBox(nullptr, "horizontalLayout_11");
    horizontalLayout_11->setSpacing(0);
    // A value of -1 keeps the style's default margin on that side, so only the top margin is
    // removed. This pulls the DirectX row up against the Aero row above it.
    horizontalLayout_11->setContentsMargins(-1, 0, -1, -1);
    useDirectXCheckBox = FixedCheckBox(videoTab, "useDirectXCheckBox", false);
    horizontalLayout_11->addWidget(useDirectXCheckBox);
    useDirectXText = WrappedLabel(videoTab, "useDirectXText");
    // WrappedLabel turns wrapping on, and this one label turns it back off so the DirectX text
    // stays on one line.
    useDirectXText->setWordWrap(false);
    horizontalLayout_11->addWidget(useDirectXText);
    useDirectXIcon = IconLabel(videoTab, "useDirectXIcon");
    horizontalLayout_11->addWidget(useDirectXIcon);
    verticalLayout_11->addLayout(horizontalLayout_11);
    verticalSpacer_4 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    verticalLayout_11->addItem(verticalSpacer_4);
    settingsTab->addTab(videoTab, QString());

    // Tab 4: audio.
    audioTab = new QWidget();
    audioTab->setObjectName(QString::fromUtf8("audioTab"));
    verticalLayout_16 = VBox(audioTab, "verticalLayout_16");
    audioQalityLabel = Label(audioTab, "audioQalityLabel");
    verticalLayout_16->addWidget(audioQalityLabel);
    audioQualityComboBox = Combo(audioTab, "audioQualityComboBox");
    verticalLayout_16->addWidget(audioQualityComboBox);
    verticalSpacer_5 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    verticalLayout_16->addItem(verticalSpacer_5);
    settingsTab->addTab(audioTab, QString());

    // The tab widget fills the dialog above a row that holds the OK/Cancel box.
    verticalLayout_3->addWidget(settingsTab);
    horizontalLayout = HBox(nullptr, "horizontalLayout");
    buttonBox = new QDialogButtonBox(SettingsDialog);
    buttonBox->setObjectName(QString::fromUtf8("buttonBox"));
    // Only the two standard buttons are created; the box arranges them in the platform's usual
    // order.
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout_3->addLayout(horizontalLayout);

    // Texts and combo rows must be written before the selections below. setCurrentIndex on a combo
    // box with too few rows would not select anything, and audio row 3 exists only once
    // retranslateUi has added the six audio rows.
    retranslateUi(SettingsDialog);

    // Clicking a check box's text toggles it.
    const std::pair<ZLabel*, QCheckBox*> pairs[] = {
        {autoUpdateLabel, autoUpdateCheckCheckBox}, {sendStatisticsLabel, sendStatisticsCheckBox},
        {showCountdownLabel, showCountdownCheckBox}, {deleteAfterConversionLabel, deleteAfterConversionCheckBox},
        {superSpeedText, superSpeedCheckBox},       {intelHWText, intelHWCheckBox},
        {cudaText, cudaCheckBox},                   {disableAeroText, disableAeroCheckBox},
        {useDirectXText, useDirectXCheckBox}};
    // Each ZLabel's clicked() drives its box's click(), which toggles the box and emits its
    // signals as a direct click would. The SIGNAL and SLOT strings are checked only at run time,
    // so a renamed signal stops the toggling with no build error.
    for (const auto& p : pairs)
        QObject::connect(p.first, SIGNAL(clicked()), p.second, SLOT(click()));

    // The general page is shown first when the dialog opens.
    settingsTab->setCurrentIndex(0);
    // Row 0 of the frame-rate box is 60.
    frameRateComboBox->setCurrentIndex(0);
    // Rows go 22.05 kHz mono, 22.05 stereo, 44.1 mono, 44.1 stereo, 48 mono, 48 stereo, so index 3
    // selects 44.1 kHz, stereo, 16-bit.
    audioQualityComboBox->setCurrentIndex(3);

    // This runs last, once every child has its object name, because it connects only slots named
    // on_<objectName>_<signal> to children that exist at the time of the call.
    QMetaObject::connectSlotsByName(SettingsDialog);
}

// Writes every translated text; the dialog argument goes unused because every widget is reached
// through the members. The frame-size and audio boxes are cleared and refilled, which drops their
// current choice and leaves row 0 selected afterwards.
void Ui_SettingsDialog::retranslateUi(QDialog*)
{
    languageLabel->setText(Tr("Interface Language"));
    autoUpdateLabel->setOriginalText(Tr("Automatically check for updates"));
    sendStatisticsLabel->setOriginalText(Tr("Send anonymous usage stats to Zolvex"));
    showCountdownLabel->setOriginalText(Tr("Show countdown"));
    // Each tab title is found through indexOf on its page, so it lands on the right tab whatever
    // that tab's position.
    settingsTab->setTabText(settingsTab->indexOf(generalTab), Tr("General"));
    changeResultsDirectoryButton->setToolTip(Tr("Browse"));
    dirScreenshotsLabel->setText(Tr("Directory for screenshots"));
    dirCaptureFilesLabel->setText(Tr("Directory for captured files"));
    changeScreenshotsDirectoryButton->setToolTip(Tr("Browse"));
    changeProjectsDirectoryButton->setToolTip(Tr("Browse"));
    dirTemporaryFilesLabel->setText(Tr("Directory for temporary files"));
    cleanProjectDirectoryButton->setToolTip(Tr("Delete all temporary files"));
    deleteAfterConversionLabel->setOriginalText(Tr("Delete temporary video files after conversion "));
    settingsTab->setTabText(settingsTab->indexOf(filesTab), Tr("Files"));
    descriptionsKeyShortcutsLabel->setText(Tr("Click in the Keyboard Shortcut field and press the key combination "
                                              "that you want to assign to the menu command."));
    pauseResumeCaptureLabel->setText(Tr("Pause/Resume capture"));
    startStopCaptureLabel->setText(Tr("Start/Stop capture"));
    takeScreenshotLabel->setText(Tr("Take a Screenshot"));
    hotkeysResetDefaultSettings->setText(Tr("Default settings"));
    labelInvalidHotkeyCombination->setText(Tr("The key combination you have entered is invalid. You must use at "
                                              "least one modifier key with one alphanumeric key."));
    // The embedded newline splits this title over two lines on the narrow side tab bar.
    settingsTab->setTabText(settingsTab->indexOf(hotkeyTab), Tr("Keyboard\nshortcuts"));
    codecLabel->setText(Tr("Codec:"));
    maxCaptureFrameRateLabel->setText(Tr("Maximum capture frame rate"));
    outputFrameSizeLabel->setText(Tr("Output frame size"));
    // The frame-size box gets ten rows, indexes 0 to 9: three relative sizes, six fixed
    // resolutions, and Custom size last at 9.
    frameSizeComboBox->clear();
    frameSizeComboBox->insertItems(0, QStringList()
                                          << Tr("Full Siz\xd0\xb5") << Tr("1/2 Size") << Tr("1/4 Size")
                                          << Tr("1280x720 (720p YouTube video, iPad 2/iPad 3)")
                                          << Tr("852x480 (480p YouTube video)")
                                          << Tr("640x480 (iPhone 4, iPad, iPod 5G)")
                                          << Tr("640x360 (360p YouTube video)") << Tr("480x320 (iPhone, iPod Touch)")
                                          << Tr("320x240 (iPod)") << Tr("Custom size"));
    superSpeedText->setOriginalText(Tr("Enable SuperSpeed conversion"));
    intelHWText->setOriginalText(Tr("Enable Intel\xc2\xae hardware acceleration"));
    intelHWIcon->setText(QString());
    intelHWLink->setText(Tr(placeholderLink));
    cudaText->setOriginalText(Tr("Enable NVIDIA GPU acceleration"));
    cudaIcon->setText(QString());
    cudaLink->setText(Tr(placeholderLink));
    disableAeroText->setOriginalText(Tr("Disable Aero during capture"));
    disableAeroIcon->setText(QString());
    // The DirectX box has no text of its own; its words are in useDirectXText beside it.
    useDirectXCheckBox->setText(QString());
    useDirectXText->setText(Tr("\xe2\x80\xaa" "Use DirectX for capturing" "\xe2\x80\xac"));
    useDirectXText->setOriginalText(Tr("Use DirectX for capturing"));
    useDirectXIcon->setText(QString());
    settingsTab->setTabText(settingsTab->indexOf(videoTab), Tr("Video"));
    audioQalityLabel->setText(Tr("Audio Quality"));
    // The six audio rows are rebuilt in the fixed order that setupUi's choice of index 3 relies
    // on.
    audioQualityComboBox->clear();
    audioQualityComboBox->insertItems(0, QStringList()
                                             << Tr("22.05 kHz, mono, 16-bit") << Tr("22.05 kHz, stereo, 16-bit")
                                             << Tr("44.1 kHz, mono, 16-bit") << Tr("44.1 kHz, stereo, 16-bit")
                                             << Tr("48 kHz, mono, 16-bit") << Tr("48 kHz, stereo, 16-bit"));
    settingsTab->setTabText(settingsTab->indexOf(audioTab), Tr("Audio"));
}
