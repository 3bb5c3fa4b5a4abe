/*
 * Builds the widget tree of the save panel under the review player: a fixed-height strip whose
 * horizontal layout holds two frames side by side. The first frame shows a running save, with the
 * preset name, a stacked notice naming the acceleration in use, a progress bar, elapsed and
 * remaining times, and Cancel. The second holds Delete, the preset combo box with its edit button,
 * an empty media-export row, the screenshots count, Edit and Save. setupUi creates and names every
 * widget, then retranslateUi fills in the user-visible texts; the two can be told apart because
 * only retranslateUi touches translated strings.
 */
#include "UI/ProjectEditor/ConvertControlWidgetUi.h"

#include "UI/ProjectEditor/PresetComboBox.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace Zolvex {
namespace Pindrel {

namespace {

// Passing the owner to the constructor installs the layout on that widget. A negative spacing, as
// -1, keeps the style's default, while margins are always zeroed; callers that want margins set
// them afterwards.
template <class Layout>
Layout* MakeLayout(QWidget* owner, const char* name, int spacing)
{
    Layout* layout = new Layout(owner);
    layout->setObjectName(name);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Takes the spare width of its row, pushing the widgets on either side apart; 40×20 is only its
// size hint.
QSpacerItem* HorizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A stacked page holding one notice.
QWidget* NoticePage(QStackedWidget* stack, const char* pageName, const char* layoutName, const char* labelName,
                    QLabel** label)
{
    // Created without a parent: the stack's addWidget takes the page over, so it is owned once
    // added.
    QWidget* page = new QWidget();
    page->setObjectName(pageName);
    QHBoxLayout* layout = MakeLayout<QHBoxLayout>(page, layoutName, -1);
    *label = new QLabel(page);
    (*label)->setObjectName(labelName);
    layout->addWidget(*label);
    stack->addWidget(page);
    return page;
}

// Every widget gets an object name here, which connectSlotsByName relies on when matching slots to
// children.
template <class W>
W* Make(QWidget* parent, const char* name)
{
    W* w = new W(parent);
    w->setObjectName(name);
    return w;
}

} // namespace

// A name already given by the caller is kept; only an unnamed panel becomes
// "ConvertControlWidget".
void Ui_ConvertControlWidget::setupUi(QWidget* panel)
{
    if (panel->objectName().isEmpty())
        panel->setObjectName("ConvertControlWidget");
    // Equal minimum and maximum heights plus a Fixed vertical policy pin the strip at 118 pixels
    // whatever the window does.
    panel->resize(939, 118);
    panel->setMinimumHeight(118);
    panel->setMaximumHeight(118);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Zero spacing lets the progress and options frames meet with no gap between them.
    horizontalLayout = MakeLayout<QHBoxLayout>(panel, "horizontalLayout", 0);

    convertationProgress = Make<QFrame>(panel, "convertationProgress");
    horizontalLayout_3 = MakeLayout<QHBoxLayout>(convertationProgress, "horizontalLayout_3", 7);
    // Cancel, framed, keeps off the window's edge as the progress bar does.
    horizontalLayout_3->setContentsMargins(0, 0, 7, 0);
    convertationProgressFrame = Make<QFrame>(convertationProgress, "convertationProgressFrame");
    verticalLayout_2 = MakeLayout<QVBoxLayout>(convertationProgressFrame, "verticalLayout_2", 7);
    verticalLayout_2->setContentsMargins(7, 7, 7, 7);
    widget = Make<QWidget>(convertationProgressFrame, "widget");
    horizontalLayout_6 = MakeLayout<QHBoxLayout>(widget, "horizontalLayout_6", -1);
    presetNameLabel = Make<QLabel>(widget, "presetNameLabel");
    horizontalLayout_6->addWidget(presetNameLabel);
    presetNameValue = Make<QLabel>(widget, "presetNameValue");
    presetNameValue->setText("@FORMAT@");
    horizontalLayout_6->addWidget(presetNameValue);
    accelerateConvertStackedWidget = Make<QStackedWidget>(widget, "accelerateConvertStackedWidget");
    // Page order fixes the stack indexes: 0 is this blank page, then 1 SuperSpeed, 2 Intel
    // hardware, 3 Intel software, 4 CUDA. Selecting index 0 shows no notice at all.
    noAccelerationPage = new QWidget();
    noAccelerationPage->setObjectName("noAccelerationPage");
    accelerateConvertStackedWidget->addWidget(noAccelerationPage);
    superSpeedPage = NoticePage(accelerateConvertStackedWidget, "superSpeedPage", "horizontalLayout_8",
                                "presetSuperSpeedEnabled", &presetSuperSpeedEnabled);
    intelHWPage = NoticePage(accelerateConvertStackedWidget, "intelHWPage", "horizontalLayout_9",
                             "presetIntelMediaHWEnabled", &presetIntelMediaHWEnabled);
    intelSWPage = NoticePage(accelerateConvertStackedWidget, "intelSWPage", "horizontalLayout_11",
                             "presetIntelMediaSWEnabled", &presetIntelMediaSWEnabled);
    cudaPage =
        NoticePage(accelerateConvertStackedWidget, "cudaPage", "horizontalLayout_10", "presetCudaEnabled", &presetCudaEnabled);
    horizontalLayout_6->addWidget(accelerateConvertStackedWidget);
    horizontalLayout_6->addItem(HorizontalSpacer());
    verticalLayout_2->addWidget(widget);
    // Starts empty; a fresh panel shows no progress until a value is set.
    convertationProgressBar = Make<QProgressBar>(convertationProgressFrame, "convertationProgressBar");
    convertationProgressBar->setValue(0);
    verticalLayout_2->addWidget(convertationProgressBar);
    widget_2 = Make<QWidget>(convertationProgressFrame, "widget_2");
    horizontalLayout_7 = MakeLayout<QHBoxLayout>(widget_2, "horizontalLayout_7", -1);
    elapsedTimeLabel = Make<QLabel>(widget_2, "elapsedTimeLabel");
    horizontalLayout_7->addWidget(elapsedTimeLabel);
    elapsedTimeValue = Make<QLabel>(widget_2, "elapsedTimeValue");
    elapsedTimeValue->setText("@ELAPSED@");
    horizontalLayout_7->addWidget(elapsedTimeValue);
    horizontalLayout_7->addItem(HorizontalSpacer());
    remainedTimeLabel = Make<QLabel>(widget_2, "remainedTimeLabel");
    horizontalLayout_7->addWidget(remainedTimeLabel);
    remainedTimeValue = Make<QLabel>(widget_2, "remainedTimeValue");
    remainedTimeValue->setText("@REMAINED@");
    horizontalLayout_7->addWidget(remainedTimeValue);
    verticalLayout_2->addWidget(widget_2);
    horizontalLayout_3->addWidget(convertationProgressFrame);
    cancelButton = Make<QToolButton>(convertationProgress, "cancelButton");
    horizontalLayout_3->addWidget(cancelButton);
    horizontalLayout->addWidget(convertationProgress);

    convertationOptions = Make<QFrame>(panel, "convertationOptions");
    horizontalLayout_5 = MakeLayout<QHBoxLayout>(convertationOptions, "horizontalLayout_5", 7);
    deleteProjectButton = Make<QToolButton>(convertationOptions, "deleteProjectButton");
    horizontalLayout_5->addWidget(deleteProjectButton);
    convertFrame = Make<QFrame>(convertationOptions, "convertFrame");
    // Grid rows: 0 the caption across both columns, 1 the combo box and its edit button, 2 an
    // expanding spacer, 3 the export and screenshots row across both columns.
    gridLayout = new QGridLayout(convertFrame);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setHorizontalSpacing(7);
    gridLayout->setVerticalSpacing(5);
    // Unlike the other layouts, the top margin follows the style's metric, so the caption keeps
    // the platform's usual distance from the frame's top edge.
    const int top = convertFrame->style()->pixelMetric(QStyle::PM_LayoutTopMargin);
    gridLayout->setContentsMargins(7, top, 7, 0);
    presetNameLabel_2 = Make<QLabel>(convertFrame, "presetNameLabel_2");
    gridLayout->addWidget(presetNameLabel_2, 0, 0, 1, 2);
    presetComboBox = Make<Zolvex::Gui::PresetComboBox>(convertFrame, "presetComboBox");
    gridLayout->addWidget(presetComboBox, 1, 0);
    editPresetButton = Make<QToolButton>(convertFrame, "editPresetButton");
    gridLayout->addWidget(editPresetButton, 1, 1);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    widget_3 = Make<QWidget>(convertFrame, "widget_3");
    horizontalLayout_2 = MakeLayout<QHBoxLayout>(widget_3, "horizontalLayout_2", -1);
    horizontalLayout_2->addItem(HorizontalSpacer());
    mediaExportFrame = Make<QFrame>(widget_3, "mediaExportFrame");
    // Nothing is added to this layout here, so the export frame stays empty until buttons are
    // placed in it.
    mediaExportLayout = MakeLayout<QHBoxLayout>(mediaExportFrame, "mediaExportLayout", -1);
    horizontalLayout_2->addWidget(mediaExportFrame);
    screenshotsFrame = Make<QFrame>(widget_3, "screenshotsFrame");
    horizontalLayout_4 = MakeLayout<QHBoxLayout>(screenshotsFrame, "horizontalLayout_4", -1);
    screenshotsIcon = Make<QLabel>(screenshotsFrame, "screenshotsIcon");
    horizontalLayout_4->addWidget(screenshotsIcon);
    screenshotsLabel = Make<QLabel>(screenshotsFrame, "screenshotsLabel");
    horizontalLayout_4->addWidget(screenshotsLabel);
    screenshotsCount = Make<QToolButton>(screenshotsFrame, "screenshotsCount");
    // An initial count; the text is not run through translation.
    screenshotsCount->setText("5");
    horizontalLayout_4->addWidget(screenshotsCount);
    horizontalLayout_2->addWidget(screenshotsFrame);
    horizontalLayout_2->addItem(HorizontalSpacer());
    gridLayout->addWidget(widget_3, 3, 0, 1, 2);
    horizontalLayout_5->addWidget(convertFrame);
    editButton = Make<QToolButton>(convertationOptions, "editButton");
    horizontalLayout_5->addWidget(editButton);
    convertButton = Make<QToolButton>(convertationOptions, "convertButton");
    horizontalLayout_5->addWidget(convertButton);
    horizontalLayout->addWidget(convertationOptions);

    // Texts are set before the stack's index is chosen, so the blank page is on show from the
    // start.
    retranslateUi(panel);
    accelerateConvertStackedWidget->setCurrentIndex(0);
    // Runs last, once every named child exists, so each slot named after a child and its signal
    // finds its sender.
    QMetaObject::connectSlotsByName(panel);
}

// The panel argument is unused. Only texts and tooltips change, so it can run again on the built
// widgets without rebuilding them; the @FORMAT@, @ELAPSED@ and @REMAINED@ values and the
// screenshots count are never touched here and keep whatever text they hold.
void Ui_ConvertControlWidget::retranslateUi(QWidget*)
{
    // Every string is looked up under the "ConvertControlWidget" context, so translations must be
    // filed under that name to be found.
    auto tr = [](const char* text) { return QCoreApplication::translate("ConvertControlWidget", text); };
    presetNameLabel->setText(tr("Save as:"));
    presetSuperSpeedEnabled->setText(tr("SuperSpeed conversion is in use"));
    presetIntelMediaHWEnabled->setText(tr("Intel\u00ae Hardware acceleration is in use"));
    presetIntelMediaSWEnabled->setText(tr("Intel\u00ae Software acceleration is in use"));
    presetCudaEnabled->setText(tr("CUDA acceleration is in use"));
    elapsedTimeLabel->setText(tr("Time elapsed: "));
    remainedTimeLabel->setText(tr("Time remaining: "));
    cancelButton->setText(tr("Cancel"));
    deleteProjectButton->setText(tr("Delete"));
    deleteProjectButton->setToolTip(tr("Permanently delete this recording"));
    presetNameLabel_2->setText(tr("Save as:"));
    editPresetButton->setToolTip(tr("Edit the video and audio parameters for the selected preset"));
    screenshotsLabel->setText(tr("Screenshots:"));
    editButton->setText(tr("Edit"));
    editButton->setToolTip(tr("Edit the recording in Zolvex Dorun"));
    convertButton->setText(tr("Save"));
    convertButton->setToolTip(tr("Save recording as a video file"));
}

} // namespace Pindrel
} // namespace Zolvex
