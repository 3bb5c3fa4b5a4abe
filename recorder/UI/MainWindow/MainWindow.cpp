/*
 * Runs the capture panel's main window, which shows one of two faces from its form: the idle face,
 * or the capturing face while a recording starts or runs. SetMainWindowMode switches faces and
 * restyles them, and FitWindowToFace resizes the window as it crosses between idle and capturing.
 * Buttons forward to IMainController. While recording, a 500 ms timer writes the duration to the
 * panel and the tray menu and stops at the timer pop-up's limit. The constructor registers with
 * the area manager, the audio device source and the settings store, and the destructor undoes
 * those registrations. A language change retranslates the form and both option pop-ups.
 */
#include "UI/MainWindow/MainWindow.h"

#include "UI/Area/SelectAreaManager.h"

#include <QSpinBox>

#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "Tracking/StatisticsHandler.h"
#include "UI/MainWindow/AudioDeviceSource.h"
#include "UI/MainWindow/CursorOptionsWidget.h"
#include "UI/MainWindow/MainWindowForm.h"
#include "UI/MainWindow/TimerOptionsWidget.h"
#include "UI/TrayMenu/AbstractCaptureTrayMenu.h"
#include "Utils/ScreenPlacement.h"
#include "Utils/TimeText.h"
#include "Utils/WidgetStyle.h"
#include <Zolvex/Util/MacWindowHelpers.h>

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QMenuBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <boost/make_shared.hpp>
#include <glog/logging.h>

// The panel's images live in this library's resources.
static void InitPanelResources() { Q_INIT_RESOURCE(CapturePanel); }

namespace Zolvex {
namespace Pindrel {

// One value shared by all instances, set from the newest window's native id in its constructor and
// returned by GetMainWindowHandle.
long MainWindow::m_Handle = 0;

namespace {

// Name of the style property that ApplyWidgetStyle sets for the recording face and for the pause
// button's state.
const char* const kSubStyle = "SubStyle";

// May return null; each use below checks it first.
Zolvex::App::Application* App() { return Zolvex::App::Application::Instance(); }

} // namespace

MainWindow::MainWindow(boost::shared_ptr<ICaptureSourceSettingsProvider> provider, IMainController* controller,
                       QWidget* parent)
    : QMainWindow(parent),
      m_timerOptionsWidget(nullptr),
      m_ui(new Ui_MainWindow),
      m_controller(controller),
      m_idleOpacity(0.3),
      m_mode(Idle),
      m_provider(provider),
      m_cursorOptionsWidget(nullptr),
      m_audioDevices(AudioDeviceSource::Current()),
      m_positioned(false),
      m_keepOnScreenAtShow(false),
      m_constructing(true)
{
    // Registers the panel's resources before ApplyIcons loads the ":/panel/" images.
    InitPanelResources();
    m_timerOptionsWidget = new TimerOptionsWidget(this);
    m_cursorOptionsWidget = new CursorOptionsWidget(this);

    m_audioDeviceEventHandler = boost::make_shared<AudioDeviceEventHandler>();
    // The same handler object is removed in the destructor.
    m_audioDevices->AddHandler(m_audioDeviceEventHandler);

    // The store is kept in m_observedStore, so the destructor removes the observer from the same
    // store it was added to.
    if (App() && App()->GetSettingsManager()) {
        m_observedStore = App()->GetSettingsManager();
        m_observedStore->AddObserver(this);
    }

    // Creates every m_ui widget; nothing below may touch m_ui before this.
    m_ui->setupUi(this);
    ApplyIcons();
    // The window filters its own events; eventFilter closes the lists and raises the area.
    installEventFilter(this);
    UpdateWindowTitle();

    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowSystemMenuHint);
    setWindowOpacity(1.0);
    // winId() also makes the window native before its handle is passed on.
    Zolvex::Util::disableWidgetZoomButton(static_cast<long>(winId()));

