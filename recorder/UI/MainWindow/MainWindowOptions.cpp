// The capture panel's option pop-ups (timer, cursor) and its three option
// buttons, kept in step with the general settings.
#include "UI/MainWindow/MainWindow.h"

#include "Settings/IGeneralSettingsController.h"
#include "Settings/IUserSettingsController.h"
#include "UI/MainWindow/CursorOptionsWidget.h"
#include "UI/MainWindow/MainWindowForm.h"
#include "UI/MainWindow/TimerOptionsWidget.h"
#include "Utils/WidgetStyle.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QScreen>
#include <QToolButton>

namespace Zolvex {
namespace Pindrel {

namespace {

// The style group passed with every ApplyWidgetStyle call here, so the three option buttons share
// one group and only the look name within it changes.
const char* const kSubStyle = "SubStyle";

// Maps a flag to the look name for ApplyWidgetStyle: "Enabled" for true and an empty string for
// false, so a button that is off gets no look name.
QString Look(bool enabled) { return enabled ? QStringLiteral("Enabled") : QString(); }

} // namespace

// Turns both option widgets into frameless pop-ups and wires them up. Every cursor-widget signal
// goes to OnCursorEffectsChanged, which rewrites all cursor settings at once, and both timer
// signals go to OnTimerOptionsChanged. The three tool buttons open a pop-up or toggle keystroke
// recording.
void MainWindow::SetupOptionPopups()
{
    const Qt::WindowFlags popup = Qt::Popup | Qt::FramelessWindowHint;

    // The pop-up stays hidden until its button is clicked; Qt::Popup also closes it when the user
    // clicks outside it.
    m_timerOptionsWidget->hide();
    m_timerOptionsWidget->setWindowFlags(popup);
    // Both timer signals reach one slot, and that slot writes only the enabled state to the
    // settings; the minutes stay in the widget.
    connect(m_timerOptionsWidget, &TimerOptionsWidget::DurationLimitChanged, this, &MainWindow::OnTimerOptionsChanged);
    connect(m_timerOptionsWidget, &TimerOptionsWidget::DurationLimitEnabledChanged, this,
            &MainWindow::OnTimerOptionsChanged);
    connect(m_ui->timerOptionsToolButton, &QToolButton::clicked, this, &MainWindow::ShowTimerOptionsPopup);

    CursorOptionsWidget* c = m_cursorOptionsWidget;
    c->hide();
    c->setWindowFlags(popup);
    // Whichever option changes, OnCursorEffectsChanged copies every value from the widget back
    // into the settings.
    connect(c, &CursorOptionsWidget::CursorEnabledChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::CursorHighlightChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::CursorHighlightSizeChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::CursorHighlightColorChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::ClicksHighlightChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::LeftClicksHighlightColorChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::RightClicksHighlightColorChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::UseClickSoundsChanged, this, &MainWindow::OnCursorEffectsChanged);
    connect(c, &CursorOptionsWidget::CustomClickDownSoundsChanged, this, &MainWindow::OnCursorEffectsChanged);
    // A reset goes through the settings first and then refills the widget from them.
    connect(c, &CursorOptionsWidget::ResetToDefaultsRequested, this,
            &MainWindow::OnCursorEffectsResetToDefaultsRequested);
    // When the cursor pop-up shows, the main window repaints and is raised, and then the pop-up is
    // raised above it; slots run in connection order, so the pop-up ends up on top.
    connect(c, &CursorOptionsWidget::Shown, this, QOverload<>::of(&QWidget::update));
    connect(c, &CursorOptionsWidget::Shown, this, &QWidget::raise);
    connect(c, &CursorOptionsWidget::Shown, c, &QWidget::raise);
    connect(m_ui->cursorOptionsToolButton, &QToolButton::clicked, this, &MainWindow::ShowCursorOptionsPopup);
    // Keystroke recording has no pop-up: its button flips the setting through the controller.
    connect(m_ui->recordKeystrokesToolButton, &QToolButton::clicked, this, &MainWindow::OnRecordKeystrokesClicked);
}

// Tries four corners: the pop-up right-below, right-above, left-below and left-above the pointer.
// It takes the first rectangle lying strictly inside the screen, not touching its edges. Example:
// pointer (1900, 500), size 244x145, screen 0..1919 wide. (1900,500) and (1900,355) spill past the
// right edge, so (1656,500) is chosen. When no corner fits it returns false and leaves corner
// untouched.
bool MainWindow::PopupPosition(const QRect& screen, const QPoint& pointer, const QSize& size, QPoint* corner)
{
    const int x = pointer.x();
    const int y = pointer.y();
    const int w = size.width();
    const int h = size.height();
    // Right-below, right-above, left-below, left-above the pointer.
    const QPoint candidates[] = {QPoint(x, y), QPoint(x, y - h), QPoint(x - w, y), QPoint(x - w, y - h)};
    for (const QPoint& candidate : candidates) {
        if (screen.contains(QRect(candidate, size), true)) {
            *corner = candidate;
            return true;
        }
    }
    return false;
}

void MainWindow::ShowPopup(QWidget* widget)
{
    // Uses the screen that holds the pointer. If no screen contains it, the loop ends with the
    // last screen's geometry. With no screens at all the rectangle stays empty, so no corner fits.
    const QPoint pointer = QCursor::pos();
    QRect screen;
    for (QScreen* s : QGuiApplication::screens()) {
        screen = s->geometry();
        if (screen.contains(pointer))
            break;
    }
    QPoint corner;
    // When no corner fits, the pop-up keeps its previous position.
    if (PopupPosition(screen, pointer, widget->size(), &corner))
        widget->move(corner);
    widget->show();
}

void MainWindow::ShowTimerOptionsPopup() { ShowPopup(m_timerOptionsWidget); }

void MainWindow::ShowCursorOptionsPopup()
{
    // Refilled from the settings first, so the pop-up shows current values even when they were
    // changed elsewhere.
    UpdateCursorOptionsWidget();
    ShowPopup(m_cursorOptionsWidget);
}

void MainWindow::UpdateCursorOptionsWidget()
{
    const auto s = Settings();
    CursorOptionsWidget* c = m_cursorOptionsWidget;
    // Blocks the widget's signals while it is filled. Otherwise any signal a setter emits would
    // reach OnCursorEffectsChanged and write half-updated widget values back into the settings.
    QSignalBlocker blocker(c);
    c->SetCursorEnabled(s->IsShowCursor());
    c->SetCursorHighlightEnabled(s->IsHighlightCursor());
    c->SetCursorHighlightSize(s->GetHighlightCursorSize());
    c->SetCursorHighlightColor(s->GetHighlightCursorColor());
    c->SetClicksHighlightEnabled(s->IsHighlightClicks());
    c->SetLeftClicksHighlightColor(s->GetHighlightClicksColorLeft());
    c->SetRightClicksHighlightColor(s->GetHighlightClicksColorRight());
    c->SetUseClickSounds(s->IsUseClickSounds());
    c->SetCustomClickDownSound(s->GetCustomClickDownSound());
    c->SetCustomClickDownSoundList(s->GetCustomClickDownSoundList());
}

// Writes every cursor option from the widget into the settings, whichever one changed; no value is
// compared first.
void MainWindow::OnCursorEffectsChanged()
{
    const auto s = Settings();
    const CursorOptionsWidget* c = m_cursorOptionsWidget;
    s->SetShowCursor(c->IsCursorEnabled());
    s->SetHighlightCursor(c->IsCursorHighlightEnabled());
    s->SetHighlightCursorSize(c->GetCursorHighlightSize());
    s->SetHighlightCursorColor(c->GetCursorHighlightColor());
    s->SetHighlightClicks(c->IsClicksHighlightEnabled());
    s->SetHighlightClicksColorLeft(c->GetLeftClicksHighlightColor());
    s->SetHighlightClicksColorRight(c->GetRightClicksHighlightColor());
    s->SetUseClickSounds(c->IsUseClickSoundsEnabled());
    s->SetCustomClickDownSound(c->GetCustomClickDownSound());
    s->SetCustomClickDownSoundList(c->GetCustomClickDownSoundList());
}

void MainWindow::OnCursorEffectsResetToDefaultsRequested()
{
    // Resets the settings first and refills after, so the widget shows the defaults. The refill's
    // signals are blocked, so nothing is written back.
    Settings()->ResetCursorEffectsSettingsToDefaults();
    UpdateCursorOptionsWidget();
}

void MainWindow::OnTimerOptionsChanged()
{
    Settings()->SetDurationLimitEnabled(m_timerOptionsWidget->IsDurationLimitEnabled());
}

void MainWindow::OnRecordKeystrokesClicked()
{
    // Sends the negation of the stored flag. The button's look follows through SettingChangedBool
    // once the keyRecordKeystrokes setting reports the change.
    m_controller->SetEnabledRecordKeystrokes(!Settings()->IsRecordKeystrokes());
}

void MainWindow::UpdateToolButtons()
{
    const auto s = Settings();
    Zolvex::Util::ApplyWidgetStyle(m_ui->cursorOptionsToolButton, Look(s->IsShowCursor()), kSubStyle);
    // The timer button always gets an empty look here; only SettingChangedBool can give it
    // "Enabled".
    Zolvex::Util::ApplyWidgetStyle(m_ui->timerOptionsToolButton, QString(), kSubStyle);
    Zolvex::Util::ApplyWidgetStyle(m_ui->recordKeystrokesToolButton, Look(s->IsRecordKeystrokes()), kSubStyle);
}

// Restyles only the button whose key changed. Any other key leaves button null and nothing
// happens. The third argument is ignored.
void MainWindow::SettingChangedBool(const std::string& key, bool value, const boost::optional<bool>&)
{
    QToolButton* button = nullptr;
    if (key == IGeneralSettingsController::keyShowCursor)
        button = m_ui->cursorOptionsToolButton;
    else if (key == IGeneralSettingsController::keyDurationLimitTimerEnabled)
        button = m_ui->timerOptionsToolButton;
    else if (key == IGeneralSettingsController::keyRecordKeystrokes)
        button = m_ui->recordKeystrokesToolButton;
    if (button)
        Zolvex::Util::ApplyWidgetStyle(button, Look(value), kSubStyle);
}

} // namespace Pindrel
} // namespace Zolvex
