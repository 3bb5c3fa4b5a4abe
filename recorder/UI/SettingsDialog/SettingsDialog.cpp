/*
 * Runs the settings dialog: it fills the controls from the general settings, the global hotkey
 * manager and the codec policies, tracks edits, and writes everything back only when OK passes its
 * checks. Every showEvent calls RestoreSettings, so edits left by Cancel are dropped the next time
 * the dialog opens. Hardware acceleration choices wait in m_pendingAcceleration as
 * type-to-excluded flags and reach the encoder and decoder policies only in ApplyCodecPolicy.
 * Hotkey clashes are recomputed into m_systemCollision and m_applicationCollision after each
 * change, and OnOkButtonClicked reads them to block or confirm the save.
 */
#include "UI/SettingsDialog/SettingsDialog.h"

#include "ApplicationController/IGlobalHotkeyManager.h"
#include "ApplicationController/IMainController.h"
#include "CaptureProject/Project.h"
#include "Settings/GeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/SettingsDialog/SettingsDialogUi.h"
#include "Utils/Platform.h"
#include "Utils/SignalBlocker.h"
#include "Utils/WidgetStyle.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/App/CodecPolicyController.h>
#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/App/UpdateManager.h>
#include <Zolvex/Exception>
#include <Zolvex/Util/MacWindowHelpers.h>
#include <Zolvex/Util/Utils.h>

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalMapper>
#include <QStandardItemModel>
#include <glog/logging.h>

// Q_INIT_RESOURCE has to be used outside any namespace, hence this wrapper; the constructor calls
// it before loading any ":/presets" pixmap.
static void InitSettingsDialogResources() { Q_INIT_RESOURCE(SettingsDialog); }

