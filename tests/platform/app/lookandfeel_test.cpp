/*
 * Checks how LookAndFeelManager reads an install folder: locales come from translation files under
 * resources/locales, themes from style sheets under resources/themes, and LookAndFeelActionHandler
 * builds the language menu from the manager. Each test builds its own folder tree in a temporary
 * directory with Touch. It then makes a manager over that tree with a theme key and a list of
 * module prefixes, calls Start, and checks the current locale, theme and style sheet.
 */
#include <Zolvex/App/ActionParser.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

using namespace Zolvex::App;

namespace {

// Creates the parent folders first, then the file, which is empty unless content is given. An
// ASSERT failing inside this void helper only returns from the helper, not from the test.
void Touch(const QString& path, const QByteArray& content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(LookAndFeelManager, LocalesComeFromTheTranslationsPresent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString locales = dir.path() + "/resources/locales/";
    // Dorun and qt are listed modules, so Dorun_de_DE and qt_fr_FR give de_DE and fr_FR.
    // Other_it_IT has a prefix outside the list, and notes.txt is no .qm file, so neither adds a
    // locale.
    Touch(locales + "Dorun_de_DE.qm");
    Touch(locales + "qt_fr_FR.qm");
    Touch(locales + "Other_it_IT.qm"); // not one of our modules
    Touch(locales + "notes.txt");
    LookAndFeelManager laf(QStringToPath(dir.path()), "DorunThemeName", {"qt", "Dorun"});
    // en_US is expected though no file names it, and the expected list is in alphabetical order.
    EXPECT_EQ((std::vector<std::string>{"de_DE", "en_US", "fr_FR"}), laf.GetAvailableLocales());
    EXPECT_EQ(QString("Deutsch"), LookAndFeelManager::GetLocaleDisplayName("de_DE"));
}

TEST(LookAndFeelManager, StartPicksLocaleAndTheme)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Touch(dir.path() + "/resources/themes/DarkPN.qss", "QWidget { color: red; }");
    LookAndFeelManager laf(QStringToPath(dir.path()), "PindrelThemeName", {"Pindrel"});

    // localeUnknown leads to the default locale, and the theme name DarkPN finds DarkPN.qss, whose
    // text becomes the style sheet.
    laf.Start(LookAndFeelManager::localeUnknown, "DarkPN");
    EXPECT_EQ(laf.GetDefaultLocale(), laf.GetCurrentLocale());
    EXPECT_EQ("DarkPN", laf.GetCurrentTheme());
    EXPECT_EQ(QString("QWidget { color: red; }"), laf.GetStyleSheet());

    // A language without translations is refused; the current one stays.
    EXPECT_FALSE(laf.SetCurrentLocale("xx_XX"));
    EXPECT_EQ(laf.GetDefaultLocale(), laf.GetCurrentLocale());

    // A theme without a style sheet: the platform's look, under the default name.
    LookAndFeelManager bare(QStringToPath(dir.path() + "/nothing"), "DorunThemeName", {});
    bare.Start("en_US", "Default");
    EXPECT_EQ("en_US", bare.GetCurrentLocale());
    EXPECT_EQ("Default", bare.GetCurrentTheme());
    EXPECT_TRUE(bare.GetStyleSheet().isEmpty());
}

TEST(LookAndFeelManager, TheLanguageMenuAlwaysHoldsTheLanguageInUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString translation = dir.path() + "/resources/locales/Dorun_de_DE.qm";
    Touch(translation);
    auto laf = boost::make_shared<LookAndFeelManager>(QStringToPath(dir.path()), "DorunThemeName",
                                                      std::vector<std::string>{"Dorun"});
    laf->Start("de_DE", "Default");
    ASSERT_EQ("de_DE", laf->GetCurrentLocale());

    // Its translation goes while it is in use.
    ASSERT_TRUE(QFile::remove(translation));
    LookAndFeelActionHandler handler(laf);
    QMenu menu;
    // The lafMenu property set to "locale" tells handleMenu to fill this menu with languages.
    menu.setProperty("lafMenu", "locale");
    handler.handleMenu(&menu);
    QStringList keys;
    QString checked;
    for (QAction* action : menu.actions()) {
        keys << action->data().toString();
        if (action->isChecked())
            checked = action->data().toString();
    }
    EXPECT_TRUE(keys.contains("de_DE"));
    EXPECT_TRUE(keys.contains("en_US"));
    EXPECT_EQ(checked, "de_DE");
}
