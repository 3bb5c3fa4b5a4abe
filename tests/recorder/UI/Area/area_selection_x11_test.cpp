// The area windows on an X server of the test's own, driven through XTest.
#include "../../NullMainController.h"

#include "ApplicationController/ActionController.h"
#include "UI/Area/ModifyAreaWindow.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/Area/SelectAreaWindow.h"
#include "UI/Area/SelectionNotifications.h"

#include "PrivateXServer.h"
#include "XClient.h"

#include <Desktop/Desktop.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <vector>
#include "../../../support/qt_checks.h"

using namespace Zolvex::Pindrel;
using Mode = SelectAreaManager::AreaMode;

namespace {

// The bundle path is the executable's directory with its last two path components dropped.
class Controller : public ZvTest::NullMainController
{
public:
    ActionController& GetActionController() override { return actions; }
    QString GetBundlePath() override { return QCoreApplication::applicationDirPath().section('/', 0, -3); }
    ActionController actions{nullptr};
};

// Keeps only completed selections; the other notifications are ignored.
class Panel : public ISelectionAreaNotificationSubscriber
{
public:
    void OnSelectedAreaChanged(QRect) override {}
    void OnStartSelectedAreaChange(QPoint) override {}
    void OnStopSelectedAreaChange(QRect) override {}
    // Copies each selection that is reported, so a test can wait for the count to grow and then
    // inspect it.
    void OnAreaDidSelected(const Provider& provider) override { selected.push_back(provider); }
    std::vector<Provider> selected;
};

// A window of ours that counts the presses it receives.
class Target : public QWidget
{
public:
    // Counts presses that actually reach this window, so a test can tell whether the overlay let a
    // click through.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The X server and the QApplication are shared by every test in the suite. argc and argv live at
// namespace scope because QApplication needs them to stay valid for its whole lifetime.
std::unique_ptr<PrivateXServer> server;
std::unique_ptr<QApplication> app;
int argc = 1;
char arg0[] = "area_selection_x11_test";
char* argv[] = {arg0, nullptr};

class AreaSelectionX11 : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The platform is forced to xcb before QApplication is constructed, because Qt picks its
        // platform plugin during that construction.
        server = std::make_unique<PrivateXServer>(1280, 800);
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite()
    {
        // The application is destroyed before the server, the reverse of creation.
        app.reset();
        server.reset();
    }

    void SetUp() override
    {
        // Every test stops at once if the shared server failed to come up.
        ASSERT_TRUE(server->Ok());
        // Each test gets a fresh client connection, used to create windows and inject pointer and
        // key input.
        x = std::make_unique<XClient>();
        ASSERT_TRUE(x->Ok());
        manager = std::make_unique<SelectAreaManager>(controller);
        // Registered before any input, so selections land in panel.selected; TearDown unregisters
        // before destroying the manager.
        manager->RegisterNotificationSubscriber(&panel);
    }
    void TearDown() override
    {
        manager->UnregisterNotificationSubscriber(&panel);
        manager.reset();
        x.reset();
    }

    // A press and release of button 1 at p, with no movement between them.
    void Click(const QPoint& p)
    {
        x->MovePointer(p);
        x->Button(1, true);
        x->Button(1, false);
    }

    // Waits until the select window is both visible and exposed, so injected input reaches it
    // rather than whatever lies below.
    void StartSelecting()
    {
        manager->SetCurrentAreaMode(Mode::Select);
        manager->SetVisible(true);
        QTRY_VERIFY(manager->GetSelectWindow()->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(manager->GetSelectWindow()));
    }

    Controller controller;
    Panel panel;
    std::unique_ptr<SelectAreaManager> manager;
    std::unique_ptr<XClient> x;
};

} // namespace

TEST_F(AreaSelectionX11, DraggingDrawsTheCaptureAreaOfTheSizeItShows)
{
    StartSelecting();
    // Pressing at (100,120) and releasing at (600,520) should give 600-100 = 500 by 520-120 = 400,
    // with the cursor as the far edge.
    x->MovePointer(QPoint(100, 120));
    x->Button(1, true);
    x->MovePointer(QPoint(250, 200));
    x->MovePointer(QPoint(600, 520));
    QLabel* label = manager->GetSelectWindow()->findChild<QLabel*>("selectedAreaLabel");
    ASSERT_NE(label, nullptr);
    QTRY_COMPARE(label->text(), QString(" Left: 100  Top: 120  Width: 500  Height: 400 "));
    x->Button(1, false);
    // The selection is reported only after the button is released.
    QTRY_COMPARE(panel.selected.size(), size_t(1));
    EXPECT_EQ(panel.selected[0].type, DEVICE_TYPE_MONITOR);
    EXPECT_EQ(panel.selected[0].screenType, 3);
    EXPECT_EQ(panel.selected[0].rect, QRect(100, 120, 500, 400));
}

TEST_F(AreaSelectionX11, ClickingAWindowSelectsIt)
{
    const QRect rect(500, 300, 240, 160);
    // Title, class and pid are set on the new window, and the test later checks that the reported
    // name contains the title.
    const xcb_window_t w = x->CreateWindow(rect);
    x->SetTitle(w, "Target window", "Target window");
    x->SetClass(w, "target", "Target");
    x->SetPid(w, 1);
    StartSelecting();
    // (600,380) lies inside the window's 500..739 by 300..459 span.
    x->MovePointer(QPoint(600, 380));
    // The hover frame takes the window before the click.
    QTRY_COMPARE(manager->GetSelectWindow()->SelectedArea(), rect);
    x->Button(1, true);
    x->Button(1, false);
    QTRY_COMPARE(panel.selected.size(), size_t(1));
    EXPECT_EQ(panel.selected[0].rect, rect);
    EXPECT_NE(panel.selected[0].name.find("Target window"), std::string::npos);
    x->Destroy(w);
}

