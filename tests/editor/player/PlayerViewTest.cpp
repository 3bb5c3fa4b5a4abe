/*
 * Checks that the player view shows page 0 with no streams, page 1 with audio only, page 2 with
 * video and page 3 ("Loading...") only after a wait of about a second. It also checks that double
 * click, Escape and a close event toggle full screen on the video output, that the padding colour
 * keeps its alpha only in the output, and that a detached frame is deleted after the view. Each
 * test edits one playback record through the owner's change chains, and the view reacts to those
 * changes. The destructor drops the view before it removes the playback from its owner.
 */
#include "PlayerSupport.h"

#include "application/player/PlayerView.h"
#include "application/player/PlayerViewForm.h"

#include <QPointer>
#include <QTest>

#include "../../support/qt_checks.h"

namespace {

class PlayerViewTest : public ViewHarness::ViewTest
{
protected:
    PlayerViewTest()
    {
        // Registers the playback with its owner, so that `change` can be called on it and its
        // edits reach the views that observe it.
        playbacks.doAdd(&playback, true);
        view.reset(new PlayerView());
        view->resize(400, 300);
    }
    ~PlayerViewTest() override
    {
        view.reset();
        // PagesFollowThePlaybackStreams removes the playback itself, so the removal is skipped
        // when the owner no longer knows it.
        if (playbacks.knows(&playback))
            playbacks.doRemove(&playback);
    }

    // The edits are made on the change chain; the tests expect the view to have reacted by the
    // time `edit` returns.
    void edit(const std::function<void(Playback::Object&)>& f)
    {
        auto chain = playbacks.change(&playback);
        f(*chain);
    }
    bool fullScreen() const { return view->videoOutput()->fullScreen; }

    Media::Video video;
    Media::Audio audio;
    Playback::Object playback;
    ViewHarness::DefaultOwner<Playback::Object> playbacks{"FakePlaybackController"};
    std::unique_ptr<PlayerView> view;
};

TEST_F(PlayerViewTest, PagesFollowThePlaybackStreams)
{
    EXPECT_EQ(view->currentPage(), 0);
    edit([&](Playback::Object& p) { p.video = &video; });
    view->setPlayback(&playback);
    EXPECT_EQ(view->videoOutput()->playback, &playback);
    EXPECT_EQ(view->currentPage(), 2);
    // Both streams change in one edit; audio alone gives page 1, and clearing audio as well
    // returns to page 0.
    edit([&](Playback::Object& p) {
        p.video = nullptr;
        p.audio = &audio;
    });
    EXPECT_EQ(view->currentPage(), 1);
    edit([&](Playback::Object& p) { p.audio = nullptr; });
    EXPECT_EQ(view->currentPage(), 0);

    edit([&](Playback::Object& p) { p.video = &video; });
    // Removing the record from its owner clears the view's playback, and the page drops to 0 even
    // though the record still names a video.
    playbacks.doRemove(&playback);
    EXPECT_EQ(view->playback(), nullptr);
    EXPECT_EQ(view->currentPage(), 0);
}

TEST_F(PlayerViewTest, ALongWaitShowsLoadingUntilItEnds)
{
    edit([&](Playback::Object& p) { p.video = &video; });
    view->setPlayback(&playback);
    QElapsedTimer waited;
    waited.start();
    edit([&](Playback::Object& p) { p.isWaiting = true; });
    EXPECT_EQ(view->currentPage(), 2);
    // The page stays 2 when the wait starts and turns to 3 within the 5 second limit; the elapsed
    // time, counted from before the wait was set, must be at least 990 ms.
    QTRY_COMPARE_WITH_TIMEOUT(view->currentPage(), 3, 5000);
    EXPECT_GE(waited.elapsed(), 990);
    EXPECT_EQ(view->form()->playerLoadingLabel->text(), QStringLiteral("Loading..."));
    edit([&](Playback::Object& p) { p.isWaiting = false; });
    EXPECT_EQ(view->currentPage(), 2);
}

TEST_F(PlayerViewTest, DoubleClickEscapeAndCloseToggleFullScreen)
{
    edit([&](Playback::Object& p) { p.video = &video; });
    view->setPlayback(&playback);
    QFrame* frame = view->form()->playerContainer;

    // The posted events are processed before the check, so any reaction to the Escape would
    // already show.
    QTest::keyClick(frame, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fullScreen()) << "Escape outside full screen does nothing";

    // In full screen the view falls back to page 0; when full screen ends, page 2 returns because
    // the playback still has video.
    QTest::mouseDClick(frame, Qt::LeftButton);
    QTRY_VERIFY(fullScreen());
    EXPECT_EQ(view->currentPage(), 0);
    QTest::mouseDClick(frame, Qt::LeftButton);
    QTRY_VERIFY(!fullScreen());
    EXPECT_EQ(view->currentPage(), 2);

    QTest::mouseDClick(frame, Qt::LeftButton);
    QTRY_VERIFY(fullScreen());
    QTest::keyClick(frame, Qt::Key_Escape);
    QTRY_VERIFY(!fullScreen());

    QTest::mouseDClick(frame, Qt::LeftButton);
    QTRY_VERIFY(fullScreen());
    // A close event sent straight to the frame also ends full screen, the same as Escape does.
    QCloseEvent close;
    QCoreApplication::sendEvent(frame, &close);
    QTRY_VERIFY(!fullScreen());
}

TEST_F(PlayerViewTest, PaddingKeepsAlphaInTheOutputAndReadsBackOpaque)
{
    // The output keeps the alpha of 128, while the view's getter gives back the same colour as
    // opaque.
    view->setPaddingColor(QColor(10, 20, 30, 128));
    EXPECT_EQ(qAlpha(view->videoOutput()->paddingColor), 128);
    EXPECT_EQ(view->paddingColor(), QColor(10, 20, 30));
}

TEST_F(PlayerViewTest, AFullScreenFrameIsDeletedWithTheView)
{
    QPointer<QFrame> frame = view->form()->playerContainer;
    frame->setParent(nullptr);  // as the device controller does for full screen
    view.reset();
    // The frame is no longer a child of the view, so the view's destruction does not delete it at
    // once; the QTRY waits for it to be deleted later from the event loop.
    ASSERT_FALSE(frame.isNull());
    QTRY_VERIFY(frame.isNull());
}

} // namespace