namespace Zolvex {
namespace Pindrel {

namespace {

// Row order of the audio quality combo box: a row index maps to the value at the same position, so
// the form's rows must list these six values in this order.
const Zolvex::Util::AudioQuality audioQualityValues[] = {
    Zolvex::Util::AUDIO_QUALITY_22050_MONO,  Zolvex::Util::AUDIO_QUALITY_22050_STEREO,
    Zolvex::Util::AUDIO_QUALITY_44100_MONO,  Zolvex::Util::AUDIO_QUALITY_44100_STEREO,
    Zolvex::Util::AUDIO_QUALITY_48000_MONO,  Zolvex::Util::AUDIO_QUALITY_48000_STEREO,
};
const int audioQualityCount = int(sizeof(audioQualityValues) / sizeof(audioQualityValues[0]));

// For example AUDIO_QUALITY_44100_STEREO gives 3; a value missing from the table throws.
int GetIndexOfAudioQuality(Zolvex::Util::AudioQuality quality)
{
    for (int i = 0; i < audioQualityCount; ++i)
        if (audioQualityValues[i] == quality)
            return i;
    throw Zolvex::AddStack("Invalid audio quality value");
}

// Inverse of GetIndexOfAudioQuality; an index of -1, as a combo box reports with nothing selected,
// throws instead of reading outside the table.
Zolvex::Util::AudioQuality GetAudioQualityForIndex(int index)
{
    if (index < 0 || index >= audioQualityCount)
        throw Zolvex::AddStack("Invalid audio quality index");
    return audioQualityValues[index];
}

// Item data role holding the VideoCodecId of each video codec row, kept apart from Qt::UserRole.
const int codecRole = Qt::UserRole + 1;
// Window flags shared by every alert and confirmation box the dialog opens.
const Qt::WindowFlags alertFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

// Maps the 0, 1 or 2 from IsAcceleratorEnabled onto a check state; any other value shows as
// unchecked.
Qt::CheckState ToCheckState(int enabled)
{
    switch (enabled) {
    case 1:
        return Qt::PartiallyChecked;
    case 2:
        return Qt::Checked;
    default:
        return Qt::Unchecked;
    }
}

} // namespace

SettingsDialog::SettingsDialog(IMainController* controller, QWidget* parent)
    : QDialog(parent), m_ui(nullptr), m_controller(nullptr)
{
    // Checked first so no member is built for a dialog that could not reach the hotkey manager.
    if (!controller)
        throw Zolvex::AddStack("Invalid application controller");
    // Must run before the setPixmap calls below, which load from these resources.
    InitSettingsDialogResources();

    // The dialog keeps these policies, changes them in ApplyCodecPolicy and then hands them back
    // to CodecPolicies.
    m_encoderPolicy = Zolvex::Proc::CodecPolicies::Instance().GetEncoderPolicy();
    m_decoderPolicy = Zolvex::Proc::CodecPolicies::Instance().GetDecoderPolicy();
    m_ui = new Ui_SettingsDialog();

    m_generalSettings = controller->GetUserSettingsController()->GetGeneralSettingsController();
    m_controller = controller;

    // setupUi creates every widget m_ui points to; nothing before this line may touch them.
    m_ui->setupUi(this);

    m_ui->labelInvalidHotkeyCombination->hide();
    // The dialog filters its own events so eventFilter can close open combo popups when the window
    // moves or resizes.
    installEventFilter(this);

    m_ui->superSpeedIcon->setPixmap(QPixmap(":/presets/lossless_ready.png"));
    m_ui->intelHWIcon->setPixmap(QPixmap(":/presets/intel_hw_ready.png"));
    m_ui->cudaIcon->setPixmap(QPixmap(":/presets/cuda_ready.png"));

    // A product that withholds the NVIDIA H.264 encoder never offers the NVIDIA group.
    if (m_encoderPolicy && m_encoderPolicy->IsLocked(Zolvex::Conf::CodecAcceleration::CODEC_ID_H264,
                                                     Zolvex::Conf::CodecAcceleration::ENCODER_CUDA_H264_IMPL))
        m_ui->cudaWidget->hide();

    // Codec rows are added in code through the standard item model a QComboBox creates by default;
    // any other model aborts construction.
    QStandardItemModel* codecModel = qobject_cast<QStandardItemModel*>(m_ui->videoCodecComboBox->model());
    if (!codecModel)
        throw Zolvex::AddStack("Invalid videoCodecComboBox");
    // The single codec row; its codecRole data is what RestoreSettings matches and ApplySettings
    // stores.
    QStandardItem* h264 = new QStandardItem(tr("H.264"));
    h264->setData(int(VIDEO_CODEC_H264), codecRole);
    codecModel->appendRow(h264);

    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    boost::shared_ptr<Zolvex::App::LookAndFeelManager> lookAndFeel =
        app ? app->GetLookAndFeelManager() : boost::shared_ptr<Zolvex::App::LookAndFeelManager>();
    // Each row carries its locale code as Qt::UserRole data, read back by OnLanguageChanged;
    // without a look-and-feel manager the box stays empty.
    m_ui->languageComboBox->clear();
    if (lookAndFeel) {
        const std::string current = lookAndFeel->GetCurrentLocale();
        for (const std::string& code : lookAndFeel->GetAvailableLocales()) {
            m_ui->languageComboBox->addItem(QIcon(), Zolvex::App::LookAndFeelManager::GetLocaleDisplayName(code),
                                            Zolvex::Util::Utf8ToQString(code));
            // The current locale is selected as it is added, before the currentIndexChanged
            // connection below exists, so filling the box never calls OnLanguageChanged.
            if (code == current)
                m_ui->languageComboBox->setCurrentIndex(m_ui->languageComboBox->count() - 1);
        }
    }

    // changeEvent calls this again after a language change, since the link text is translated.
    RetranslateLinks();

    Zolvex::Util::ApplyWidgetStyle(m_ui->buttonBox->button(QDialogButtonBox::Ok), "Ok", "SubStyle");
    Zolvex::Util::ApplyWidgetStyle(m_ui->buttonBox->button(QDialogButtonBox::Cancel), "Cancel", "SubStyle");

    connect(m_ui->languageComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(OnLanguageChanged(int)));
    connect(m_ui->changeResultsDirectoryButton, SIGNAL(clicked()), this,
            SLOT(OnChangeResultsDirectoryPushButtonClicked()));
    connect(m_ui->changeScreenshotsDirectoryButton, SIGNAL(clicked()), this,
            SLOT(OnChangeScreenshotsDirectoryPushButtonClicked()));
    connect(m_ui->changeProjectsDirectoryButton, SIGNAL(clicked()), this,
            SLOT(OnChangeProjectsDirectoryPushButtonClicked()));
    connect(m_ui->cleanProjectDirectoryButton, SIGNAL(clicked()), this,
            SLOT(OnCleanProjectDirectoryPushButtonClicked()));
    // Each hotkey button feeds the same slots: a finished recording rechecks clashes, each
    // keystroke while recording revalidates the combination, and stopping hides the warning label.
    for (Zolvex::App::HotkeyRecordButton* button :
         {m_ui->hotkeyStartStopCapture, m_ui->hotkeyPauseResumeCapture, m_ui->hotkeyTakeScreenshot}) {
        connect(button, SIGNAL(RecordingSuccessfully(const QKeySequence&, const QKeySequence&)), this,
                SLOT(OnHotkeyChanged()));
        connect(button, SIGNAL(RecordingHotkeyChanged(const QKeySequence&)), this,
                SLOT(AnalyseRecordingKeySequence(const QKeySequence&)));
        connect(button, SIGNAL(RecordingStoped()), m_ui->labelInvalidHotkeyCombination, SLOT(hide()));
    }
    connect(m_ui->hotkeysResetDefaultSettings, SIGNAL(clicked()), this, SLOT(ResetDefaultHotkey()));
    // activated fires only for a user's pick, so setCurrentIndex calls from RestoreSettings and
    // OnFrameSpinBoxValueChanged do not rerun the preset logic.
    connect(m_ui->frameSizeComboBox, SIGNAL(activated(int)), this, SLOT(OnFrameSizeComboBoxChanged(int)));
    // Any change to width or height switches the size combo to custom; OnFrameSizeComboBoxChanged
    // blocks these signals while it writes preset values.
    connect(m_ui->widthFrameSpinBox, SIGNAL(valueChanged(int)), this, SLOT(OnFrameSpinBoxValueChanged(int)));
    connect(m_ui->heightFrameSpinBox, SIGNAL(valueChanged(int)), this, SLOT(OnFrameSpinBoxValueChanged(int)));
    connect(m_ui->buttonBox, SIGNAL(accepted()), this, SLOT(OnOkButtonClicked()));
    // Cancel closes without applying anything; the next showEvent restores the stored values.
    connect(m_ui->buttonBox, SIGNAL(rejected()), this, SLOT(close()));
    // Only a row the user picks replaces a stored rate that no row shows.
    connect(m_ui->frameRateComboBox, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { m_keepStoredFrameRate = false; });

    // Each acceleration box gets both a widget and an int mapping, so one stateChanged makes the
    // mapper emit mappedInt with the accelerator type and mappedWidget with the box.
    QSignalMapper* mapper = new QSignalMapper(this);
    mapper->setMapping(m_ui->cudaCheckBox, static_cast<QWidget*>(m_ui->cudaCheckBox));
    mapper->setMapping(m_ui->cudaCheckBox, int(Zolvex::Conf::CodecAcceleration::ACCELERATOR_CUDA));
    mapper->setMapping(m_ui->intelHWCheckBox, static_cast<QWidget*>(m_ui->intelHWCheckBox));
    mapper->setMapping(m_ui->intelHWCheckBox, int(Zolvex::Conf::CodecAcceleration::ACCELERATOR_INTEL));
    connect(m_ui->cudaCheckBox, SIGNAL(stateChanged(int)), mapper, SLOT(map()));
    connect(m_ui->intelHWCheckBox, SIGNAL(stateChanged(int)), mapper, SLOT(map()));
    // mappedInt records the pending choice and mappedWidget turns tristate off, so after a click
    // the box moves only between checked and unchecked.
    connect(mapper, SIGNAL(mappedInt(int)), this, SLOT(OnAccelerationStateChanged(int)));
    connect(mapper, SIGNAL(mappedWidget(QWidget*)), this, SLOT(DisableTristateForCheckBox(QWidget*)));
    // OnAccelerationStateChanged and RestoreAcceleration find the box for an accelerator type
    // through this map.
    m_accelerationCheckBoxes[Zolvex::Conf::CodecAcceleration::ACCELERATOR_CUDA] = m_ui->cudaCheckBox;
    m_accelerationCheckBoxes[Zolvex::Conf::CodecAcceleration::ACCELERATOR_INTEL] = m_ui->intelHWCheckBox;

    // Runs last so the customisation sees the fully built and connected controls.
    if (app && app->GetCustomizationManager())
        app->GetCustomizationManager()->UpdateControls(this);
}

// m_ui is owned by the dialog and deleted here; the widgets it points to were parented to the
// dialog by setupUi.
SettingsDialog::~SettingsDialog()
{
    m_generalSettings.reset();
    delete m_ui;
    m_accelerationCheckBoxes.clear();
    m_decoderPolicy.reset();
    m_encoderPolicy.reset();
}

// The page value is used directly as a tab index, so SettingDialogPage must follow the tab order.
void SettingsDialog::SetSelectedPage(SettingDialogPage page) { m_ui->settingsTab->setCurrentIndex(int(page)); }

// Each label gets an HTML link whose target comes from the application with the settings page as
// source; without an application the href is empty but the translated text still shows.
void SettingsDialog::RetranslateLinks()
{
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    const std::pair<QLabel*, std::string> links[] = {
        {m_ui->superSpeedLink, Zolvex::App::ILinksManager::URL_LOSSLESS_LEARN_MORE},
        {m_ui->intelHWLink, Zolvex::App::ILinksManager::URL_INTELMEDIA_LEARN_MORE},
        {m_ui->cudaLink, Zolvex::App::ILinksManager::URL_CUDA_LEARN_MORE}};
    for (const auto& link : links) {
        const std::string url = app ? app->GetUrl(link.second, Zolvex::App::ILinksManager::URL_SRC_SETTINGS) : "";
        link.first->setText(QString("<a href='%1'>%2</a>").arg(Zolvex::Util::Utf8ToQString(url), tr("Learn more")));
    }
}

// Collisions are checked after RestoreSettings because they depend on the restored hotkeys.
void SettingsDialog::showEvent(QShowEvent* event)
{
    Zolvex::Util::disableWidgetZoomButton(long(winId()));
    RestoreSettings();
    CheckHotkeysCollision();
    QDialog::showEvent(event);
}

// mkpath(".") creates the directory and any missing parents; an existing directory is left alone
// and a failure is not reported.
void SettingsDialog::CreateDirectoryPath(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(".");
}

// The path is both the shown text and the Qt::UserRole data, which is what the rest of the dialog
// reads back.
void SettingsDialog::AddItemPathIntoComboBox(QComboBox* box, const QString& path)
{
    box->addItem(Zolvex::Util::IconForFile(path), path, path);
}

void SettingsDialog::RestoreSettings()
{
    // Without an update feed no check is offered, as in the menu.
    const bool updates = Zolvex::App::UpdateManager::HasFeed();
    // Without a feed the row is disabled and unchecked whatever is stored; ApplySettings then
    // keeps the stored flag.
    m_ui->autoUpdateWidget->setEnabled(updates);
    m_ui->autoUpdateCheckCheckBox->setChecked(updates && m_generalSettings->IsAutoUpdateCheckEnabled());
    m_ui->sendStatisticsCheckBox->setChecked(m_generalSettings->IsAllowSendStatistics());
    m_ui->showCountdownCheckBox->setChecked(m_generalSettings->IsShowCountdownWindow());

    const struct
    {
        QComboBox* box;
        QString defaultFolder;
        QString folder;
    } folders[] = {
        {m_ui->resultsDirectoryComboBox, m_generalSettings->GetDefaultResultsFolderPath(),
         m_generalSettings->GetResultsFolderPath()},
        {m_ui->screenshotsDirectoryComboBox, m_generalSettings->GetDefaultScreenshotsFolderPath(),
         m_generalSettings->GetScreenshotsFolderPath()},
        {m_ui->projectsDirectoryComboBox, m_generalSettings->GetDefaultProjectsFolderPath(),
         m_generalSettings->GetProjectsFolderPath()},
    };
    // The default folder is always row 0; when the stored folder differs, row 1 is a separator and
    // the stored folder is row 2 and selected, so default D and stored S give D, separator, S at
    // index 2. Both folders are created if missing.
    for (const auto& f : folders) {
        f.box->clear();
        CreateDirectoryPath(f.defaultFolder);
        AddItemPathIntoComboBox(f.box, f.defaultFolder);
        if (f.folder != f.defaultFolder) {
            f.box->insertSeparator(1);
            CreateDirectoryPath(f.folder);
            AddItemPathIntoComboBox(f.box, f.folder);
            f.box->setCurrentIndex(2);
        }
    }

    m_ui->deleteAfterConversionCheckBox->setChecked(m_generalSettings->IsDeleteProjectAfterConversion());

    if (!m_controller)
        throw Zolvex::AddStack("Invalid application controller");
    IGlobalHotkeyManager* hotkeys = m_controller->GetGlobalHotkeyManager();
    m_ui->hotkeyStartStopCapture->SetHotkey(hotkeys->GetStartStopKeySequence());
    m_ui->hotkeyPauseResumeCapture->SetHotkey(hotkeys->GetPauseResumeKeySequence());
    m_ui->hotkeyTakeScreenshot->SetHotkey(hotkeys->GetTakeScreenshotKeySequence());

    QComboBox* codec = m_ui->videoCodecComboBox;
    // An empty codec box would leave nothing to select or save; the constructor adds the H.264
    // row.
    if (codec->count() == 0)
        throw Zolvex::AddStack("Not found configuration for video codec");
    // Row 0 is used when no row carries the stored codec id.
    int codecRow = 0;
    for (int i = 0; i < codec->count(); ++i) {
        if (codec->itemData(i, codecRole).toInt() == int(m_generalSettings->GetVideoCodecId())) {
            codecRow = i;
            break;
        }
    }
    codec->setCurrentIndex(codecRow);

    const int rate = int(m_generalSettings->GetFrameRate());
    bool rateShown = false;
    // Scans backwards without breaking, so when several rows show the same rate the lowest-index
    // one ends up selected.
    for (int i = m_ui->frameRateComboBox->count() - 1; i >= 0; --i) {
        if (m_ui->frameRateComboBox->itemText(i).toInt() == rate) {
            m_ui->frameRateComboBox->setCurrentIndex(i);
            rateShown = true;
        }
    }
    // For example a stored 29.97 truncates to 29, which differs from 29.97, so the flag is set and
    // ApplySettings leaves 29.97 alone unless the user activates a row.
    m_keepStoredFrameRate = !rateShown || double(rate) != m_generalSettings->GetFrameRate();

    // Setting the spin boxes fires OnFrameSpinBoxValueChanged, which switches the combo to custom;
    // the stored size id is set next, and the direct call applies its preset values or hides the
    // metrics frame, since setCurrentIndex does not emit activated.
    m_ui->widthFrameSpinBox->setValue(m_generalSettings->GetFrameWidth());
    m_ui->heightFrameSpinBox->setValue(m_generalSettings->GetFrameHeight());
    m_ui->frameSizeComboBox->setCurrentIndex(int(m_generalSettings->GetFrameSizeId()));
    OnFrameSizeComboBoxChanged(int(m_generalSettings->GetFrameSizeId()));

    m_ui->superSpeedCheckBox->setChecked(m_generalSettings->IsSuperSpeedEnabled());

    // The desktop composition option appears only on Windows from Vista up to, but not including,
    // Windows 8; elsewhere its four widgets are hidden.
    if (IsWin() && IsWinVistaOrNewer() && !IsWin8OrNewer()) {
        m_ui->disableAeroCheckBox->setChecked(m_generalSettings->IsCompositionDesktopDisabled());
    } else {
        m_ui->disableAeroLine->hide();
        m_ui->disableAeroCheckBox->hide();
        m_ui->disableAeroText->hide();
        m_ui->disableAeroIcon->hide();
    }
    // The DirectX capture option appears only on Windows older than 8.
    if (!IsWin() || IsWin8OrNewer()) {
        m_ui->useDirectXCheckBox->hide();
        m_ui->useDirectXText->hide();
        m_ui->useDirectXIcon->hide();
    } else {
        m_ui->useDirectXCheckBox->setChecked(m_generalSettings->IsUseDirectXForCapturing());
    }

    RestoreAcceleration();

    // Throws through GetIndexOfAudioQuality when the stored value is not one of the six listed.
    m_ui->audioQualityComboBox->setCurrentIndex(GetIndexOfAudioQuality(m_generalSettings->GetAudioQuality()));
}

void SettingsDialog::RestoreAcceleration()
{
    using Zolvex::Conf::CodecAcceleration;
    // Pending choices from an earlier showing are dropped, so only the states set below and later
    // clicks get applied.
    m_pendingAcceleration.clear();

    // true asks whether the accelerator can run now, false whether it is built in at all; one that
    // is built in but not usable shows greyed out.
    const bool cudaUsable = IsAcceleratorAvailable(CodecAcceleration::ACCELERATOR_CUDA, true);
    const bool intelUsable = IsAcceleratorAvailable(CodecAcceleration::ACCELERATOR_INTEL, true);
    const bool cudaPresent = IsAcceleratorAvailable(CodecAcceleration::ACCELERATOR_CUDA, false);
    const bool intelPresent = IsAcceleratorAvailable(CodecAcceleration::ACCELERATOR_INTEL, false);

    // The whole acceleration group hides when neither accelerator is built in.
    m_ui->accelerationWidget->setVisible(cudaPresent || intelPresent);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->cudaCheckBox), static_cast<QWidget*>(m_ui->cudaText),
                       static_cast<QWidget*>(m_ui->cudaIcon)})
        w->setEnabled(cudaUsable);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->cudaCheckBox), static_cast<QWidget*>(m_ui->cudaText),
                       static_cast<QWidget*>(m_ui->cudaIcon), static_cast<QWidget*>(m_ui->cudaLink)})
        w->setVisible(cudaPresent);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->intelHWCheckBox), static_cast<QWidget*>(m_ui->intelHWText),
                       static_cast<QWidget*>(m_ui->intelHWIcon)})
        w->setEnabled(intelUsable);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->intelHWCheckBox), static_cast<QWidget*>(m_ui->intelHWText),
                       static_cast<QWidget*>(m_ui->intelHWIcon), static_cast<QWidget*>(m_ui->intelHWLink)})
        w->setVisible(intelPresent);

    // The state shown becomes the pending choice (a partly allowed type shows
    // as checked); the live policies change only on OK. A box set to the state
    // it already had emits nothing, so both steps are also taken here.
    const std::pair<AcceleratorType, bool> usable[] = {{CodecAcceleration::ACCELERATOR_CUDA, cudaUsable},
                                                       {CodecAcceleration::ACCELERATOR_INTEL, intelUsable}};
    // Unusable types get no pending entry, so ApplyCodecPolicy leaves their policy entries
    // untouched.
    for (const auto& u : usable) {
        if (!u.second)
            continue;
        QCheckBox* box = m_accelerationCheckBoxes[u.first];
        box->setCheckState(ToCheckState(IsAcceleratorEnabled(u.first, m_encoderPolicy, m_decoderPolicy)));
        DisableTristateForCheckBox(box);
        OnAccelerationStateChanged(int(u.first));
    }
}

