/*
 * Drives the area windows directly, using synthetic events sent with QApplication::sendEvent,
 * which delivers each event before returning. The tests cover the notification publisher, the
 * highlight strips around a recorded area, the modify window's border, hit test, label and screen
 * patches, the select window's drag and Escape, and the modify window's limits on selecting,
 * moving and resizing. Each test pins its own screen layout through AreaScreens and resets it
 * afterwards.
 */
#include "UI/Area/AreaScreens.h"
#include "UI/Area/AreaWindow.h"
#include "UI/Area/HighlightAreaWindow.h"
#include "UI/Area/ModifyAreaWindow.h"
#include "UI/Area/SelectAreaWindow.h"
#include "UI/Area/SelectionNotifications.h"

#include <Zolvex/Exception>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;
using Place = AreaWindow::AreaPlace;

namespace {

// Appends every notification in order, so tests can count deliveries per kind and inspect their
// values.
class RecordingSubscriber : public ISelectionAreaNotificationSubscriber
{
public:
    void OnSelectedAreaChanged(QRect area) override { changed.push_back(area); }
    void OnStartSelectedAreaChange(QPoint point) override { starts.push_back(point); }
    void OnStopSelectedAreaChange(QRect area) override { stops.push_back(area); }
    void OnAreaDidSelected(const Provider& provider) override { selected.push_back(provider); }

    std::vector<QRect> changed;
    std::vector<QPoint> starts;
    std::vector<QRect> stops;
    std::vector<Provider> selected;
};

// Pins the screen layout for one test.
class Layout
{
public:
    // The destructor resets the layout, so it is restored even when an ASSERT leaves the test
    // early.
    Layout(const QVector<QRect>& screens, int primary = 0) { AreaScreens::SetLayout(screens, primary); }
    ~Layout() { AreaScreens::ResetLayout(); }
};

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The local position is derived from the global one through the widget's own mapping, so both
    // agree.
    QMouseEvent e(type, w->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Presses at `from`, moves with the left button held, and releases at the last path point, or at
// `from` when the path is empty.
void Drag(QWidget* w, const QPoint& from, const std::vector<QPoint>& path)
{
    SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (const QPoint& p : path)
        SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseButtonRelease, path.empty() ? from : path.back(), Qt::LeftButton, Qt::NoButton);
}

} // namespace

TEST(SelectionPublisher, DeliversOnceToEachSubscriberButTheSender)
{
    SelectedAreaNotificationPublisher publisher;
    RecordingSubscriber a, b;
    publisher.RegisterNotificationSubscriber(&a);
    // `a` is registered twice but still receives one start notification, so a duplicate
    // registration adds no second delivery.
    publisher.RegisterNotificationSubscriber(&a);
    publisher.RegisterNotificationSubscriber(&b);

    // The sender `a` gets no change notification of its own; a null sender excludes nobody.
    publisher.NotifySelectedAreaChanged(&a, QRect(1, 2, 30, 40));
    publisher.NotifyStartSelectedAreaChange(nullptr, QPoint(5, 6));
    EXPECT_TRUE(a.changed.empty());
    ASSERT_EQ(b.changed.size(), 1u);
    EXPECT_EQ(b.changed[0], QRect(1, 2, 30, 40));
    EXPECT_EQ(a.starts.size(), 1u);
    EXPECT_EQ(b.starts.size(), 1u);

    // After unregistering, `a` receives nothing, while `b` still gets the selection.
    publisher.UnregisterNotificationSubscriber(&a);
    Provider p;
    p.type = DEVICE_TYPE_MONITOR;
    publisher.NotifyAreaDidSelected(nullptr, p);
    EXPECT_TRUE(a.selected.empty());
    ASSERT_EQ(b.selected.size(), 1u);
    EXPECT_EQ(b.selected[0].type, DEVICE_TYPE_MONITOR);
}