    // m_mode already starts as Idle, so FitWindowToFace returns at once and no idle size is
    // recorded yet.
    SetMainWindowMode(Idle);

    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &MainWindow::OnAboutToQuit);
    if (App())
        connect(App(), &Zolvex::App::Application::ApplicationStarted, this, &MainWindow::OnApplicationStarted);
    connect(m_ui->selectAreaPushButton, &QToolButton::clicked, this, &MainWindow::OnSelectAreaPushButtonClicked);
    connect(m_ui->startRecordingPushButton, &QToolButton::clicked, this,
            &MainWindow::OnStartRecordingPushButtonClicked);
    connect(m_ui->deleteVideoPushButton, &QToolButton::clicked, this, &MainWindow::OnDeleteVideoPushButtonClicked);
    connect(m_ui->pauseCapturingPushButton, &QToolButton::clicked, this, &MainWindow::OnPausePushButtonClicked);
    connect(m_ui->stopCapturingPushButton, &QToolButton::clicked, this, &MainWindow::OnStopPushButtonClicked);
    connect(m_ui->systemAudioButton, &QToolButton::toggled, this, &MainWindow::OnSystemAudioButtonToggled);
    connect(m_ui->audioDevicesButton, &QToolButton::toggled, this, &MainWindow::OnAudioDevicesButtonToggled);
    // activated fires only for the user's choice, not for index changes made in code.
    connect(m_ui->audioDevicesComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &MainWindow::OnAudioComboBoxChanged);
    connect(m_ui->capturingVolumeSlider, &QSlider::valueChanged, this,
            &MainWindow::OnCapturingVolumeSliderValueChanged);
    connect(m_ui->widthSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::OnSpinBoxValueChanged);
    connect(m_ui->heightSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::OnSpinBoxValueChanged);
    connect(m_ui->presetComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::OnCapturePresetChanged);
    // Without an area manager, the area spin box limits and presets are left unset.
    if (SelectAreaManager* areas = Areas()) {
        areas->RegisterNotificationSubscriber(this);
        areas->ConnectDesktopAreaChanged(this, SLOT(OnDesktopAreaChanged()));
        UpdateSelectedAreaSpinBoxesLimits();
        FillPresetComboBox();
    }

    CheckAudioDevices();
    UpdateVolumeSliderToolTip();

    ModifyUIFonts();
    m_Handle = static_cast<long>(winId());

    SetupOptionPopups();

    // Every 100 ms OnAudioDeviceListChanged runs; the timer is a child of the window and dies with
    // it.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &MainWindow::OnAudioDeviceListChanged);
    poll->start(100);

    UpdateToolButtons();
    if (App() && App()->GetCustomizationManager())
        App()->GetCustomizationManager()->UpdateControls(this);
    // Cleared last, so code run during construction can tell it is still under way.
    m_constructing = false;
}

// Undoes the constructor's registrations in the same conditions; the form's widgets are children
// of the window and go with it.
MainWindow::~MainWindow()
{
    if (SelectAreaManager* areas = Areas())
        areas->UnregisterNotificationSubscriber(this);
    m_audioDevices->RemoveHandler(m_audioDeviceEventHandler);
    if (m_observedStore)
        m_observedStore->RemoveObserver(this);
    delete m_ui;
}

boost::shared_ptr<IGeneralSettingsController> MainWindow::Settings() const
{
    // Fetched again through the controller on each call.
    return m_controller->GetUserSettingsController()->GetGeneralSettingsController();
}

