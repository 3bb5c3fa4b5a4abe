/*
 * Stores typed settings in QSettings behind a mutex and notifies registered observers of every
 * change. Each setter stores its value and reads the old one under the lock through Store. It then
 * calls the observers from a copied list without holding the lock, passing the old value or an
 * empty optional when the key was absent. Getters read through Load and return the caller's
 * default when a key is absent or cannot be converted.
 */
#include <Zolvex/App/SettingsManager.h>

#include <QDir>
#include <QSettings>
#include <algorithm>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

namespace {

// Keys are treated as UTF-8.
QString Key(const std::string& key) { return QString::fromUtf8(key.data(), int(key.size())); }

QByteArray ToBytes(const std::vector<unsigned char>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

std::vector<unsigned char> FromBytes(const QByteArray& b)
{
    return std::vector<unsigned char>(b.begin(), b.end());
}

std::string ToUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace

SettingsManager::SettingsManager(const QString& name, const QString& organisation)
{
    // For example, "/home/u/app.ini" is used as an INI file. A relative "app.ini" becomes the name
    // of a native per-user store.
    if (name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) && QDir::isAbsolutePath(name))
        m_settings.reset(new QSettings(name, QSettings::IniFormat));
    else
        m_settings.reset(new QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, name));
    VLOG(1) << "Settings store " << ToUtf8(m_settings->fileName());
}

SettingsManager::~SettingsManager()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Flushes pending writes to the backing store before the QSettings object is destroyed.
    m_settings->sync();
}

QVariant SettingsManager::Store(const std::string& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString k = Key(key);
    // The contains check separates an absent key, given as an invalid QVariant, from a stored
    // value.
    QVariant previous = m_settings->contains(k) ? m_settings->value(k) : QVariant();
    m_settings->setValue(k, value);
    return previous;
}

QVariant SettingsManager::Load(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString k = Key(key);
    return m_settings->contains(k) ? m_settings->value(k) : QVariant();
}

std::vector<ISettingsManagerObserver*> SettingsManager::Observers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy so observers are called without the lock held; an observer that calls a
    // setter or AddObserver then cannot deadlock on this non-recursive std::mutex.
    return m_observers;
}

void SettingsManager::SetBool(const std::string& key, bool value)
{
    // Observers are notified even when the new value equals the previous one.
    const QVariant before = Store(key, value);
    boost::optional<bool> previous;
    if (before.isValid())
        previous = before.toBool();
    for (ISettingsManagerObserver* o : Observers())
        o->SettingChangedBool(key, value, previous);
}

void SettingsManager::SetInt(const std::string& key, int value)
{
    const QVariant before = Store(key, value);
    boost::optional<int> previous;
    if (before.isValid())
        previous = before.toInt();
    for (ISettingsManagerObserver* o : Observers())
        o->SettingChangedInt(key, value, previous);
}

void SettingsManager::SetString(const std::string& key, const std::string& value)
{
    // Stored as QString so both INI and native stores keep it as text; the old value is converted
    // back to UTF-8 for observers.
    const QVariant before = Store(key, QString::fromUtf8(value.data(), int(value.size())));
    boost::optional<std::string> previous;
    if (before.isValid())
        previous = ToUtf8(before.toString());
    for (ISettingsManagerObserver* o : Observers())
        o->SettingChangedString(key, value, previous);
}

void SettingsManager::SetBytes(const std::string& key, const std::vector<unsigned char>& value)
{
    const QVariant before = Store(key, ToBytes(value));
    boost::optional<std::vector<unsigned char>> previous;
    if (before.isValid())
        previous = FromBytes(before.toByteArray());
    for (ISettingsManagerObserver* o : Observers())
        o->SettingChangedByteArray(key, value, previous);
}

void SettingsManager::SetInt64(const std::string& key, long long value)
{
    const QVariant before = Store(key, qlonglong(value));
    boost::optional<long long> previous;
    if (before.isValid())
        previous = before.toLongLong();
    for (ISettingsManagerObserver* o : Observers())
        o->SettingChangedInt64(key, value, previous);
}

void SettingsManager::SetDouble(const std::string& key, double value)
{
    const QVariant before = Store(key, value);
    boost::optional<double> previous;
    if (before.isValid())
        previous = before.toDouble();
    for (ISettingsManagerObserver* o : Observers())
        o->SettingChangedDouble(key, value, previous);
}

bool SettingsManager::GetBool(const std::string& key, bool defaultValue) const
{
    const QVariant v = Load(key);
    return v.isValid() ? v.toBool() : defaultValue;
}

int SettingsManager::GetInt(const std::string& key, int defaultValue) const
{
    const QVariant v = Load(key);
    bool ok = false;
    // ok is false for an absent key or text such as "abc", which gives the default; a stored "42"
    // read back from an INI file gives 42.
    const int value = v.toInt(&ok);
    return ok ? value : defaultValue;
}

std::string SettingsManager::GetString(const std::string& key, const std::string& defaultValue) const
{
    const QVariant v = Load(key);
    return v.isValid() ? ToUtf8(v.toString()) : defaultValue;
}

std::vector<unsigned char> SettingsManager::GetBytes(const std::string& key) const
{
    // There is no default: an absent key gives an empty vector.
    return FromBytes(Load(key).toByteArray());
}

long long SettingsManager::GetInt64(const std::string& key, long long defaultValue) const
{
    const QVariant v = Load(key);
    bool ok = false;
    const qlonglong value = v.toLongLong(&ok);
    return ok ? value : defaultValue;
}

double SettingsManager::GetDouble(const std::string& key, double defaultValue) const
{
    const QVariant v = Load(key);
    bool ok = false;
    const double value = v.toDouble(&ok);
    return ok ? value : defaultValue;
}

bool SettingsManager::Contains(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings->contains(Key(key));
}

void SettingsManager::Remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings->remove(Key(key));
}

void SettingsManager::AddObserver(ISettingsManagerObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null observer or one already registered is ignored.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void SettingsManager::RemoveObserver(ISettingsManagerObserver* observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removing an observer that was never added has no effect.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void SettingsManager::Sync()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings->sync();
}

QString SettingsManager::GetFileName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings->fileName();
}

} // namespace App
} // namespace Zolvex