void SettingsDialog::CheckHotkeysCollision()
{
    const QKeySequence startStop = m_ui->hotkeyStartStopCapture->GetHotkey();
    const QKeySequence pauseResume = m_ui->hotkeyPauseResumeCapture->GetHotkey();
    const QKeySequence screenshot = m_ui->hotkeyTakeScreenshot->GetHotkey();
    // Both flags are rebuilt on every check, so resolving a clash also lifts the block on OK.
    m_systemCollision = false;
    m_applicationCollision = false;
    // The manager returns a collision kind for each sequence that clashes; sequences missing from
    // the map are free.
    const std::map<QKeySequence, int> collisions =
        m_controller->GetGlobalHotkeyManager()->CheckCollision(startStop, pauseResume, screenshot);

    const std::pair<Zolvex::App::HotkeyRecordButton*, QKeySequence> buttons[] = {
        {m_ui->hotkeyStartStopCapture, startStop},
        {m_ui->hotkeyPauseResumeCapture, pauseResume},
        {m_ui->hotkeyTakeScreenshot, screenshot}};
    for (const auto& b : buttons) {
        // Buttons holding the same sequence share one map entry and so get the same style and
        // tooltip.
        auto it = collisions.find(b.second);
        if (it == collisions.end()) {
            // A free sequence drops any collision style and tooltip left by an earlier check.
            Zolvex::Util::ApplyWidgetStyle(b.first, "", "SubStyle");
            b.first->setToolTip(QString());
        } else if (it->second == IGlobalHotkeyManager::CollisionApplication) {
            m_applicationCollision = true;
            Zolvex::Util::ApplyWidgetStyle(b.first, "AppCollision", "SubStyle");
            b.first->setToolTip(tr("The key combination you have entered is already used as a Zolvex Pindrel "
                                   "shortcut. Please choose a different combination."));
        } else if (it->second == IGlobalHotkeyManager::CollisionSystem) {
            m_systemCollision = true;
            Zolvex::Util::ApplyWidgetStyle(b.first, "SystemCollision", "SubStyle");
            b.first->setToolTip(tr("The key combination you have entered is already used as a system shortcut. "
                                   "Please choose a different combination."));
        }
    }
}

