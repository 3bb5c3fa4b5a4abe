// ISettingsManager on QSettings. Thread-safe; observers run on the writing
// thread after the value is stored.
#pragma once

#include <Zolvex/App/ISettingsManager.h>

#include <QString>
#include <QVariant>
#include <memory>
#include <mutex>
#include <vector>

class QSettings;

namespace Zolvex {
namespace App {

class SettingsManager : public ISettingsManager
{
public:
    // A store named `name` of `organisation` in the user's settings folder;
    // an absolute path ending in ".ini" names an INI file instead.
    SettingsManager(const QString& name, const QString& organisation);
    ~SettingsManager() override;

    void SetBool(const std::string& key, bool value) override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void SetBytes(const std::string& key, const std::vector<unsigned char>& value) override;
    void SetInt64(const std::string& key, long long value) override;
    void SetDouble(const std::string& key, double value) override;

    bool GetBool(const std::string& key, bool defaultValue) const override;
    int GetInt(const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue) const override;
    std::vector<unsigned char> GetBytes(const std::string& key) const override;
    long long GetInt64(const std::string& key, long long defaultValue) const override;
    double GetDouble(const std::string& key, double defaultValue) const override;

    bool Contains(const std::string& key) const override;
    void Remove(const std::string& key) override;

    void AddObserver(ISettingsManagerObserver* observer) override;
    void RemoveObserver(ISettingsManagerObserver* observer) override;

    // Writes pending changes to disk.
    void Sync();
    QString GetFileName() const;

private:
    // Stores the value and returns what the key held before (invalid when nothing).
    QVariant Store(const std::string& key, const QVariant& value);
    QVariant Load(const std::string& key) const;
    std::vector<ISettingsManagerObserver*> Observers() const;

    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    std::vector<ISettingsManagerObserver*> m_observers;
};

} // namespace App
} // namespace Zolvex
