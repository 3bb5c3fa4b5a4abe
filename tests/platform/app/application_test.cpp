/*
 * Tests the application layer: start-up removal of leftovers from a killed save, names built from
 * a customization INI, customization lookups and defaults, link resolution, the settings stores,
 * the start and update signals, update checks against a feed, and two start-up sequences for the
 * recorder and the editor. AppFixture points user-scope QSettings into a temporary folder before
 * building the Application, and Customize writes an INI into that same folder and installs a
 * manager that reads it. Tests that open a message box install an answerer that replies instead of
 * a user, and TearDown clears it before the application is destroyed.
 */
#include <Zolvex/App/AlertBox.h>
#include <Zolvex/App/Application.h>
#include <Zolvex/App/Paths.h>
#include <Zolvex/App/SettingsManager.h>
#include <Zolvex/App/Restart.h>
#include <Zolvex/App/UpdateManager.h>

#include "killed_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <boost/make_shared.hpp>
#include <glog/logging.h>
#include <gtest/gtest.h>

using namespace Zolvex::App;

namespace {

// Fixes the customization file name, so Customize can write a file with that name into the
// temporary folder and have this manager read it.
class Customization : public CustomizationManager
{
public:
    using CustomizationManager::CustomizationManager;
    ResourcePath GetCustomSettingsFileName() const override { return QStringToPath("TestCustom.ini"); }
};

// Each test owns the application object and a customization folder.
class AppFixture : public ::testing::Test
{
protected:
    // The order matters: the settings path is redirected before the Application exists, and the
    // name and version are set after it exists, before any test body runs.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Qt applies setPath only to QSettings objects made after the call, so every user-scope
        // store a test opens lands under the temporary folder instead of the real user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
        app.reset(new Application(argc, argv));
        QCoreApplication::setApplicationName("Pindrel");
        QCoreApplication::setApplicationVersion("3.1.7");
    }
    void TearDown() override
    {
        // The answerer lambdas capture locals of the finished test, so it is cleared while the
        // application still exists and can no longer call it.
        AlertBox::SetTestAnswerer(nullptr);
        app.reset();
    }
    // Writes the given INI text as the fixed-name file, loads it through InitSettings and installs
    // the manager on the application. Calling it again overwrites the file and replaces the
    // manager, which the shipped-links test relies on for each INI in turn.
    boost::shared_ptr<Customization> Customize(const QByteArray& ini)
    {
        QFile f(dir.filePath("TestCustom.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        auto cm = boost::make_shared<Customization>(QStringToPath(dir.path()));
        cm->InitSettings();
        app->SetCustomizationManager(cm);
        return cm;
    }

    QTemporaryDir dir;
    int argc = 1;
    char arg0[8] = "pindrel";
    // argc and argv are members because Qt requires both to stay valid for the whole life of the
    // application object. The argv array ends with a null pointer, as usual.
    char* argv[2] = {arg0, nullptr};
    std::unique_ptr<Application> app;
};

// Records each update-check outcome in arrival order, so a test can count the calls and read each
// result, latest version and message.
class Feed : public IUpdateManagerObserver
{
public:
    void UpdateCheckFinished(Result r, const QString& latest, const QString& message) override
    {
        results << r;
        versions << latest;
        messages << message;
    }
    QList<Result> results;
    QStringList versions, messages;
};

} // namespace

// What a killed save left hidden beside its file is gone when a program
// starts again; a look-alike of the user's stays.
TEST(ApplicationStart, RemovesTheHiddenLeftoversOfAKilledSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Exactly one hidden leftover is expected beside movie.mp4 before the application starts.
    const std::vector<std::string> left =
        zv_test::LeftoversOfAKilledWriter({dir.filePath("movie.mp4").toStdString()});
    ASSERT_EQ(1u, left.size());
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(left[0])));
    // This file has a name of the same shape as a leftover of movie.mp4, but the test expects it
    // to survive. A name match alone therefore does not lead to removal.
    QFile lookAlike(dir.filePath(".movie.Xy12Zw.mp4"));
    ASSERT_TRUE(lookAlike.open(QIODevice::WriteOnly));
    lookAlike.close();
    int argc = 1;
    char arg0[8] = "dorun";
    char* argv[2] = {arg0, nullptr};
    // Only the constructor runs before the checks, and no event loop is spun, so the cleanup
    // happens during construction.
    Application app(argc, argv);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(left[0])));
    // Both names start with a dot, so QDir::Hidden is needed to list them. A joined list equal to
    // the look-alike alone shows that nothing else is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(" ").toStdString(), ".movie.Xy12Zw.mp4");
}

