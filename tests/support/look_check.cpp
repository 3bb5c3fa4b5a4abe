#include "look_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QToolButton>
#include <QVector>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace LookCheck {
namespace {

// A channel difference a viewer tells apart at a glance.
constexpr int kContrast = 40;
// The fewest such pixels that make a mark (a glyph, a frame, a handle).
constexpr int kVisiblePixels = 20;
// The smallest icon, in pixels each way, that reads as a picture.
constexpr int kIconSide = 7;
// How far a widget may reach out of its parent, in pixels.
constexpr int kPlaceSlack = 2;
// Grey levels: a window at least this light, a button face at most this
// dark on it (a coloured face, as a checked toggle's, stays above).
constexpr int kLightWindow = 180;
constexpr int kDarkFace = 90;
// The least contrast ratio at which text reads, and the fewest pixels an
// arrow on a button shows.
constexpr double kTextContrast = 3.0;
constexpr int kArrowPixels = 6;

QString NameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty())
            return QString("%1 in %2").arg(w->metaObject()->className(), up->objectName());
    return w->metaObject()->className();
}

QString WindowName(const QWidget* window)
{
    const auto* menu = qobject_cast<const QMenu*>(window);
    const QString title = menu && window->windowTitle().isEmpty() ? menu->title().remove('&') : window->windowTitle();
    return title.isEmpty() ? NameOf(window) : QString("%1 \"%2\"").arg(NameOf(window), title);
}

// Records every text run a widget paints, and whether its ink lies outside
// the clip the painter had then, or outside the widget.
class TextProbeEngine : public QPaintEngine
{
public:
    TextProbeEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        const QString text = item.text().trimmed();
        if (text.isEmpty())
            return;
        // Across, the run as laid out without its outer spaces; up and down,
        // the ink of its glyphs.
        const QFontMetricsF metrics(item.font());
        const QString all = item.text();
        int lead = 0;
        while (lead < all.size() && all.at(lead).isSpace())
            ++lead;
        int trail = 0;
        while (trail < all.size() - lead && all.at(all.size() - 1 - trail).isSpace())
            ++trail;
        const qreal left = metrics.horizontalAdvance(all.left(lead));
        const qreal right = item.width() - metrics.horizontalAdvance(all.right(trail));
        const QRectF glyphs = metrics.tightBoundingRect(text);
        const QRectF ink(at.x() + left, at.y() + glyphs.top(), right - left, glyphs.height());
        if (ink.isEmpty())
            return;
        QPainter* p = painter();
        // Some slack: the measured ink is a little wider than the glyphs drawn,
        // and antialiased edges reach into the next pixel.
        const qreal slack = 2;
        QRectF allowed = p->deviceTransform().inverted().mapRect(QRectF(QPointF(0, 0), size));
        if (p->hasClipping())
            allowed &= p->clipBoundingRect();
        allowed.adjust(-slack, -slack, slack, slack);
        runs.push_back({item.text().trimmed(), p->deviceTransform().mapRect(ink), p->pen().color()});
        if (!allowed.contains(ink))
            clipped << QString("\"%1\" is cut off (ink %2,%3 %4x%5 beyond %6,%7 %8x%9)")
                           .arg(item.text())
                           .arg(ink.x(), 0, 'f', 1)
                           .arg(ink.y(), 0, 'f', 1)
                           .arg(ink.width(), 0, 'f', 1)
                           .arg(ink.height(), 0, 'f', 1)
                           .arg(allowed.x() + slack, 0, 'f', 1)
                           .arg(allowed.y() + slack, 0, 'f', 1)
                           .arg(allowed.width() - 2 * slack, 0, 'f', 1)
                           .arg(allowed.height() - 2 * slack, 0, 'f', 1);
    }

    QSizeF size;
    QStringList clipped;
    // Every run painted: its ink in the device's pixels, and its colour.
    struct Run
    {
        QString text;
        QRectF ink;
        QColor color;
    };
    QVector<Run> runs;
};

