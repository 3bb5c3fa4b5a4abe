/*
 * Checks the shipped sample assets. Each of the four stock tracks must open with libavformat, hold
 * an audio stream and last 5 to 30 seconds. The two transition previews must load at the same size
 * and differ. The workspace must offer all four tracks in name order, each with a two-line
 * tooltip.
 */
#include "ViewHarness.h"

#include "application/panels/WorkspaceWidget.h"
#include "application/panels/WorkspaceWidgetForm.h"

#include <QImage>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// EDITOR_SAMPLES_DIR is a compile-time path to the sample assets.
const QString samples = QStringLiteral(EDITOR_SAMPLES_DIR);

TEST(StockSamples, FourTracksOfSeveralSecondsWithSound)
{
    for (const char* name : {"Travel", "Adventure", "Romantic", "Mystic"}) {
        const QByteArray path = (samples + "/stock/music/" + name + ".mp3").toUtf8();
        AVFormatContext* context = nullptr;
        ASSERT_EQ(avformat_open_input(&context, path.constData(), nullptr, nullptr), 0) << path.constData();
        ASSERT_GE(avformat_find_stream_info(context, nullptr), 0);
        EXPECT_GE(av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0), 0);
        // FFmpeg gives the duration in AV_TIME_BASE units, so 5 * AV_TIME_BASE is five seconds.
        EXPECT_GE(context->duration, 5 * AV_TIME_BASE) << name;
        EXPECT_LE(context->duration, 30 * AV_TIME_BASE) << name;
        avformat_close_input(&context);
    }
}

TEST(StockSamples, TwoDifferentPreviewPictures)
{
    const QImage a(samples + "/transitionPreview1.png");
    const QImage b(samples + "/transitionPreview2.png");
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(a.size(), b.size());
    // A single pixel at (10, 10) serves as the test that the two pictures are not the same.
    EXPECT_NE(a.pixel(10, 10), b.pixel(10, 10));
}

class StockSamplesInWorkspace : public ViewHarness::ViewTest
{
};

TEST_F(StockSamplesInWorkspace, AllFourAreOfferedWithCredits)
{
    WorkspaceWidget widget;
    widget.loadAudioSamples(samples + "/stock/music/");
    ZComboBox* box = widget.form()->zolvexTracksCombobox;
    ASSERT_EQ(box->count(), 4);
    // By name, case-insensitive.
    const QStringList expected{"Adventure", "Mystic", "Romantic", "Travel"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box->itemText(i), expected[i]);
        // The tooltip, split on newlines, must give exactly two lines for each track.
        EXPECT_EQ(box->itemData(i, Qt::ToolTipRole).toString().split('\n').size(), 2) << i;
    }
}

} // namespace
