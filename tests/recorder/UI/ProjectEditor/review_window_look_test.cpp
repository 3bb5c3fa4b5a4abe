// The review window on a real X server with a recording loaded: the first
// frame is on screen above the transport bar and the convert panel.
#include "ReviewWindowFixture.h"

#include "UI/ProjectEditor/PlayerWidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <set>
#include "../../../support/qt_checks.h"

using namespace ReviewTest;

// libxkbcommon-x11 strndup()s a field that is not zero-terminated; the copy
// is bounded, but the sanitizer's strndup check reads on.
extern "C" const char* __asan_default_options()
{
    return "intercept_strndup=0";
}

TEST_F(ReviewFixture, LoadedRecordingShowsItsPictureAndThePanel)
{
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    window->move(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWidget* player = window->GetPlayerWidget();
    const QRect area(player->mapToGlobal(QPoint(0, 0)), player->size());
    // Wait for a picture with some variety in it: the first frame drawn.
    QImage shot;
    auto colours = [&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        std::set<QRgb> seen;
        for (int y = area.top(); y < area.bottom(); y += 8)
            for (int x = area.left(); x < area.right(); x += 8)
                seen.insert(shot.pixel(x, y));
        return seen.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(colours() > 8, 20000);
    if (qEnvironmentVariableIsSet("ZV_SCREENSHOT"))
        shot.copy(window->frameGeometry()).save(qEnvironmentVariable("ZV_SCREENSHOT"));
    EXPECT_TRUE(Form().convertButton->isVisible());
    EXPECT_TRUE(Form().presetComboBox->isVisible());
    EXPECT_EQ(window->windowTitle(), "PindrelProject3.zpnproj");
}
