/*
 * Tests the editor Application through EditorAppFixture. On start it resets the theme to "Default"
 * and writes back the locale it uses, and it keeps a locale chosen in the interface. Its action
 * parser holds five handlers in a fixed order, with the editor's hotkeys. The single-instance id
 * and help links come from a customization file. Quitting closes parentless windows and waits, up
 * to a bound, for controllers that reported busy through senderIsBusy and senderIsIdle.
 */
#include "EditorAppFixture.h"

#include "application/Actions/RecentProjectsActionHandler.h"
#include "application/Application/CustomizationManagerEditor.h"
#include "application/Application/DorunLinkResolver.h"

#include <Zolvex/App/ActionParser.h>
#include <Zolvex/App/ILookAndFeelManager.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <boost/make_shared.hpp>

namespace {

using Zolvex::App::ILookAndFeelManager;

// A worker controller as the task, media and playback controllers are to
// the application: it reports busy and idle.
class FakeController : public QObject
{
    Q_OBJECT
signals:
    void isBusy();
    void isIdle();
};

// The Application sees which controller sent each signal, so each connected controller counts once
// in busy().
void connectTo(FakeController& controller, Application& app)
{
    QObject::connect(&controller, &FakeController::isBusy, &app, &Application::senderIsBusy);
    QObject::connect(&controller, &FakeController::isIdle, &app, &Application::senderIsIdle);
}

// A customization file of the test's own.
boost::shared_ptr<CustomizationManagerEditor> customization(const QString& folder, const QByteArray& content)
{
    // The helper expects the file as DorunCustom.ini in the folder. A failed open is recorded but
    // does not stop it, and InitSettings runs before the manager is handed out.
    QFile file(folder + "/DorunCustom.ini");
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    auto manager = boost::make_shared<CustomizationManagerEditor>(Zolvex::ioPath(folder.toStdString()));
    manager->InitSettings();
    return manager;
}

} // namespace

// The locale read back must be a real one, not localeUnknown, and the same in the settings, the
// look-and-feel manager and the customization manager.
TEST_F(EditorAppFixture, StartResetsTheThemeAndWritesTheLocaleInUseBack)
{
    auto store = app->GetPreferredSettingsManager();
    EXPECT_EQ("Default", store->GetString(ILookAndFeelManager::theme, ""));
    const std::string locale = store->GetString(ILookAndFeelManager::locale, "");
    EXPECT_NE(ILookAndFeelManager::localeUnknown, locale);
    EXPECT_EQ(app->GetLookAndFeelManager()->GetCurrentLocale(), locale);
    EXPECT_EQ(locale, app->GetCustomizationManager()->GetCurrentLocale());

    // A theme chosen in this run is "Default" again at the next start.
    store->SetString(ILookAndFeelManager::theme, "Fancy");
    // The test lets go of the old settings manager before start() builds the run again, then reads
    // a new one from the app.
    store.reset();
    start();
    EXPECT_EQ("Default", app->GetPreferredSettingsManager()->GetString(ILookAndFeelManager::theme, ""));
}

TEST_F(EditorAppFixture, LocaleChosenInTheInterfaceIsKept)
{
    // Calls the slot by name, at once on this thread; false means the app has no such invokable
    // method.
    ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "handleLocaleChanged", Qt::DirectConnection,
                                          Q_ARG(std::string, std::string("de_DE"))));
    EXPECT_EQ("de_DE", app->GetPreferredSettingsManager()->GetString(ILookAndFeelManager::locale, ""));
    EXPECT_EQ("de_DE", app->GetCustomizationManager()->GetCurrentLocale());
}

TEST_F(EditorAppFixture, ActionHandlersInOrderWithTheEditorsHotkeys)
{
    const QList<Zolvex::App::AbstractHandler*> handlers = app->actionParser()->handlers();
    // The test checks the handlers by position, so their order is part of what it expects.
    ASSERT_EQ(5, handlers.size());
    EXPECT_TRUE(qobject_cast<Zolvex::App::PlatformActionHandler*>(handlers[0]));
    EXPECT_TRUE(qobject_cast<Zolvex::App::LookAndFeelActionHandler*>(handlers[1]));
    auto* hotkeys = qobject_cast<Zolvex::App::HotkeyActionHandler*>(handlers[2]);
    ASSERT_TRUE(hotkeys);
    EXPECT_TRUE(qobject_cast<RecentProjectsActionHandler*>(handlers[3]));
    EXPECT_TRUE(qobject_cast<Zolvex::App::LinksActionHandler*>(handlers[4]));

    const struct
    {
        const char* tag;
        QKeySequence keys;
    } table[] = {
        {"split", QKeySequence(Qt::CTRL + Qt::Key_B)},
        {"openProject", QKeySequence(Qt::CTRL + Qt::Key_F)},
        {"nextFrame", QKeySequence(Qt::CTRL + Qt::Key_Right)},
        {"prevFrame", QKeySequence(Qt::CTRL + Qt::Key_Left)},
        {"fullscreen", QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_F)},
        {"forward", QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Right)},
        {"backward", QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Left)},
    };
    for (const auto& row : table)
        EXPECT_EQ(QList<QKeySequence>{row.keys}, hotkeys->hotkeys(row.tag)) << row.tag;
    // The standard keys stay.
    EXPECT_EQ(QList<QKeySequence>{QKeySequence(QKeySequence::Quit)}, hotkeys->hotkeys("quit"));

    // A menu action with a tag gets its key from the parser.
    QMainWindow window;
    // A menu action marked with a "hotkeyTag" property gets that tag's key when the menu bar is
    // parsed.
    QAction* split = window.menuBar()->addMenu("Edit")->addAction("Split");
    split->setProperty("hotkeyTag", "split");
    app->actionParser()->parseMenuBar(window.menuBar());
    EXPECT_EQ(QKeySequence(Qt::CTRL + Qt::Key_B), split->shortcut());
}

