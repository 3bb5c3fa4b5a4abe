// Monitor lists and pointer clamping on an X server of the test's own.
#include "Platforms/X11/CaptureSource/MacPindrelSource.h"
#include "Platforms/X11/Utils/PlatformUtils.h"

#include "PrivateXServer.h"
#include "XClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Zolvex::Pindrel;

namespace {

// One private server shared by all tests of the suite: made once in SetUpTestSuite at 2560 by 1080
// and destroyed in TearDownTestSuite.
std::unique_ptr<PrivateXServer> server;

class PlatformPrivateServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateXServer>(2560, 1080); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // A server that failed to start fails each test here, with the message, instead of
        // breaking the suite set-up.
        ASSERT_TRUE(server && server->Ok()) << "Xvfb did not start";
        x = std::make_unique<XClient>();
        ASSERT_TRUE(x->Ok());
    }

    std::unique_ptr<XClient> x;
};

// 21 monitors are declared and 20 are listed. The primary, M3 at x 360, comes first with its
// rectangle moved to the origin, and the others move by the same -360, so M0 at x 0 lands at -360.
TEST_F(PlatformPrivateServerTest, AtMostTwentyMonitorsAreListed)
{
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(x->SetMonitor("M" + std::to_string(i), QRect(i * 120, 0, 120, 1080), i == 3, false));
    const Provider::List list = MacPindrelSource::GetAvaliableMonitors();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[0].name, "M3");
    EXPECT_EQ(list[0].rect, QRect(0, 0, 120, 1080));
    EXPECT_EQ(list[1].rect.topLeft(), QPoint(-360, 0));
}

// Positions come back relative to the primary's corner (1200, 0). At x 1050 the left screen (last
// column 999) is nearer than 1200, giving 999 - 1200 = -201. At x 1150 the right screen is nearer,
// giving 0. At (1300, 40) the point is inside: 100, 40.
TEST_F(PlatformPrivateServerTest, PointerBetweenScreensIsMovedOntoTheNearerOne)
{
    // A gap of 200 pixels between the screens; the primary on the right.
    ASSERT_TRUE(x->SetMonitor("LEFT", QRect(0, 0, 1000, 1080), false, true));
    ASSERT_TRUE(x->SetMonitor("RIGHT", QRect(1200, 0, 1360, 1080), true, false));

    x->MovePointer(QPoint(1050, 500));
    EXPECT_EQ(MacCursorPosition(), QPoint(-201, 500));
    x->MovePointer(QPoint(1150, 500));
    EXPECT_EQ(MacCursorPosition(), QPoint(0, 500));
    x->MovePointer(QPoint(1300, 40));
    EXPECT_EQ(MacCursorPosition(), QPoint(100, 40));
}

} // namespace
