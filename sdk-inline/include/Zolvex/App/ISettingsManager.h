// A persistent store of typed values by UTF-8 key, with change observers.
#pragma once

#include <boost/optional.hpp>
#include <string>
#include <vector>

namespace Zolvex {
namespace App {

// Told after every write, on the writing thread, with the key, the new value
// and the value held before (empty when the key had none).
class ISettingsManagerObserver
{
public:
    virtual void SettingChangedBool(const std::string&, bool, const boost::optional<bool>&) {}
    virtual void SettingChangedInt(const std::string&, int, const boost::optional<int>&) {}
    virtual void SettingChangedString(const std::string&, const std::string&,
                                      const boost::optional<std::string>&) {}
    virtual void SettingChangedByteArray(const std::string&, const std::vector<unsigned char>&,
                                         const boost::optional<std::vector<unsigned char>>&) {}
    virtual void SettingChangedInt64(const std::string&, long long, const boost::optional<long long>&) {}
    virtual void SettingChangedDouble(const std::string&, double, const boost::optional<double>&) {}
    virtual ~ISettingsManagerObserver() {}
};

class ISettingsManager
{
public:
    static inline const std::string KEY_AUTOUPDATE = "autoUpdate";
    static inline const std::string KEY_FIRST_START_DATE = "DateOfFirstStart";
    static inline const std::string KEY_STATISTICS = "sendStatistics";
    static inline const std::string NAME_EMAIL_SETTINGS = "Mail";
    static constexpr bool DEFAULT_AUTOUPDATE = true;

    virtual ~ISettingsManager() {}

    virtual void SetBool(const std::string& key, bool value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void SetBytes(const std::string& key, const std::vector<unsigned char>& value) = 0;
    virtual void SetInt64(const std::string& key, long long value) = 0;
    virtual void SetDouble(const std::string& key, double value) = 0;

    virtual bool GetBool(const std::string& key, bool defaultValue) const = 0;
    virtual int GetInt(const std::string& key, int defaultValue) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) const = 0;
    virtual std::vector<unsigned char> GetBytes(const std::string& key) const = 0;
    virtual long long GetInt64(const std::string& key, long long defaultValue) const = 0;
    virtual double GetDouble(const std::string& key, double defaultValue) const = 0;

    virtual bool Contains(const std::string& key) const = 0;
    virtual void Remove(const std::string& key) = 0;

    // The manager does not own its observers; remove one before it goes.
    virtual void AddObserver(ISettingsManagerObserver* observer) = 0;
    virtual void RemoveObserver(ISettingsManagerObserver* observer) = 0;
};

} // namespace App
} // namespace Zolvex