void SettingsDialog::OnHotkeyChanged() { CheckHotkeysCollision(); }

// The defaults are parsed as PortableText, so they read the same on every platform.
void SettingsDialog::ResetDefaultHotkey()
{
    m_ui->hotkeyStartStopCapture->SetHotkey(QKeySequence(
        Zolvex::Util::Utf8ToQString(IGeneralSettingsController::defaultHotkeyStartStop), QKeySequence::PortableText));
    m_ui->hotkeyPauseResumeCapture->SetHotkey(QKeySequence(
        Zolvex::Util::Utf8ToQString(IGeneralSettingsController::defaultHotkeyPauseResume), QKeySequence::PortableText));
    m_ui->hotkeyTakeScreenshot->SetHotkey(QKeySequence(
        Zolvex::Util::Utf8ToQString(IGeneralSettingsController::defaultHotkeyTakeScreenshot), QKeySequence::PortableText));
    CheckHotkeysCollision();
}

void SettingsDialog::AnalyseRecordingKeySequence(const QKeySequence& keySequence)
{
    // Valid means exactly one key chord that includes Shift, Ctrl, Alt or Meta; for example
    // Ctrl+F9 passes, while a bare F9 or an empty sequence shows the warning label.
    const bool valid = !keySequence.isEmpty() && keySequence.count() == 1 &&
                       (keySequence[0] & int(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::META)) != 0;
    m_ui->labelInvalidHotkeyCombination->setVisible(!valid);
}

