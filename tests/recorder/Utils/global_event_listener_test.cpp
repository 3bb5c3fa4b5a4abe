// The system-wide click and key listener against an X server of its own,
// fed through XTest.
#include "Utils/GlobalEventListener.h"

#include "PrivateXServer.h"
#include "XClient.h"

#include <Desktop/InputMonitor.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using Zolvex::Util::GlobalEventListener;
using Zolvex::Util::SteadyTime;

namespace {

std::atomic<long long> fakeNs{5000000000};
long long FakeNow()
{
    return fakeNs.load();
}

// Runs the event loop until the condition holds; false after three seconds.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 3000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct Seen
{
    QEvent::Type type;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    QPoint position;
    int key = 0;
    QString text;
    Qt::KeyboardModifiers modifiers;
    long long ns = 0;
};

class RecordingListener : public GlobalEventListener
{
public:
    void OnMousePressed(QMouseEvent* e, const SteadyTime& t) override { Mouse(e, t); }
    void OnMouseReleased(QMouseEvent* e, const SteadyTime& t) override { Mouse(e, t); }
    void OnKeyPressed(QKeyEvent* e, const SteadyTime& t) override { Key(e, t); }
    void OnKeyReleased(QKeyEvent* e, const SteadyTime& t) override { Key(e, t); }

    Desktop::InputMonitor* InputMonitor() const { return Monitor(); }
    void Stop() { StopListening(); }

    std::vector<Seen> seen;

private:
    void Mouse(QMouseEvent* e, const SteadyTime& t)
    {
        Seen s{e->type()};
        s.button = e->button();
        s.buttons = e->buttons();
        s.position = e->pos();
        s.modifiers = e->modifiers();
        s.ns = (t - SteadyTime::FromNanoseconds(0)).Microseconds() * 1000;
        seen.push_back(s);
    }
    void Key(QKeyEvent* e, const SteadyTime& t)
    {
        Seen s{e->type()};
        s.key = e->key();
        s.text = e->text();
        s.modifiers = e->modifiers();
        s.ns = (t - SteadyTime::FromNanoseconds(0)).Microseconds() * 1000;
        seen.push_back(s);
    }
};

std::unique_ptr<PrivateXServer> server;

class EventListenerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<PrivateXServer>(1280, 800); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(server && server->Ok()) << "Xvfb did not start";
        x = std::make_unique<XClient>();
        ASSERT_TRUE(x->Ok());
        SteadyTime::SetClock(&FakeNow);
        listener = std::make_unique<RecordingListener>();
        ASSERT_TRUE(listener->InputMonitor()->Listening());
    }
    void TearDown() override
    {
        listener.reset();
        SteadyTime::SetClock(nullptr);
    }

    void Key(uint32_t keysym, bool press)
    {
        const uint8_t code = x->Keycode(keysym);
        ASSERT_NE(code, 0) << std::hex << keysym;
        x->Key(code, press);
    }

    // Lets the events injected so far arrive, at the given fake time.
    bool Deliver(size_t count, long long atNs)
    {
        fakeNs = atNs;
        return WaitFor([&] { return listener->seen.size() >= count; });
    }

    std::unique_ptr<XClient> x;
    std::unique_ptr<RecordingListener> listener;
};