TEST_F(AppFixture, ApplicationNameWithoutCustomizationIsTheQtName)
{
    // With no customization manager, the name falls back to the Qt application name set in SetUp.
    EXPECT_EQ(QString("Pindrel"), app->ApplicationName());
    EXPECT_EQ(app.get(), Application::Instance());
}

TEST_F(AppFixture, FullNameJoinsOrganisationNameAndVersion)
{
    Customize("ORGANIZATION_NAME=Zolvex\nPRODUCT_NAME=Pindrel\nPRODUCT_FULL_NAME=Zolvex Pindrel\n");
    EXPECT_EQ(QString("Zolvex Pindrel"), app->ApplicationName());
    // The full name is organization, product full name and version joined by single spaces. The
    // organization name appears twice because PRODUCT_FULL_NAME already begins with it.
    EXPECT_EQ(QString("Zolvex Zolvex Pindrel 3.1.7"), app->GetFullApplicationName());
}

TEST_F(AppFixture, FullNameEndsWithTheCustomTitle)
{
    Customize("ORGANIZATION_NAME=Zolvex\nPRODUCT_NAME=Dorun\nAPP_CUSTOM_TITLE=\"Trial Edition\"\n");
    // The custom title follows the version after one more space, giving four space-joined pieces.
    EXPECT_EQ(QString("Zolvex Dorun 3.1.7 Trial Edition"), app->GetFullApplicationName());
}

TEST_F(AppFixture, EmptyPartsKeepTheirSpaces)
{
    Customize("ORGANIZATION_NAME=\nPRODUCT_NAME=\n");
    // The version is cleared after Customize and still counts, so the full name reads it when
    // called, not when the customization is installed.
    QCoreApplication::setApplicationVersion("");
    // Three empty pieces joined by single spaces leave exactly two spaces.
    EXPECT_EQ(QString("  "), app->GetFullApplicationName());
}

TEST_F(AppFixture, CustomizationValuesAndDefaults)
{
    auto cm = Customize("APP_ICON=/nowhere/icon.png\nSINGLE_INSTANCE_ID=dorun-single\n"
                        "PRODUCT_ID=pindrel\nAPP_SETTINGS_NAME=PindrelSettings\n");
    std::string id = "unchanged";
    // On success GetValue returns true and overwrites the out parameter ("unchanged" becomes
    // "dorun-single"). On a missing key it returns false, and the empty string stays empty.
    EXPECT_TRUE(cm->GetValue<std::string>("SINGLE_INSTANCE_ID", id));
    EXPECT_EQ("dorun-single", id);
    std::string tracker;
    EXPECT_FALSE(cm->GetValue<std::string>(CustomizationManager::TRACKER_INITIALIZATION_STRING, tracker));
    EXPECT_TRUE(tracker.empty());
    EXPECT_EQ("/nowhere/icon.png", cm->GetValueWithDefault<std::string>("APP_ICON", ""));
    EXPECT_EQ("fallback", cm->GetValueWithDefault<std::string>("NOPE", "fallback"));
    // Traced: "PindrelSettings" + "pindrel" + "3". The major "3" and the minor "1" below match the
    // 3.1.7 version set in SetUp.
    EXPECT_EQ("PindrelSettingspindrel3", cm->GetAppSettingsName() + cm->GetProductIdentifier() +
                                             cm->GetProductVersionMajor());
    EXPECT_EQ("1", cm->GetProductVersionMinor());
    // The INI sets no PRODUCT_SETTINGS_PATH, so the path is empty. The recorder test sets one to
    // get a product store.
    EXPECT_TRUE(cm->GetProductSettingsPath().empty());
}

TEST_F(AppFixture, MissingCustomizationFileLeavesDefaults)
{
    // The folder does not exist, so InitSettings finds no file, and the values come out as
    // defaults. The product name equals the Qt application name set in SetUp.
    auto cm = boost::make_shared<Customization>(QStringToPath(dir.filePath("absent")));
    cm->InitSettings();
    EXPECT_EQ("Zolvex", cm->GetOrganizationName());
    EXPECT_EQ("Pindrel", cm->GetProductName(true));
}

