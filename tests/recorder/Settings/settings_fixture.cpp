/*
 * Test fixture that redirects HOME, XDG config, Qt standard paths and QSettings into a temporary
 * folder before creating the Application, then gives the application ini-backed user and optional
 * product stores there. MakeStores can be called again mid-test to start from empty stores. SetUp
 * pins the general settings' system sound probe to false, and TearDown clears it. GiveUpdateFeed
 * adds a customization file carrying an update feed URL.
 */
#include "settings_fixture.h"

#include "Settings/GeneralSettingsController.h"

#include <Zolvex/App/CustomizationManager.h>
#include <Zolvex/App/Paths.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace SettingsTest {

void SettingsFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // HOME is saved so TearDown can restore it for tests that follow.
    oldHome = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
    // Created only after the environment and paths are redirected, so the application resolves its
    // folders inside the temporary folder.
    app.reset(new Zolvex::App::Application(argc, argv));
    MakeStores(false);
    // The sound server is asked only where a test says so.
    Zolvex::Pindrel::GeneralSettingsController::SetSystemSoundProbe([] { return false; });
}

void SettingsFixture::TearDown()
{
    // The probe is static, so it is cleared here or the next test would inherit it.
    Zolvex::Pindrel::GeneralSettingsController::SetSystemSoundProbe(nullptr);
    // The application is released before the stores it was given.
    app.reset();
    user.reset();
    product.reset();
    qputenv("HOME", oldHome);
}

void SettingsFixture::MakeStores(bool withProduct)
{
    // A new generation number gives new file names, so the fresh stores never read values a
    // previous call wrote.
    ++storeGeneration;
    user = boost::make_shared<Zolvex::App::SettingsManager>(
        dir.filePath(QString("user%1.ini").arg(storeGeneration)), "Zolvex");
    app->SetSettingsManager(user);
    if (withProduct) {
        product = boost::make_shared<Zolvex::App::SettingsManager>(
            dir.filePath(QString("product%1.ini").arg(storeGeneration)), "Zolvex");
        app->SetProductSettingsManager(product);
    } else {
        product.reset();
        // An empty pointer tells the application there is no product store, so product keys fall
        // back to the user store.
        app->SetProductSettingsManager(boost::shared_ptr<Zolvex::App::ISettingsManager>());
    }
}

void SettingsFixture::GiveUpdateFeed(const QByteArray& url)
{
    QFile custom(dir.filePath("Custom.ini"));
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
    // The customization manager below reads this [General] section from the folder passed to it.
    custom.write("[General]\nUPDATE_FEED_URL=" + url + "\n");
    custom.close();
    auto customization = boost::make_shared<Zolvex::App::CustomizationManager>(Zolvex::App::QStringToPath(dir.path()));
    customization->InitSettings();
    app->SetCustomizationManager(customization);
}

} // namespace SettingsTest