// The panel's own pictures; the theme's style sheet replaces those it has its own of.
void MainWindow::ApplyIcons()
{
    const struct
    {
        QToolButton* button;
        const char* file;
        int size;
    } icons[] = {
        {m_ui->startRecordingPushButton, ":/panel/record.svg", 64},
        {m_ui->selectAreaPushButton, ":/panel/select_area.svg", 48},
        {m_ui->systemAudioButton, ":/panel/system_audio.svg", 40},
        {m_ui->audioDevicesButton, ":/panel/microphone.svg", 40},
        {m_ui->timerOptionsToolButton, ":/panel/timer.svg", 22},
        {m_ui->cursorOptionsToolButton, ":/panel/cursor.svg", 22},
        {m_ui->recordKeystrokesToolButton, ":/panel/keystrokes.svg", 22},
        {m_ui->deleteVideoPushButton, ":/panel/cancel.svg", 32},
        {m_ui->pauseCapturingPushButton, ":/panel/pause.svg", 32},
        {m_ui->stopCapturingPushButton, ":/panel/stop.svg", 32},
    };
    // Each button gets its picture and a square icon of the listed size in pixels.
    for (const auto& icon : icons) {
        icon.button->setIcon(QIcon(QString::fromLatin1(icon.file)));
        icon.button->setIconSize(QSize(icon.size, icon.size));
    }
    m_ui->labelVolumeIcon_1->setPixmap(QIcon(":/panel/volume.svg").pixmap(16, 16));
}

void MainWindow::SetMainWindowMode(MainWindowMode mode)
{
    LOG(INFO) << "void Zolvex::Pindrel::MainWindow::SetMainWindowMode(MainWindowMode): mode=" << int(mode);
    const MainWindowMode previous = m_mode;
    // The idle size is recorded only when leaving Idle, so FitWindowToFace can bring it back on
    // the return.
    if (previous == Idle && mode != Idle)
        m_idleSize = size();
    m_mode = mode;
    // Each face goes before the other comes: with both shown for a moment the
    // window would grow to hold the two.
    switch (mode) {
    case Idle:
        m_ui->capturingMainWidget->hide();
        m_ui->defaultMainWidget->show();
        // The idle face passes an empty SubStyle; the two capturing modes pass "Recording".
        Zolvex::Util::ApplyWidgetStyle(this, QString(), kSubStyle);
        break;
    case Starting:
        // During Starting the capturing face is shown disabled, and the duration on the panel and
        // in the tray restarts at 00:00:00.
        m_ui->capturingMainWidget->setEnabled(false);
        m_ui->defaultMainWidget->hide();
        m_ui->capturingMainWidget->show();
        Zolvex::Util::ApplyWidgetStyle(this, "Recording", kSubStyle);
        // The theme's picture, when it has one, wins at the re-polish.
        m_ui->pauseCapturingPushButton->setIcon(QIcon(":/panel/pause.svg"));
        Zolvex::Util::ApplyWidgetStyle(m_ui->pauseCapturingPushButton, "Pause", kSubStyle);
        m_ui->pauseCapturingPushButton->setText(tr("Pause"));
        m_ui->durationValue->setText("00:00:00");
        m_controller->GetCaptureTrayMenu().SetText("00:00:00");
        break;
    case Recording:
        m_ui->defaultMainWidget->hide();
        m_ui->capturingMainWidget->show();
        Zolvex::Util::ApplyWidgetStyle(this, "Recording", kSubStyle);
        // Each entry into Recording starts a new 500 ms timer; timerEvent kills it when the
        // capture ends or pauses.
        startTimer(500);
        // The face is enabled a second later, without holding up the event loop.
        QTimer::singleShot(1000, this, [this] {
            if (m_mode == Recording)
                m_ui->capturingMainWidget->setEnabled(true);
        });
        break;
    default:
        break;
    }
    FitWindowToFace(previous);
}

