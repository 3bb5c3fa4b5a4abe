/*
 * Builds the editor's application object and runs the quit protocol. The constructor brings things
 * up in a fixed order: the media core, then configure (customization, then the settings stores
 * named from it, then the translation domains, then look and feel, which reads the stored locale),
 * then initActions, which needs the look-and-feel manager that configure created. Worker
 * controllers call senderIsBusy and senderIsIdle, and the set of busy senders is kept. On
 * aboutToQuit, waitForSenders closes the parentless windows and runs a nested event loop. That
 * loop ends when the last busy sender turns idle or when quitWaitBound runs out.
 */
#include "application/Application/Application.h"

#include "application/Application/CustomizationManagerEditor.h"
#include "application/Application/DorunLinkResolver.h"
#include "application/Actions/RecentProjectsActionHandler.h"

#include <App/HandoffIdentity.h>
#include <Zolvex/App/ActionParser.h>
#include <Zolvex/App/ILookAndFeelManager.h>
#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/App/Paths.h>
#include <Zolvex/App/SettingsManager.h>
#include <Zolvex/Core/CoreManager>
#include <Zolvex/Core/Localization>
#include <Zolvex/Util/Utils.h>

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <boost/make_shared.hpp>
#include <glog/logging.h>

namespace {

// The media core's own translation domain.
const std::string coreMessageDomain = "core";

QString Utf8(const std::string& text)
{
    return Zolvex::Util::Utf8ToQString(text);
}

} // namespace

Application::Application(int& argc, char** argv)
    : Zolvex::App::Application(argc, argv)
    , waitLoop(nullptr)
{
    // The version the bundle information gives, as the hand-off socket's.
    setApplicationVersion(QString::fromUtf8(Zolvex::App::Handoff::ShortVersionString));
    // configure must run before initActions: LookAndFeelActionHandler is built from the
    // lookAndFeelManager that configure creates.
    initializeCore();
    configure(argc, argv);
    initActions();
    // The wait for busy controllers is tied to aboutToQuit, so it runs whatever started the quit.
    connect(this, &QCoreApplication::aboutToQuit, this, &Application::waitForSenders);
    // Qt 5 has one raster graphics system; nothing to choose.
}

Application::~Application()
{
    deinitializeCore();
}

Application* Application::instance()
{
    // Null when no application exists or when it is not of this class.
    return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::initializeCore()
{
    // The media core starts on first use and is ready when this returns.
    // Its renderers make their own OpenGL contexts; none is held here.
    Zolvex::Core::CoreManager::Instance();
}

void Application::deinitializeCore()
{
    // The core lives to the end of the process; nothing to undo here.
}

void Application::configure(int& argc, char** argv)
{
    auto customization = boost::make_shared<CustomizationManagerEditor>(argc, argv);
    customization->InitSettings();
    SetCustomizationManager(customization);

    // The parts are joined with no separator; for example "A", "B" and "3" give the store name
    // "AB3".
    const std::string appName = customization->GetAppSettingsName() + customization->GetProductIdentifier()
        + customization->GetProductVersionMajor();
    SetSettingsManager(boost::make_shared<Zolvex::App::SettingsManager>(Utf8(appName), QStringLiteral("Zolvex")));
    const std::string productPath = customization->GetProductSettingsPath();
    // A product store is only set up when the customization names a path for one.
    if (!productPath.empty())
        SetProductSettingsManager(
            boost::make_shared<Zolvex::App::SettingsManager>(Utf8(productPath), QStringLiteral("Zolvex")));
    SetEmailSettingsManager(boost::make_shared<Zolvex::App::SettingsManager>(
        Utf8(Zolvex::App::ISettingsManager::NAME_EMAIL_SETTINGS), QStringLiteral("Zolvex")));

    Zolvex::Core::ILocalizationManagerAll* localization = Zolvex::Core::GetLocalizationManager();
    localization->AddDomain(coreMessageDomain);
    localization->AddDomain("languages");
    localization->AddDomain("editorPresets");

    const std::vector<std::string> modules{"qt", "ZolvexApp", "ZolvexAppUtils", "ZolvexQtWidgets",
                                           "ZolvexQtUtils", "ZolvexUpdater", "Dorun"};
    lookAndFeelManager = boost::make_shared<Zolvex::App::LookAndFeelManager>(
        Zolvex::App::GetPathToResources(), "DorunThemeName", modules);

    const boost::shared_ptr<Zolvex::App::ISettingsManager> store = GetPreferredSettingsManager();
    // localeUnknown is the result when nothing has been stored yet; Start then picks the locale
    // and gets "Default" as the theme.
    const std::string stored = store->GetString(Zolvex::App::ILookAndFeelManager::locale,
                                                Zolvex::App::ILookAndFeelManager::localeUnknown);
    lookAndFeelManager->Start(stored, "Default");
    SetLookAndFeelManager(lookAndFeelManager);

    // Read back after Start and written to the store, so the next start reads the locale actually
    // in use, not the one asked for.
    const std::string inUse = lookAndFeelManager->GetCurrentLocale();
    customization->SetCurrentLocale(inUse);
    store->SetString(Zolvex::App::ILookAndFeelManager::theme, "Default");
    store->SetString(Zolvex::App::ILookAndFeelManager::locale, inUse);

    // Applied after Start, so the sheet reflects the theme and locale it chose.
    setStyleSheet(lookAndFeelManager->GetStyleSheet());
}

void Application::initActions()
{
    parser = new Zolvex::App::ActionParser(this);
    parser->addHandler(new Zolvex::App::PlatformActionHandler);

    auto* lookAndFeel = new Zolvex::App::LookAndFeelActionHandler(lookAndFeelManager);
    lookAndFeel->setMoreLanguagesAvailable(false);
    connect(lookAndFeel, &Zolvex::App::LookAndFeelActionHandler::localeChanged, this,
            &Application::handleLocaleChanged);
    parser->addHandler(lookAndFeel);

    auto* hotkeys = new Zolvex::App::HotkeyActionHandler;
    // The table is edited as a copy; the keys take effect only after setHotkeyTable and
    // updateHotkeys.
    Zolvex::App::HotkeyActionHandler::HotkeyTable table = hotkeys->hotkeyTable();
    table["split"] << QKeySequence(Qt::CTRL + Qt::Key_B);
    table["openProject"] << QKeySequence(Qt::CTRL + Qt::Key_F);
    table["nextFrame"] << QKeySequence(Qt::CTRL + Qt::Key_Right);
    table["prevFrame"] << QKeySequence(Qt::CTRL + Qt::Key_Left);
    table["fullscreen"] << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_F);
    table["forward"] << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Right);
    table["backward"] << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Left);
    hotkeys->setHotkeyTable(table);
    hotkeys->updateHotkeys();
    parser->addHandler(hotkeys);

    auto* recent = new RecentProjectsActionHandler;
    // A chosen recent project reaches the rest of the editor only through openProjectRequested.
    connect(recent, &RecentProjectsActionHandler::projectSelected, this, &Application::openProjectRequested);
    parser->addHandler(recent);

    auto* links = new Zolvex::App::LinksActionHandler;
    // Parented to the application, so it outlives the lambda that captures it, and
    // MainWindow::showAboutBox can find it with findChild.
    auto* resolver = new DorunLinkResolver(this);
    links->setLinkFunction([resolver](QString link) { return resolver->resolveLink(link); });
    parser->addHandler(links);
}

