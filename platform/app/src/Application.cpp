/*
 * A QApplication subclass that holds the process's managers, sets them through setters during
 * start-up and hands them out through getters. It also detects a first launch and signals once
 * that the event loop has started. GetUrl turns customization keys into addresses: a value without
 * a scheme becomes a file URL for a page in the resources folder, and a web address can gain a
 * source query item. The auto-update request depends on a settings store being set before the loop
 * first waits.
 */
#include <Zolvex/App/Application.h>
#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/App/LookAndFeelManager.h>
#include <Zolvex/App/Paths.h>
#include <Zolvex/App/PromptManager.h>
#include <Zolvex/Core/UnfinishedFiles>

#include <QAbstractEventDispatcher>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), m_promptManager(new PromptManager)
{
    setOrganizationName(QStringLiteral("Zolvex"));
    // What a killed save or export left behind, hidden beside its file.
    Zolvex::Core::UnfinishedFiles::RemoveLeftovers();
    // Start-up may spin the loop (processEvents) before the windows exist;
    // the start is when the loop first has nothing to do and waits.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        // aboutToBlock fires every time the loop is about to wait. m_started limits this to the
        // first time, and the zero timer runs OnEventLoopStarted from the loop itself rather than
        // inside the dispatcher's notification.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this]() {
            if (m_started)
                return;
            m_started = true;
            QTimer::singleShot(0, this, [this]() { OnEventLoopStarted(); });
        });
    }
}

Application::~Application() = default;

Application* Application::Instance()
{
    return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::OnEventLoopStarted()
{
    emit ApplicationStarted();
    // Without a settings store, the default alone decides whether the automatic update check is
    // requested.
    const bool autoUpdate = m_settingsManager
        ? m_settingsManager->GetBool(ISettingsManager::KEY_AUTOUPDATE, ISettingsManager::DEFAULT_AUTOUPDATE)
        : ISettingsManager::DEFAULT_AUTOUPDATE;
    if (autoUpdate)
        emit AutoUpdateCheckRequested();
}

void Application::SetCustomizationManager(boost::shared_ptr<CustomizationManager> manager)
{
    m_customizationManager = std::move(manager);
}

boost::shared_ptr<CustomizationManager> Application::GetCustomizationManager() const
{
    return m_customizationManager;
}

void Application::SetSettingsManager(boost::shared_ptr<ISettingsManager> manager)
{
    m_settingsManager = std::move(manager);
    if (!m_settingsManager)
        return;
    // A first launch is decided when the store is set, by the key being absent. The date written
    // (ISO, year-month-day) makes later launches, and a second call with the same store, see no
    // first launch.
    m_firstLaunch = !m_settingsManager->Contains(ISettingsManager::KEY_FIRST_START_DATE);
    if (m_firstLaunch) {
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
        m_settingsManager->SetString(ISettingsManager::KEY_FIRST_START_DATE, today.toStdString());
    }
}

boost::shared_ptr<ISettingsManager> Application::GetSettingsManager() const
{
    return m_settingsManager;
}

void Application::SetProductSettingsManager(boost::shared_ptr<ISettingsManager> manager)
{
    m_productSettingsManager = std::move(manager);
}

boost::shared_ptr<ISettingsManager> Application::GetProductSettingsManager() const
{
    return m_productSettingsManager;
}

void Application::SetEmailSettingsManager(boost::shared_ptr<ISettingsManager> manager)
{
    m_emailSettingsManager = std::move(manager);
}

boost::shared_ptr<ISettingsManager> Application::GetEmailSettingsManager() const
{
    return m_emailSettingsManager;
}

boost::shared_ptr<ISettingsManager> Application::GetPreferredSettingsManager() const
{
    // The product store is used when set; otherwise the general one, which may also be null.
    return m_productSettingsManager ? m_productSettingsManager : m_settingsManager;
}

void Application::SetLookAndFeelManager(boost::shared_ptr<LookAndFeelManager> manager)
{
    m_lookAndFeelManager = std::move(manager);
}

boost::shared_ptr<LookAndFeelManager> Application::GetLookAndFeelManager() const
{
    return m_lookAndFeelManager;
}

boost::shared_ptr<PromptManager> Application::GetPromptManager() const
{
    return m_promptManager;
}

std::string Application::GetUrl(const std::string& key, const std::string& source) const
{
    std::string address;
    // A missing customization manager, a missing key or an empty value yields an empty string, as
    // does an invalid URL; empty means no link.
    if (!m_customizationManager || !m_customizationManager->GetValue<std::string>(key, address) || address.empty())
        return std::string();
    QUrl url(QString::fromUtf8(address.c_str()));
    if (!url.isValid())
        return std::string();
    // A value without a scheme names a page shipped in the bundle's
    // resources ("help/index.html#faq"); one that isn't there leads nowhere.
    if (url.scheme().isEmpty()) {
        const QString file = QDir(PathToQString(GetPathToResources())).filePath(url.path());
        // Empty paths, absolute paths and paths naming no existing file under the resources folder
        // are rejected. Example: "help/index.html#faq" becomes the file URL of the canonical path
        // of <resources>/help/index.html, with the fragment "faq" kept.
        if (url.path().isEmpty() || QDir::isAbsolutePath(url.path()) || !QFileInfo(file).isFile())
            return std::string();
        QUrl local = QUrl::fromLocalFile(QFileInfo(file).canonicalFilePath());
        local.setFragment(url.fragment());
        return local.toString(QUrl::FullyEncoded).toStdString();
    }
    // Only http and https addresses get the source tag: with source "menu", a web address gains
    // the query item src=menu. Other schemes, such as mailto, and an empty source leave the
    // address unchanged.
    if (!source.empty() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("src"), QString::fromUtf8(source.c_str()));
        url.setQuery(query);
    }
    return url.toString(QUrl::FullyEncoded).toStdString();
}

QString Application::GenerateUrl(const std::string& key, const std::string& source) const
{
    return QString::fromUtf8(GetUrl(key, source).c_str());
}

ResourcePath GetPathToResources()
{
    // The resources folder is "../Resources" relative to the executable's folder, cleaned so the
    // ".." is resolved.
    return QStringToPath(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources")));
}

} // namespace App
} // namespace Zolvex