void SettingsDialog::OnFrameSizeComboBoxChanged(int sizeType)
{
    // Blocks the spin boxes' signals for this scope so writing preset sizes does not call
    // OnFrameSpinBoxValueChanged, which would switch the combo to custom.
    SignalBlocker widthBlocker(m_ui->widthFrameSpinBox, true);
    SignalBlocker heightBlocker(m_ui->heightFrameSpinBox, true);
    // Indexed by sizeType - FRAME_SIZE_1280x720, so the order must match the enum from 1280x720 to
    // 320x240; for example FRAME_SIZE_1280x720 + 2 gives 640x480.
    static const QSize fixedSizes[] = {QSize(1280, 720), QSize(852, 480), QSize(640, 480),
                                       QSize(640, 360),  QSize(480, 320), QSize(320, 240)};
    // Full and quarter sizes show no width and height fields.
    if (sizeType >= FRAME_SIZE_FULL && sizeType <= FRAME_SIZE_QUARTER) {
        m_ui->outputMetricsFrame->hide();
        return;
    }
    // Any other id, such as custom, shows the frame and keeps the values already in the spin
    // boxes.
    if (sizeType >= FRAME_SIZE_1280x720 && sizeType <= FRAME_SIZE_320x240) {
        const QSize size = fixedSizes[sizeType - FRAME_SIZE_1280x720];
        m_ui->widthFrameSpinBox->setValue(size.width());
        m_ui->heightFrameSpinBox->setValue(size.height());
    }
    m_ui->outputMetricsFrame->show();
}