// The window takes the size of the face it shows: at the idle face's size the
// smaller recording face sat in an empty band. Back to idle, the idle size
// returns, kept on the screen: the recording face may stand where only it fits.
void MainWindow::FitWindowToFace(MainWindowMode previous)
{
    // Acts only when crossing between Idle and a capturing mode; Starting to Recording, for
    // example, returns here.
    if ((previous == Idle) == (m_mode == Idle))
        return;
    // The faces' layout first, so that the window's own one sees the new face.
    centralWidget()->layout()->activate();
    layout()->invalidate();
    layout()->activate();
    // Back to idle, the recorded size is used, grown to the minimum size if smaller; otherwise the
    // capturing face's size hint is taken.
    resize(m_mode == Idle && m_idleSize.isValid() ? m_idleSize.expandedTo(minimumSize()) : sizeHint());
    // Hidden (behind the review window), it is kept on the screen when shown.
    m_keepOnScreenAtShow = m_mode == Idle && !isVisible();
    if (m_mode == Idle && isVisible())
        KeepOnScreen();
}

void MainWindow::KeepOnScreen()
{
    // Moves the frame to the position KeptInside returns for the screen's available area; with no
    // screen the window stays put.
    if (QScreen* screen = ScreenOf(this))
        move(KeptInside(screen->availableGeometry(), pos(), frameGeometry().size()));
}

void MainWindow::timerEvent(QTimerEvent* event)
{
    const long long ms = m_controller->GetCaptureDuration().Milliseconds();
    const QString text = msecsToString(int(ms), true, false);
    m_ui->durationValue->setText(text);
    m_controller->GetCaptureTrayMenu().SetText(text.toUtf8().toStdString());
    // The limit is counted in whole minutes: with a limit of 5 the capture stops once 300000 ms
    // are reached, checked every 500 ms.
    if (m_timerOptionsWidget->IsDurationLimitEnabled() && ms / 60000 >= m_timerOptionsWidget->GetDurationLimit())
        m_controller->StopCapture(false, IMainController::UserTimer);
    // Only the timer behind this event is killed; OnResume and a new Recording mode start another.
    if (!m_controller->IsCapturing() || m_controller->IsPaused() || m_mode != Recording)
        killTimer(event->timerId());
}

void MainWindow::OnPause()
{
    m_ui->pauseCapturingPushButton->setIcon(QIcon(":/panel/resume.svg"));
    Zolvex::Util::ApplyWidgetStyle(m_ui->pauseCapturingPushButton, "Resume", kSubStyle);
    m_ui->pauseCapturingPushButton->setText(tr("Resume"));
    m_ui->pauseCapturingPushButton->setToolTip(tr("Continue capturing"));
}

void MainWindow::OnResume()
{
    m_ui->pauseCapturingPushButton->setIcon(QIcon(":/panel/pause.svg"));
    Zolvex::Util::ApplyWidgetStyle(m_ui->pauseCapturingPushButton, "Pause", kSubStyle);
    m_ui->pauseCapturingPushButton->setText(tr("Pause"));
    m_ui->pauseCapturingPushButton->setToolTip(tr("Pause recording"));
    // A new duration timer, since timerEvent killed the last one while paused.
    startTimer(500);
}

void MainWindow::OnSelectAreaPushButtonClicked() { m_controller->StartSelectCaptureArea(); }

void MainWindow::OnStartRecordingPushButtonClicked()
{
    {
        // Set to 100 without signals, so the slider's slot does not run; the controller gets the
        // value directly on the next line.
        QSignalBlocker blocker(m_ui->capturingVolumeSlider);
        m_ui->capturingVolumeSlider->setValue(100);
    }
    m_controller->SetCaptureVolume(m_ui->capturingVolumeSlider->value());
    m_controller->StartCapture(IMainController::Bar);
    UpdateVolumeSliderToolTip();
}

void MainWindow::OnPausePushButtonClicked()
{
    // Ignored when no capture is running.
    if (!m_controller->IsCapturing())
        return;
    if (m_controller->IsPaused())
        m_controller->ResumeCapture(IMainController::Bar);
    else
        m_controller->PauseCapture(IMainController::Bar);
}

void MainWindow::OnStopPushButtonClicked() { m_controller->StopCapture(false, IMainController::Bar); }

