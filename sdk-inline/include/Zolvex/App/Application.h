// The application object both programs derive from: a QApplication that keeps
// the customization, settings and look-and-feel managers and answers links.
#pragma once

#include <Zolvex/App/CustomizationManager.h>
#include <Zolvex/App/ILinksManager.h>

#include <QApplication>
#include <QString>
#include <boost/shared_ptr.hpp>

namespace Zolvex {
namespace App {

class ISettingsManager;
class LookAndFeelManager;
class PromptManager;

class Application : public QApplication, public virtual ILinksManager
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The running application object, or null when the QApplication is not ours.
    static Application* Instance();

    void SetCustomizationManager(boost::shared_ptr<CustomizationManager> manager);
    boost::shared_ptr<CustomizationManager> GetCustomizationManager() const;

    // The user ("application") store; setting it also settles IsFirstLauch().
    void SetSettingsManager(boost::shared_ptr<ISettingsManager> manager);
    boost::shared_ptr<ISettingsManager> GetSettingsManager() const;
    // Null when the customization names no product store.
    void SetProductSettingsManager(boost::shared_ptr<ISettingsManager> manager);
    boost::shared_ptr<ISettingsManager> GetProductSettingsManager() const;
    void SetEmailSettingsManager(boost::shared_ptr<ISettingsManager> manager);
    boost::shared_ptr<ISettingsManager> GetEmailSettingsManager() const;
    // The product store when there is one, else the user store.
    boost::shared_ptr<ISettingsManager> GetPreferredSettingsManager() const;

    void SetLookAndFeelManager(boost::shared_ptr<LookAndFeelManager> manager);
    boost::shared_ptr<LookAndFeelManager> GetLookAndFeelManager() const;

    boost::shared_ptr<PromptManager> GetPromptManager() const;

    QString ApplicationName() const
    {
        if (m_customizationManager)
            return QString::fromUtf8(m_customizationManager->GetProductName(true).c_str());
        return QCoreApplication::applicationName();
    }

    QString GetFullApplicationName() const
    {
        const QString organisation = m_customizationManager
            ? QString::fromUtf8(m_customizationManager->GetOrganizationName().c_str())
            : QCoreApplication::organizationName();
        QString name = QString("%1 %2 %3")
                           .arg(organisation)
                           .arg(ApplicationName())
                           .arg(QCoreApplication::applicationVersion());
        if (m_customizationManager) {
            const std::string title = m_customizationManager->GetAppCustomTitle();
            if (!title.empty())
                name += QLatin1Char(' ') + QString::fromUtf8(title.c_str());
        }
        return name;
    }

    // True only on the first start with this user store.
    bool IsFirstLauch() const { return m_firstLaunch; }

    // Addresses come from the customization file, one key per link key.
    std::string GetUrl(const std::string& key, const std::string& source) const override;
    QString GenerateUrl(const std::string& key, const std::string& source) const;

    // Called when the program should start again; nothing by default.
    virtual void NeedToRestart() {}

signals:
    // Once, when the event loop first waits for events (normally in exec()).
    void ApplicationStarted();
    // Right after ApplicationStarted, when automatic update checks are on
    // in the user store (KEY_AUTOUPDATE, default DEFAULT_AUTOUPDATE).
    void AutoUpdateCheckRequested();

private:
    void OnEventLoopStarted();

    boost::shared_ptr<CustomizationManager> m_customizationManager;
    boost::shared_ptr<ISettingsManager> m_settingsManager;
    boost::shared_ptr<ISettingsManager> m_productSettingsManager;
    boost::shared_ptr<ISettingsManager> m_emailSettingsManager;
    boost::shared_ptr<LookAndFeelManager> m_lookAndFeelManager;
    boost::shared_ptr<PromptManager> m_promptManager;
    bool m_firstLaunch = false;
    bool m_started = false;
};

} // namespace App
} // namespace Zolvex
