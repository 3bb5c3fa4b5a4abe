/*
 * Loads customization values from an INI file in a resource folder into a string map and answers
 * product, organization, version and title queries from it. InitSettings must run before the
 * getters see file values. Until then, or when the file is missing or unreadable, each getter
 * returns its fallback, mostly taken from the Qt application's name, version or executable.
 * Several fallbacks chain through other getters, so setting one key can change several answers.
 */
#include <Zolvex/App/CustomizationManager.h>
#include <Zolvex/App/Paths.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QWidget>
#include <glog/logging.h>

namespace Zolvex {
namespace App {

namespace {

std::string Utf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

} // namespace

CustomizationManager::CustomizationManager(const ResourcePath& folder) : m_folder(PathToQString(folder)) {}

// The argument count and vector are ignored; the folder is the resource path.
CustomizationManager::CustomizationManager(int&, char**) : m_folder(PathToQString(GetPathToResources())) {}

CustomizationManager::~CustomizationManager() = default;

QString CustomizationManager::GetSettingsFilePath() const
{
    // The file name is joined to the folder with a slash, giving folder/Custom.ini.
    return m_folder + QLatin1Char('/') + PathToQString(GetCustomSettingsFileName());
}

void CustomizationManager::InitSettings()
{
    // Cleared first, so a re-read after the file disappears leaves no stale values.
    m_values.clear();
    const QString path = GetSettingsFilePath();
    if (!QFileInfo(path).isFile()) {
        LOG(INFO) << "No customization file " << Utf8(path) << ", using the defaults";
        return;
    }
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    if (ini.status() != QSettings::NoError) {
        LOG(ERROR) << "Customization file " << Utf8(path) << " could not be read, using the defaults";
        return;
    }
    // Keys inside INI groups come back as group/key.
    for (const QString& key : ini.allKeys()) {
        // A value such as A,B is split into a list by QSettings and rejoined below as A, B.
        const QVariant v = ini.value(key);
        // A value with commas comes back as a list; keep it as written.
        const QString text = v.type() == QVariant::StringList ? v.toStringList().join(QStringLiteral(", "))
                                                               : v.toString();
        m_values[Utf8(key)] = Utf8(text);
    }
    LOG(INFO) << "Customization read from " << Utf8(path) << ": " << m_values.size() << " values";
}

// Leaves value untouched when the key is absent.
bool CustomizationManager::Lookup(const std::string& key, std::string& value) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return false;
    value = it->second;
    return true;
}

std::string CustomizationManager::GetOrganizationName() const
{
    return GetValueWithDefault<std::string>("ORGANIZATION_NAME", "Zolvex");
}

std::string CustomizationManager::GetProductName(bool full) const
{
    const std::string shortName = GetValueWithDefault<std::string>(
        "PRODUCT_NAME", Utf8(QCoreApplication::applicationName()));
    // The full name falls back to the short name, which in turn falls back to the Qt application
    // name.
    return full ? GetValueWithDefault<std::string>("PRODUCT_FULL_NAME", shortName) : shortName;
}

std::string CustomizationManager::GetProductIdentifier() const
{
    // Defaults to the short product name, so PRODUCT_NAME also changes this result when PRODUCT_ID
    // is unset.
    return GetValueWithDefault<std::string>("PRODUCT_ID", GetProductName(false));
}

// Takes one dot-separated part of the Qt application version as the fallback. For 4.12.1, index 1
// gives 12. For 4, or for an empty version (which splits into one empty part), it gives 0.
std::string CustomizationManager::VersionPart(int index, const char* key) const
{
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    const QString fallback = index < parts.size() && !parts[index].isEmpty() ? parts[index] : QStringLiteral("0");
    return GetValueWithDefault<std::string>(key, Utf8(fallback));
}

std::string CustomizationManager::GetProductVersionMajor() const
{
    return VersionPart(0, "PRODUCT_VERSION_MAJOR");
}

std::string CustomizationManager::GetProductVersionMinor() const
{
    return VersionPart(1, "PRODUCT_VERSION_MINOR");
}

std::string CustomizationManager::GetModuleName() const
{
    // Defaults to the executable's file name without its folder.
    return GetValueWithDefault<std::string>(
        "MODULE_NAME", Utf8(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

std::string CustomizationManager::GetApplicationTitle() const
{
    // Defaults to the organization and short product name joined by a space, which is Zolvex plus
    // the product name when neither key is set.
    return GetValueWithDefault<std::string>("APP_TITLE", GetOrganizationName() + " " + GetProductName(false));
}

std::string CustomizationManager::GetAppCustomTitle() const
{
    // This getter and the next two return an empty string when their key is absent.
    return GetValueWithDefault<std::string>("APP_CUSTOM_TITLE", std::string());
}

std::string CustomizationManager::GetAppSettingsName() const
{
    return GetValueWithDefault<std::string>("APP_SETTINGS_NAME", std::string());
}

std::string CustomizationManager::GetProductSettingsPath() const
{
    return GetValueWithDefault<std::string>("PRODUCT_SETTINGS_PATH", std::string());
}

void CustomizationManager::SetCurrentLocale(const std::string& locale)
{
    m_currentLocale = locale;
}

std::string CustomizationManager::GetCurrentLocale() const
{
    return m_currentLocale;
}

void CustomizationManager::UpdateControls(QObject* control) const
{
    // Only top-level windows get the icon; other widgets and non-widgets are left alone.
    QWidget* widget = qobject_cast<QWidget*>(control);
    if (!widget || !widget->isWindow())
        return;
    const QPixmap icon = GetApplicationIcon();
    if (!icon.isNull())
        widget->setWindowIcon(QIcon(icon));
}

QPixmap CustomizationManager::GetApplicationIcon() const
{
    // A null pixmap, which UpdateControls treats as no icon to set.
    return QPixmap();
}

ResourcePath CustomizationManager::GetCustomSettingsFileName() const
{
    return QStringToPath(QStringLiteral("Custom.ini"));
}

} // namespace App
} // namespace Zolvex
