// Usage statistics, kept in a local file only while the user agrees.
#pragma once

#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/RefCount>

#include <QString>
#include <boost/container/flat_map.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <functional>
#include <string>

namespace Zolvex {
namespace Tracking {

typedef boost::container::flat_map<std::string, std::string> EventParameters;

class IApplicationTracker : public virtual IRefCountable
{
public:
    virtual void Start(const std::string& initialization, int v1, int v2, int v3, int v4) = 0;
    virtual void Stop() = 0;
    virtual void Event(const std::string& name, const EventParameters& parameters) = 0;
    virtual void Exception(const std::string& name, const std::string& message, const std::string& details) = 0;
};

class ApplicationTrackerFactory
{
public:
    // The process's tracker; never null here.
    static boost::intrusive_ptr<IApplicationTracker> GetApplicationTracker();

    // Asked before every record; without a provider nothing is recorded.
    static void SetConsentProvider(std::function<bool()> provider);
    // Consent is the bool under `key` in the store (absent: defaultValue),
    // read at every record; none once the store is gone.
    static void SetConsentFromSettings(const boost::shared_ptr<App::ISettingsManager>& store,
                                       const std::string& key, bool defaultValue);
    // Where records go (one JSON object per line). Default: the user's
    // application data folder, "usage-events.jsonl".
    static void SetEventLogPath(const QString& path);
    static QString GetEventLogPath();
};

} // namespace Tracking
} // namespace Zolvex
