/*
 * Implements the multi-thumb slider. Thumbs are created and replaced by name, placed along the
 * groove from their values, and kept in step with the slider through guarded slots. Each paint
 * first checks whether the size, range, value or a groove style changed; if so, a hidden slider is
 * restyled four times and rendered into the empty, normal, selected and border images. The paint
 * then draws the empty image, copies strips of the normal or selected image for each range, and
 * adds 1-pixel border lines at each range end. QSlider's own painting comes last, under a
 * transparent style.
 */
#include "ZSlider.h"

#include "ZSliderThumb.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// Makes everything the base QSlider would draw transparent, so its paintEvent at the end leaves
// the pixmaps visible.
const char* const kTransparentSliderStyle =
    " ZSlider                      { background:rgba(0,0,0,0); border:none;                    } "
    " ZSlider::handle              { background:rgba(0,0,0,0); border:none;        image:none; } "
    " ZSlider::groove              { background:rgba(0,0,0,0); border:none; border-image:none; } "
    " ZSlider::add-page            { background:rgba(0,0,0,0); border:none; border-image:none; } "
    " ZSlider::sub-page            { background:rgba(0,0,0,0); border:none; border-image:none; } "
    " ZSlider::add-page:horizontal { background:rgba(0,0,0,0); border:none; border-image:none; } "
    " ZSlider::sub-page:horizontal { background:rgba(0,0,0,0); border:none; border-image:none; } "
    " ZSlider::add-page:vertical   { background:rgba(0,0,0,0); border:none; border-image:none; } "
    " ZSlider::sub-page:vertical   { background:rgba(0,0,0,0); border:none; border-image:none; } ";

// %1 is the track length and %2 one groove style; the handle is hidden so only the groove reaches
// the image.
const char* const kHorizontalGrooveTemplate =
    " QSlider                    { background:rgba(0,0,0,0); } "
    " QSlider::groove:horizontal { width:%1; %2 } "
    " QSlider::handle:horizontal { image:none; border:none; background:none; } ";

const char* const kVerticalGrooveTemplate =
    " QSlider                  { background:rgba(0,0,0,0); } "
    " QSlider::groove:vertical { height:%1; %2 } "
    " QSlider::handle:vertical { image:none; border:none; background:none; } ";

const char* const kDefaultThumbName = "default";

// Looks used for a groove image whose style is not set, so that the groove and
// its ranges show without an application style sheet.
const char* const kFallbackGrooveStyles[] = {
    "background: palette(mid); border: none; border-radius: 2px; %1: 4px;",
    "background: palette(dark); border: none; %1: 4px;",
    "background: palette(highlight); border: none; %1: 4px;",
    "background: palette(shadow); border: none; %1: 4px;",
};

} // namespace

ZSlider::ZSlider(QWidget* parent)
    : QSlider(Qt::Vertical, parent)
{
    // Shares this slider's parent rather than being its child, and stays hidden; only render()
    // uses it.
    m_renderSlider = new QSlider(parent);
    m_renderSlider->hide();
    setStyleSheet(QString::fromLatin1(kTransparentSliderStyle));
    // The default thumb is made here, so defaultThumb is set from construction on.
    addThumb(QString::fromLatin1(kDefaultThumbName));
}

ZSlider::~ZSlider()
{
    // Without a parent nobody else would delete the render slider.
    delete m_renderSlider.data();
}

ZSliderThumb* ZSlider::addThumb(QString name)
{
    // An existing thumb of the same name is deleted first, so names stay unique and adding a thumb
    // also replaces one.
    removeThumb(name);
    auto* thumb = new ZSliderThumb(this);
    thumb->setFocusPolicy(Qt::ClickFocus);
    thumb->setStyleTag(name);
    m_thumbs.insert(name, thumb);
    connect(thumb, &QAbstractButton::toggled, this, &ZSlider::thumbToggled);
    connect(thumb, &ZSliderThumb::dragStarted, this, &QAbstractSlider::sliderPressed);
    if (name == QLatin1String(kDefaultThumbName)) {
        m_defaultThumb = thumb;
        connect(thumb, &ZSliderThumb::valueChanged, this, &ZSlider::defaultSliderValueChanged);
        // The connection is unique, so re-adding "default" does not connect the slider's signal
        // twice; the old thumb's own connections ended with its deletion.
        connect(this, &QAbstractSlider::valueChanged, this, &ZSlider::defaultSliderSetValue,
                Qt::UniqueConnection);
    }
    connect(thumb, &ZSliderThumb::dragFinished, this, &QAbstractSlider::sliderReleased);
    thumb->show();
    return thumb;
}

void ZSlider::removeThumb(QString name)
{
    ZSliderThumb* thumb = m_thumbs.value(name);
    if (!thumb)
        return;
    // The pointers are cleared before deletion so none is left dangling; removing "default" leaves
    // no default thumb until one is added again.
    if (m_defaultThumb == thumb)
        m_defaultThumb = nullptr;
    if (m_currentThumb == thumb)
        m_currentThumb = nullptr;
    m_thumbs.remove(name);
    delete thumb;
}

