/*
 * Implements a volume-style control: a stack of five checkable tool buttons, one per level, plus a
 * vertical 0–100 slider held in a popup frame. Clicking any level button opens the popup above the
 * widget. The slider's value feeds back into setValue, which picks the visible level and emits the
 * value again. An event filter on the slider keeps the buttons' checked state and the frame's
 * visibility in step with the popup. toggle saves the value before dropping to zero and restores
 * it later.
 */
#include "ZSliderButton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVariant>

namespace {
const int kPopupHeight = 120;
}

ZSliderButton::ZSliderButton(QWidget* parent)
    : QWidget(parent)
{
    m_frame = new QFrame(this, Qt::Popup);
    m_frame->setObjectName(QStringLiteral("sliderFrame"));
    m_frame->hide();

    m_slider = new QSlider(Qt::Vertical, m_frame);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setRange(0, 100);

    auto* frameLayout = new QHBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 5, 0, 5);
    frameLayout->addStretch(1);
    frameLayout->addWidget(m_slider);
    frameLayout->addStretch(1);

    m_stack = new QStackedWidget(this);
    m_stack->setProperty("styleTag", QStringLiteral("ZSliderButtonMain"));
    // Five pages, one per level from 0 to 4. Page 0 is the muted one, and index 4 is shown at
    // start.
    for (int i = 0; i < 5; ++i) {
        auto* button = new QToolButton(m_stack);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setProperty("styleTag", QStringLiteral("ZSliderButton%1").arg(i));
        // Style sheets give each level its own icon; this is the fallback.
        button->setIcon(style()->standardIcon(i == 0 ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QAbstractButton::clicked, this, &ZSliderButton::showSlider);
        m_buttons[i] = button;
        m_stack->addWidget(button);
    }
    m_stack->setCurrentIndex(4);

    // Keep the stack over the whole button.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // The filter watches the slider's Show and Hide events so the buttons and the frame follow the
    // popup. The valueChanged connection sends slider drags through setValue.
    m_slider->installEventFilter(this);
    connect(m_slider, &QAbstractSlider::valueChanged, this, &ZSliderButton::setValue);
}

ZSliderButton::~ZSliderButton()
{
    // After setOnTop(true) the frame has no parent, so Qt's child cleanup no longer deletes it and
    // it must be deleted here.
    if (!m_frame->parent())
        delete m_frame;
}

int ZSliderButton::currentLevel() const
{
    return m_stack->currentIndex();
}

void ZSliderButton::setValue(int value)
{
    value = qBound(0, value, 100);
    {
        // Blocked because the slider's valueChanged is connected back to setValue. Without the
        // blocker, a call from outside would re-enter and emit twice.
        QSignalBlocker blocker(m_slider);
        m_slider->setValue(value);
    }
    // Level mapping: 0 gives 0, 1–24 gives 1, 25–49 gives 2, 50–74 gives 3 and 75–100 gives 4. For
    // example, 60 gives 60/25+1 = 3, and 100 gives 5, which is capped to 4.
    m_stack->setCurrentIndex(value == 0 ? 0 : qMin(value / 25 + 1, 4));
    emit valueChanged(value);
}

void ZSliderButton::showSlider()
{
    m_frame->resize(width(), kPopupHeight);
    // Places the popup's top-left kPopupHeight pixels above the widget's global top-left, so it
    // sits directly over the button at the same width.
    m_frame->move(mapToGlobal(QPoint(0, 0)) - QPoint(0, kPopupHeight));
    m_frame->show();
    m_slider->setFocus(Qt::OtherFocusReason);
}

void ZSliderButton::toggle()
{
    // Turning off remembers the slider value so that turning on can restore it.
    if (m_on) {
        m_savedValue = m_slider->value();
        setValue(0);
    } else {
        setValue(m_savedValue);
    }
    m_on = !m_on;
    emit toggled(m_on);
}

void ZSliderButton::toggle(bool on)
{
    if (on) {
        setValue(m_savedValue);
    } else {
        m_savedValue = m_slider->value();
        setValue(0);
    }
    m_on = on;
    emit toggled(on);
}

void ZSliderButton::setButtonState(bool checked)
{
    for (QToolButton* button : m_buttons)
        button->setChecked(checked);
}

void ZSliderButton::setOnTop(bool on)
{
    if (on == m_onTop)
        return;
    m_onTop = on;
    Qt::WindowFlags flags = m_frame->windowFlags();
    if (on)
        flags |= Qt::SplashScreen;
    else
        flags = (flags | Qt::Popup) ^ Qt::WindowFlags(0x02 | 0x04);
    // setParent() without flags would drop the window type.
    m_frame->setParent(on ? nullptr : this, flags);
}

void ZSliderButton::setShadow(bool on)
{
    if (on == m_shadow)
        return;
    m_shadow = on;
    // Window shadows are the window manager's business here; nothing to switch.
}

bool ZSliderButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider) {
        if (event->type() == QEvent::Show) {
            setButtonState(true);
        } else if (event->type() == QEvent::Hide) {
            setButtonState(false);
            m_frame->hide();
        }
    }
    // Events are never consumed here; the base class result is passed on.
    return QWidget::eventFilter(watched, event);
}

long RealWindowIdFromWId(long wid)
{
    QWidget* widget = QWidget::find(static_cast<WId>(wid));
    // Returns the native id of the widget's top-level window, or 0 when no widget has the given
    // id.
    return widget ? static_cast<long>(widget->window()->winId()) : 0;
}

long GetNSWindowFromQWidgetWId(long wid)
{
    return RealWindowIdFromWId(wid);
}
