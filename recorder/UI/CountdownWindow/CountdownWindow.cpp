/*
 * Builds and runs the countdown shown before recording. setupUi lays out the form in code. The
 * constructor sets the count, covers the primary screen and picks the see-through or the opaque
 * style. UpdateText and SetDurationLimitText fill the labels, and StartCountdown starts a
 * one-second repeating timer. Its ticks in onCountdownTimeout lower the count; at zero they reset
 * it and hand over to the handler.
 */
#include "UI/CountdownWindow/CountdownWindow.h"

#include "ApplicationController/ICountdownNotificationHandler.h"
#include "Platforms/X11/Utils/WindowShape.h"
#include "Settings/IGeneralSettingsController.h"

#include <Zolvex/Util/MacWindowHelpers.h>

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zolvex {
namespace Pindrel {

namespace {

// The object name lets the style sheet address the label; the placeholder text is replaced later
// by UpdateText.
QLabel* CenteredLabel(QWidget* parent, const char* name, const char* text)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setText(QString::fromLatin1(text));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString NativeHotkey(const QString& stored)
{
    // Settings store hotkeys as portable text; native text shows them the way the platform writes
    // shortcuts.
    return QKeySequence::fromString(stored, QKeySequence::PortableText).toString(QKeySequence::NativeText);
}

} // namespace

void Ui_CountdownWindow::setupUi(QWidget* window)
{
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("CountdownWindow"));
    QGridLayout* gridLayout = new QGridLayout(window);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Expanding spacers above, below, left and right of cell (1,1) take all the spare room, so the
    // countdown frame placed there at the end stays centred.
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);

    countdownFrame = new QFrame(window);
    countdownFrame->setObjectName(QStringLiteral("countdownFrame"));
    QHBoxLayout* horizontalLayout = new QHBoxLayout(countdownFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    QVBoxLayout* verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout->addLayout(verticalLayout);

    pauseHotkeyLabel = CenteredLabel(countdownFrame, "pauseHotkeyLabel", "PAUSE_HOTKEY");
    verticalLayout->addWidget(pauseHotkeyLabel);
    screenshotHotkeyLabel = CenteredLabel(countdownFrame, "screenshotHotkeyLabel", "SCREENSHOT_HOTKEY");
    verticalLayout->addWidget(screenshotHotkeyLabel);

    timeoutFrame = new QFrame(countdownFrame);
    timeoutFrame->setObjectName(QStringLiteral("timeoutFrame"));
    QHBoxLayout* horizontalLayout2 = new QHBoxLayout(timeoutFrame);
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setContentsMargins(0, 0, 0, 0);
    QGridLayout* gridLayout2 = new QGridLayout();
    gridLayout2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout2->setSpacing(0);
    horizontalLayout2->addLayout(gridLayout2);
    // Two fixed 100-pixel columns flank the number. The duration-limit widget, at most 100 wide,
    // sits in the right one, so the number stays centred whether the limit is shown or not.
    gridLayout2->addItem(new QSpacerItem(100, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0);
    gridLayout2->addItem(new QSpacerItem(100, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 2);
    timeoutLabel = CenteredLabel(timeoutFrame, "timeoutLabel", "TIMEOUT");
    gridLayout2->addWidget(timeoutLabel, 2, 1);

    widget = new QWidget(timeoutFrame);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    widget->setMinimumSize(100, 0);
    widget->setMaximumWidth(100);
    QHBoxLayout* horizontalLayout3 = new QHBoxLayout(widget);
    horizontalLayout3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout3->setSizeConstraint(QLayout::SetMaximumSize);
    // The expanding spacer pushes the limit text and its icon to the right, next to the number.
    horizontalLayout3->addItem(new QSpacerItem(1, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    durationLimitText = new QLabel(widget);
    durationLimitText->setObjectName(QStringLiteral("durationLimitText"));
    durationLimitText->setText(QStringLiteral("9m"));
    durationLimitText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout3->addWidget(durationLimitText);
    durationLimitIcon = new QLabel(widget);
    durationLimitIcon->setObjectName(QStringLiteral("durationLimitIcon"));
    durationLimitIcon->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    horizontalLayout3->addWidget(durationLimitIcon);
    gridLayout2->addWidget(widget, 2, 2);
    verticalLayout->addWidget(timeoutFrame);

    // Added after timeoutFrame so the column reads pause, screenshot, count, finish; HotkeyText
    // numbers its rows in this order.
    stopHotkeyLabel = CenteredLabel(countdownFrame, "stopHotkeyLabel", "STOP_HOTKEY");
    verticalLayout->addWidget(stopHotkeyLabel);

    gridLayout->addWidget(countdownFrame, 1, 1);
}

CountdownWindow::CountdownWindow(int seconds, ICountdownNotificationHandler* handler)
    : QWidget(nullptr), m_ui(new Ui_CountdownWindow), m_timer(), m_handler(handler), m_initialCount(seconds),
      m_count(seconds)
{
    m_ui->setupUi(this);
    m_ui->durationLimitText->hide();
    m_ui->durationLimitIcon->hide();
    m_ui->timeoutLabel->setText(QString::number(m_count));
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    if (SeeThroughWindowsBlend()) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // A see-through window would black out the whole screen: the count
        // takes a small opaque window in the middle instead, sized when
        // it is shown, with its texts in.
        m_opaque = true;
        setProperty("Opaque", true);
    }
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(onCountdownTimeout()));
}

CountdownWindow::~CountdownWindow()
{
    m_timer.stop();
    // Deleting m_ui frees only the struct of pointers; the labels and frames are children of this
    // window and are destroyed with it.
    delete m_ui;
}

void CountdownWindow::UpdateText(const IGeneralSettingsController& settings)
{
    // Each label re-reads its hotkey from the settings, so calling this again after the hotkeys
    // change refreshes the text.
    m_ui->pauseHotkeyLabel->setText(
        tr("Pause: %1").arg(NativeHotkey(settings.GetGlobalHotkeyPauseResumeCapture())));
    m_ui->stopHotkeyLabel->setText(tr("Finish: %1").arg(NativeHotkey(settings.GetGlobalHotkeyStartStopCapture())));
    m_ui->screenshotHotkeyLabel->setText(
        tr("Screenshot: %1").arg(NativeHotkey(settings.GetGlobalHotkeyTakeScreenshot())));
}

void CountdownWindow::SetDurationLimitText(const QString& text)
{
    // The icon and the text are shown or hidden together: an empty string hides both, and any
    // other text shows both.
    m_ui->durationLimitIcon->setVisible(!text.isEmpty());
    m_ui->durationLimitText->setVisible(!text.isEmpty());
    m_ui->durationLimitText->setText(text);
}

void CountdownWindow::StartCountdown()
{
    // The timer repeats, and each tick lowers the count by one, so a count of 3 ends about three
    // seconds after this call.
    m_timer.setSingleShot(false);
    m_timer.start(1000);
}

QString CountdownWindow::CountText() const
{
    return m_ui->timeoutLabel->text();
}

bool CountdownWindow::IsDurationLimitShown() const
{
    // isHidden reflects an explicit hide or show, not what is on screen, so the answer holds even
    // before the window is shown.
    return !m_ui->durationLimitText->isHidden() && !m_ui->durationLimitIcon->isHidden();
}

QString CountdownWindow::DurationLimitText() const
{
    return m_ui->durationLimitText->text();
}

QString CountdownWindow::HotkeyText(int row) const
{
    switch (row) {
    // Any row other than 0 or 1 returns the finish label.
    case 0:
        return m_ui->pauseHotkeyLabel->text();
    case 1:
        return m_ui->screenshotHotkeyLabel->text();
    default:
        return m_ui->stopHotkeyLabel->text();
    }
}

void CountdownWindow::showEvent(QShowEvent* event)
{
    // ensurePolished applies the style sheet first, so sizeHint includes it. The hint is then
    // centred on the primary screen: a 300x200 hint on a 1920x1080 screen lands at (810, 440).
    if (m_opaque) {
        ensurePolished();
        QRect around(QPoint(), sizeHint());
        around.moveCenter(QGuiApplication::primaryScreen()->geometry().center());
        setGeometry(around);
    }
    QWidget::showEvent(event);
    Zolvex::Util::setHasShadow(static_cast<long>(winId()), false);
}

void CountdownWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}

// Traced from 3: the ticks show 2, then 1, then reach 0. That stops the timer and puts 3 back on
// the label. A starting count of 0 or less ends on the first tick.
void CountdownWindow::onCountdownTimeout()
{
    --m_count;
    if (m_count > 0) {
        m_ui->timeoutLabel->setText(QString::number(m_count));
        return;
    }
    m_timer.stop();
    m_count = m_initialCount;
    m_ui->timeoutLabel->setText(QString::number(m_count));
    // The handler disposes of this window; it must do so by deleteLater,
    // since this tick is still being delivered by the window's own timer.
    if (m_handler)
        m_handler->ProcessCountdownNotification();
    else
        close();
}

} // namespace Pindrel
} // namespace Zolvex