class TextProbe : public QPaintDevice
{
public:
    explicit TextProbe(QSize size) : m_size(size) { m_engine.size = size; }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList clipped() const { return m_engine.clipped; }
    const QVector<TextProbeEngine::Run>& runs() const { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // An image's resolution, so that fonts measure as on the screen's pictures.
        const QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (reference.logicalDpiX() * 10);
        case PdmHeightMM:
            return m_size.height() * 254 / (reference.logicalDpiY() * 10);
        case PdmNumColors:
            return reference.colorCount();
        case PdmDepth:
            return reference.depth();
        case PdmDpiX:
            return reference.logicalDpiX();
        case PdmDpiY:
            return reference.logicalDpiY();
        case PdmPhysicalDpiX:
            return reference.physicalDpiX();
        case PdmPhysicalDpiY:
            return reference.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextProbeEngine m_engine;
};

// Text a widget means to scroll or cut: free-text fields scroll their text,
// choosers show as much of a long entry (a folder) as fits, progress bars
// paint their label in two halves clipped at the filled part.
bool MayCutText(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QComboBox*>(w->parentWidget())
        || qobject_cast<const QProgressBar*>(w))
        return true;
    return qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QAbstractSpinBox*>(w->parentWidget());
}

// What lies under the widget: the painting of its ancestors, without it.
QImage Backdrop(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(w->window()->palette().color(QPalette::Window));
    QList<QWidget*> chain;
    for (QWidget* up = w->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        chain.prepend(up);
    for (QWidget* up : chain)
        up->render(&image, QPoint(), QRegion(QRect(w->mapTo(up, QPoint(0, 0)), w->size())),
                   QWidget::DrawWindowBackground);
    return image;
}

// The widget with its children painted over its backdrop.
QImage Composite(QWidget* w, const QImage& backdrop)
{
    QImage image = backdrop.copy();
    w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// The colour most pixels of `area` have, leaving out those of `hole`.
QRgb MostCommon(const QImage& image, QRect area, QRect hole = QRect())
{
    QHash<QRgb, int> counts;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!hole.contains(x, y))
                ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb most = 0;
    int seen = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > seen) {
            seen = it.value();
            most = it.key();
        }
    return most;
}

