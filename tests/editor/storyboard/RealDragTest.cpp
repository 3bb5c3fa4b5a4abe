// A drag made with the real pointer under the test run's X server: XTest
// presses on a clip, moves it one place right through the platform's drag
// loop, and releases.

#include "StoryBoardFixture.h"

#include "XClient.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <vector>
#include "../../support/qt_checks.h"

namespace {

// Pointer steps run from a timer, so they go on while the drag loop runs;
// each waits until its condition holds.
class PointerScript
{
public:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit PointerScript(std::vector<Step> steps)
        : steps(std::move(steps))
    {
        timer.setInterval(15);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (done())
                return;
            Step& step = this->steps[next];
            if (step.ready && !step.ready())
                return;
            step.act();
            ++next;
        });
        timer.start();
    }

    bool done() const { return next == steps.size(); }
    size_t position() const { return next; }

private:
    std::vector<Step> steps;
    size_t next = 0;
    QTimer timer;
};

// The application on the real platform, made once the tests run (listing
// them makes none).
class RealDragTest : public StoryBoardTest
{
public:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "editor_storyboard_x11_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }

private:
    static QApplication* app;
};

QApplication* RealDragTest::app = nullptr;

TEST_F(RealDragTest, PointerDragReordersTwoClips)
{
    XClient x;
    ASSERT_TRUE(x.Ok());
    board.move(80, 80);
    board.raise();
    addClips(4);
    QTRY_VERIFY(board.viewport()->mapToGlobal(QPoint(0, 0)).x() >= 80);

    const auto global = [&](double sceneX) {
        return board.viewport()->mapToGlobal(board.mapFromScene(QPointF(sceneX, scene()->viewHeight() / 2.0)));
    };
    const QPoint from = global(1.5);
    // Dropped over the second half of the strip's third place: after clip 2.
    const QPoint to = global(2.5);
    std::vector<PointerScript::Step> steps;
    steps.push_back({nullptr, [&] {
                         x.MovePointer(from);
                         x.Sync();
                     }});
    steps.push_back({nullptr, [&] {
                         x.Button(1, true);
                         x.Sync();
                     }});
    steps.push_back({[&] { return marking() == QList<int>{1}; }, nullptr});
    for (int i = 1; i <= 12; ++i) {
        const QPoint p = from + (to - from) * i / 12;
        steps.push_back({nullptr, [&x, p] {
                             x.MovePointer(p);
                             x.Sync();
                         }});
        if (i == 3)
            steps.push_back({[&] { return scene()->isDragging(); }, nullptr});
    }
    steps.push_back({[&] { return scene()->dragItemPosition() == 2; }, nullptr});
    steps.push_back({nullptr, [&] {
                         x.Button(1, false);
                         x.Sync();
                     }});
    for (auto& step : steps)
        if (!step.act)
            step.act = [] {};

    controller.storyChanges.clear();
    PointerScript script(std::move(steps));
    QTRY_VERIFY_WITH_TIMEOUT(script.done() && !scene()->isDragging(), 15000);
    EXPECT_EQ(order(), (QStringList{"0", "2", "1", "3"}));
    EXPECT_EQ(tileNames(), order());
    EXPECT_EQ(controller.storyChanges.size(), 1u);
    EXPECT_EQ(marking(), (QList<int>{2}));
}

} // namespace