TEST_F(EventListenerTest, ReportsButtonsWithPositionAndSteadyTime)
{
    x->MovePointer(QPoint(321, 234));
    x->Button(1, true);
    ASSERT_TRUE(Deliver(1, 7000000000));
    x->Button(1, false);
    x->Button(2, true);
    x->Button(2, false);
    x->Button(3, true);
    x->Button(3, false);
    // Wheel steps are no clicks; extra buttons count as middle.
    x->Button(4, true);
    x->Button(4, false);
    x->Button(8, true);
    ASSERT_TRUE(Deliver(7, 7250000000));
    QCoreApplication::processEvents();
    ASSERT_EQ(listener->seen.size(), 7u);

    const auto& s = listener->seen;
    EXPECT_EQ(s[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(s[0].button, Qt::LeftButton);
    EXPECT_EQ(s[0].buttons, Qt::MouseButtons(Qt::LeftButton));
    EXPECT_EQ(s[0].position, QPoint(321, 234));
    EXPECT_EQ(s[0].ns, 7000000000);
    EXPECT_EQ(s[0].modifiers, Qt::NoModifier);
    EXPECT_EQ(s[1].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(s[1].button, Qt::LeftButton);
    EXPECT_EQ(s[1].ns, 7250000000);
    EXPECT_EQ(s[2].type, QEvent::MouseButtonPress);
    EXPECT_EQ(s[2].button, Qt::MiddleButton);
    EXPECT_EQ(s[3].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(s[3].button, Qt::MiddleButton);
    EXPECT_EQ(s[4].button, Qt::RightButton);
    EXPECT_EQ(s[5].button, Qt::RightButton);
    EXPECT_EQ(s[6].type, QEvent::MouseButtonPress);
    EXPECT_EQ(s[6].button, Qt::MiddleButton);
    x->Button(8, false);
}

TEST_F(EventListenerTest, ReportsKeysWithModifiersButNotModifierKeysAlone)
{
    Key(0xffe3, true); // Control_L
    Key(0xffe1, true); // Shift_L
    Key('a', true);
    Key('a', false);
    Key(0xffe1, false);
    Key(0xffe3, false);
    ASSERT_TRUE(Deliver(2, 9000000000));
    Key(0xffe9, true); // Alt_L
    x->Button(1, true);
    x->Button(1, false);
    Key(0xffe9, false);
    Key('1', true);
    Key('1', false);
    ASSERT_TRUE(Deliver(6, 9100000000));
    QCoreApplication::processEvents();
    const auto& s = listener->seen;
    ASSERT_EQ(s.size(), 6u);

    EXPECT_EQ(s[0].type, QEvent::KeyPress);
    EXPECT_EQ(s[0].key, Qt::Key_A);
    EXPECT_EQ(s[0].modifiers, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s[0].text, "A");
    EXPECT_EQ(s[0].ns, 9000000000);
    EXPECT_EQ(s[1].type, QEvent::KeyRelease);
    EXPECT_EQ(s[1].key, Qt::Key_A);
    EXPECT_EQ(s[1].modifiers, Qt::ControlModifier | Qt::ShiftModifier);
    // A click carries the modifiers held.
    EXPECT_EQ(s[2].type, QEvent::MouseButtonPress);
    EXPECT_EQ(s[2].modifiers, Qt::AltModifier);
    // Modifiers let go are gone.
    EXPECT_EQ(s[4].type, QEvent::KeyPress);
    EXPECT_EQ(s[4].key, Qt::Key_1);
    EXPECT_EQ(s[4].text, "1");
    EXPECT_EQ(s[4].modifiers, Qt::NoModifier);
    EXPECT_EQ(s[5].ns, 9100000000);
}

TEST_F(EventListenerTest, KeysWithoutAQtKeyArriveAsUnknownWithTheirText)
{
    // The server's map has keys that Qt has no name for.
    uint32_t unknownKeysym = 0;
    for (uint32_t ks : {0x1008ff1du /* XF86Calculator */, 0x1008ff2fu /* XF86Sleep */, 0x1008ff26u /* XF86Back */})
        if (x->Keycode(ks) && GlobalEventListener::QtKeyForKeysym(ks) == Qt::Key_unknown) {
            unknownKeysym = ks;
            break;
        }
    ASSERT_NE(unknownKeysym, 0u);
    Key(unknownKeysym, true);
    Key(unknownKeysym, false);
    // The server's map may not have é; then only two events come.
    const bool hasEacute = x->Keycode(0xe9) != 0;
    if (hasEacute) {
        Key(0xe9, true); // typed text beyond ASCII
        Key(0xe9, false);
    }
    ASSERT_TRUE(Deliver(hasEacute ? 4 : 2, 1));
    EXPECT_EQ(listener->seen[0].key, Qt::Key_unknown);
    EXPECT_EQ(listener->seen[0].type, QEvent::KeyPress);
    if (hasEacute) {
        EXPECT_EQ(listener->seen[2].key, Qt::Key_Eacute);
        EXPECT_EQ(listener->seen[2].text, QString::fromUtf8("\xc3\xa9"));
    }
}

TEST_F(EventListenerTest, KeypadKeysArriveAsTheDigitsTheyBear)
{
    const uint8_t kp1 = x->Keycode(0xff9c); // KP_End, with KP_1 on its second level
    ASSERT_NE(kp1, 0);
    x->Key(kp1, true);
    x->Key(kp1, false);
    Key(0xff8d, true); // KP_Enter
    Key(0xff8d, false);
    ASSERT_TRUE(Deliver(4, 1));
    EXPECT_EQ(listener->seen[0].key, Qt::Key_1);
    EXPECT_EQ(listener->seen[2].key, Qt::Key_Enter);
}

TEST_F(EventListenerTest, ListensAgainAfterTheConnectionBroke)
{
    listener->InputMonitor()->BreakConnectionForTesting();
    // Clicks made while the connection is down are lost; keep clicking
    // until the listener hears again.
    QElapsedTimer timer;
    timer.start();
    while (listener->seen.empty() && timer.elapsed() < 3000) {
        x->Button(2, true);
        x->Button(2, false);
        QElapsedTimer round;
        round.start();
        while (listener->seen.empty() && round.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_FALSE(listener->seen.empty());
    EXPECT_TRUE(listener->InputMonitor()->Listening());
    EXPECT_EQ(listener->seen[0].button, Qt::MiddleButton);
}

TEST_F(EventListenerTest, ListenersStoppedOnAnotherThreadHearNothingMore)
{
    x->Button(1, true);
    ASSERT_TRUE(Deliver(1, 1));
    // Events already on their way must not reach a stopped listener.
    x->Button(1, false);
    x->Button(3, true);
    x->Button(3, false);
    std::thread([&] { listener->Stop(); }).join();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(listener->seen.size(), 1u);
    EXPECT_TRUE(GlobalEventListener::CheckRightsToCatchKeyboard());
}

TEST(EventListenerWithoutServer, StaysSilent)
{
    const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ":4095", 1);
    {
        RecordingListener listener;
        EXPECT_FALSE(listener.InputMonitor()->Listening());
        EXPECT_FALSE(GlobalEventListener::CheckRightsToCatchKeyboard());
        QCoreApplication::processEvents();
        EXPECT_TRUE(listener.seen.empty());
    }
    setenv("DISPLAY", previous.c_str(), 1);
}

struct KeyCase
{
    uint32_t keysym;
    int key;
};

TEST(KeyTable, MapsKeysymsToQtKeys)
{
    const KeyCase cases[] = {
        {'a', Qt::Key_A},          {'Z', Qt::Key_Z},           {'5', Qt::Key_5},
        {' ', Qt::Key_Space},      {'[', Qt::Key_BracketLeft}, {'\'', Qt::Key_Apostrophe},
        {0xe9, Qt::Key_Eacute},    {0xf7, Qt::Key_division},   {0xa5, Qt::Key_yen},
        {0xff0d, Qt::Key_Return},  {0xff8d, Qt::Key_Enter},    {0xff1b, Qt::Key_Escape},
        {0xff08, Qt::Key_Backspace}, {0xffff, Qt::Key_Delete}, {0xff09, Qt::Key_Tab},
        {0xff51, Qt::Key_Left},    {0xff56, Qt::Key_PageDown}, {0xffbe, Qt::Key_F1},
        {0xffc9, Qt::Key_F12},     {0xffb7, Qt::Key_7},        {0xffaa, Qt::Key_Asterisk},
        {0x1008ff13, Qt::Key_VolumeUp}, {0x1000430, 0x410 /* Cyrillic a, as its capital */},
        {0, Qt::Key_unknown},      {0x1008ff1d, Qt::Key_unknown}, {0xfe50, Qt::Key_unknown},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(GlobalEventListener::QtKeyForKeysym(c.keysym), c.key) << std::hex << c.keysym;
}

} // namespace