TEST_F(AreaSelectionX11, EscapeCancels)
{
    StartSelecting();
    // The keysym is turned into this server's keycode before the key is injected.
    const uint8_t escape = x->Keycode(XK_Escape);
    x->Key(escape, true);
    x->Key(escape, false);
    QTRY_COMPARE(panel.selected.size(), size_t(1));
    // A cancelled selection is still reported, but with DEVICE_TYPE_UNSPECIFIED as its type.
    EXPECT_EQ(panel.selected[0].type, DEVICE_TYPE_UNSPECIFIED);
}

TEST_F(AreaSelectionX11, ClicksOutsideTheFrameReachTheWindowBelow)
{
    // The target covers 600..899 by 400..599, clear of the area 100..399 by 100..299 set below.
    Target below;
    below.setGeometry(600, 400, 300, 200);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    // The manager is still in its default mode here, so the modify window is what appears.
    manager->SetSelectedArea(QRect(100, 100, 300, 200));
    manager->SetVisible(true);
    QVERIFY(QTest::qWaitForWindowExposed(manager->GetModifyWindow()));
    // Raised so the overlay sits above the target window, making a pass-through click meaningful.
    manager->Raise();

    Click(QPoint(700, 500));
    QTRY_COMPARE(below.presses, 1);

    // On the frame itself the overlay takes the press and resizes the area.
    x->MovePointer(QPoint(401, 200));
    // Pressing at x 401 just past the right edge 399 and releasing at 502 is a move of 101 pixels,
    // so the right edge becomes 399+101 = 500.
    x->Button(1, true);
    x->MovePointer(QPoint(451, 200));
    x->MovePointer(QPoint(502, 200));
    x->Button(1, false);
    QTRY_COMPARE(manager->SelectedArea(), QRect(QPoint(100, 100), QPoint(500, 299)));
    // The press on the frame was not passed through, so the target still counts one press.
    EXPECT_EQ(below.presses, 1);
}

TEST_F(AreaSelectionX11, HighlightFrameIsDrawnJustOutsideTheRecordedArea)
{
    Provider target;
    target.type = DEVICE_TYPE_MONITOR;
    // The area covers columns 100..499 and rows 50..349, so the outline is expected on columns 99
    // and 500 and rows 49 and 350.
    target.rect = QRect(QPoint(100, 50), QPoint(499, 349));
    // The area is hidden while the mode and provider change and shown only afterwards.
    manager->SetVisible(false);
    manager->SetCurrentAreaMode(Mode::Prepare);
    manager->SetCurrentVideoProvider(target);
    manager->SetVisible(true);
    // Reads one screen pixel by taking a 1x1 screenshot at p.
    auto colourAt = [](const QPoint& p) { return Desktop::Screenshot(QRect(p, QSize(1, 1))).pixelColor(0, 0); };
    const QColor red(255, 102, 51);
    // The outline, corners included, and nothing on the area's own edge.
    for (const QPoint& p : {QPoint(99, 49), QPoint(300, 49), QPoint(500, 350), QPoint(99, 200), QPoint(500, 200),
                            QPoint(300, 350)})
        QTRY_COMPARE(colourAt(p), red);
    // These checks are not retried, because the loop above has already waited until the outline
    // was drawn.
    for (const QPoint& p : {QPoint(100, 50), QPoint(499, 349), QPoint(300, 51)})
        EXPECT_NE(colourAt(p), red) << p.x() << "," << p.y();
    manager->SetCurrentAreaMode(Mode::Modify);
    manager->SetVisible(false);
    // Returning to Modify and hiding should remove the outline; the corner pixel is polled until
    // it is no longer red.
    QTRY_VERIFY(colourAt(QPoint(99, 49)) != red);
}

// The colour the screen shows at p once it is `wanted`, or after 5 s
// whatever it shows then. (QTRY_* cannot fail a GoogleTest test.)
QColor ColourOnceItIs(const QPoint& p, const QColor& wanted)
{
    QElapsedTimer t;
    t.start();
    QColor seen;
    // Polls every 50 ms and stops at the first match or once 5000 ms have passed.
    while ((seen = Desktop::Screenshot(QRect(p, QSize(1, 1))).pixelColor(0, 0)) != wanted && t.elapsed() < 5000)
        QTest::qWait(50);
    return seen;
}

TEST_F(AreaSelectionX11, TheWholeDesktopIsDimmedBeforeAnAreaIsChosen)
{
    // A white window of the user's, and the pointer over none.
    const QRect rect(600, 300, 200, 150);
    const xcb_window_t w = x->CreateWindow(rect, true);
    QImage white(rect.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    // The window is filled with white, so the dimming that comes later shows as one known grey.
    x->Paint(w, white);
    x->MovePointer(QPoint(1270, 790));
    // Pure white is confirmed before selection starts, so the grey seen afterwards can only come
    // from the dimming.
    ASSERT_EQ("#ffffff", ColourOnceItIs(rect.center(), Qt::white).name());

    StartSelecting();
    // Black at 95/255 over white.
    EXPECT_EQ("#a0a0a0", ColourOnceItIs(rect.center(), QColor(160, 160, 160)).name());
    x->Destroy(w);
}