// The value itself is ignored; only the switch to custom matters, and since setCurrentIndex does
// not emit activated the spin boxes keep their values.
void SettingsDialog::OnFrameSpinBoxValueChanged(int) { m_ui->frameSizeComboBox->setCurrentIndex(FRAME_SIZE_CUSTOM); }

// Receives the mapped widget; anything that is not a checkbox is ignored.
void SettingsDialog::DisableTristateForCheckBox(QWidget* checkbox)
{
    if (QCheckBox* box = qobject_cast<QCheckBox*>(checkbox))
        box->setTristate(false);
}

void SettingsDialog::OnAccelerationStateChanged(int acceleratorType)
{
    const AcceleratorType type = AcceleratorType(acceleratorType);
    // Types without a registered box are ignored and leave no pending entry.
    auto it = m_accelerationCheckBoxes.find(type);
    if (it == m_accelerationCheckBoxes.end())
        return;
    // A partially checked box counts as checked.
    m_pendingAcceleration[type] = !it->second->isChecked();
}

// The locale is applied at once to the look-and-feel manager and the general settings, not in
// ApplySettings.
void SettingsDialog::OnLanguageChanged(int langIndex)
{
    const std::string code =
        Zolvex::Util::QStringToUtf8(m_ui->languageComboBox->itemData(langIndex, Qt::UserRole).toString());
    Zolvex::App::Application* app = Zolvex::App::Application::Instance();
    if (app && app->GetLookAndFeelManager())
        app->GetLookAndFeelManager()->SetCurrentLocale(code);
    m_generalSettings->SetLocale(code);
}

void SettingsDialog::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // retranslateUi refills the translated combo boxes and can reset their selection, so the frame
    // size and audio quality rows are saved first and restored after.
    const int frameSize = m_ui->frameSizeComboBox->currentIndex();
    const int audioQuality = m_ui->audioQualityComboBox->currentIndex();
    m_ui->retranslateUi(this);
    RetranslateLinks();
    m_ui->frameSizeComboBox->setCurrentIndex(frameSize);
    m_ui->audioQualityComboBox->setCurrentIndex(audioQuality);
}

// Move, resize and title-bar clicks close any open popup of the listed combo boxes so it is not
// left behind the moving dialog; the event is always passed on.
bool SettingsDialog::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::NonClientAreaMouseButtonPress) {
        for (QComboBox* box : {m_ui->languageComboBox, m_ui->resultsDirectoryComboBox,
                               m_ui->screenshotsDirectoryComboBox, m_ui->projectsDirectoryComboBox,
                               m_ui->videoCodecComboBox, m_ui->frameRateComboBox, m_ui->frameSizeComboBox,
                               m_ui->audioQualityComboBox})
            box->hidePopup();
    }
    return QDialog::eventFilter(object, event);
}

void SettingsDialog::OnChangeResultsDirectoryPushButtonClicked()
{
    SelectDirectoryFromOpenDialog(m_ui->resultsDirectoryComboBox);
}

void SettingsDialog::OnChangeScreenshotsDirectoryPushButtonClicked()
{
    SelectDirectoryFromOpenDialog(m_ui->screenshotsDirectoryComboBox);
}