// The contrast ratio of two colours as the accessibility guidelines define
// it, from 1 (alike) to 21 (black on white).
double ContrastRatio(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour laid over another with its own opacity.
QColor Over(QColor top, QColor under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

// The pixels of `area` where the two pictures differ at a glance, and their bounds.
struct Difference
{
    int pixels = 0;
    QRect bounds;
};

Difference Compare(const QImage& a, const QImage& b, QRect area)
{
    Difference d;
    area &= a.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            if (most > kContrast) {
                ++d.pixels;
                d.bounds |= QRect(x, y, 1, 1);
            }
        }
    return d;
}

class Checker
{
public:
    explicit Checker(QWidget* window) : m_window(window), m_windowName(WindowName(window)) {}

    void Visit()
    {
        m_shot = QImage();
        const QList<QWidget*> all = m_window->findChildren<QWidget*>();
        for (QWidget* w : all) {
            if (w->isWindow() || !w->isVisibleTo(m_window))
                continue;
            if (!w->size().isEmpty())
                CheckWidget(w);
            else if (IsControl(w))
                Report(w, QString("is shown with no room (%1x%2)").arg(w->width()).arg(w->height()));
        }
    }

    // A greyed-out menu entry looks greyed out: drawn like one the user can
    // use, its click does nothing with no hint why. Each entry is drawn in
    // the other state too and the two pictures compared.
    void VisitMenus()
    {
        QList<QMenu*> menus = m_window->findChildren<QMenu*>();
        if (auto* menu = qobject_cast<QMenu*>(m_window))
            menus.prepend(menu);
        for (QMenu* menu : menus)
            CheckMenu(menu);
    }

    QStringList problems;

private:
    void CheckMenu(QMenu* menu)
    {
        QList<QAction*> entries;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty()
                && !qobject_cast<QWidgetAction*>(action) && action != menu->activeAction())
                entries << action;
        if (entries.isEmpty())
            return;
        menu->ensurePolished();
        if (!menu->isVisible())
            menu->adjustSize();
        const auto draw = [menu] {
            QImage image(menu->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(menu->palette().color(QPalette::Window));
            menu->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            return image;
        };
        const QImage now = draw();
        // The entries turned, their signals quiet: nothing the program hears.
        QList<QAction*> turned;
        for (QAction* action : entries) {
            const QSignalBlocker quiet(action);
            const bool was = action->isEnabled();
            action->setEnabled(!was);
            if (action->isEnabled() != was)
                turned << action;
        }
        const QImage other = draw();
        for (QAction* action : turned) {
            const QSignalBlocker quiet(action);
            action->setEnabled(!action->isEnabled());
        }
        for (QAction* action : turned) {
            const Difference seen = Compare(now, other, menu->actionGeometry(action));
            if (seen.pixels < kVisiblePixels)
                Report(menu, QString("entry \"%1\" is drawn the same disabled as enabled (%2 pixels differ)")
                                 .arg(action->text().remove('&'))
                                 .arg(seen.pixels));
        }
    }

    void Report(const QWidget* w, const QString& what)
    {
        const QString line = QString("%1: %2: %3").arg(m_windowName, NameOf(w), what);
        if (!problems.contains(line))
            problems << line;
    }

    void CheckWidget(QWidget* w)
    {
        CheckPlace(w);
        CheckTexts(w);
        CheckArrows(w);
        if (auto* box = qobject_cast<QCheckBox*>(w))
            CheckIndicator(box, QStyle::SE_CheckBoxIndicator);
        else if (auto* radio = qobject_cast<QRadioButton*>(w))
            CheckIndicator(radio, QStyle::SE_RadioButtonIndicator);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            CheckButton(button);
        else if (IsControl(w) && !qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
            CheckDrawn(w);
    }

    // A control the user reads or moves: it needs room and must paint.
    static bool IsControl(const QWidget* w)
    {
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w)
               || qobject_cast<const QProgressBar*>(w);
    }

    // Inside its parent, so inside the window, unless a scroll area shows it
    // through its viewport.
    void CheckPlace(QWidget* w)
    {
        for (QWidget* up = w->parentWidget(); up && up != m_window; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget()))
                if (area->viewport() == up)
                    return;
        QWidget* parent = w->parentWidget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent))
            if (area->viewport() == w)
                return;
        // Handles may ride a pixel or two over the ends of their groove.
        const QRect box = w->geometry();
        if (!parent->rect().adjusted(-kPlaceSlack, -kPlaceSlack, kPlaceSlack, kPlaceSlack).contains(box))
            Report(w, QString("lies outside %1 (%2,%3 %4x%5 in %6x%7)")
                          .arg(parent == m_window ? QString("the window") : NameOf(parent))
                          .arg(box.x())
                          .arg(box.y())
                          .arg(box.width())
                          .arg(box.height())
                          .arg(parent->width())
                          .arg(parent->height()));
    }

    void CheckTexts(QWidget* w)
    {
        TextProbe probe(w->size());
        w->render(&probe, QPoint(), QRegion(), QWidget::RenderFlags());
        CheckMarkup(w, probe);
        if (!MayCutText(w))
            for (const QString& text : probe.clipped())
                Report(w, "text " + text);
        // A greyed-out control may read faintly: it is not there to be used.
        if (w->isEnabled() && !probe.runs().isEmpty())
            CheckContrast(w, probe.runs());
    }

    // Text reads against what lies behind it, as the window shows it now.
    void CheckContrast(QWidget* w, const QVector<TextProbeEngine::Run>& runs)
    {
        if (m_shot.isNull())
            m_shot = m_window->grab().toImage();
        const QImage& painted = m_shot;
        const QPoint offset = w->mapTo(m_window, QPoint(0, 0));
        const QRect visible = QRect(offset, w->size()) & painted.rect();
        for (const auto& run : runs) {
            const QRect area = run.ink.toAlignedRect().translated(offset) & visible;
            if (area.isEmpty())
                continue;
            // Behind the text is the commonest colour of its box that is not
            // the text's own.
            QHash<QRgb, int> counts;
            const QRgb ink = run.color.rgb();
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb p = painted.pixel(x, y) | 0xff000000u;
                    if (std::max({std::abs(qRed(p) - qRed(ink)), std::abs(qGreen(p) - qGreen(ink)),
                                  std::abs(qBlue(p) - qBlue(ink))})
                        > 8)
                        ++counts[p];
                }
            if (counts.isEmpty())
                continue;
            QRgb behind = counts.cbegin().key();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(behind))
                    behind = it.key();
            const QColor back(behind);
            const QColor text = Over(run.color, back);
            const double ratio = ContrastRatio(text, back);
            if (ratio < kTextContrast)
                Report(w, QString("text \"%1\" is hard to read (%2 on %3, contrast %4:1)")
                              .arg(run.text, text.name(), back.name())
                              .arg(ratio, 0, 'f', 1));
        }
    }

    // A spin box's steps and a chooser's drop-down show their arrows; a
    // greyed-out one may show them faintly.
    void CheckArrows(QWidget* w)
    {
        if (!w->isEnabled())
            return;
        QVector<QPair<QRect, QString>> arrows;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            if (spin->buttonSymbols() == QAbstractSpinBox::NoButtons || spin->isReadOnly())
                return;
            QStyleOptionSpinBox option;
            option.initFrom(spin);
            option.subControls = QStyle::SC_All;
            option.buttonSymbols = spin->buttonSymbols();
            option.frame = spin->hasFrame();
            option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
            arrows << qMakePair(spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin),
                                QString("up arrow"))
                   << qMakePair(spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin),
                                QString("down arrow"));
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.subControls = QStyle::SC_All;
            option.editable = box->isEditable();
            option.frame = box->hasFrame();
            arrows << qMakePair(box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box),
                                QString("drop-down arrow"));
        } else {
            return;
        }
        const QImage shown = Composite(w, Backdrop(w));
        for (const auto& arrow : arrows) {
            // Inside the button's own border, the arrow is whatever stands
            // out from the button's face.
            const QRect inside = arrow.first.adjusted(2, 2, -2, -2) & shown.rect();
            if (inside.width() < 3 || inside.height() < 3) {
                Report(w, QString("%1 has no room (%2x%3)").arg(arrow.second).arg(arrow.first.width()).arg(arrow.first.height()));
                continue;
            }
            const QRgb face = MostCommon(shown, inside);
            QImage plain(shown.size(), shown.format());
            plain.fill(face);
            const Difference mark = Compare(shown, plain, inside);
            if (mark.pixels < kArrowPixels)
                Report(w, QString("%1 is not drawn (%2 pixels stand out)").arg(arrow.second).arg(mark.pixels));
        }
    }

    // Rich text shown as plain text: the user reads the tags of a link
    // instead of the link.
    void CheckMarkup(QWidget* w, const TextProbe& probe)
    {
        if (qobject_cast<QLineEdit*>(w))
            return;
        static const QRegularExpression tag(QStringLiteral("</?(a|b|i|p|br|span|font)( [^>]*)?/?>"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (const TextProbeEngine::Run& run : probe.runs())
            if (tag.match(run.text).hasMatch())
                Report(w, QString("shows markup as text: \"%1\"").arg(run.text));
    }

    void CheckDrawn(QWidget* w)
    {
        const QImage backdrop = Backdrop(w);
        const Difference drawn = Compare(Composite(w, backdrop), backdrop, backdrop.rect());
        if (drawn.pixels < kVisiblePixels)
            Report(w, QString("is not drawn (%1 pixels stand out)").arg(drawn.pixels));
    }

    void CheckButton(QAbstractButton* button)
    {
        CheckDrawn(button);
        CheckFace(button);
        const QIcon icon = button->icon();
        auto* tool = qobject_cast<QToolButton*>(button);
        if (icon.isNull() || button->iconSize().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly))
            return;
        const QImage backdrop = Backdrop(button);
        const QImage with = Composite(button, backdrop);
        button->setIcon(QIcon());
        const QImage without = Composite(button, backdrop);
        button->setIcon(icon);
        const Difference shown = Compare(with, without, with.rect());
        if (shown.pixels < kVisiblePixels || shown.bounds.width() < kIconSide || shown.bounds.height() < kIconSide)
            Report(button, QString("icon is not visible (%1 pixels stand out within %2x%3)")
                               .arg(shown.pixels)
                               .arg(shown.bounds.width())
                               .arg(shown.bounds.height()));
    }

    // A dark button face where the window around it is light reads as a
    // hole, not as a button of that window. The face is the button drawn
    // without its icon and text.
    void CheckFace(QAbstractButton* button)
    {
        if (m_shot.isNull())
            m_shot = m_window->grab().toImage();
        const QRect box(button->mapTo(m_window, QPoint(0, 0)), button->size());
        const QRgb around = MostCommon(m_shot, box.adjusted(-4, -4, 4, 4), box);
        const QIcon icon = button->icon();
        const QString text = button->text();
        QImage bare;
        {
            const QSignalBlocker quiet(button);
            button->setIcon(QIcon());
            button->setText(QString());
            bare = Composite(button, Backdrop(button));
            button->setText(text);
            button->setIcon(icon);
        }
        const QRgb face = MostCommon(bare, button->rect().adjusted(2, 2, -2, -2));
        if (qGray(around) >= kLightWindow && qGray(face) <= kDarkFace)
            Report(button, QString("is drawn dark on a light window (face %1 on %2)")
                               .arg(QColor(face).name(), QColor(around).name()));
    }

    // The indicator shows as a box in both states, and the states differ.
    void CheckIndicator(QAbstractButton* button, QStyle::SubElement element)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect indicator = button->style()->subElementRect(element, &option, button);
        if (indicator.isEmpty()) {
            Report(button, "has no indicator");
            return;
        }
        const QImage backdrop = Backdrop(button);
        const bool was = button->isChecked();
        QImage state[2];
        {
            const QSignalBlocker quiet(button);
            for (int on = 0; on < 2; ++on) {
                button->setChecked(on == 1);
                state[on] = Composite(button, backdrop);
            }
            button->setChecked(was);
        }
        const int outline = indicator.width() + indicator.height();
        const char* names[2] = {"unchecked", "checked"};
        for (int on = 0; on < 2; ++on) {
            const Difference box = Compare(state[on], backdrop, indicator);
            if (box.pixels < outline)
                Report(button, QString("%1 indicator is not drawn (%2 pixels stand out)").arg(names[on]).arg(box.pixels));
        }
        const Difference mark = Compare(state[0], state[1], indicator);
        if (mark.pixels < indicator.width() / 2 + 2)
            Report(button, QString("checked and unchecked look alike (%1 pixels differ)").arg(mark.pixels));
    }

    QWidget* m_window;
    QString m_windowName;
    // The window as shown now, taken once per visit.
    QImage m_shot;
};

