// A quit is final: a start that comes with it, or waits on a box while it
// comes, makes nothing after it, on the fake engine.
#include "RecordingControlFixture.h"

#include "UI/ProjectEditor/EditorWindow.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <functional>
#include <string>

namespace {

class QuitFinalTest : public RecordingControlTest
{
protected:
    // The engine's calls of `name` so far.
    long Calls(const char* name) const { return std::count(engine->calls.begin(), engine->calls.end(), name); }

    // Both posted before either runs: one pass of the event loop delivers them.
    static void InOnePass(std::function<void()> first, std::function<void()> second)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), first, Qt::QueuedConnection);
        QMetaObject::invokeMethod(QCoreApplication::instance(), second, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }
};

TEST_F(QuitFinalTest, NoRecordingStartsAfterAQuit)
{
    const char kNotice[] = "Your recording has been saved as a temporary";
    enum Come
    {
        QuitThenStart, // in one pass
        StartThenQuit, // in one pass; the start tells of the reviewed recording first
        QuitOverNotice, // the user quits while the start's notice is up
    };
    struct Case
    {
        const char* name;
        Come come;
        bool countdown;
    };
    const Case cases[] = {
        {"quit, then start", QuitThenStart, false},
        {"quit, then start, with the countdown", QuitThenStart, true},
        {"start, then quit", StartThenQuit, false},
        {"start, then quit, with the countdown", StartThenQuit, true},
        {"quit over the start's notice", QuitOverNotice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorWindow* review = nullptr;
        Make(c.countdown, true, [&review](IMainController& m) -> IEditorWindow* { return review = new EditorWindow(m); });
        MainController& m = *controller;
        if (c.come != QuitThenStart) {
            // A recording in the review window, which the next start tells
            // the user where it is kept before it hides.
            m.StartCapture(IMainController::Bar);
            while (m.GetCountdownWindow())
                Tick();
            engine->stopComplete = false;
            m.StopCapture(false, IMainController::Bar);
            ASSERT_NE(nullptr, review);
            ASSERT_TRUE(review->isVisible());
        }
        const std::string folders = ProjectFolders().join(' ').toStdString();
        const long initialized = Calls("initialize"), started = Calls("start");
        int notices = 0;
        Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            if (QAbstractButton* go = ContinuePastHeldKeys(box))
                return go;
            if (box.text().startsWith(kNotice)) {
                ++notices;
                if (c.come == QuitOverNotice)
                    m.Quit();
            }
            return box.button(QMessageBox::Ok);
        });

        const auto quit = [&m]() { m.Quit(); };
        const auto start = [&m]() { m.StartCapture(IMainController::Hotkey); };
        if (c.come == QuitThenStart)
            InOnePass(quit, start);
        else if (c.come == StartThenQuit)
            InOnePass(start, quit);
        else
            m.StartCapture(IMainController::Hotkey);

        if (c.come == QuitOverNotice)
            EXPECT_EQ(1, notices) << "the notice the quit came over";
        EXPECT_EQ(folders, ProjectFolders().join(' ').toStdString()) << "a folder was made after the quit";
        EXPECT_EQ(initialized, Calls("initialize"));
        EXPECT_EQ(started, Calls("start")) << "a recording started after the quit";
        EXPECT_FALSE(m.IsCapturing());
        EXPECT_EQ(nullptr, m.GetCountdownWindow());
        EXPECT_FALSE(m.GetMainWindow()->isVisible()) << "the quit's panel came back";
        AnswerAsUsual();
        controller.reset();
        ForgetQuit();
        QDir(projects).removeRecursively();
        editor = nullptr;
    }
}

} // namespace
