/*
 * Implements one draggable, selectable handle placed on a ZSlider. Values pass through setValue,
 * which clamps first to the slider's range and then to the thumb's own limits before asking the
 * slider to move the thumb. For that reason, the setters for limits and offsets re-apply the
 * current value. A mouse press arms dragging, each move converts the pointer through the slider,
 * the optional magnet and the slider's stick correction, and a release either finishes a drag or
 * toggles selection. Wheel and arrow keys only emit stepped, leaving the actual move to listeners.
 */
#include "ZSliderThumb.h"

#include "ZMagnet.h"
#include "ZSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

ZSliderThumb::ZSliderThumb(ZSlider* slider)
    : QToolButton(slider)
    , m_slider(slider)
    , m_value(slider->minimum())
{
    setCheckable(true);
    setMouseTracking(true);
    setFixedSize(14, 14);
}

ZSliderThumb::~ZSliderThumb()
{
    delete m_magnet;
}

void ZSliderThumb::setValue(int value)
{
    // Example: with a slider range of 0–100 and m_minimum 20, a value of 5 stays 5 after the
    // slider clamp and then becomes 20. valueChanged is emitted even when the value did not
    // change.
    value = qMax(value, m_slider->minimum());
    value = qMin(value, m_slider->maximum());
    // The thumb's own limits win over the slider's range.
    value = qMax(value, m_minimum);
    value = qMin(value, m_maximum);
    m_value = value;
    m_slider->moveThumbTo(this, value);
    emit valueChanged(value);
}

void ZSliderThumb::setMinimum(int minimum)
{
    m_minimum = minimum;
    // Re-clamps the current value against the new limit and repositions the thumb.
    setValue(m_value);
}

void ZSliderThumb::setMaximum(int maximum)
{
    m_maximum = maximum;
    setValue(m_value);
}

void ZSliderThumb::step(int factor)
{
    emit stepped(factor);
}

ZMagnet* ZSliderThumb::magnet()
{
    // Created on first use with the current value and owned by the thumb. Once it exists, every
    // drag move is routed through it.
    if (!m_magnet)
        m_magnet = new ZMagnet(m_value);
    return m_magnet;
}

void ZSliderThumb::setStyleTag(QString const& tag)
{
    m_styleTag = tag;
    repolish();
}

void ZSliderThumb::setPointOffset(int offset)
{
    m_pointOffset = offset;
    setValue(m_value);
}

void ZSliderThumb::setParentMargin(int margin)
{
    m_parentMargin = margin;
    setValue(m_value);
}

void ZSliderThumb::setZOrder(int z)
{
    m_zOrder = z;
    relayout();
}

void ZSliderThumb::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
}

void ZSliderThumb::relayout()
{
    m_slider->updateThumbLayout();
}

QSize ZSliderThumb::minimalSizeHint() const
{
    return QSize(1, 1);
}

// The tool button must not toggle by itself: selection is decided on release,
// so the press and release handling run with the button made non-checkable.
void ZSliderThumb::mousePressEvent(QMouseEvent* event)
{
    setUpdatesEnabled(false);
    const bool wasChecked = isChecked();
    {
        QSignalBlocker blocker(this);
        setCheckable(false);
    }
    // Only draggable thumbs set m_pressed, so mouse moves on other thumbs are ignored.
    if (m_draggable) {
        m_pressed = true;
        m_pressPoint = event->pos();
    }
    QToolButton::mousePressEvent(event);
    {
        QSignalBlocker blocker(this);
        setCheckable(true);
        setChecked(wasChecked);
    }
    setUpdatesEnabled(true);
}

void ZSliderThumb::mouseReleaseEvent(QMouseEvent* event)
{
    setUpdatesEnabled(false);
    m_pressPoint = QPoint(-1, -1);
    const bool wasChecked = isChecked();
    {
        QSignalBlocker blocker(this);
        setCheckable(false);
    }
    QToolButton::mouseReleaseEvent(event);
    {
        QSignalBlocker blocker(this);
        setCheckable(true);
        setChecked(wasChecked);
    }
    // A click without movement toggles selection here, with signals enabled, since the base
    // release ran with the button non-checkable.
    if (m_dragging)
        emit dragFinished();
    else if (m_selectable)
        setChecked(!isChecked());
    m_pressed = false;
    m_dragging = false;
    setUpdatesEnabled(true);
}

void ZSliderThumb::mouseMoveEvent(QMouseEvent* event)
{
    // An ignored event propagates to the slider, so hover moves and moves on non-draggable thumbs
    // reach it.
    if (!m_pressed) {
        event->ignore();
        return;
    }
    if (!m_dragging)
        emit dragStarted();
    m_dragging = true;

    // Keep the offset between the pointer and the pointing spot that the
    // thumb had at the press.
    const QPoint p = mapTo(m_slider, event->pos());
    // Example: pointer at (50, 7) in slider coordinates, press point (4, 4) inside the thumb and
    // offset 7 give q = (53, 10).
    const QPoint q(p.x() - m_pressPoint.x() + m_pointOffset, p.y() - m_pressPoint.y() + m_pointOffset);
    int v = m_slider->pointToValue(q);
    if (m_magnet)
        v = m_magnet->moveTo(v);
    // Snapping and stick correction happen before setValue, so the final clamp still has the last
    // word.
    v = m_slider->correctStickValue(this, v);
    setValue(v);
    QToolButton::mouseMoveEvent(event);
    event->accept();
}

void ZSliderThumb::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // The vertical delta wins, and the horizontal delta is used only when the vertical one is
    // zero. One standard wheel notch is 120.
    emit stepped(delta.y() != 0 ? delta.y() : delta.x());
    event->accept();
}

void ZSliderThumb::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        // 120 matches one wheel notch, so arrow keys step the same amount as the wheel.
        emit stepped(120);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        emit stepped(-120);
        break;
    default:
        break;
    }
}