TEST_F(AppFixture, LinksComeFromTheCustomizationWithTheirSource)
{
    Customize("HELP_URL=https://help.example.org/pindrel\nFAQ_URL=mailto:faq@example.org\n");
    // An http link gets the source appended as a src query. The mailto link comes back as written,
    // and an unset key such as the forum gives an empty string.
    EXPECT_EQ("https://help.example.org/pindrel?src=menu",
              app->GetUrl(ILinksManager::URL_HELP, ILinksManager::URL_SRC_MENU));
    EXPECT_EQ("mailto:faq@example.org", app->GetUrl(ILinksManager::URL_FAQ, ILinksManager::URL_SRC_MENU));
    EXPECT_EQ("", app->GetUrl(ILinksManager::URL_FORUM, ILinksManager::URL_SRC_MENU));
    // Through the ILinksManager interface, the same lookup accepts the raw key name, and a
    // different source changes only the src value.
    const ILinksManager& links = *app;
    EXPECT_EQ("https://help.example.org/pindrel?src=menuabout",
              links.GetUrl("HELP_URL", ILinksManager::URL_SRC_MENUABOUT));
}

TEST_F(AppFixture, ALinkWithoutASchemeIsAPageInTheResources)
{
    Customize("HELP_URL=help/absent.html\nFAQ_URL=/etc/hostname\n");
    // A value without a scheme is treated as a resource page. Neither the relative page nor the
    // absolute path resolves to one, so both give an empty string.
    EXPECT_EQ("", app->GetUrl(ILinksManager::URL_HELP, ILinksManager::URL_SRC_MENU));
    EXPECT_EQ("", app->GetUrl(ILinksManager::URL_FAQ, ILinksManager::URL_SRC_MENU));
}

// Every link the shipped customization files give leads to a page in the
// bundle, and to a place in it that exists.
TEST_F(AppFixture, TheShippedHelpLinksOpenTheBundledPage)
{
    const QDir resources(PathToQString(GetPathToResources()));
    for (const char* ini : {"PindrelCustom.ini", "DorunCustom.ini"}) {
        SCOPED_TRACE(ini);
        QFile shipped(resources.filePath(ini));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        // Each shipped INI is loaded over the same application, and Customize replaces the
        // previous manager each time.
        Customize(shipped.readAll());
        int links = 0;
        for (const std::string& key : {ILinksManager::URL_HELP, ILinksManager::URL_FAQ, ILinksManager::URL_HOMEPAGE,
                                       ILinksManager::URL_GET_LAME, ILinksManager::URL_SONVIK,
                                       ILinksManager::URL_UPLOAD_ITUNES, ILinksManager::URL_LOSSLESS_LEARN_MORE}) {
            SCOPED_TRACE(key);
            const QUrl url(QString::fromStdString(app->GetUrl(key, ILinksManager::URL_SRC_MENU)));
            // Optional keys may be unset in a given INI and are skipped. Help and FAQ are not
            // skipped, so an empty one fails the isLocalFile assertion below.
            if (url.isEmpty() && key != ILinksManager::URL_HELP && key != ILinksManager::URL_FAQ)
                continue;
            ++links;
            ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
            QFile page(url.toLocalFile());
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            if (url.hasFragment())
                EXPECT_TRUE(page.readAll().contains(("id=\"" + url.fragment() + "\"").toUtf8()));
        }
        // At least four links per INI means help and FAQ plus at least two of the optional keys.
        EXPECT_GE(links, 4);
    }
}

TEST_F(AppFixture, FirstLaunchIsToldOncePerStore)
{
    app->SetSettingsManager(boost::make_shared<SettingsManager>("FirstLaunch", "Zolvex"));
    // Both managers name the same store. The first reports a first launch; the second, opened on
    // the same store, no longer does.
    EXPECT_TRUE(app->IsFirstLauch());
    app->SetSettingsManager(boost::make_shared<SettingsManager>("FirstLaunch", "Zolvex"));
    EXPECT_FALSE(app->IsFirstLauch());
}

TEST_F(AppFixture, StoresAndPreferredStore)
{
    auto user = boost::make_shared<SettingsManager>("User", "Zolvex");
    app->SetSettingsManager(user);
    EXPECT_EQ(user, app->GetPreferredSettingsManager());
    auto product = boost::make_shared<SettingsManager>("Product", "Zolvex");
    app->SetProductSettingsManager(product);
    // The user store is preferred until a product store is set, and then the product store wins.
    EXPECT_EQ(product, app->GetPreferredSettingsManager());
    EXPECT_TRUE(app->GetPromptManager());
}