TEST(SelectionPublisher, RefusesANullSubscriber)
{
    SelectedAreaNotificationPublisher publisher;
    // The first pass tries to register null and the second to unregister it; both must throw the
    // same description. FAIL() returns from the test, so the loop ends at the first call that does
    // not throw.
    for (int unregister = 0; unregister < 2; ++unregister) {
        try {
            if (unregister)
                publisher.UnregisterNotificationSubscriber(nullptr);
            else
                publisher.RegisterNotificationSubscriber(nullptr);
            FAIL() << "no exception";
        } catch (const Zolvex::Exception& e) {
            EXPECT_EQ(Zolvex::GetDescription(e), "Notification Subscriber handler is NULL!");
        }
    }
}

TEST(HighlightFrame, StripsLieJustOutsideTheRecordedArea)
{
    Layout layout({QRect(0, 0, 1920, 1080)});
    HighlightAreaWindow frame{boost::shared_ptr<ICaptureRectProvider>()};
    Provider area;
    area.type = DEVICE_TYPE_MONITOR;
    area.rect = QRect(QPoint(100, 50), QPoint(499, 349));
    frame.SetCurrentVideoProvider(area);
    // The strips are indexed 0 to 3 as left, bottom, right and top. The corners (99,49) and
    // (99,350) belong to the left strip, and (500,49) and (500,350) belong to the right strip.
    const QRect expected[] = {
        QRect(QPoint(99, 49), QPoint(99, 349)),   // left
        QRect(QPoint(99, 350), QPoint(500, 350)), // bottom
        QRect(QPoint(500, 49), QPoint(500, 349)), // right
        QRect(QPoint(99, 49), QPoint(499, 49)),   // top
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame.Strips()[i]->geometry(), expected[i]) << "strip " << i;
}

TEST(HighlightFrame, AStripCrossingScreensGetsOneCopyForTheSmallerPiece)
{
    // Two screens side by side; the top strip has 500 pixels on the left
    // screen and 300 on the right one.
    Layout layout({QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800)});
    HighlightAreaWindow frame{boost::shared_ptr<ICaptureRectProvider>()};
    Provider area;
    area.type = DEVICE_TYPE_MONITOR;
    // The top strip runs over columns 500..1299: 500 pixels on the left screen (500..999) and 300
    // on the right screen (1000..1299).
    area.rect = QRect(QPoint(501, 100), QPoint(1299, 400));
    frame.SetCurrentVideoProvider(area);
    frame.show();
    // Calling show a second time must not add more extra strips; the count below stays 2.
    frame.show();
    EXPECT_TRUE(frame.IsShown());
    // The top and bottom strips cross; the side strips do not.
    ASSERT_EQ(frame.ExtraStrips().size(), 2);
    for (const auto& extra : frame.ExtraStrips()) {
        EXPECT_EQ(extra->geometry().left(), 1000);
        EXPECT_TRUE(extra->isVisible());
    }
    // The main top strip keeps its full 1299-500+1 = 800 width; the extra strip is an added copy,
    // not a split.
    EXPECT_EQ(frame.Strips()[3]->geometry().width(), 800);
    frame.hide();
    EXPECT_FALSE(frame.IsShown());
    // Hiding removes the extra strips rather than only hiding them.
    EXPECT_TRUE(frame.ExtraStrips().isEmpty());
    EXPECT_FALSE(frame.Strips()[0]->isVisible());
}

TEST(HighlightFrame, BlinksWhileRecordingAndFreezesOnPause)
{
    Layout layout({QRect(0, 0, 1920, 1080)});
    HighlightAreaWindow frame{boost::shared_ptr<ICaptureRectProvider>()};
    Provider area;
    area.type = DEVICE_TYPE_MONITOR;
    area.rect = QRect(100, 100, 200, 200);
    frame.SetCurrentVideoProvider(area);
    frame.show();
    const QString red = "background-color:rgb(255,102,51)";
    const QString white = "background-color:rgb(255,255,255)";
    // The strips start red. Resume starts the blink, which reaches white within 3 s.
    EXPECT_EQ(frame.Strips()[0]->styleSheet(), red);
    frame.OnResume();
    QTRY_COMPARE_WITH_TIMEOUT(frame.Strips()[0]->styleSheet(), white, 3000);
    frame.OnPause();
    QTimer* blink = frame.findChild<QTimer*>();
    ASSERT_NE(blink, nullptr);
    // Pause stops the timer and leaves the strips in whatever colour they had, white here; the
    // next resume sets red at once.
    EXPECT_FALSE(blink->isActive());
    EXPECT_EQ(frame.Strips()[2]->styleSheet(), white);
    frame.OnResume();
    EXPECT_EQ(frame.Strips()[2]->styleSheet(), red);
}

