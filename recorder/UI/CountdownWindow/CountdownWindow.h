// The full-screen, see-through count before a recording starts, with the
// hotkeys written around the number; where see-through windows do not blend,
// a small opaque one in the middle. Tells its handler when it reaches zero.
#pragma once

#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;

namespace Zolvex {
namespace Pindrel {

class ICountdownNotificationHandler;
class IGeneralSettingsController;

// The window's form; object names are addressed by the style sheet.
struct Ui_CountdownWindow
{
    QFrame* countdownFrame = nullptr;
    QLabel* pauseHotkeyLabel = nullptr;
    QLabel* screenshotHotkeyLabel = nullptr;
    QFrame* timeoutFrame = nullptr;
    QLabel* timeoutLabel = nullptr;
    QWidget* widget = nullptr;
    QLabel* durationLimitText = nullptr;
    QLabel* durationLimitIcon = nullptr;
    QLabel* stopHotkeyLabel = nullptr;

    void setupUi(QWidget* window);
};

class CountdownWindow : public QWidget
{
    Q_OBJECT

public:
    // handler may be null: the window then closes itself at zero.
    CountdownWindow(int seconds, ICountdownNotificationHandler* handler);
    ~CountdownWindow() override;

    void UpdateText(const IGeneralSettingsController& settings);
    // Empty hides the limit and its icon.
    void SetDurationLimitText(const QString& text);
    // One tick a second from now on.
    void StartCountdown();

    // For tests: the number shown and the limit label.
    QString CountText() const;
    bool IsDurationLimitShown() const;
    QString DurationLimitText() const;
    QString HotkeyText(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onCountdownTimeout();

private:
    Ui_CountdownWindow* m_ui;
    QTimer m_timer;
    ICountdownNotificationHandler* m_handler;
    int m_initialCount;
    int m_count;
    bool m_opaque = false;
};

} // namespace Pindrel
} // namespace Zolvex
