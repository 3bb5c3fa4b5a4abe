// Themes (style sheets) and interface languages from the resources folder:
//   <resources>/resources/themes/<theme>.qss
//   <resources>/resources/themes/<theme>.rcc (optional: the theme's pictures,
//   registered while the theme is current)
//   <resources>/resources/locales/<module>_<locale>.qm
#pragma once

#include <Zolvex/App/ILookAndFeelManager.h>
#include <Zolvex/App/Paths.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class QTranslator;

namespace Zolvex {
namespace App {

class LookAndFeelManager : public ILookAndFeelManager
{
public:
    // The language the sources are written in; always available.
    static inline const std::string SOURCE_LOCALE = "en_US";

    LookAndFeelManager(const ResourcePath& resourcesFolder, const std::string& themeKey,
                       const std::vector<std::string>& translationModules);
    ~LookAndFeelManager() override;

    // Locales with a translation of any module present, plus the source language; sorted.
    std::vector<std::string> GetAvailableLocales() const;
    // The system's language when it is available, else the source language.
    std::string GetDefaultLocale() const;
    // The language's own name for a locale ("Deutsch").
    static QString GetLocaleDisplayName(const std::string& locale);

    // Applies a locale (unknown or unavailable: the default one) and the
    // theme stored under the theme key (else defaultTheme; a theme without a
    // style sheet falls back to defaultTheme).
    void Start(const std::string& locale, const std::string& defaultTheme);
    // Switches the language; an unavailable locale is refused (false).
    bool SetCurrentLocale(const std::string& locale);

    std::string GetCurrentLocale() const { return m_locale; }
    std::string GetCurrentTheme() const { return m_theme; }
    QString GetStyleSheet() const { return m_styleSheet; }
    std::string GetThemeKey() const { return m_themeKey; }
    QStringList GetAvailableThemes() const;

    QString GetThemesFolder() const;
    QString GetLocalesFolder() const;

private:
    void InstallTranslators(const std::string& locale);
    void RemoveTranslators();
    bool LoadTheme(const std::string& theme);

    QString m_resources;
    std::string m_themeKey;
    std::vector<std::string> m_modules;
    std::string m_locale;
    std::string m_theme;
    QString m_styleSheet;
    QString m_themeResources;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};

} // namespace App
} // namespace Zolvex