TEST(AreaFrame, StrokeLiesAroundTheArea)
{
    Layout layout({QRect(0, 0, 800, 600)});
    ModifyAreaWindow window(boost::shared_ptr<ISelectedAreaNotificationPublisher>(new SelectedAreaNotificationPublisher),
                            nullptr);
    window.SetSelectedArea(QRect(QPoint(100, 50), QPoint(499, 349)), QString());
    // The border rectangle grows by 2 on each side, from (100,50)-(499,349) to (98,48)-(501,351).
    EXPECT_EQ(window.CorrectionForTheBorderWidth(window.SelectedArea()), QRect(QPoint(98, 48), QPoint(501, 351)));

    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QRgb border = QColor(59, 176, 187).rgb();
    // The 4-pixel pen covers columns 96–99 and 500–503, rows 46–49 and 350–353.
    const struct
    {
        QPoint p;
        bool painted;
    } cases[] = {{{95, 200}, false}, {{96, 200}, true},  {{99, 200}, true},  {{100, 200}, false},
                 {{499, 200}, false}, {{500, 200}, true}, {{503, 200}, true}, {{504, 200}, false},
                 {{300, 45}, false}, {{300, 46}, true},  {{300, 49}, true},  {{300, 50}, false},
                 {{300, 349}, false}, {{300, 350}, true}, {{300, 353}, true}, {{300, 354}, false}};
    // Each case checks one pixel on either side of a band's boundary. Painted pixels are compared
    // with their alpha forced to opaque, so only the colour counts; unpainted pixels must keep the
    // zero alpha they were filled with.
    for (const auto& c : cases) {
        const QRgb px = image.pixel(c.p);
        if (c.painted)
            EXPECT_EQ(px | 0xff000000u, border) << c.p.x() << "," << c.p.y();
        else
            EXPECT_EQ(qAlpha(px), 0) << c.p.x() << "," << c.p.y();
    }
}

TEST(AreaFrame, HitTestPrefersCornersOverEdges)
{
    Layout layout({QRect(0, 0, 800, 600)});
    ModifyAreaWindow window(boost::shared_ptr<ISelectedAreaNotificationPublisher>(new SelectedAreaNotificationPublisher),
                            nullptr);
    const int l = 100, t = 50, r = 499, b = 349;
    window.SetSelectedArea(QRect(QPoint(l, t), QPoint(r, b)), QString());
    const struct
    {
        QPoint p;
        Place place;
    } cases[] = {
        {{l + 2, t + 1}, Place::TopLeft},    {{l + 3, t + 1}, Place::Top},     {{l - 2, t - 2}, Place::TopLeft},
        {{r + 1, t}, Place::TopRight},       {{r, b + 2}, Place::BottomRight}, {{l, b}, Place::BottomLeft},
        {{300, b - 2}, Place::Bottom},       {{r - 2, 200}, Place::Right},     {{l + 2, 200}, Place::Left},
        {{300, 200}, Place::Inside},         {{l - 3, 200}, Place::Outside},   {{300, b + 3}, Place::Outside},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window.AreaForMousePosition(c.p), c.place) << c.p.x() << "," << c.p.y();
    // Top maps to the top-right corner and Left to the top-left one; Inside has no corner and gets
    // (-32000,-32000).
    EXPECT_EQ(window.CornerPointForPlace(Place::Top), QPoint(r, t));
    EXPECT_EQ(window.CornerPointForPlace(Place::Left), QPoint(l, t));
    EXPECT_EQ(window.CornerPointForPlace(Place::Inside), QPoint(-32000, -32000));
}

