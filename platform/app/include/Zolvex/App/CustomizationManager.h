// Product values read from the program's customization file (INI, keys in
// the general section). Programs derive to name their file and icon.
#pragma once

#include <Zolvex/App/Paths.h>

#include <QPixmap>
#include <QString>
#include <map>
#include <string>

class QObject;

namespace Zolvex {
namespace App {

class CustomizationManager
{
public:
    static inline const std::string TRACKER_INITIALIZATION_STRING = "TRACKER_INITIALIZATION_STRING";
    static inline const std::string SUPPORT_MAIL = "SUPPORT_MAIL";
    // Address of the update feed read by UpdateManager; unset means no feed.
    static inline const std::string UPDATE_FEED_URL = "UPDATE_FEED_URL";

    // The file is looked for in this folder.
    explicit CustomizationManager(const ResourcePath& folder);
    // The file is looked for in the resources folder.
    CustomizationManager(int& argc, char** argv);
    virtual ~CustomizationManager();

    // Reads the file; a missing or unreadable file leaves every value at its default.
    void InitSettings();
    QString GetSettingsFilePath() const;

    template <class T> bool GetValue(const std::string& key, T& value) const;
    template <class T> T GetValueWithDefault(const std::string& key, const T& defaultValue) const
    {
        T value;
        return GetValue<T>(key, value) ? value : defaultValue;
    }

    std::string GetOrganizationName() const;
    // full: the product's long name; otherwise its short name.
    std::string GetProductName(bool full) const;
    std::string GetProductIdentifier() const;
    std::string GetProductVersionMajor() const;
    std::string GetProductVersionMinor() const;
    std::string GetModuleName() const;
    std::string GetApplicationTitle() const;
    std::string GetAppCustomTitle() const;
    std::string GetAppSettingsName() const;
    std::string GetProductSettingsPath() const;

    void SetCurrentLocale(const std::string& locale);
    std::string GetCurrentLocale() const;

    // Gives a window the product's icon; other objects are left alone.
    virtual void UpdateControls(QObject* control) const;

    virtual QPixmap GetApplicationIcon() const;
    virtual ResourcePath GetCustomSettingsFileName() const;

private:
    bool Lookup(const std::string& key, std::string& value) const;
    std::string VersionPart(int index, const char* key) const;

    QString m_folder;
    std::map<std::string, std::string> m_values;
    std::string m_currentLocale;
};

template <> inline bool CustomizationManager::GetValue<std::string>(const std::string& key, std::string& value) const
{
    return Lookup(key, value);
}

template <> inline bool CustomizationManager::GetValue<int>(const std::string& key, int& value) const
{
    std::string text;
    if (!Lookup(key, text))
        return false;
    bool ok = false;
    const int v = QString::fromStdString(text).trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

template <> inline bool CustomizationManager::GetValue<bool>(const std::string& key, bool& value) const
{
    std::string text;
    if (!Lookup(key, text))
        return false;
    const QString t = QString::fromStdString(text).trimmed().toLower();
    value = (t == "1" || t == "true" || t == "yes");
    return true;
}

} // namespace App
} // namespace Zolvex