TEST_F(EditorAppFixture, SingleInstanceIdIsTheCustomValueElseTheFullName)
{
    // Without a customization file the id is the full application name; with one, its
    // SINGLE_INSTANCE_ID value wins.
    EXPECT_EQ(app->GetFullApplicationName(), app->singleInstanceId());
    app->SetCustomizationManager(customization(dir.path(), "SINGLE_INSTANCE_ID=dorun-one\n"));
    EXPECT_EQ(QString("dorun-one"), app->singleInstanceId());
}

// The tag is split at "_SRC_". Without the marker the source is "menu", and with nothing after it
// the source is empty. The row with two markers shows id "A" and source "menu".
TEST_F(EditorAppFixture, LinkTagsNameTheLinkAndWhereItWasOpened)
{
    const struct
    {
        const char* tag;
        const char* id;
        const char* source;
    } table[] = {
        {"HELP_URL", "HELP_URL", "menu"},
        {"HELP_URL_SRC_menuabout", "HELP_URL", "menuabout"},
        {"HELP_URL_SRC_", "HELP_URL", ""},
        {"A_SRC_B_SRC_C", "A", "menu"},
    };
    for (const auto& row : table) {
        std::string id, source;
        DorunLinkResolver::split(row.tag, &id, &source);
        EXPECT_EQ(row.id, id) << row.tag;
        EXPECT_EQ(row.source, source) << row.tag;
    }

    app->SetCustomizationManager(customization(dir.path(), "HELP_URL=https://help.example/dorun\n"));
    DorunLinkResolver resolver;
    // The resolved link is the customization value with "?src=" and the source added; an id with
    // no value gives an empty string.
    EXPECT_EQ(QString("https://help.example/dorun?src=menuabout"), resolver.resolveLink("HELP_URL_SRC_menuabout"));
    EXPECT_EQ(QString("https://help.example/dorun?src=menu"), resolver.resolveLink("HELP_URL"));
    EXPECT_EQ(QString(), resolver.resolveLink("FAQ_URL"));
}

TEST_F(EditorAppFixture, QuitWithNothingBusyClosesOnlyParentlessWindows)
{
    // The window deletes itself on close and takes its dialog with it, so both guarded pointers
    // are null after exec returns.
    QPointer<QMainWindow> window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QPointer<QDialog> owned = new QDialog(window);
    owned->show();
    bool ownedOpenAtQuit = false;
    bool windowOpenAtQuit = true;
    // Runs after the application's own quit step.
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, [&]() {
        ownedOpenAtQuit = owned && owned->isVisible();
        windowOpenAtQuit = window && window->isVisible();
    });
    // quit is queued, so it runs only after exec has started the event loop.
    QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
    EXPECT_EQ(0, app->exec());
    EXPECT_FALSE(windowOpenAtQuit);
    EXPECT_TRUE(ownedOpenAtQuit);
    EXPECT_FALSE(window); // deleted on close, with its dialog
    EXPECT_FALSE(owned);
}

TEST_F(EditorAppFixture, QuitWaitsUntilTheLastBusyControllerIsIdle)
{
    FakeController first, second;
    connectTo(first, *app);
    connectTo(second, *app);
    emit first.isBusy();
    emit second.isBusy();
    // second's busy and idle cancel out, leaving only first in busy().
    emit second.isIdle(); // idle outside quitting changes nothing else
    EXPECT_EQ(1, app->busy().size());

    // While the nested wait runs, the window is already closed and the
    // controller still works; it turns idle on a later pass of the loop.
    QPointer<QMainWindow> window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    bool idleSent = false;
    bool windowHiddenWhileBusy = false;
    QTimer worker;
    // Runs on each pass of the loop. It sends first's idle once, only while something is still
    // busy and the window is gone or hidden, which shows quit closed windows before waiting.
    QObject::connect(&worker, &QTimer::timeout, [&]() {
        if (!idleSent && !app->busy().isEmpty() && (!window || !window->isVisible())) {
            windowHiddenWhileBusy = true;
            idleSent = true;
            emit first.isIdle();
        }
    });
    worker.start(0);
    QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
    EXPECT_EQ(0, app->exec());
    EXPECT_TRUE(idleSent);
    EXPECT_TRUE(windowHiddenWhileBusy);
    EXPECT_TRUE(app->busy().isEmpty());
}

TEST_F(EditorAppFixture, QuitWaitIsBoundedAndNamesWhatIsStillBusy)
{
    LogLines log;
    FakeController stuck;
    connectTo(stuck, *app);
    emit stuck.isBusy();
    // stuck never turns idle, so quit ends by this bound, and the log names the controller once.
    app->setQuitWaitBound(100);
    QTimer::singleShot(0, app.get(), &QCoreApplication::quit);
    EXPECT_EQ(0, app->exec());
    EXPECT_EQ(1, log.count("Quitting while still busy: FakeController"));
}

#include "ApplicationTest.moc"
