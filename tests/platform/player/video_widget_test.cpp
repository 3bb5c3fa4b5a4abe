// The video widget scales frames to its size, keeps their aspect and
// paints the rest in its background colour.
#include "synthetic_streams.h"

#include <Zolvex/Player/VideoPlaybackOpenglWidget.h>
#include <Zolvex/Player/VideoRendererProxy.h>

#include <QtTest/QtTest>
#include <gtest/gtest.h>
#include "../../support/qt_checks.h"

using namespace Zolvex;
using namespace Zolvex::Player;

namespace {

// A frame of one colour (BGRA bytes).
boost::intrusive_ptr<Proc::IDataVideo> Solid(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    // The stride comes from the frame's row length times four bytes, not from the width, so any
    // padding at the end of a row is stepped over.
    boost::intrusive_ptr<Proc::IDataVideo> f = Proc::DataVideoFF::Allocate(AV_PIX_FMT_BGRA, width, height, 1, 1);
    uint8_t* p = f->GetData();
    const int stride = f->GetRowLength() * 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p + y * stride + 4 * x;
            // Bytes go in B, G, R order with alpha at 255, so Solid(…, 0, 200, 0) reads back as
            // QColor(0, 200, 0).
            px[0] = b;
            px[1] = g;
            px[2] = r;
            px[3] = 255;
        }
    return f;
}

} // namespace

TEST(VideoWidget, PaintsTheFrameFittedWithBackgroundAround)
{
    VideoPlaybackOpenglWidget widget;
    widget.SetBackgroundColor(QColor(0, 0, 255));
    widget.resize(400, 100);
    widget.show();
    // Through a proxy, as the engine reaches it.
    boost::intrusive_ptr<VideoRendererProxy> proxy(new VideoRendererProxy);
    proxy->SetTargetRenderer(widget.GetRenderer());
    proxy->RenderFrame(Solid(200, 200, 0, 200, 0));
    // The frame goes through the proxy, so the picture may only appear once events are processed,
    // and QTRY_VERIFY keeps the event loop running while it retries.
    QTRY_VERIFY(!widget.GetCurrentPicture().isNull());
    // Fit keeps the aspect: the scale is min(400/200, 100/200) = 0.5, so the 200x200 frame becomes
    // 100x100 and is centred with 150 pixels of background on either side.
    EXPECT_EQ(widget.GetCurrentPicture().size(), QSize(100, 100));
    QImage shot;
    // The comma expression grabs a fresh image on each retry, so the check sees the widget after
    // it has painted.
    QTRY_VERIFY((shot = widget.grab().toImage(), shot.pixelColor(200, 50) == QColor(0, 200, 0)));
    // Pixels 10 and 390 lie in the 150-pixel margins, so they show the blue background.
    EXPECT_EQ(shot.pixelColor(10, 50), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(390, 50), QColor(0, 0, 255));

    proxy->Clear();
    QTRY_VERIFY(widget.GetCurrentPicture().isNull());
}

TEST(VideoWidget, StretchModeFillsTheWidget)
{
    VideoPlaybackOpenglWidget widget;
    widget.SetResizeMode(VideoPlaybackOpenglWidget::RESIZE_STRETCH);
    widget.resize(300, 100);
    widget.show();
    widget.GetRenderer()->RenderFrame(Solid(64, 64, 10, 20, 30));
    // Stretch ignores the aspect and scales 64x64 to the full 300x100; this is checked at once,
    // with no QTRY wait.
    EXPECT_EQ(widget.GetCurrentPicture().size(), QSize(300, 100));
    // The bytes b=10, g=20, r=30 read back as RGB(30, 20, 10).
    EXPECT_EQ(widget.GetCurrentPicture().pixelColor(5, 5), QColor(30, 20, 10));
}

TEST(VideoWidget, RendererOutlivingTheWidgetDropsFrames)
{
    boost::intrusive_ptr<IVideoRenderer> renderer;
    {
        VideoPlaybackOpenglWidget widget;
        renderer = widget.GetRenderer();
    }
    // The renderer is held past the widget's destruction; these calls must return without
    // crashing, and SUCCEED records the pass.
    renderer->RenderFrame(Solid(16, 16, 1, 2, 3));
    renderer->Clear();
    SUCCEED();
}