TEST(AreaFrame, LabelShowsPositionAndSizeAndAvoidsTheTopBand)
{
    Layout layout({QRect(0, 0, 800, 600)});
    ModifyAreaWindow window(boost::shared_ptr<ISelectedAreaNotificationPublisher>(new SelectedAreaNotificationPublisher),
                            nullptr);
    QLabel* label = window.findChild<QLabel*>("selectedAreaLabel");
    ASSERT_NE(label, nullptr);
    window.SetSelectedArea(QRect(200, 5, 300, 200), QString());
    // With top 5 there is no room above the area, so the label goes inside it at (204,21).
    EXPECT_EQ(label->text(), " Left: 200  Top: 5  Width: 300  Height: 200 ");
    EXPECT_EQ(label->pos(), QPoint(204, 21));

    window.SetSelectedArea(QRect(200, 300, 300, 200), QString());
    // With room above, the label sits 3 pixels above the area's top and starts at x 201.
    EXPECT_EQ(label->pos(), QPoint(201, 300 - label->height() - 3));

    QLabel* handle = window.findChild<QLabel*>("dragAreaLabel");
    ASSERT_NE(handle, nullptr);
    // The 32x32 drag handle is centred: 200+(300-32)/2 = 334 and 300+(200-32)/2 = 384.
    EXPECT_EQ(handle->geometry(), QRect(200 + (300 - 32) / 2, 300 + (200 - 32) / 2, 32, 32));
}

TEST(AreaFrame, ScreensChangePatchesOncePerChange)
{
    Layout layout({QRect(0, 0, 800, 600)});
    ModifyAreaWindow window(boost::shared_ptr<ISelectedAreaNotificationPublisher>(new SelectedAreaNotificationPublisher),
                            nullptr);
    EXPECT_TRUE(window.Patches().empty());
    int changes = 0;
    QObject::connect(&window, &AreaWindow::DesktopAreaChanged, [&] { ++changes; });
    // Adding a screen must emit one change and add one patch over exactly that screen. The desktop
    // becomes the union (0,0)-(1823,767), which is 1824 by 768.
    AreaScreens::SetLayout({QRect(0, 0, 800, 600), QRect(800, 0, 1024, 768)}, 0);
    QTRY_COMPARE(changes, 1);
    ASSERT_EQ(window.Patches().size(), 1u);
    EXPECT_EQ(window.Patches()[0]->geometry(), QRect(800, 0, 1024, 768));
    EXPECT_EQ(window.GetDesktopRect(), QRect(0, 0, 1824, 768));
    // Checking again by name through the meta-object system with an unchanged layout must not emit
    // a second change.
    QMetaObject::invokeMethod(&window, "CheckScreens");
    EXPECT_EQ(changes, 1);
}

