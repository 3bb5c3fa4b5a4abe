/*
 * Records application start, stop, events and exceptions as JSON lines appended to a local file,
 * but only while a consent provider returns true. The factory hands out one process-wide
 * LocalFileTracker. Each tracker call builds a JSON object and passes it to Write. Write reads the
 * consent callback and the log path from shared state, which the factory's setters change under
 * the same mutex. Until SetConsentProvider or SetConsentFromSettings is called, nothing is
 * written.
 */
#include <Zolvex/Tracking/ApplicationTracker.h>

#include <QDateTime>
#include <boost/weak_ptr.hpp>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <glog/logging.h>
#include <mutex>

namespace Zolvex {
namespace Tracking {

namespace {

// Shared by every tracker write and the factory setters; Write and the setters take its mutex
// before touching consent or path.
struct TrackerState
{
    std::mutex mutex;
    std::function<bool()> consent;
    QString path;
};

TrackerState& State()
{
    // A function-local static built on first use, so setters called before any tracker exists
    // still reach the same state.
    static TrackerState state;
    return state;
}

// The length is passed explicitly, so embedded zero bytes survive the UTF-8 conversion.
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Appends one record, only while consent holds. Nothing leaves the machine.
class LocalFileTracker : public IApplicationTracker, public RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    void Start(const std::string& initialization, int v1, int v2, int v3, int v4) override
    {
        QJsonObject record;
        record["type"] = "start";
        record["init"] = Text(initialization);
        record["version"] = QStringLiteral("%1.%2.%3.%4").arg(v1).arg(v2).arg(v3).arg(v4);
        Write(record);
    }

    void Stop() override
    {
        QJsonObject record;
        record["type"] = "stop";
        Write(record);
    }

    void Event(const std::string& name, const EventParameters& parameters) override
    {
        QJsonObject params;
        // Parameter names become JSON keys, so a repeated name keeps only its last value.
        for (const auto& p : parameters)
            params[Text(p.first)] = Text(p.second);
        QJsonObject record;
        record["type"] = "event";
        record["name"] = Text(name);
        record["parameters"] = params;
        Write(record);
    }

    void Exception(const std::string& name, const std::string& message, const std::string& details) override
    {
        QJsonObject record;
        record["type"] = "exception";
        record["name"] = Text(name);
        record["message"] = Text(message);
        record["details"] = Text(details);
        Write(record);
    }

private:
    // Taken by value, so the added time stamp stays out of the caller's object. The whole write
    // runs under the mutex, which keeps lines from concurrent calls whole and in sequence. The
    // consent provider therefore runs with the lock held and must not call the factory setters.
    void Write(QJsonObject record)
    {
        TrackerState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        // No provider counts as no consent.
        if (!state.consent || !state.consent())
            return;
        // An empty configured path means the default location.
        const QString path = state.path.isEmpty() ? ApplicationTrackerFactory::GetEventLogPath() : state.path;
        // Creates missing parent folders; if that fails, the open below fails and the record is
        // dropped with a warning.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            LOG(WARNING) << "Usage statistics could not be written to " << path.toStdString();
            return;
        }
        // Compact JSON followed by a newline keeps exactly one record per line.
        record["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
        file.write("\n");
    }
};

} // namespace

boost::intrusive_ptr<IApplicationTracker> ApplicationTrackerFactory::GetApplicationTracker()
{
    // One tracker for the process; it lives until exit.
    static boost::intrusive_ptr<IApplicationTracker> tracker(new LocalFileTracker);
    return tracker;
}

void ApplicationTrackerFactory::SetConsentProvider(std::function<bool()> provider)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().consent = std::move(provider);
}

void ApplicationTrackerFactory::SetConsentFromSettings(const boost::shared_ptr<App::ISettingsManager>& store,
                                                       const std::string& key, bool defaultValue)
{
    // Held weakly so the provider does not keep the settings store alive; once the store is gone,
    // consent reads as false.
    boost::weak_ptr<App::ISettingsManager> weak(store);
    SetConsentProvider([weak, key, defaultValue]() {
        const boost::shared_ptr<App::ISettingsManager> s = weak.lock();
        return s && s->GetBool(key, defaultValue);
    });
}

// An empty path sends writes back to the default from GetEventLogPath.
void ApplicationTrackerFactory::SetEventLogPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().path = path;
}

QString ApplicationTrackerFactory::GetEventLogPath()
{
    if (!State().path.isEmpty())
        return State().path;
    // The default is usage-events.jsonl in the application's local data folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
        QStringLiteral("/usage-events.jsonl");
}

} // namespace Tracking
} // namespace Zolvex
