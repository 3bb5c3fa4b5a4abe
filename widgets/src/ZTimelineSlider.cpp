/*
 * Implements a timeline slider that maps a time span onto a fixed 0–1000 position grid.
 * time2position and position2time convert between the two. Every position change flows through
 * onValueChanged, which turns it back into m_time and emits timeChanged. Setting a time or a range
 * goes through a position, so m_time ends up quantized to the grid. Mouse moves show a tooltip
 * with the hovered time, formatted with the best-matching display format.
 */
#include "ZTimelineSlider.h"

#include "ZSliderThumb.h"

#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTime>
#include <QToolTip>

#include <climits>
#include <cmath>

ZTimelineSlider::ZTimelineSlider(QWidget* parent)
    : ZSlider(parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, &ZTimelineSlider::onValueChanged);
    setRange(0, 1000);
    setMouseTracking(true);
}

ZTimelineSlider::~ZTimelineSlider() = default;

// Times count from zero; startTime only bounds them and shortens the span.
int ZTimelineSlider::time2position(qint64 time) const
{
    if (time < m_startTime)
        time = m_startTime;
    if (time > m_endTime)
        time = m_endTime;
    const double span = double(m_endTime) - double(m_startTime);
    if (span == 0.0)
        return 0;
    // Adding 0.5 rounds before truncation. For example, start 0, end 10000 and time 2500 give
    // 2500/10000*1000+0.5 = 250.5, which is position 250.
    const double position = double(time) / span * (double(maximum()) - minimum()) + 0.5;
    // A start far from zero can put times beyond the grid; the slider clamps
    // them, but the conversion must stay inside int.
    return static_cast<int>(qBound(double(INT_MIN), position, double(INT_MAX)));
}

qint64 ZTimelineSlider::position2time(int position) const
{
    if (position < minimum())
        position = minimum();
    if (position > maximum())
        position = maximum();
    const double range = double(maximum()) - minimum();
    if (range == 0.0)
        return 0;
    // Inverse of time2position: position 250 gives 10000*0.25+0.5 = 2500.5, which is 2500.
    // startTime is not added back.
    return static_cast<qint64>((double(m_endTime) - double(m_startTime)) * (position / range) + 0.5);
}

void ZTimelineSlider::setStartTime(qint64 start)
{
    if (start == m_startTime)
        return;
    m_startTime = start;
    // Re-maps the current time under the new span. onValueChanged may then rewrite m_time to the
    // time the new position maps back to.
    setValue(time2position(m_time));
}

void ZTimelineSlider::setEndTime(qint64 end)
{
    if (end == m_endTime)
        return;
    m_endTime = end;
    setValue(time2position(m_time));
}

void ZTimelineSlider::setTimeRange(qint64 start, qint64 end)
{
    setStartTime(start);
    setEndTime(end);
}

void ZTimelineSlider::setTime(qint64 time)
{
    // If the position does not change, no valueChanged fires and m_time keeps its old value.
    // Otherwise m_time becomes the quantized time; with the numbers above, 2504 becomes 2500.
    setValue(time2position(time));
}

void ZTimelineSlider::reset()
{
    {
        QSignalBlocker blocker(this);
        setValue(0);
    }
    // The mirror runs on the blocked signal, so move the default thumb here,
    // silently as well.
    if (ZSliderThumb* thumb = defaultThumb()) {
        QSignalBlocker blocker(thumb);
        thumb->setValue(0);
    }
    // Set directly because onValueChanged did not run while signals were blocked.
    m_time = 0;
}

void ZTimelineSlider::onValueChanged(int value)
{
    const qint64 t = position2time(value);
    // Several positions can map to the same time, so only real changes are emitted.
    if (t == m_time)
        return;
    m_time = t;
    emit timeChanged(t);
}

QString ZTimelineSlider::hoverText(int x) const
{
    const int c = x - grooveOffset();
    const int length = width() - 2 * grooveOffset();
    double ratio;
    if (c > length)
        ratio = 1.0;
    else if (c < 0)
        ratio = 0.0;
    else
        ratio = length > 0 ? double(c) / length : 1.0;
    // Times are in milliseconds. Example: width 220, grooveOffset 10 and x 60 give c = 50, length
    // = 200 and ratio 0.25, so a 3600000 ms span gives 900 s.
    const qint64 seconds = static_cast<qint64>(ratio * (double(m_endTime) - double(m_startTime)) / 1000.0);
    // Wrapping at 86400 seconds keeps addSecs within one day.
    const QTime shown = QTime(0, 0, 0).addSecs(static_cast<int>(seconds % 86400));

    if (m_displayFormatList.isEmpty())
        return shown.toString(QStringLiteral("hh:mm:ss"));

    // The format that reads back closest to the shown time, first on ties.
    QString best;
    double bestDiff = 1e300;
    for (const QString& format : m_displayFormatList) {
        const QString text = shown.toString(format);
        const QTime back = QTime::fromString(text, format);
        // A format that does not read back scores 1e299, which is still below the starting value.
        // A list made only of such formats therefore yields the first format's text.
        const double diff = back.isValid() ? std::fabs(double(back.msecsTo(shown))) : 1e299;
        if (diff < bestDiff) {
            bestDiff = diff;
            best = text;
        }
    }
    return best;
}

void ZTimelineSlider::mouseMoveEvent(QMouseEvent* event)
{
    // Passing rect() makes the tooltip hide once the pointer leaves the slider.
    QToolTip::showText(event->globalPos(), hoverText(event->pos().x()), this, rect());
    ZSlider::mouseMoveEvent(event);
}