void MainWindow::OnDeleteVideoPushButtonClicked()
{
    // The capture is paused before asking; on Cancel it stays paused, since nothing here resumes
    // it.
    m_controller->PauseCapture(IMainController::ActionSender(0));
    Zolvex::App::ConfirmationAlertBox box(GetSettingsManager(), 2, QString(),
                                          tr("The recording will be permanently deleted."),
                                          QMessageBox::Ok | QMessageBox::Cancel, this,
                                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.SetConfirmationId("remove_current_recording");
    box.SetConfirmationText(tr("Always delete"));
    box.setButtonText(QMessageBox::Ok, tr("Delete"));
    if (box.Exec() == QMessageBox::Ok)
        m_controller->StopCapture(true, IMainController::Bar);
}

void MainWindow::OnAboutToQuit() { m_controller->Quit(); }

void MainWindow::OnApplicationStarted()
{
    std::string theme;
    std::string locale;
    bool first = false;
    if (App()) {
        if (const auto lookAndFeel = App()->GetLookAndFeelManager()) {
            theme = lookAndFeel->GetCurrentTheme();
            locale = lookAndFeel->GetCurrentLocale();
        }
        first = App()->IsFirstLauch();
    }
    // A failure to send the statistics is logged and goes no further.
    try {
        m_controller->GetStatisticsHandler().TrackApplicationStarted(theme, locale, first);
    } catch (const std::exception& e) {
        LOG(ERROR) << "Start-up statistics not sent: " << e.what();
    }
}

void MainWindow::RestoreGeometry()
{
    const IGeneralSettingsController::MainWindowGeometry stored = Settings()->GetMainWindowGeometry();
    // Each stored part is restored only when non-empty, so a first start keeps the form's
    // geometry.
    if (!stored.geometry.isEmpty())
        restoreGeometry(stored.geometry);
    if (!stored.state.isEmpty())
        restoreState(stored.state, 0);
}

void MainWindow::SaveGeometry()
{
    IGeneralSettingsController::MainWindowGeometry geometry;
    geometry.geometry = saveGeometry();
    geometry.state = saveState(0);
    Settings()->SetMainWindowGeometry(geometry);
}

QMenuBar* MainWindow::GetQMenuBar() { return m_ui->menuBar; }

long MainWindow::GetMainWindowHandle() { return m_Handle; }

boost::shared_ptr<Zolvex::App::ISettingsManager> MainWindow::GetSettingsManager()
{
    return App() ? App()->GetSettingsManager() : boost::shared_ptr<Zolvex::App::ISettingsManager>();
}

void MainWindow::SetStayOnTop(bool stay)
{
    // The flags are the constructor's; the argument only changes the opacity, 1.0 or m_idleOpacity
    // (0.3).
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowSystemMenuHint);
    setWindowOpacity(stay ? 1.0 : m_idleOpacity);
    Zolvex::Util::disableWidgetZoomButton(static_cast<long>(winId()));
}

void MainWindow::UpdateWindowTitle()
{
    if (!App() || !App()->GetCustomizationManager())
        return;
    const auto customization = App()->GetCustomizationManager();
    const QPixmap icon = customization->GetApplicationIcon();
    // The icon and title are set only when non-empty, and the title only when it differs from the
    // current one.
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    const QString title = QString::fromUtf8(customization->GetApplicationTitle().c_str());
    if (!title.isEmpty() && title != windowTitle())
        setWindowTitle(title);
}

void MainWindow::ModifyUIFonts()
{
    std::string locale;
    if (App() && App()->GetLookAndFeelManager())
        locale = App()->GetLookAndFeelManager()->GetCurrentLocale();
    // The current locale becomes the select-area button's "Locale" style value, so style sheets
    // can pick fonts per language.
    Zolvex::Util::ApplyWidgetStyle(m_ui->selectAreaPushButton, QString::fromStdString(locale), "Locale");
}

