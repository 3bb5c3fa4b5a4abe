// The services every X11 and audio test relies on are really there.
#include <QWidget>
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>
extern "C" {
#include <libavcodec/avcodec.h>
}

TEST(Environment, XServerAnswers)
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    ASSERT_EQ(xcb_connection_has_error(c), 0) << "DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "");
    const xcb_setup_t* setup = xcb_get_setup(c);
    EXPECT_GT(xcb_setup_roots_iterator(setup).data->width_in_pixels, 0);
    xcb_disconnect(c);
}

TEST(Environment, PulseAudioRecords)
{
    pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
    int err = 0;
    pa_simple* s = pa_simple_new(nullptr, "zv-env-test", PA_STREAM_RECORD, nullptr, "probe", &format, nullptr, nullptr, &err);
    ASSERT_NE(s, nullptr) << pa_strerror(err);
    char buf[4410 * 4];
    EXPECT_EQ(pa_simple_read(s, buf, sizeof buf, &err), 0) << pa_strerror(err);
    pa_simple_free(s);
}

TEST(Environment, EncodersPresent)
{
    for (const char* name : {"libx264", "mjpeg", "aac"})
        EXPECT_NE(avcodec_find_encoder_by_name(name), nullptr) << name;
}

TEST(Environment, OffscreenWidgets)
{
    QWidget w;
    w.resize(10, 10);
    w.show();
    EXPECT_TRUE(w.isVisible());
}
