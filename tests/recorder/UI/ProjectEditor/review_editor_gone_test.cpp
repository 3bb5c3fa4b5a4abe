// An editor that quits at once, before the watch of it begins or before the
// hand-off's outcome reaches the review window: Edit comes back and the user
// is told at once, not at the bound for the editor's receipt.
#include "ReviewWindowFixture.h"

#include "App/HandoffServer.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

using namespace ReviewTest;

TEST_F(ReviewFixture, AnEditorGoneAtOnceIsNoticedAtOnce)
{
    // The editor's socket in a runtime folder of the test's own: no editor
    // of another test answers, and none runs here.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    struct RuntimeFolder
    {
        const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        explicit RuntimeFolder(const QString& path) { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path)); }
        ~RuntimeFolder() { had ? qputenv("XDG_RUNTIME_DIR", old) : qunsetenv("XDG_RUNTIME_DIR"); }
    } own(runtime.path());
    struct
    {
        const char* name;
        // The watcher's word comes before the hand-off's outcome does.
        bool wordFirst;
    } const cases[] = {{"gone before the watch begins", false}, {"gone before the outcome arrives", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The editor took the file over its socket and quit: only the
        // socket is left when the watch begins.
        QLocalServer editorSocket;
        ASSERT_TRUE(Zolvex::App::Handoff::Listen(editorSocket));
        controller->link.reset(new Zolvex::App::DorunCommunication(FAKE_EDITOR_BINARY));
        if (c.wordFirst) {
            // This watcher stays silent: the word is given by hand.
            Zolvex::App::DorunCommunication::Timing timing;
            timing.notifyDelay = std::chrono::minutes(10);
            controller->link->SetTiming(timing);
        }
        Show(MakeProject("PindrelProject" + std::to_string(++n) + ".zpnproj", "short.mkv"));
        ASSERT_TRUE(Form().editButton->isEnabled());
        Form().editButton->click();
        // No event has been handled since: the outcome is still to come.
        if (c.wordFirst)
            Panel().OnCloseAllDorunApp();
        // Well within the bound for the receipt (a minute).
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.empty() && Form().editButton->isEnabled() && !Panel().IsWaitingForEditor(),
                                 10000);
        EXPECT_TRUE(editorSocket.hasPendingConnections() || editorSocket.waitForNewConnection(5000))
            << "the file went to the editor's socket";
        EXPECT_FALSE(Panel().IsHandedToEditor());
        EXPECT_EQ(Form().deleteProjectButton->text(), "Delete");
        ASSERT_EQ(boxes.size(), 1u) << "the user is told the file was not taken";
        EXPECT_TRUE(boxes[0].startsWith("Zolvex Dorun did not take the recording")) << boxes[0].toStdString();
        controller->link.reset();
        window->hide();
    }
}
