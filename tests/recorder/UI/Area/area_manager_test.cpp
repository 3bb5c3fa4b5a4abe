/*
 * Tests SelectAreaManager on a single 1920x1080 screen. They check which of its windows each area
 * mode shows, how the select mode turns the start-capture action off and on, which area operations
 * each mode refuses, and how resize, shift and adjust move the selected area. SetUp pins the
 * screen layout before it builds the manager. TearDown destroys the manager before it resets the
 * layout.
 */
#include "../../NullMainController.h"

#include "ApplicationController/ActionController.h"
#include "UI/Area/AreaScreens.h"
#include "UI/Area/HighlightAreaWindow.h"
#include "UI/Area/ModifyAreaWindow.h"
#include "UI/Area/SelectAreaManager.h"
#include "UI/Area/SelectAreaWindow.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Zolvex::Pindrel;
using Mode = SelectAreaManager::AreaMode;

namespace {

// Supplies a real ActionController, so the tests can read whether start capture is enabled while
// the manager changes modes.
class Controller : public ZvTest::NullMainController
{
public:
    ActionController& GetActionController() override { return actions; }
    // The test runs beside the program, so the bundle is found the same way.
    QString GetBundlePath() override { return QCoreApplication::applicationDirPath().section('/', 0, -3); }

    ActionController actions{nullptr};
};

class AreaManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The layout is pinned before the manager is built, and the resize cases below depend on
        // this screen's right edge at 1919 and bottom edge at 1079.
        AreaScreens::SetLayout({QRect(0, 0, 1920, 1080)}, 0);
        manager.reset(new SelectAreaManager(controller));
    }
    void TearDown() override
    {
        // The manager goes first, reversing SetUp, so it is never alive without a pinned layout.
        manager.reset();
        AreaScreens::ResetLayout();
    }

    // Which of selection, modification and highlight is up.
    std::string Shown() const
    {
        // Gives one character per window, in a fixed order, with '-' when that window is hidden;
        // "-M-" means only the modify window is up.
        std::string s;
        s += manager->GetSelectWindow()->isVisible() ? 'S' : '-';
        s += manager->GetModifyWindow()->isVisible() ? 'M' : '-';
        s += manager->GetHighlightWindow()->IsShown() ? 'H' : '-';
        return s;
    }

    Controller controller;
    std::unique_ptr<SelectAreaManager> manager;
};

// Only the start of what() is compared, so a message may carry more text after `text`. A normal
// return counts as a failure, and any other exception type escapes to GoogleTest.
void ExpectLogicError(const std::function<void()>& f, const std::string& text)
{
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, text.size()), text);
    }
}

} // namespace

TEST_F(AreaManagerTest, EachModeShowsItsOwnWindow)
{
    // The manager starts in Modify mode with nothing shown, and a mode change alone shows nothing
    // until SetVisible(true).
    EXPECT_EQ(manager->CurrentAreaMode(), Mode::Modify);
    EXPECT_EQ(Shown(), "---");
    manager->SetCurrentAreaMode(Mode::Select);
    EXPECT_EQ(Shown(), "---");
    // Start capture is disabled as soon as Select is entered, even while hidden, and is enabled
    // again once Modify replaces it.
    EXPECT_FALSE(controller.actions.IsStartCaptureEnabled());
    manager->SetVisible(true);
    EXPECT_EQ(Shown(), "S--");
    manager->SetCurrentAreaMode(Mode::Modify);
    EXPECT_EQ(Shown(), "-M-");
    EXPECT_TRUE(controller.actions.IsStartCaptureEnabled());

    manager->SetCurrentAreaMode(Mode::Prepare);
    EXPECT_EQ(Shown(), "--H");
    // The blink timer is the highlight window's QTimer child. It runs only in Recording and is
    // stopped in Prepare and Paused.
    QTimer* blink = manager->GetHighlightWindow()->findChild<QTimer*>();
    ASSERT_NE(blink, nullptr);
    EXPECT_FALSE(blink->isActive());
    manager->SetCurrentAreaMode(Mode::Recording);
    EXPECT_TRUE(blink->isActive());
    manager->SetCurrentAreaMode(Mode::Paused);
    EXPECT_FALSE(blink->isActive());
    EXPECT_EQ(Shown(), "--H");
    manager->SetVisible(false);
    EXPECT_EQ(Shown(), "---");
    EXPECT_FALSE(manager->IsVisible());
    // Once hidden, the manager stays hidden across a mode change.
    manager->SetCurrentAreaMode(Mode::Modify);
    EXPECT_EQ(Shown(), "---");
}

