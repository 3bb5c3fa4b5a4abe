// The capture panel's pop-up that limits the length of the next recordings:
// a "Length" switch and the limit in whole minutes. Values live only for the run.
#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace Zolvex {
namespace Pindrel {

class TimerOptionsWidget : public QFrame
{
    Q_OBJECT

public:
    explicit TimerOptionsWidget(QWidget* parent);

    int GetDurationLimit() const;
    void SetDurationLimit(int minutes);
    bool IsDurationLimitEnabled() const;
    void SetDurationLimitEnabled(bool enabled);
    void Retranslate();

signals:
    void DurationLimitChanged(int newValue);
    void DurationLimitEnabledChanged(bool isEnabled);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* m_titleLabel;
    QToolButton* m_closeButton;
    QCheckBox* m_checkBox;
    QSpinBox* m_spinBox;
    QLabel* m_suffix;
};

} // namespace Pindrel
} // namespace Zolvex