// Every page of every tab widget, one after the other.
void VisitPages(QWidget* window, Checker& checker)
{
    checker.Visit();
    const QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
    for (QTabWidget* tab : tabs) {
        if (!tab->isVisibleTo(window))
            continue;
        const int was = tab->currentIndex();
        for (int i = 0; i < tab->count(); ++i) {
            if (i == was || !tab->isTabEnabled(i))
                continue;
            tab->setCurrentIndex(i);
            QCoreApplication::processEvents();
            checker.Visit();
        }
        tab->setCurrentIndex(was);
        QCoreApplication::processEvents();
    }
}

// The shown windows standing over `window`: those it opened, directly or
// through another window or a widget of its own.
QList<QWidget*> WindowsOver(QWidget* window)
{
    QList<QWidget*> over;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        for (QWidget* up = top->parentWidget(); up; up = up->window()->parentWidget())
            if (up->window() == window) {
                over << top;
                break;
            }
    }
    return over;
}

} // namespace

QStringList CoveredTexts(QWidget* window)
{
    QCoreApplication::processEvents();
    QStringList problems;
    const QList<QWidget*> over = WindowsOver(window);
    if (over.isEmpty())
        return problems;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || w->size().isEmpty())
            continue;
        TextProbe probe(w->size());
        w->render(&probe, QPoint(), QRegion(), QWidget::RenderFlags());
        const QPointF origin = w->mapToGlobal(QPoint(0, 0));
        for (const TextProbeEngine::Run& run : probe.runs()) {
            const QRectF ink = run.ink.translated(origin);
            for (QWidget* cover : over) {
                const QRectF hidden = ink & QRectF(cover->frameGeometry());
                if (hidden.isEmpty() || hidden == ink)
                    continue;
                // Less than half of it shows: a few letters beside the window.
                const qreal shown = 1 - (hidden.width() * hidden.height()) / (ink.width() * ink.height());
                problems << QString("%1: %2: \"%3\" %4 %5")
                                .arg(WindowName(window), NameOf(w), run.text,
                                     shown < 0.5 ? QString("peeks out beside") : QString("is cut by"),
                                     WindowName(cover));
            }
        }
    }
    return problems;
}

QStringList Problems(QWidget* window)
{
    QCoreApplication::processEvents();
    Checker checker(window);
    VisitPages(window, checker);
    checker.VisitMenus();
    return checker.problems;
}

QStringList ProblemsOfShownWindows()
{
    QStringList all;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            all << Problems(window);
    return all;
}

} // namespace LookCheck