TEST_F(AreaManagerTest, TheSelectionGuardLastsExactlyWhileSelecting)
{
    manager->SetCurrentAreaMode(Mode::Select);
    // Entering Select a second time does not stack the guard: one exit, here the manager's
    // destruction, re-enables start capture.
    manager->SetCurrentAreaMode(Mode::Select);
    EXPECT_FALSE(controller.actions.IsStartCaptureEnabled());
    manager.reset();
    EXPECT_TRUE(controller.actions.IsStartCaptureEnabled());
}

TEST_F(AreaManagerTest, AreaOperationsRefuseModesWithoutAFittingWindow)
{
    // In Select, only reading the area is allowed; setting, shifting and mapping all throw with
    // the same message prefix.
    manager->SetCurrentAreaMode(Mode::Select);
    EXPECT_NO_THROW(manager->SelectedArea());
    const std::string unsupported = "Not supported operation for area window";
    ExpectLogicError([&] { manager->SetSelectedArea(QRect(0, 0, 100, 100)); }, unsupported);
    ExpectLogicError([&] { manager->ShiftArea(1, 0); }, unsupported);
    ExpectLogicError([&] { manager->MapFromGlobal(QPoint()); }, unsupported);
    manager->SetCurrentAreaMode(Mode::Recording);
    ExpectLogicError([&] { manager->SelectedArea(); }, unsupported);
    ExpectLogicError([&] { manager->SetVideoProvider(Provider()); }, unsupported);
    // A mode value cast from 7 makes reading fail with a different message, while setting the area
    // does not throw.
    manager->SetCurrentAreaMode(static_cast<Mode>(7));
    ExpectLogicError([&] { manager->SelectedArea(); }, "Invalidd area type");
    EXPECT_NO_THROW(manager->SetSelectedArea(QRect(0, 0, 100, 100)));
}

TEST_F(AreaManagerTest, ResizeKeepsTheTopLeftOrGrowsLeftwards)
{
    // In case 2, 1500+600 passes 1919, so the right edge stays at 1919 and the left becomes
    // 1919-600+1 = 1320. In case 3, 900+400 passes 1079, so the top becomes 1079-400+1 = 680.
    const struct
    {
        QRect start;
        QSize size;
        QRect expected;
    } cases[] = {
        {QRect(100, 100, 300, 200), QSize(640, 480), QRect(100, 100, 640, 480)},
        {QRect(1500, 100, 300, 200), QSize(600, 200), QRect(QPoint(1320, 100), QPoint(1919, 299))},
        {QRect(100, 900, 300, 100), QSize(300, 400), QRect(QPoint(100, 680), QPoint(399, 1079))},
        {QRect(100, 100, 300, 200), QSize(10, 200), QRect(100, 100, 300, 200)}, // too narrow: unchanged
    };
    for (const auto& c : cases) {
        manager->SetSelectedArea(c.start);
        // Each case first checks that the start area was accepted, so a refused SetSelectedArea
        // cannot pass as a refused resize.
        ASSERT_EQ(manager->SelectedArea(), c.start);
        manager->ResizeArea(c.size.width(), c.size.height());
        EXPECT_EQ(manager->SelectedArea(), c.expected) << c.size.width() << "x" << c.size.height();
    }
}

TEST_F(AreaManagerTest, ShiftAndAdjustMoveTheEdges)
{
    manager->SetSelectedArea(QRect(100, 100, 300, 200));
    manager->ShiftArea(10, -5);
    EXPECT_EQ(manager->SelectedArea(), QRect(110, 95, 300, 200));
    // The four values are added to left, top, right and bottom. From (110,95)-(409,294) that gives
    // (100,95)-(419,299), which is 320 by 205.
    manager->AdjustedArea(-10, 0, 10, 5);
    EXPECT_EQ(manager->SelectedArea(), QRect(100, 95, 320, 205));
    // 100-200 would put the left edge at -100, so the area stays as it was.
    manager->ShiftArea(-200, 0); // would leave the screen: refused
    EXPECT_EQ(manager->SelectedArea(), QRect(100, 95, 320, 205));
}