bool MainWindow::eventFilter(QObject* object, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::NonClientAreaMouseButtonPress:
        // The open drop-down lists of both combo boxes are closed when the window moves, resizes
        // or its frame is pressed.
        m_ui->audioDevicesComboBox->hidePopup();
        m_ui->presetComboBox->hidePopup();
        break;
    case QEvent::WindowActivate:
        // The area's frame comes up with the panel, above other windows.
        if (SelectAreaManager* areas = Areas())
            areas->Raise();
        break;
    default:
        break;
    }
    // The base result is returned in every case, so no event is taken away from the window.
    return QMainWindow::eventFilter(object, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // A click on the window's free space gives the window focus, so key presses such as the arrows
    // below come to it.
    setFocus(Qt::OtherFocusReason);
    QWidget::mousePressEvent(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        // Arrow keys move the capture area by a pixel, only in the area's modify mode.
        SelectAreaManager* areas = Areas();
        // Arrow keys are swallowed, without passing to the base class, when the area is not in
        // modify mode.
        if (!areas || areas->CurrentAreaMode() != SelectAreaManager::AreaMode::Modify)
            return;
        // Left gives (-1, 0), Right (1, 0), Up (0, -1) and Down (0, 1).
        const int dx = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        const int dy = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        areas->ShiftArea(dx, dy);
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the panel quits the recorder.
    m_controller->Quit();
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Shown, the panel is never minimised, maximised or full screen (a
    // restored state, a window command while it was hidden).
    showNormal();
    if (App() && App()->GetCustomizationManager())
        App()->GetCustomizationManager()->UpdateControls(this);
    if (m_mode == Idle)
        activateWindow();
    // The area frame comes and goes with the idle panel.
    if (m_mode == Idle)
        if (SelectAreaManager* areas = Areas())
            areas->SetVisible(true);
    // On a first start (nothing stored) the panel takes the size of its face,
    // not the form's larger one with empty space, and goes beside the area:
    // at the form's size nothing beside the area fits the screen.
    if (!m_positioned && Settings()->GetMainWindowGeometry().geometry.isEmpty()) {
        resize(sizeHint());
        move(CalculateWindowPosition(m_selectedArea));
        m_positioned = true;
    }
    // Set by FitWindowToFace when the window returned to idle while hidden.
    if (m_keepOnScreenAtShow) {
        m_keepOnScreenAtShow = false;
        KeepOnScreen();
    }
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // The area frame is hidden only from the idle panel, and only while the area is in modify
    // mode.
    if (m_mode == Idle)
        if (SelectAreaManager* areas = Areas())
            if (areas->CurrentAreaMode() == SelectAreaManager::AreaMode::Modify)
                areas->SetVisible(false);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    // Blocked for the whole retranslation, so refilling the presets does not run
    // OnCapturePresetChanged.
    QSignalBlocker blocker(m_ui->presetComboBox);
    ModifyUIFonts();
    m_ui->retranslateUi(this);
    // The form's texts are reapplied first, so a paused capture's button gets its "Resume" text
    // back here.
    if (m_controller->IsPaused())
        m_ui->pauseCapturingPushButton->setText(tr("Resume"));
    m_timerOptionsWidget->Retranslate();
    // Also resets the cursor pop-up's sound list to its single Default entry.
    m_cursorOptionsWidget->Retranslate();
    if (App() && App()->GetCustomizationManager()) {
        if (App()->GetLookAndFeelManager())
            App()->GetCustomizationManager()->SetCurrentLocale(App()->GetLookAndFeelManager()->GetCurrentLocale());
        App()->GetCustomizationManager()->UpdateControls(this);
    }
    UpdateWindowTitle();
    FillPresetComboBox();
    CheckAudioDevices();
    UpdateVolumeSliderToolTip();
}

} // namespace Pindrel
} // namespace Zolvex