void SettingsDialog::OnChangeProjectsDirectoryPushButtonClicked()
{
    SelectDirectoryFromOpenDialog(m_ui->projectsDirectoryComboBox);
}

void SettingsDialog::SelectDirectoryFromOpenDialog(QComboBox* box)
{
    // The current folder is preselected while the dialog starts in the home directory.
    const QString current = box->itemData(box->currentIndex(), Qt::UserRole).toString();
    QFileDialog dialog(nullptr, tr("Select capture folder"), QString(), QString());
    // Reparented with its own window flags so it stays a separate window, while Qt::WindowModal
    // blocks only this dialog.
    dialog.setParent(this, dialog.windowFlags());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    dialog.setDirectory(QDir(QDir::homePath()).absolutePath());
    dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList selected = dialog.selectedFiles();
    if (selected.isEmpty() || selected.first().isEmpty())
        return;
    // A trailing slash is added before comparing, so a folder already in the box with that exact
    // text is reselected rather than added; otherwise it becomes the last row and is selected.
    const QString folder = selected.first() + "/";
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemData(i, Qt::UserRole).toString() == folder) {
            box->setCurrentIndex(i);
            return;
        }
    }
    AddItemPathIntoComboBox(box, folder);
    box->setCurrentIndex(box->count() - 1);
}

void SettingsDialog::OnCleanProjectDirectoryPushButtonClicked()
{
    // Uses the stored projects folder, not the row currently picked in the combo box.
    const QString folder = m_generalSettings->GetProjectsFolderPath();
    Zolvex::App::ConfirmationAlertBox box(
        GeneralSettingsController::GetSettingsManager(), 0, QString(),
        tr("This will delete all *.zpnproj files in your temporary files folder. Are you sure you want to continue?"),
        QMessageBox::Yes | QMessageBox::No, this, alertFlags);
    box.SetConfirmationId("clean_project_directory");
    box.SetConfirmationText(tr("Always yes"));
    box.SetRememberOnly(QMessageBox::Yes);
    if (box.Exec() == QMessageBox::Yes)
        Project::RemoveProjectsInDirectory(Zolvex::Util::QStringToUtf8(folder));
}

// Returns true for a valid path; otherwise shows "reason: path" in an alert and returns false.
bool SettingsDialog::CheckPathAndAnnoyUserIfInvalid(const std::string& path)
{
    QString reason;
    const QString text = Zolvex::Util::Utf8ToQString(path);
    if (Zolvex::Util::IsThisPathValid(text, &reason))
        return true;
    Zolvex::App::AlertBox box(0, QString(), tr("%1: %2").arg(reason, text), QMessageBox::Ok, this, alertFlags);
    box.Exec();
    return false;
}

void SettingsDialog::OnOkButtonClicked()
{
    // Folders are checked in order and the first invalid one stops the save.
    for (QComboBox* box :
         {m_ui->resultsDirectoryComboBox, m_ui->screenshotsDirectoryComboBox, m_ui->projectsDirectoryComboBox}) {
        const QString folder = box->itemData(box->currentIndex(), Qt::UserRole).toString();
        if (!CheckPathAndAnnoyUserIfInvalid(Zolvex::Util::QStringToUtf8(folder)))
            return;
    }
    // An application clash always blocks the save; a system clash only asks for confirmation
    // below.
    if (m_applicationCollision) {
        Zolvex::App::AlertBox box(0, QString(),
                                  tr("The key combination you have entered is already used as a Zolvex Pindrel "
                                     "shortcut. Please choose a different combination."),
                                  QMessageBox::Ok, this, alertFlags);
        box.Exec();
        return;
    }
    if (m_systemCollision) {
        Zolvex::App::AlertBox box(0, QString(),
                                  tr("You have set a custom keyboard shortcut that is already registered as a system "
                                     "shortcut and cannot be used. Click Change Shortcuts to set a different "
                                     "shortcut. If you click Continue, the custom shortcut will be inactive."),
                                  QMessageBox::Ok | QMessageBox::Cancel, this, alertFlags);
        box.button(QMessageBox::Ok)->setText(tr("Continue"));
        box.button(QMessageBox::Cancel)->setText(tr("Change Shortcuts"));
        // Only Continue goes on; Change Shortcuts (or closing the box) returns to the dialog.
        if (box.Exec() != QMessageBox::Ok)
            return;
    }
    // Settings are written only after every check has passed.
    ApplySettings();
    close();
}