// The cursor is the far edge of the area: a drag of 500 by 400 pixels gives
// a 500 x 400 area in every direction, and no side falls below 16.
TEST(SelectWindow, DragGivesTheSizeItShowsInEveryDirection)
{
    const struct
    {
        QPoint press;
        std::vector<QPoint> path;
        QRect area;
    } cases[] = {
        {{100, 100}, {{300, 200}, {600, 500}}, QRect(100, 100, 500, 400)},
        {{600, 500}, {{300, 200}, {100, 100}}, QRect(101, 101, 500, 400)},
        {{600, 100}, {{100, 500}}, QRect(101, 100, 500, 400)},
        {{100, 100}, {{105, 300}}, QRect(100, 100, 16, 200)},
        {{100, 100}, {{105, 300}, {95, 300}}, QRect(85, 100, 16, 200)},
        {{100, 100}, {{101, 101}}, QRect(100, 100, 16, 16)},
    };
    Layout layout({QRect(0, 0, 800, 600)});
    for (const auto& c : cases) {
        boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher(new SelectedAreaNotificationPublisher);
        RecordingSubscriber panel;
        publisher->RegisterNotificationSubscriber(&panel);
        SelectAreaWindow window(boost::shared_ptr<CaptureSourceProvidersController>(), publisher, nullptr);
        QLabel* label = window.findChild<QLabel*>("selectedAreaLabel");
        ASSERT_NE(label, nullptr);
        Drag(&window, c.press, c.path);

        EXPECT_EQ(window.SelectedArea(), c.area) << c.area.width() << "x" << c.area.height();
        EXPECT_EQ(label->text(), QString(" Left: %1  Top: %2  Width: %3  Height: %4 ")
                                     .arg(c.area.left())
                                     .arg(c.area.top())
                                     .arg(c.area.width())
                                     .arg(c.area.height()));
        // Each drag gives one start notification, one change per move and one selection on
        // release.
        ASSERT_EQ(panel.starts.size(), 1u);
        EXPECT_EQ(panel.changed.size(), c.path.size());
        ASSERT_EQ(panel.selected.size(), 1u);
        EXPECT_EQ(panel.selected[0].type, DEVICE_TYPE_MONITOR);
        EXPECT_EQ(panel.selected[0].screenType, 3);
        EXPECT_EQ(panel.selected[0].rect, c.area);
        publisher->UnregisterNotificationSubscriber(&panel);
    }
}