int ZSlider::trackLength() const
{
    // For example, a horizontal slider 200 wide with offset 6 has a track of 188.
    return (orientation() == Qt::Horizontal ? width() : height()) - 2 * m_grooveOffset;
}

void ZSlider::moveThumbTo(ZSliderThumb* thumb, int value)
{
    const double span = maximum() == minimum() ? 1.0 : double(maximum()) - minimum();
    // The product is exact in 64 bits for any int value and track length.
    const long long product = (static_cast<long long>(value) - minimum()) * trackLength();
    // pointOffset shifts the thumb so its tip, not its corner, sits on the value. With range
    // 0..1000, track 188 and value 500: 500*188/1000 = 94, plus 6 minus 7 gives 93. Equal minimum
    // and maximum use a span of 1 to avoid dividing by zero.
    const int pos = static_cast<int>(product / span) + m_grooveOffset - thumb->pointOffset();
    if (orientation() == Qt::Horizontal)
        thumb->move(pos, thumb->parentMargin());
    else
        thumb->move(thumb->parentMargin(), pos);
}

int ZSlider::pointToValue(QPoint point) const
{
    const int along = orientation() == Qt::Horizontal ? point.x() : point.y();
    // Points before the track map to the minimum and points past it to the maximum. For example,
    // x=100 with offset 6 and track 188 gives 94/188 of 1000, which is 500. The result is
    // truncated toward zero.
    const int c = std::max(0, along - m_grooveOffset);
    int length = trackLength();
    if (length <= 0)
        length = 1;
    const double span = double(maximum()) - minimum();
    return static_cast<int>(std::min(c, length) / double(length) * span + minimum());
}

int ZSlider::correctStickValue(ZSliderThumb* thumb, int value) const
{
    if (!m_sticking || thumb == m_defaultThumb || !m_defaultThumb)
        return value;
    const int stick = m_defaultThumb->value();
    // The tolerance is per mille of the maximum, not of the span: with maximum 1000 and tolerance
    // 20, values fewer than 20 away from the default thumb snap to it.
    if (std::llabs(static_cast<long long>(stick) - value) < static_cast<long long>(maximum()) * m_stickTolerance / 1000)
        return stick;
    return value;
}

void ZSlider::updateThumbLayout()
{
    // Raise in ascending rank; equal ranks keep name order, so the later
    // name ends on top.
    QList<ZSliderThumb*> order = m_thumbs.values();
    std::stable_sort(order.begin(), order.end(),
                     [](ZSliderThumb* a, ZSliderThumb* b) { return a->zOrder() < b->zOrder(); });
    for (ZSliderThumb* thumb : qAsConst(order))
        thumb->raise();
}

void ZSlider::updateBackground()
{
    const bool horizontal = orientation() == Qt::Horizontal;
    const QString tmpl = QString::fromLatin1(horizontal ? kHorizontalGrooveTemplate : kVerticalGrooveTemplate);

    m_renderSlider->setOrientation(orientation());
    // The hidden slider is pinned to this widget's size so image pixels line up one to one with
    // paint coordinates.
    m_renderSlider->setMinimumSize(size());
    m_renderSlider->setMaximumSize(size());
    m_renderSlider->resize(size());

    const struct {
        QPixmap* image;
        const QString* style;
    } images[] = {
        {&m_emptyImage, &m_grooveEmptyStyle},
        {&m_normalImage, &m_grooveNormalStyle},
        {&m_selectedImage, &m_grooveSelectedStyle},
        {&m_borderImage, &m_grooveBorderStyle},
    };
    int index = 0;
    for (const auto& entry : images) {
        *entry.image = QPixmap(size());
        // Each image starts transparent at widget size, so areas the style leaves undrawn stay
        // see-through.
        entry.image->fill(QColor(0, 0, 0, 0));
        QString style = *entry.style;
        if (style.isEmpty())
            style = QString::fromLatin1(kFallbackGrooveStyles[index]).arg(horizontal ? "height" : "width");
        ++index;
        // One style at a time; the hidden slider's range and value were synced in paintEvent
        // before this call.
        m_renderSlider->setStyleSheet(tmpl.arg(trackLength()).arg(style));
        m_renderSlider->render(entry.image, QPoint(0, 0), QRegion(),
                               QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    m_imagesDirty = false;
    update();
}

void ZSlider::setRanges(QList<Range> ranges)
{
    m_ranges = ranges;
    m_imagesDirty = true;
}

void ZSlider::setGrooveOffset(int offset)
{
    m_grooveOffset = offset;
    m_imagesDirty = true;
    updateThumbLayout();
}

void ZSlider::setGrooveEmptyStyle(QString const& style)
{
    m_grooveEmptyStyle = style;
    m_imagesDirty = true;
}

void ZSlider::setGrooveNormalStyle(QString const& style)
{
    m_grooveNormalStyle = style;
    m_imagesDirty = true;
}

void ZSlider::setGrooveSelectedStyle(QString const& style)
{
    m_grooveSelectedStyle = style;
    m_imagesDirty = true;
}

void ZSlider::setGrooveBorderStyle(QString const& style)
{
    m_grooveBorderStyle = style;
    m_imagesDirty = true;
}

void ZSlider::thumbToggled(bool flag)
{
    // Unchecking the other thumbs makes them emit toggled(false) into this slot; the guard drops
    // those calls, so only the clicked thumb decides the current one.
    if (m_guard)
        return;
    m_guard = true;
    auto* source = qobject_cast<ZSliderThumb*>(sender());
    for (ZSliderThumb* thumb : qAsConst(m_thumbs)) {
        if (thumb != source && thumb->isChecked())
            thumb->setChecked(false);
    }
    // Unchecking the current thumb falls back to the default thumb.
    m_currentThumb = flag ? source : m_defaultThumb;
    m_guard = false;
}

void ZSlider::defaultSliderSetValue(int value)
{
    if (m_guard || !m_defaultThumb)
        return;
    // The guard stops the thumb's valueChanged from running defaultSliderValueChanged and setting
    // the slider back.
    m_guard = true;
    m_defaultThumb->setValue(value);
    m_guard = false;
}

void ZSlider::defaultSliderValueChanged(int value)
{
    if (m_guard)
        return;
    m_guard = true;
    // setValue may emit valueChanged, which reaches defaultSliderSetValue; the guard turns that
    // call into a no-op.
    setValue(value);
    // Listeners hear every value the thumb reports, also an unchanged one.
    emit valueChanged(value);
    m_guard = false;
}

ZSliderThumb* ZSlider::activeThumb() const
{
    return m_currentThumb ? m_currentThumb : m_defaultThumb;
}

void ZSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Other buttons are accepted too, so they reach neither the base slider nor the parent.
    if (event->button() != Qt::LeftButton)
        return;
    // Marks a groove drag, so moves and the release are handled only after a press here.
    m_groovePressed = true;
    emit sliderPressed();
    if (ZSliderThumb* thumb = activeThumb())
        thumb->setValue(pointToValue(event->pos()));
}

void ZSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_groovePressed)
        return;
    if (ZSliderThumb* thumb = activeThumb())
        thumb->setValue(pointToValue(event->pos()));
}

void ZSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_groovePressed)
        return;
    m_groovePressed = false;
    emit sliderReleased();
}

void ZSlider::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (m_currentThumb) {
        const QPoint delta = event->angleDelta();
        // The vertical delta is used when present, else the horizontal one for sideways wheels;
        // the default thumb does not step unless it is toggled.
        m_currentThumb->step(delta.y() != 0 ? delta.y() : delta.x());
    }
}

void ZSlider::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (!m_currentThumb)
        return;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        // 120 is one standard wheel notch, so an arrow key steps as far as one notch.
        m_currentThumb->step(120);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        m_currentThumb->step(-120);
        break;
    default:
        break;
    }
}

void ZSlider::paintEvent(QPaintEvent* event)
{
    // The images are rebuilt when marked dirty or when the widget size differs from the last
    // render.
    bool dirty = m_imagesDirty || m_emptyImage.size() != size();
    if (m_renderSlider->minimum() != minimum() || m_renderSlider->maximum() != maximum()) {
        m_renderSlider->setRange(minimum(), maximum());
        dirty = true;
    }
    if (m_renderSlider->value() != value()) {
        // A value change also rebuilds all four images.
        m_renderSlider->setValue(value());
        dirty = true;
    }
    if (dirty)
        updateBackground();

    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_emptyImage);
        const double span = maximum() == minimum() ? 1.0 : double(maximum()) - minimum();
        const int length = trackLength();
        const int h = height();
        auto column = [&](int v) {
            // Maps a value to a pixel column along x. With range 0..1000, track 188 and offset 6,
            // value 250 maps to 53.
            return static_cast<int>((double(v) - minimum()) * length / span + m_grooveOffset);
        };
        for (const Range& range : qAsConst(m_ranges)) {
            const int x1 = column(range.start);
            const int x2 = column(range.end);
            // Strips cover the full height and both end columns; the same rectangle is used as
            // source and target, so the image shows through at the same place.
            const QRect strip(x1, 0, x2 - x1 + 1, h);
            painter.drawPixmap(strip, range.selected ? m_selectedImage : m_normalImage, strip);
        }
        // Borders are drawn in a second pass, so no strip of a later range covers an earlier
        // range's border.
        for (const Range& range : qAsConst(m_ranges)) {
            for (int x : {column(range.start), column(range.end)}) {
                const QRect line(x, 0, 1, h);
                painter.drawPixmap(line, m_borderImage, line);
            }
        }
    }
    QSlider::paintEvent(event);
}

void ZSlider::resizeEvent(QResizeEvent*)
{
    for (ZSliderThumb* thumb : qAsConst(m_thumbs)) {
        // Blocking the thumb's signals keeps each re-applied value from reaching the default-thumb
        // slot and listeners.
        QSignalBlocker blocker(thumb);
        thumb->setValue(thumb->value());
    }
}