TEST_F(AppFixture, StartSignalsComeWithTheEventLoop)
{
    QSignalSpy started(app.get(), &Application::ApplicationStarted);
    QSignalSpy update(app.get(), &Application::AutoUpdateCheckRequested);
    // Spinning the loop during start-up is not the start.
    QCoreApplication::processEvents();
    // Spinning the loop before exec sends neither start signal.
    EXPECT_EQ(0, started.count());
    // The queued connection lets the update request reach the spy before quit ends the loop, so
    // exec returns 0 with each signal counted once.
    QObject::connect(app.get(), &Application::AutoUpdateCheckRequested, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    EXPECT_EQ(0, app->exec());
    EXPECT_EQ(1, started.count());
    EXPECT_EQ(1, update.count());
}

TEST_F(AppFixture, NoUpdateRequestWhenAutomaticChecksAreOff)
{
    auto user = boost::make_shared<SettingsManager>("User", "Zolvex");
    user->SetBool(ISettingsManager::KEY_AUTOUPDATE, false);
    app->SetSettingsManager(user);
    QSignalSpy update(app.get(), &Application::AutoUpdateCheckRequested);
    // With automatic checks off, no update request would ever end the loop, so this test quits on
    // the start signal instead.
    QObject::connect(app.get(), &Application::ApplicationStarted, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    app->exec();
    EXPECT_EQ(0, update.count());
}

TEST_F(AppFixture, UpdateCheckWithoutFeedSaysSoPlainly)
{
    // An empty customization gives no update feed URL.
    Customize("");
    QStringList shown;
    AlertBox::SetTestAnswerer([&](QMessageBox& box) {
        shown << box.text();
        return box.button(QMessageBox::Ok);
    });
    Feed feed;
    // The non-silent check is read back right after the call, with no loop spun: the observer
    // hears NoFeed, and one message is shown.
    UpdateManager::CheckForUpdates(nullptr, false, {&feed});
    ASSERT_EQ(1, feed.results.size());
    EXPECT_EQ(IUpdateManagerObserver::NoFeed, feed.results[0]);
    ASSERT_EQ(1, shown.size());
    EXPECT_TRUE(shown[0].contains("no update feed")) << shown[0].toStdString();

    // Silent: the observers hear it, the user is not bothered.
    UpdateManager::CheckForUpdates(nullptr, true, {&feed});
    EXPECT_EQ(2, feed.results.size());
    EXPECT_EQ(1, shown.size());
}

TEST_F(AppFixture, UpdateCheckReadsTheFeedOnly)
{
    QFile feedFile(dir.filePath("feed.txt"));
    ASSERT_TRUE(feedFile.open(QIODevice::WriteOnly));
    feedFile.write("version=3.2.0\nurl=https://example.org/release\n");
    feedFile.close();
    // The feed is a local file given as an encoded file URL. It holds key=value lines with the new
    // version and the release URL.
    Customize("UPDATE_FEED_URL=" + QUrl::fromLocalFile(feedFile.fileName()).toEncoded() + "\n");
    QStringList shown;
    AlertBox::SetTestAnswerer([&](QMessageBox& box) {
        shown << box.text();
        return box.button(QMessageBox::Ok);
    });
    Feed feed;
    UpdateManager::CheckForUpdates(nullptr, true, {&feed});
    // The result arrives through the event loop, which is spun in 20 ms slices for at most 200
    // rounds, about 4 seconds.
    for (int i = 0; i < 200 && feed.results.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(1, feed.results.size());
    // 3.2.0 is newer than 3.1.7, so the result is UpdateAvailable. Even in silent mode one message
    // is shown, and it carries the release URL.
    EXPECT_EQ(IUpdateManagerObserver::UpdateAvailable, feed.results[0]);
    EXPECT_EQ(QString("3.2.0"), feed.versions[0]);
    ASSERT_EQ(1, shown.size());
    EXPECT_TRUE(shown[0].contains("https://example.org/release"));
}

TEST_F(AppFixture, UnreachableFeedIsReported)
{
    // The file named by this URL is never created, so the read fails and the observer hears
    // Unreachable.
    Customize("UPDATE_FEED_URL=" + QUrl::fromLocalFile(dir.filePath("no-such-feed")).toEncoded() + "\n");
    Feed feed;
    UpdateManager::CheckForUpdates(nullptr, true, {&feed});
    for (int i = 0; i < 200 && feed.results.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(1, feed.results.size());
    EXPECT_EQ(IUpdateManagerObserver::Unreachable, feed.results[0]);
}

TEST(UpdateManager, VersionComparison)
{
    // 3.2 beats 3.1.7 at the second component. An equal version is not newer, 3.1 is not newer
    // than 3.1.7, and an unparsable string is not newer than 1.0.
    EXPECT_TRUE(UpdateManager::IsNewerVersion("3.2", "3.1.7"));
    EXPECT_FALSE(UpdateManager::IsNewerVersion("3.1.7", "3.1.7"));
    EXPECT_FALSE(UpdateManager::IsNewerVersion("3.1", "3.1.7"));
    EXPECT_FALSE(UpdateManager::IsNewerVersion("garbage", "1.0"));
}

#include <Zolvex/App/ActionParser.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <QMainWindow>
#include <QMenuBar>

namespace {

struct RecorderCustomization : CustomizationManager
{
    using CustomizationManager::CustomizationManager;
    // Reads the customization under the file name the recorder's resources use.
    ResourcePath GetCustomSettingsFileName() const override { return QStringToPath("PindrelCustom.ini"); }
};

void WriteFile(const QString& path, const QByteArray& content)
{
    // Missing parent folders are created first, so the theme and locale files can go into nested
    // folders. The file closes when f leaves scope.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// The recorder's start-up, as far as it stands on this layer: customization,
// the three stores, look and feel with the locale written back, a window,
// the event loop.
TEST_F(AppFixture, RecorderStartsOnThisLayer)
{
    const QString res = dir.filePath("Resources");
    // PRODUCT_SETTINGS_PATH gives the product store a name. Once that store is set, it becomes the
    // preferred store below.
    WriteFile(res + "/PindrelCustom.ini", "PRODUCT_NAME=Pindrel\nPRODUCT_ID=pindrel\nAPP_SETTINGS_NAME=Settings\n"
                                          "PRODUCT_SETTINGS_PATH=PindrelProduct\n");
    WriteFile(res + "/resources/themes/DarkPN.qss", "QMainWindow { background: #202020; }");
    WriteFile(res + "/resources/locales/Pindrel_de_DE.qm", "");

    auto cm = boost::make_shared<RecorderCustomization>(QStringToPath(res));
    cm->InitSettings();
    app->SetCustomizationManager(cm);
    // The user store name is settings name + product id + major version: "Settings" + "pindrel" +
    // "3".
    const std::string userName = cm->GetAppSettingsName() + cm->GetProductIdentifier() + cm->GetProductVersionMajor();
    EXPECT_EQ("Settingspindrel3", userName);
    app->SetSettingsManager(boost::make_shared<SettingsManager>(QString::fromStdString(userName), "Zolvex"));
    ASSERT_FALSE(cm->GetProductSettingsPath().empty());
    app->SetProductSettingsManager(
        boost::make_shared<SettingsManager>(QString::fromStdString(cm->GetProductSettingsPath()), "Zolvex"));
    app->SetEmailSettingsManager(
        boost::make_shared<SettingsManager>(QString::fromStdString(ISettingsManager::NAME_EMAIL_SETTINGS), "Zolvex"));

    auto laf = boost::make_shared<LookAndFeelManager>(QStringToPath(res), "PindrelThemeName",
                                                      std::vector<std::string>{"qt", "Pindrel"});
    app->SetLookAndFeelManager(laf);
    auto store = app->GetPreferredSettingsManager();
    // The locale is read from the preferred store, falling back to the look and feel's default.
    // The theme is the DarkPN stylesheet written above.
    laf->Start(store->GetString(ILookAndFeelManager::locale, laf->GetDefaultLocale()), "DarkPN");
    app->setStyleSheet(laf->GetStyleSheet());
    QCoreApplication::processEvents();
    cm->SetCurrentLocale(laf->GetCurrentLocale());
    // The locale is written back to the preferred store, which is the product store. The next
    // assertions show it landed there and not in the user store.
    store->SetString(ILookAndFeelManager::locale, laf->GetCurrentLocale());

    EXPECT_EQ("DarkPN", laf->GetCurrentTheme());
    EXPECT_EQ(laf->GetCurrentLocale(), app->GetProductSettingsManager()->GetString("locale", ""));
    EXPECT_FALSE(app->GetSettingsManager()->Contains("locale"));

    QMainWindow window;
    window.show();
    QObject::connect(app.get(), &Application::ApplicationStarted, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    EXPECT_EQ(0, app->exec());
    // The user store was new, so this still counts as a first launch.
    EXPECT_TRUE(app->IsFirstLauch());
}

// The editor's: look and feel with the unknown locale, the theme reset, and
// the action parser with its handlers over the main window's menu bar.
TEST_F(AppFixture, EditorStartsOnThisLayer)
{
    const QString res = dir.filePath("Resources");
    // The resources folder is never created here, so the customization and the look and feel read
    // from an empty location.
    auto cm = boost::make_shared<Customization>(QStringToPath(res));
    cm->InitSettings();
    app->SetCustomizationManager(cm);
    auto store = boost::make_shared<SettingsManager>("DorunTest", "Zolvex");
    // The stored theme is replaced with Default once the look and feel has started.
    store->SetString(ILookAndFeelManager::theme, "Fancy");
    app->SetSettingsManager(store);

    auto laf = boost::make_shared<LookAndFeelManager>(QStringToPath(res), "DorunThemeName",
                                                      std::vector<std::string>{"qt", "Dorun"});
    // With localeUnknown as the fallback, the test expects the look and feel to settle on a real
    // locale, and the check below confirms it was written back.
    laf->Start(store->GetString(ILookAndFeelManager::locale, ILookAndFeelManager::localeUnknown), "Default");
    app->SetLookAndFeelManager(laf);
    cm->SetCurrentLocale(laf->GetCurrentLocale());
    store->SetString(ILookAndFeelManager::theme, "Default");
    store->SetString(ILookAndFeelManager::locale, laf->GetCurrentLocale());
    EXPECT_NE(ILookAndFeelManager::localeUnknown, store->GetString(ILookAndFeelManager::locale, ""));

    ActionParser parser(app.get());
    parser.addHandler(new PlatformActionHandler);
    auto* lafHandler = new LookAndFeelActionHandler(laf);
    lafHandler->setMoreLanguagesAvailable(false);
    parser.addHandler(lafHandler);
    auto* hotkeys = new HotkeyActionHandler;
    auto table = hotkeys->hotkeyTable();
    // Adds a tag that is not in the defaults. Calling setHotkeyTable and then updateHotkeys is how
    // a changed table reaches the actions.
    table["split"] << QKeySequence(Qt::CTRL + Qt::Key_B);
    hotkeys->setHotkeyTable(table);
    hotkeys->updateHotkeys();
    parser.addHandler(hotkeys);
    EXPECT_EQ(3, parser.handlers().size());

    QMainWindow window;
    QMenu* settings = window.menuBar()->addMenu("Settings");
    QMenu* language = settings->addMenu("Language");
    // Setting lafMenu to locale marks this menu for the look-and-feel handler, which fills it with
    // one action per available language.
    language->setProperty("lafMenu", "locale");
    QAction* split = settings->addAction("Split");
    split->setProperty("hotkeyTag", "split");
    parser.parseMenuBar(window.menuBar());
    EXPECT_EQ(QKeySequence(Qt::CTRL + Qt::Key_B), split->shortcut());
    ASSERT_EQ(1, language->actions().size()); // only the source language is present
    EXPECT_TRUE(language->actions()[0]->isChecked());
    // The single language entry is checked and carries its locale code as data.
    EXPECT_EQ(QString("en_US"), language->actions()[0]->data().toString());

    window.show();
    QObject::connect(app.get(), &Application::ApplicationStarted, app.get(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    EXPECT_EQ(0, app->exec());
}

TEST_F(AppFixture, DeclinedRestartStartsNothing)
{
    int asked = 0;
    // The answerer declines. RestartApplication then returns false after asking exactly once, and
    // aboutToQuit is not emitted even after the loop is spun.
    AlertBox::SetTestAnswerer([&](QMessageBox& box) {
        ++asked;
        return box.button(QMessageBox::No);
    });
    QSignalSpy quitting(app.get(), &QCoreApplication::aboutToQuit);
    EXPECT_FALSE(RestartApplication(true, QPixmap()));
    EXPECT_EQ(1, asked);
    QCoreApplication::processEvents();
    EXPECT_EQ(0, quitting.count());
}
