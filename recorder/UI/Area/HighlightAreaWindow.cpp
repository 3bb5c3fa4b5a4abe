/*
 * Frames a monitor or window rectangle with four separate borderless top-level strips, one per
 * side, and blinks them between RED_COLOR and white. SetCurrentVideoProvider computes the frame
 * rectangle and places the strips, and show() adds extra strips where a side crosses screens and
 * then colours them. OnResume starts a 40 ms timer whose ticks toggle the colour, and OnPause
 * stops it. The AlwaysOnTop base reads flags from strip 0 and writes them to every strip.
 */
#include "UI/Area/HighlightAreaWindow.h"

#include "Settings/Capture/CaptureWindowRectProvider.h"
#include "UI/Area/AreaScreens.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

namespace {

const QColor RED_COLOR(255, 102, 51, 255);
const Qt::WindowFlags WINDOW_FLAGS =
    Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint;

boost::shared_ptr<QWidget> NewStrip()
{
    boost::shared_ptr<QWidget> strip(new QWidget(nullptr));
    strip->setWindowFlags(WINDOW_FLAGS);
    strip->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setObjectName("HighlightAreaStrip");
    return strip;
}

} // namespace

HighlightAreaWindow::HighlightAreaWindow(boost::shared_ptr<ICaptureRectProvider> provider)
    : QObject(nullptr),
      AlwaysOnTop([this] { return windowFlags(); }, [this](Qt::WindowFlags f) { setWindowFlags(f); }),
      m_provider(provider),
      m_timer(nullptr),
      m_ticks(0),
      m_shown(false)
{
    // Per SetWidgetsGeometry, indices 0 to 3 are the left, bottom, right and top strips.
    for (int i = 0; i < 4; ++i)
        m_strips.append(NewStrip());
    m_timer = new QTimer(this);
    connect(m_timer, SIGNAL(timeout()), this, SLOT(OnTimerEvent()));
}

HighlightAreaWindow::~HighlightAreaWindow()
{
    m_timer->stop();
    m_provider.reset();
    m_extraStrips.clear();
    m_strips.clear();
}

Qt::WindowFlags HighlightAreaWindow::windowFlags() const
{
    // Strip 0 stands for all the strips, and the m_strips vector must not be empty here.
    return m_strips[0]->windowFlags();
}

void HighlightAreaWindow::setWindowFlags(Qt::WindowFlags flags)
{
    for (const auto& s : m_strips)
        s->setWindowFlags(flags);
    for (const auto& s : m_extraStrips)
        s->setWindowFlags(flags);
}

void HighlightAreaWindow::SetCurrentVideoProvider(const Provider& provider)
{
    QRect rect;
    if (provider.type == DEVICE_TYPE_MONITOR) {
        rect = provider.rect;
        m_provider.reset();
    } else {
        m_provider.reset(new CaptureWindowRectProvider(provider.id));
        rect = m_provider->GetCaptureRect();
    }
    // Take the monitor (0,0,1920,1080), whose right is 1919 and bottom 1079. After this step, the
    // left strip sits at x -1, the top strip at y -1, the right at x 1920 and the bottom at y
    // 1080, all just outside the rectangle.
    rect.setTop(rect.top() - 1);
    rect.setLeft(rect.left() - 1);
    m_frameRect = rect;
    SetWidgetsGeometry();
}

void HighlightAreaWindow::SetWidgetsGeometry()
{
    const int l = m_frameRect.left(), t = m_frameRect.top();
    const int r = m_frameRect.right(), b = m_frameRect.bottom();
    m_strips[0]->setGeometry(QRect(QPoint(l, t), QPoint(l, b)));
    m_strips[1]->setGeometry(QRect(QPoint(l, b + 1), QPoint(r + 1, b + 1)));
    m_strips[2]->setGeometry(QRect(QPoint(r + 1, t), QPoint(r + 1, b)));
    m_strips[3]->setGeometry(QRect(QPoint(l, t), QPoint(r, t)));
}

void HighlightAreaWindow::SetWidgetsColor(QColor color)
{
    int red = 0, green = 0, blue = 0;
    color.getRgb(&red, &green, &blue);
    const QString sheet = QString("background-color:rgb(%1,%2,%3)").arg(red).arg(green).arg(blue);
    for (const auto& s : m_strips)
        s->setStyleSheet(sheet);
    for (const auto& s : m_extraStrips)
        s->setStyleSheet(sheet);
}

void HighlightAreaWindow::show()
{
    m_extraStrips.clear();
    const QVector<QRect> screens = AreaScreens::Geometries();
    for (const auto& strip : m_strips) {
        QVector<QRect> pieces;
        for (const QRect& screen : screens) {
            // Each strip is cut by every screen, with empty pieces dropped.
            const QRect piece = screen.intersected(strip->geometry());
            if (!piece.isNull() && !piece.isEmpty())
                pieces.append(piece);
        }
        // Sorting by area, largest first and stable for ties, picks which piece the strip itself
        // stands for.
        std::stable_sort(pieces.begin(), pieces.end(), [](const QRect& a, const QRect& b) {
            return a.width() * a.height() > b.width() * b.height();
        });
        // The strip keeps its full geometry, and each piece after the largest gets its own extra
        // strip. A top strip spanning screens 1920 and 1280 wide gets one extra for the 1280
        // piece.
        for (int i = 1; i < pieces.size(); ++i) {
            boost::shared_ptr<QWidget> extra = NewStrip();
            extra->setGeometry(pieces[i]);
            m_extraStrips.append(extra);
            extra->show();
        }
        strip->show();
    }
    // Colouring comes after the extras exist, so they get the colour too.
    SetWidgetsColor(RED_COLOR);
    m_shown = true;
}

void HighlightAreaWindow::hide()
{
    for (const auto& s : m_strips)
        s->hide();
    // Extra strips are rebuilt on each show, so they are simply dropped here.
    m_extraStrips.clear();
    m_shown = false;
}

void HighlightAreaWindow::OnPause()
{
    m_timer->stop();
}

void HighlightAreaWindow::OnResume()
{
    // Restarts the blink from red with a fresh tick count.
    m_ticks = 0;
    m_color = RED_COLOR;
    SetWidgetsColor(m_color);
    m_timer->start(40);
}

void HighlightAreaWindow::OnTimerEvent()
{
    // No blinking while the strips are hidden.
    if (!m_strips[0]->isVisible())
        return;
    // 25 ticks of 40 ms make one second per colour.
    if (++m_ticks % 25 != 0)
        return;
    m_color = m_color == RED_COLOR ? QColor(Qt::white) : RED_COLOR;
    SetWidgetsColor(m_color);
}

} // namespace Pindrel
} // namespace Zolvex
