// The services every X11 and audio test relies on are really there.
#include <QFileInfo>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>
extern "C" {
#include <libavcodec/avcodec.h>
}

TEST(Environment, XServerAnswers)
{
    int screen = 0;
    // A null display name makes xcb read DISPLAY. xcb_connect returns a connection object even
    // when it fails, which is why the error is queried; the message shows which display was tried.
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    ASSERT_EQ(xcb_connection_has_error(c), 0) << "DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "");
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The first screen must report a width greater than zero.
    EXPECT_GT(xcb_setup_roots_iterator(setup).data->width_in_pixels, 0);
    xcb_disconnect(c);
}

TEST(Environment, PulseAudioRecords)
{
    // Signed 16-bit little-endian stereo at 44100 Hz is 4 bytes a frame, so the buffer holds 4410
    // frames, a tenth of a second; pa_simple_read blocks until it is full.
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
    // A missing encoder is reported by its name.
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

// The folders this process was started with, as the kernel kept them.
static std::map<std::string, std::string> StartEnvironment()
{
    std::map<std::string, std::string> values;
    // /proc/self/environ holds the environment as it was at exec, as NUL-separated entries, so
    // later setenv calls do not show here. Each entry is split at its first '='.
    std::ifstream in("/proc/self/environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry.find('=') != std::string::npos)
            values[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
    return values;
}

TEST(Environment, EachTestProcessHasFoldersOfItsOwn)
{
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};
    const std::map<std::string, std::string> started = StartEnvironment();
    const std::string home = qgetenv("HOME").toStdString();
    ASSERT_FALSE(home.empty());
    // A program the test starts sees the same folders.
    QProcess env;
    env.start("/usr/bin/env", QStringList());
    ASSERT_TRUE(env.waitForFinished(10000));
    const QStringList childLines = QString::fromLocal8Bit(env.readAllStandardOutput()).split('\n');
    for (const char* name : names) {
        const std::string value = qgetenv(name).toStdString();
        SCOPED_TRACE(name);
        ASSERT_FALSE(value.empty());
        // The next check requires each path to begin with the folder that holds HOME, so all of
        // these sit beside HOME in one folder.
        EXPECT_TRUE(QFileInfo(QString::fromStdString(value)).isDir());
        // All beside each other in one folder made for this process, none
        // the folder it was started with.
        EXPECT_EQ(QFileInfo(QString::fromStdString(value)).absoluteFilePath().indexOf(
                      QFileInfo(QString::fromStdString(home)).absolutePath()),
                  0);
        // The value must differ from the start value; a name absent at start was set by the
        // process itself.
        const auto before = started.find(name);
        if (before != started.end())
            EXPECT_NE(before->second, value);
        EXPECT_TRUE(childLines.contains(QString("%1=%2").arg(name, QString::fromStdString(value))));
    }
    struct stat st;
    // The runtime folder must be owned by this user with mode 0700 exactly.
    ASSERT_EQ(::stat(qgetenv("XDG_RUNTIME_DIR").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // Neither variable may be set in this process or passed on to the child.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"}) {
        EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name << " leads to the user's desktop";
        EXPECT_FALSE(childLines.filter(QString(name) + "=").size()) << name;
    }
}