// Writes each control back to the general settings and the hotkey manager, then the acceleration
// choices through ApplyCodecPolicy.
void SettingsDialog::ApplySettings()
{
    // The greyed box is no answer: the stored choice stays for a feed.
    m_generalSettings->SetAutoUpdateCheckEnabled(Zolvex::App::UpdateManager::HasFeed()
                                                     ? m_ui->autoUpdateCheckCheckBox->isChecked()
                                                     : m_generalSettings->IsAutoUpdateCheckEnabled());
    m_generalSettings->SetAllowSendStatistics(m_ui->sendStatisticsCheckBox->isChecked());
    m_generalSettings->SetShowCountdownWindow(m_ui->showCountdownCheckBox->isChecked());

    auto folderOf = [](QComboBox* box) { return box->itemData(box->currentIndex(), Qt::UserRole).toString(); };
    m_generalSettings->SetResultsFolderPath(folderOf(m_ui->resultsDirectoryComboBox));
    m_generalSettings->SetScreenshotsFolderPath(folderOf(m_ui->screenshotsDirectoryComboBox));
    m_generalSettings->SetProjectsFolderPath(folderOf(m_ui->projectsDirectoryComboBox));

    m_generalSettings->SetDeleteProjectAfterConversion(m_ui->deleteAfterConversionCheckBox->isChecked());

    if (!m_controller)
        throw Zolvex::AddStack("Invalid application controller");
    IGlobalHotkeyManager* hotkeys = m_controller->GetGlobalHotkeyManager();
    hotkeys->SetStartStopKeySequence(m_ui->hotkeyStartStopCapture->GetHotkey());
    hotkeys->SetPauseResumeKeySequence(m_ui->hotkeyPauseResumeCapture->GetHotkey());
    hotkeys->SetTakeScreenshotKeySequence(m_ui->hotkeyTakeScreenshot->GetHotkey());

    QComboBox* codec = m_ui->videoCodecComboBox;
    if (codec->count() == 0)
        throw Zolvex::AddStack("Not found configuration for video codec");
    // Row 0 is used when nothing is selected.
    const int codecRow = codec->currentIndex() >= 0 ? codec->currentIndex() : 0;
    m_generalSettings->SetVideoCodecId(VideoCodecId(codec->itemData(codecRow, codecRole).toInt()));

    // Skipped when the stored rate is fractional or unlisted and no row was activated, so that
    // rate survives.
    if (!m_keepStoredFrameRate)
        m_generalSettings->SetFrameRate(double(m_ui->frameRateComboBox->currentText().toInt()));

    // The combo index is stored directly as the FrameSizeId, the same mapping RestoreSettings
    // reads back.
    m_generalSettings->SetFrameSizeId(FrameSizeId(m_ui->frameSizeComboBox->currentIndex()));
    m_generalSettings->SetFrameWidth(m_ui->widthFrameSpinBox->value());
    m_generalSettings->SetFrameHeight(m_ui->heightFrameSpinBox->value());

    m_generalSettings->SetSuperSpeedEnabled(m_ui->superSpeedCheckBox->isChecked());

    ApplyCodecPolicy();

    // Where these options are not shown, the flags are stored as false so a true from another
    // setup does not carry over.
    if (IsWin() && IsWinVistaOrNewer() && !IsWin8OrNewer()) {
        m_generalSettings->SetDesktopCompositionDisabling(m_ui->disableAeroCheckBox->isChecked());
    } else {
        m_generalSettings->SetDesktopCompositionDisabling(false);
        m_ui->disableAeroLine->hide();
        m_ui->disableAeroCheckBox->hide();
        m_ui->disableAeroText->hide();
        m_ui->disableAeroIcon->hide();
    }
    if (!IsWin() || IsWin8OrNewer()) {
        m_generalSettings->SetUseDirectXForCapturing(false);
        m_ui->useDirectXCheckBox->hide();
        m_ui->useDirectXText->hide();
        m_ui->useDirectXIcon->hide();
    } else {
        m_generalSettings->SetUseDirectXForCapturing(m_ui->useDirectXCheckBox->isChecked());
    }

    // Uses the same table as RestoreSettings, so the stored value matches the row chosen.
    m_generalSettings->SetAudioQuality(GetAudioQualityForIndex(m_ui->audioQualityComboBox->currentIndex()));
}

// Turns each pending choice into excluded flags on the type's accelerated encoder and decoder
// implementations, then saves both policies and installs them as the live ones. Throws before
// changing anything if either policy is missing.
void SettingsDialog::ApplyCodecPolicy()
{
    using Zolvex::Conf::CodecAcceleration;
    if (!m_encoderPolicy)
        throw Zolvex::AddStack("Can not apply empty encoder policy");
    if (!m_decoderPolicy)
        throw Zolvex::AddStack("Can not apply empty decoder policy");

    for (const auto& pending : m_pendingAcceleration) {
        const AcceleratorType type = pending.first;
        const bool excluded = pending.second;
        std::vector<std::string> codecs;
        CodecAcceleration::GetAcceleratedEncoderCodecs(type, codecs);
        for (const std::string& c : codecs)
            m_encoderPolicy->SetExcluded(c, CodecAcceleration::GetAcceleratedEncoder(type, c), excluded);
        CodecAcceleration::GetAcceleratedDecoderCodecs(type, codecs);
        for (const std::string& c : codecs)
            m_decoderPolicy->SetExcluded(c, CodecAcceleration::GetAcceleratedDecoder(type, c), excluded);
    }
    // Cleared so a later apply without new clicks does not repeat the same changes.
    m_pendingAcceleration.clear();

    // Decoder and encoder policies go into the same store under separate prefixes.
    boost::shared_ptr<Zolvex::App::ISettingsManager> store = GeneralSettingsController::GetSettingsManager();
    Zolvex::App::CodecPolicyController::SaveToSettings(m_decoderPolicy, Zolvex::App::CodecPolicyController::PREFIX_DECODER,
                                                       *store);
    Zolvex::App::CodecPolicyController::SaveToSettings(m_encoderPolicy, Zolvex::App::CodecPolicyController::PREFIX_ENCODER,
                                                       *store);
    Zolvex::Proc::CodecPolicies::Instance().SetDecoderPolicy(m_decoderPolicy);
    Zolvex::Proc::CodecPolicies::Instance().SetEncoderPolicy(m_encoderPolicy);
}

} // namespace Pindrel
} // namespace Zolvex
