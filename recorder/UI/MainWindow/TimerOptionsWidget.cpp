/*
 * Builds the timer pop-up in code. A title row with a close button sits over a framed grid that
 * holds the "Length" check box and, indented below it, the minutes spin box with its suffix.
 * Ticking the check box enables the spin box, and both controls report through the widget's two
 * signals; the getters and setters only reach these two controls. Hiding the widget, by its close
 * button or in any other way, repaints its parent.
 */
#include "UI/MainWindow/TimerOptionsWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace Zolvex {
namespace Pindrel {

TimerOptionsWidget::TimerOptionsWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName("TimerOptionsWidget");
    // The size ShowPopup fits against the screen before the first showing.
    resize(244, 145);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName("timerOptionsFrame");
    outer->addWidget(frame);

    auto* stack = new QVBoxLayout(frame);
    auto* titleRow = new QHBoxLayout();
    m_titleLabel = new QLabel(frame);
    m_titleLabel->setObjectName("titleLabel");
    m_titleLabel->setWordWrap(true);
    m_closeButton = new QToolButton(frame);
    m_closeButton->setObjectName("closeButton");
    // NoFocus keeps the close button from taking keyboard focus away from the controls.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    titleRow->addWidget(m_titleLabel, 1);
    titleRow->addWidget(m_closeButton);
    stack->addLayout(titleRow);

    auto* limitFrame = new QFrame(frame);
    limitFrame->setObjectName("durationLimitFrame");
    auto* grid = new QGridLayout(limitFrame);
    m_checkBox = new QCheckBox(limitFrame);
    m_checkBox->setObjectName("durationLimitCheckBox");
    grid->addWidget(m_checkBox, 0, 0, 1, 3);
    auto* dummy = new QLabel(limitFrame);
    dummy->setObjectName("dummyOffsetLabel");
    // An empty label 16 pixels wide in column 0 indents the spin box under the check box text.
    dummy->setMinimumWidth(16);
    grid->addWidget(dummy, 1, 0);
    m_spinBox = new QSpinBox(limitFrame);
    m_spinBox->setObjectName("durationLimitSpinBox");
    // Whole minutes from 1 to 9999. The box starts at 2 and disabled, to match the unchecked check
    // box.
    m_spinBox->setRange(1, 9999);
    m_spinBox->setValue(2);
    m_spinBox->setEnabled(false);
    grid->addWidget(m_spinBox, 1, 1);
    m_suffix = new QLabel(limitFrame);
    m_suffix->setObjectName("durationLimitSuffix");
    grid->addWidget(m_suffix, 1, 2);
    stack->addWidget(limitFrame);
    stack->addStretch(1);

    // With a translucent background only the inner frame paints, and the outer widget's own area
    // stays see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    Retranslate();

    // By connection order, toggled enables the spin box before DurationLimitEnabledChanged reaches
    // any listener.
    connect(m_checkBox, &QCheckBox::toggled, m_spinBox, &QSpinBox::setEnabled);
    connect(m_checkBox, &QCheckBox::toggled, this, &TimerOptionsWidget::DurationLimitEnabledChanged);
    connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &TimerOptionsWidget::DurationLimitChanged);
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::hide);
}

int TimerOptionsWidget::GetDurationLimit() const { return m_spinBox->value(); }

// The spin box clamps values outside 1..9999, and a real change emits DurationLimitChanged.
void TimerOptionsWidget::SetDurationLimit(int minutes) { m_spinBox->setValue(minutes); }

bool TimerOptionsWidget::IsDurationLimitEnabled() const { return m_checkBox->isChecked(); }

// A real change emits toggled, so this also enables or disables the spin box and fires
// DurationLimitEnabledChanged.
void TimerOptionsWidget::SetDurationLimitEnabled(bool enabled) { m_checkBox->setChecked(enabled); }

void TimerOptionsWidget::Retranslate()
{
    setWindowTitle(QCoreApplication::translate("TimerOptionsWidget", "Form"));
    m_titleLabel->setText(QCoreApplication::translate("TimerOptionsWidget", "Timer options"));
    m_checkBox->setText(QCoreApplication::translate("TimerOptionsWidget", "Length"));
    m_suffix->setText(QCoreApplication::translate("TimerOptionsWidget", "min"));
}

// The parent is repainted once the pop-up hides, so the area it covered is redrawn.
void TimerOptionsWidget::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

} // namespace Pindrel
} // namespace Zolvex
