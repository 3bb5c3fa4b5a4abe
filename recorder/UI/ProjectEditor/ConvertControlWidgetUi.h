// The convert panel's form: the options row and the progress row.
#pragma once

// Holds pointers to the convert panel's widgets, which setupUi builds on the given panel and
// retranslateUi relabels. One frame shows a running conversion: preset labels, a stacked widget
// with a page for each acceleration mode, the progress bar, elapsed and remaining time labels and
// a cancel button. The other frame holds the options: project deletion, the preset combo box with
// its edit button, the media export frame, the screenshot count, and the edit and convert buttons.
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace Zolvex {
namespace Gui {
class PresetComboBox;
}
namespace Pindrel {

struct Ui_ConvertControlWidget
{
    QHBoxLayout* horizontalLayout;
    QFrame* convertationProgress;
    QHBoxLayout* horizontalLayout_3;
    QFrame* convertationProgressFrame;
    QVBoxLayout* verticalLayout_2;
    QWidget* widget;
    QHBoxLayout* horizontalLayout_6;
    QLabel* presetNameLabel;
    QLabel* presetNameValue;
    QStackedWidget* accelerateConvertStackedWidget;
    QWidget* noAccelerationPage;
    QWidget* superSpeedPage;
    QLabel* presetSuperSpeedEnabled;
    QWidget* intelHWPage;
    QLabel* presetIntelMediaHWEnabled;
    QWidget* intelSWPage;
    QLabel* presetIntelMediaSWEnabled;
    QWidget* cudaPage;
    QLabel* presetCudaEnabled;
    QProgressBar* convertationProgressBar;
    QWidget* widget_2;
    QHBoxLayout* horizontalLayout_7;
    QLabel* elapsedTimeLabel;
    QLabel* elapsedTimeValue;
    QLabel* remainedTimeLabel;
    QLabel* remainedTimeValue;
    QToolButton* cancelButton;
    QFrame* convertationOptions;
    QHBoxLayout* horizontalLayout_5;
    QToolButton* deleteProjectButton;
    QFrame* convertFrame;
    QGridLayout* gridLayout;
    QLabel* presetNameLabel_2;
    Zolvex::Gui::PresetComboBox* presetComboBox;
    QToolButton* editPresetButton;
    QWidget* widget_3;
    QHBoxLayout* horizontalLayout_2;
    QFrame* mediaExportFrame;
    QHBoxLayout* mediaExportLayout;
    QFrame* screenshotsFrame;
    QHBoxLayout* horizontalLayout_4;
    QLabel* screenshotsIcon;
    QLabel* screenshotsLabel;
    QToolButton* screenshotsCount;
    QToolButton* editButton;
    QToolButton* convertButton;

    void setupUi(QWidget* panel);
    void retranslateUi(QWidget* panel);
};

} // namespace Pindrel
} // namespace Zolvex
