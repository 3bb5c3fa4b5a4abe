/*
 * Selects the interface language and the style-sheet theme from a resources folder. Locales come
 * from "<module>_<ll>_<CC>.qm" files in the locales folder, limited to the configured modules.
 * SetCurrentLocale installs one translator per module and sets the default QLocale. A theme is a
 * ".qss" file, optionally with a ".rcc" file registered as Qt resources. Start picks the locale
 * and theme with fallbacks. The stored style sheet is not applied here. Translators and the
 * theme's resources are owned here and released in the destructor.
 */
#include <Zolvex/App/Application.h>
#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QResource>
#include <QTranslator>
#include <algorithm>
#include <glog/logging.h>
#include <set>

namespace Zolvex {
namespace App {

LookAndFeelManager::LookAndFeelManager(const ResourcePath& resourcesFolder, const std::string& themeKey,
                                       const std::vector<std::string>& translationModules)
    : m_resources(PathToQString(resourcesFolder)), m_themeKey(themeKey), m_modules(translationModules)
{
}

LookAndFeelManager::~LookAndFeelManager()
{
    // Translators are removed from the application before their unique_ptrs delete them, so the
    // application never holds a dangling one.
    RemoveTranslators();
    if (!m_themeResources.isEmpty())
        QResource::unregisterResource(m_themeResources);
}

QString LookAndFeelManager::GetThemesFolder() const
{
    return m_resources + QLatin1Char('/') + QString::fromStdString(ROOT) + QStringLiteral("/themes");
}

QString LookAndFeelManager::GetLocalesFolder() const
{
    return m_resources + QLatin1Char('/') + QString::fromStdString(ROOT) + QLatin1Char('/') +
        QString::fromStdString(LOCALES);
}

std::vector<std::string> LookAndFeelManager::GetAvailableLocales() const
{
    // The source locale is always offered even without a .qm file, so
    // SetCurrentLocale(SOURCE_LOCALE) always passes its check.
    std::set<std::string> locales{SOURCE_LOCALE};
    // <module>_<ll>_<CC>.qm; the module name may itself hold underscores.
    static const QRegularExpression pattern(QStringLiteral("^(.+)_([a-z]{2,3}_[A-Z]{2})\\.qm$"));
    // For example, "my_app_de_DE.qm" yields module "my_app" and locale "de_DE": the greedy (.+)
    // backs off just enough to leave the locale part.
    const QStringList files = QDir(GetLocalesFolder()).entryList(QStringList() << QStringLiteral("*.qm"), QDir::Files);
    for (const QString& file : files) {
        const QRegularExpressionMatch m = pattern.match(file);
        if (!m.hasMatch())
            continue;
        const std::string module = m.captured(1).toStdString();
        // With no module list, any module's file makes its locale available.
        if (m_modules.empty() || std::find(m_modules.begin(), m_modules.end(), module) != m_modules.end())
            locales.insert(m.captured(2).toStdString());
    }
    // The std::set makes the result sorted and free of duplicates.
    return std::vector<std::string>(locales.begin(), locales.end());
}

std::string LookAndFeelManager::GetDefaultLocale() const
{
    // name() is in "ll_CC" form and must match exactly. A system locale of "de_AT" with only
    // "de_DE" files therefore falls back to the source locale.
    const std::string system = QLocale::system().name().toStdString();
    const std::vector<std::string> available = GetAvailableLocales();
    if (std::find(available.begin(), available.end(), system) != available.end())
        return system;
    return SOURCE_LOCALE;
}

QString LookAndFeelManager::GetLocaleDisplayName(const std::string& locale)
{
    const QString name = QLocale(QString::fromStdString(locale)).nativeLanguageName();
    // nativeLanguageName is empty for codes Qt does not know, so the raw code is shown instead.
    return name.isEmpty() ? QString::fromStdString(locale) : name;
}

QStringList LookAndFeelManager::GetAvailableThemes() const
{
    QStringList themes;
    for (const QString& file : QDir(GetThemesFolder()).entryList(QStringList() << QStringLiteral("*.qss"), QDir::Files))
        themes << file.left(file.size() - 4);
    return themes;
}

void LookAndFeelManager::RemoveTranslators()
{
    for (const auto& t : m_translators)
        QCoreApplication::removeTranslator(t.get());
    m_translators.clear();
}

void LookAndFeelManager::InstallTranslators(const std::string& locale)
{
    // Removes the previous locale's translators first, so switching language does not stack
    // translations.
    RemoveTranslators();
    for (const std::string& module : m_modules) {
        std::unique_ptr<QTranslator> translator(new QTranslator);
        const QString file = QString::fromStdString(module + "_" + locale);
        // A module whose file fails to load gets no translator and keeps its untranslated strings.
        if (translator->load(file, GetLocalesFolder())) {
            QCoreApplication::installTranslator(translator.get());
            m_translators.push_back(std::move(translator));
        }
    }
}

bool LookAndFeelManager::SetCurrentLocale(const std::string& locale)
{
    const std::vector<std::string> available = GetAvailableLocales();
    if (std::find(available.begin(), available.end(), locale) == available.end()) {
        LOG(WARNING) << "Locale " << locale << " is not available";
        return false;
    }
    InstallTranslators(locale);
    m_locale = locale;
    // Affects number and date formatting of every default-constructed QLocale made after this.
    QLocale::setDefault(QLocale(QString::fromStdString(locale)));
    return true;
}

bool LookAndFeelManager::LoadTheme(const std::string& theme)
{
    const QString base = GetThemesFolder() + QLatin1Char('/') + QString::fromStdString(theme);
    QFile file(base + QStringLiteral(".qss"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // If the file cannot be opened, the previous theme and its resources stay in place.
    m_styleSheet = QString::fromUtf8(file.readAll());
    m_theme = theme;
    // The theme's pictures, for its style sheet and the programs (":/...").
    if (!m_themeResources.isEmpty())
        QResource::unregisterResource(m_themeResources);
    m_themeResources.clear();
    const QString resources = base + QStringLiteral(".rcc");
    // The .rcc file is optional; if it cannot be registered, only a warning is logged and the
    // theme still counts as loaded.
    if (QFile::exists(resources)) {
        if (QResource::registerResource(resources))
            m_themeResources = resources;
        else
            LOG(WARNING) << "The theme's resources " << resources.toStdString() << " could not be read";
    }
    return true;
}

void LookAndFeelManager::Start(const std::string& locale, const std::string& defaultTheme)
{
    // An unknown or unavailable locale falls back to the system or source locale; the source
    // locale is always available, so the second call succeeds.
    if (locale == localeUnknown || !SetCurrentLocale(locale))
        SetCurrentLocale(GetDefaultLocale());

    std::string wanted = defaultTheme;
    // A theme saved under m_themeKey overrides the default only when both an application and a
    // settings store exist.
    if (Application* app = Application::Instance())
        if (boost::shared_ptr<ISettingsManager> store = app->GetPreferredSettingsManager())
            wanted = store->GetString(m_themeKey, defaultTheme);
    // Tries the saved theme, then the default. If neither loads, the theme is recorded by name
    // with an empty style sheet.
    if (!LoadTheme(wanted) && !LoadTheme(defaultTheme)) {
        // No style sheet: the platform's own look under the requested name.
        m_styleSheet.clear();
        m_theme = defaultTheme;
    }
}

} // namespace App
} // namespace Zolvex