TEST(SelectWindow, EscapeCancels)
{
    Layout layout({QRect(0, 0, 800, 600)});
    boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher(new SelectedAreaNotificationPublisher);
    RecordingSubscriber panel;
    publisher->RegisterNotificationSubscriber(&panel);
    SelectAreaWindow window(boost::shared_ptr<CaptureSourceProvidersController>(), publisher, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    ASSERT_EQ(panel.selected.size(), 1u);
    // Escape alone, with no drag, still reports a selection, with DEVICE_TYPE_UNSPECIFIED as its
    // type.
    EXPECT_EQ(panel.selected[0].type, DEVICE_TYPE_UNSPECIFIED);
    publisher->UnregisterNotificationSubscriber(&panel);
}

class ModifyWindowTest : public ::testing::Test
{
protected:
    // Each test starts from a fresh publisher and window, with `area` accepted as the starting
    // selection.
    void Make(const QVector<QRect>& screens, const QRect& area)
    {
        AreaScreens::SetLayout(screens, 0);
        publisher.reset(new SelectedAreaNotificationPublisher);
        publisher->RegisterNotificationSubscriber(&panel);
        window.reset(new ModifyAreaWindow(publisher, nullptr));
        ASSERT_TRUE(window->SelectArea(area));
    }
    void TearDown() override
    {
        // The check covers tests that never called Make, where there is no publisher to unregister
        // from.
        if (publisher)
            publisher->UnregisterNotificationSubscriber(&panel);
        window.reset();
        AreaScreens::ResetLayout();
    }

    RecordingSubscriber panel;
    boost::shared_ptr<ISelectedAreaNotificationPublisher> publisher;
    std::unique_ptr<ModifyAreaWindow> window;
};

TEST_F(ModifyWindowTest, RefusesAreasOffTheScreensOrTooSmall)
{
    Make({QRect(0, 0, 1000, 800), QRect(1000, 100, 800, 600)}, QRect(10, 10, 100, 100));
    const struct
    {
        QRect area;
        bool ok;
    } cases[] = {
        {QRect(0, 0, 16, 16), true},       {QRect(0, 0, 15, 100), false},    {QRect(0, 0, 100, 15), false},
        {QRect(-1, 0, 100, 100), false},   {QRect(900, 200, 200, 100), true}, // across both screens
        {QRect(900, 50, 200, 100), false}, // partly in the gap above the right screen
        {QRect(0, 0, 1000, 800), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window->ItIsPossibleSelectArea(c.area), c.ok) << c.area.x() << "," << c.area.y();
    const size_t before = panel.changed.size();
    // A refused area leaves the previous selection in place and sends no change notification.
    EXPECT_FALSE(window->SelectArea(QRect(0, 0, 10, 10)));
    EXPECT_EQ(window->SelectedArea(), QRect(10, 10, 100, 100));
    EXPECT_EQ(panel.changed.size(), before);
}

TEST_F(ModifyWindowTest, MoveStopsAtTheScreenEdgeAndTheCursorMustComeBack)
{
    Make({QRect(0, 0, 1920, 1080)}, QRect(QPoint(1800, 100), QPoint(1899, 199)));
    // The press is at 1850 with the left edge at 1800. The left edge follows 1800 plus the
    // cursor's offset, capped at 1820 so the right edge stays at 1919: at 1900 that is 1850,
    // capped to 1820.
    SendMouse(window.get(), QEvent::MouseButtonPress, QPoint(1850, 150), Qt::LeftButton, Qt::LeftButton);
    SendMouse(window.get(), QEvent::MouseMove, QPoint(1900, 150), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window->SelectedArea(), QRect(QPoint(1820, 100), QPoint(1919, 199)));
    // The cursor stands 30 pixels beyond where the area stopped.
    SendMouse(window.get(), QEvent::MouseMove, QPoint(1880, 150), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window->SelectedArea().left(), 1820);
    SendMouse(window.get(), QEvent::MouseMove, QPoint(1860, 150), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window->SelectedArea().left(), 1810);
    SendMouse(window.get(), QEvent::MouseButtonRelease, QPoint(1860, 150), Qt::LeftButton, Qt::NoButton);
    // The release sends one stop notification, and it carries the final area.
    ASSERT_EQ(panel.stops.size(), 1u);
    EXPECT_EQ(panel.stops[0], window->SelectedArea());
}

TEST_F(ModifyWindowTest, ResizeByAnEdgeKeepsTheMinimumSide)
{
    Make({QRect(0, 0, 1920, 1080)}, QRect(QPoint(100, 100), QPoint(399, 299)));
    // Dragging the right edge to 109 would leave a width of 10, so the right edge stops at 100+15
    // = 115, keeping 16 pixels.
    Drag(window.get(), QPoint(399, 200), {QPoint(109, 200)});
    EXPECT_EQ(window->SelectedArea(), QRect(QPoint(100, 100), QPoint(115, 299)));
    // (108,100) is 8 pixels from the left corner, beyond the corner zone, so it takes the top
    // edge, which then moves to 80.
    Drag(window.get(), QPoint(108, 100), {QPoint(108, 80)});
    EXPECT_EQ(window->SelectedArea(), QRect(QPoint(100, 80), QPoint(115, 299)));
}

TEST_F(ModifyWindowTest, AWholeScreenAreaJumpsBetweenScreens)
{
    const QRect left(0, 0, 1000, 800), right(1000, 0, 1280, 1024);
    Make({left, right}, left);
    SendMouse(window.get(), QEvent::MouseButtonPress, QPoint(500, 400), Qt::LeftButton, Qt::LeftButton);
    // When the cursor crosses to the right screen, the area becomes that whole screen, 1280 by
    // 1024, instead of moving by the cursor's offset; it returns to the left screen the same way.
    SendMouse(window.get(), QEvent::MouseMove, QPoint(1200, 400), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window->SelectedArea(), right);
    SendMouse(window.get(), QEvent::MouseMove, QPoint(600, 400), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(window->SelectedArea(), left);
    SendMouse(window.get(), QEvent::MouseButtonRelease, QPoint(600, 400), Qt::LeftButton, Qt::NoButton);
}

TEST_F(ModifyWindowTest, FollowsAreasOthersPublish)
{
    Make({QRect(0, 0, 1920, 1080)}, QRect(10, 10, 100, 100));
    // The panel is the sender, but the window is a different subscriber, so it still receives the
    // area and adopts it.
    publisher->NotifySelectedAreaChanged(&panel, QRect(300, 200, 640, 480));
    EXPECT_EQ(window->SelectedArea(), QRect(300, 200, 640, 480));
}