Zolvex::App::ActionParser* Application::actionParser() const
{
    return parser;
}

QString Application::singleInstanceId() const
{
    std::string id = Zolvex::Util::QStringToUtf8(GetFullApplicationName());
    // The id starts as the full application name, and the customization's SINGLE_INSTANCE_ID value
    // is read into it when a customization manager exists.
    if (const boost::shared_ptr<Zolvex::App::CustomizationManager> customization = GetCustomizationManager())
        customization->GetValue<std::string>("SINGLE_INSTANCE_ID", id);
    return Utf8(id);
}

void Application::handleLocaleChanged(std::string locale)
{
    if (const boost::shared_ptr<Zolvex::App::CustomizationManager> customization = GetCustomizationManager())
        customization->SetCurrentLocale(locale);
    // Stored in the preferred store, the one configure reads the locale from on the next start.
    writeLocale(locale);
}

void Application::writeLocale(const std::string& locale)
{
    if (const boost::shared_ptr<Zolvex::App::ISettingsManager> store = GetPreferredSettingsManager())
        store->SetString(Zolvex::App::ILookAndFeelManager::locale, locale);
}

void Application::setQuitWaitBound(int milliseconds)
{
    quitWaitBound = milliseconds;
}

void Application::senderIsBusy()
{
    // sender() is null on a direct call, and then nothing is recorded; the set counts a controller
    // once however often it reports busy.
    if (QObject* s = sender())
        busySenders.insert(s);
}

void Application::senderIsIdle()
{
    busySenders.remove(sender());
    // Before quitting starts this only shrinks the set; afterwards the last idle report ends the
    // nested wait.
    tryQuitting();
}

void Application::tryQuitting()
{
    if (quitting && busySenders.isEmpty())
        waitLoop.quit();
}

void Application::prepareToQuit()
{
    QSet<QWidget*> windows;
    // Only parentless top-level widgets are closed, and the set closes each one once; their
    // closeEvents may ask to save first.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (!widget->parent())
            windows.insert(widget);
    for (QWidget* window : windows)
        window->close();
    quitting = true;
    // Quits the wait at once if nothing is busy; waitForSenders also returns before entering the
    // loop in that case.
    if (busySenders.isEmpty())
        waitLoop.quit();
}

void Application::waitForSenders()
{
    prepareToQuit();
    if (busySenders.isEmpty())
        return;
    // A controller that never turns idle must not keep an invisible editor
    // alive for good.
    QTimer bound;
    bound.setSingleShot(true);
    // Tells a loop ended by the bound apart from one ended by the last idle report.
    bool timedOut = false;
    connect(&bound, &QTimer::timeout, this, [this, &timedOut]() {
        timedOut = true;
        waitLoop.quit();
    });
    bound.start(quitWaitBound);
    // The nested loop keeps delivering events, so busy controllers can finish and report idle
    // through senderIsIdle.
    waitLoop.exec();
    if (timedOut) {
        QStringList names;
        for (QObject* busyOne : busySenders)
            names << QString::fromLatin1(busyOne->metaObject()->className());
        // Sorted so the warning lists the busy classes in a stable order.
        names.sort();
        LOG(WARNING) << "Quitting while still busy: " << names.join(", ").toStdString();
    }
}
