// The look the recorder starts with, the palette a style sheet sets, widget
// styles and web links, over the bundle's real resources.
#include "settings_fixture.h"

#include "Application/CustomizationManager.h"
#include "Application/Startup.h"
#include "Application/StyledPalette.h"
#include "ApplicationController/LinksManager.h"
#include "Utils/WidgetStyle.h"

#include <Zolvex/App/ILinksManager.h>
#include <Zolvex/App/LookAndFeelManager.h>

#include <Zolvex/App/AlertBox.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QFileInfo>

#include "../../support/no_browser.h"
#include "../../support/poll_until.h"
#include <QUrl>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>

using namespace Zolvex::Pindrel;

namespace {

// Every test here changes the look of the whole application, so TearDown clears the application
// style sheet and resets the application palette before the settings fixture tears down, and no
// test's colours reach the next.
class LookTest : public SettingsTest::SettingsFixture
{
protected:
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
        SettingsFixture::TearDown();
    }
};

// Counts the widgets it polishes.
class CountingStyle : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    // Each call adds one to the count and then forwards to the proxy, so the count shows how many
    // times a widget was polished again.
    void polish(QWidget* widget) override
    {
        ++polished;
        QProxyStyle::polish(widget);
    }
    int polished = 0;
};

} // namespace

// Builds the customization and the look-and-feel manager as the program's start does, then checks
// the chosen theme, that the locale agrees with the customization and is kept under "locale", that
// a style sheet was set, and that the tray pictures and application icon load from the resources.
TEST_F(LookTest, DarkThemeWithItsPicturesAndPalette)
{
    boost::shared_ptr<CustomizationManager> customization(new CustomizationManager("Pindrel"));
    app->SetCustomizationManager(customization);
    boost::shared_ptr<Zolvex::App::LookAndFeelManager> look = InitializeLookAndFeelManager(customization);

    EXPECT_EQ("DarkPN", look->GetCurrentTheme());
    EXPECT_EQ(look->GetCurrentLocale(), customization->GetCurrentLocale());
    EXPECT_EQ(look->GetCurrentLocale(), user->GetString("locale", "")) << "the locale is stored for the next start";
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    // Each path must give a non-null pixmap; the path goes into the failure message so a missing
    // picture is named.
    for (const char* picture : {":/TrayMenu/stop.png", ":/TrayMenu/pause.png", ":/TrayMenu/record.png"})
        EXPECT_FALSE(QPixmap(picture).isNull()) << picture;
    EXPECT_FALSE(customization->GetApplicationIcon().isNull());

    // The style sheet chose the palette's link and light colours.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // All three colour groups must hold the same values, so the style sheet's colours apply
        // whether the window is active, inactive or disabled.
        EXPECT_EQ(QColor("#3bb0bb"), QApplication::palette().color(g, QPalette::Link)) << g;
        EXPECT_EQ(QColor("#4a4d52"), QApplication::palette().color(g, QPalette::Light)) << g;
    }
}

TEST_F(LookTest, StyleSheetSetsOnlyThePaletteColoursItNames)
{
    // Light is read before the sheet is set; the sheet names only linksColor, so Light must come
    // out unchanged.
    const QColor light = QApplication::palette().color(QPalette::Active, QPalette::Light);
    // Qt style sheet selectors write a namespaced class name with "--" in place of "::".
    qApp->setStyleSheet("Zolvex--Pindrel--StyledPalette { qproperty-linksColor: #102030; }");
    {
        StyledPalette palette;
        palette.ensurePolished();
    }
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(QColor(0x10, 0x20, 0x30), QApplication::palette().color(g, QPalette::Link)) << g;
    EXPECT_EQ(light, QApplication::palette().color(QPalette::Active, QPalette::Light));

    // A second object, never polished, checks the properties directly: linksColor returns what was
    // set.
    StyledPalette palette;
    palette.setProperty("linksColor", QColor(1, 2, 3));
    EXPECT_EQ(QColor(1, 2, 3), palette.property("linksColor").value<QColor>());
    const QColor hsv = QColor::fromHsv(200, 100, 150, 120);
    palette.setProperty("paletteLight", hsv);
    const QColor back = palette.property("paletteLight").value<QColor>();
    // A colour set in HSV comes back in RGB with the same rgba value.
    EXPECT_EQ(QColor::Rgb, back.spec());
    EXPECT_EQ(hsv.rgba(), back.rgba());
}

TEST_F(LookTest, WidgetStylesApplyAtOnce)
{
    // A null widget gives an empty style name, and applying a style to it must simply return.
    EXPECT_EQ(QString(), Zolvex::Util::GetWidgetStyle(nullptr, "SubStyle"));
    Zolvex::Util::ApplyWidgetStyle(nullptr, "Recording", "SubStyle");

    // The rule matches only buttons whose SubStyle property is "Pause", so the freshly polished
    // button has no red text yet.
    qApp->setStyleSheet("QPushButton[SubStyle=\"Pause\"] { color: #ff0000; }");
    QPushButton styled;
    styled.ensurePolished();
    EXPECT_NE(QColor(255, 0, 0), styled.palette().color(QPalette::ButtonText));
    Zolvex::Util::ApplyWidgetStyle(&styled, "Pause", "SubStyle");
    EXPECT_EQ(QString("Pause"), Zolvex::Util::GetWidgetStyle(&styled, "SubStyle"));
    // The red text shows at once, with no event processing between, so applying the style polishes
    // the widget again.
    EXPECT_EQ(QColor(255, 0, 0), styled.palette().color(QPalette::ButtonText)) << "the style sheet followed";

    // The style sheet is cleared so that only the counting style does the polishing.
    qApp->setStyleSheet(QString());
    CountingStyle style;
    QPushButton counted;
    counted.setStyle(&style);
    counted.ensurePolished();
    // The count after the first polish is the baseline; two applies of the same value must add
    // two, so an unchanged value is not skipped.
    const int before = style.polished;
    Zolvex::Util::ApplyWidgetStyle(&counted, "Pause", "SubStyle");
    Zolvex::Util::ApplyWidgetStyle(&counted, "Pause", "SubStyle");
    EXPECT_EQ(before + 2, style.polished) << "the same value polishes again";
}

TEST_F(LookTest, ShippedLinksOpenTheBundledHelpPageOrAreAbsent)
{
    boost::shared_ptr<CustomizationManager> customization(new CustomizationManager("Pindrel"));
    app->SetCustomizationManager(customization);
    LinksManager links;
    using L = Zolvex::App::ILinksManager;
    // A place in the bundled help page, or nothing where no such site exists.
    struct Case { QString url; const char* fragment; };
    // An empty fragment means the page itself; a null fragment means the link must be empty.
    const Case cases[] = {
        {links.GetHomeURL(L::URL_SRC_MENUABOUT), ""},
        {links.GetHelpURL(L::URL_SRC_MENU), ""},
        {links.GetFaqURL(L::URL_SRC_MENU), "faq"},
        {links.GetSonvikHelpURL(), "system-sound"},
        {links.GetForumURL(L::URL_SRC_MENU), nullptr},
        {links.GetContactSupportUrl(L::URL_SRC_MENU), nullptr},
        {links.GetMoreZolvexSoftwareURL(L::URL_SRC_MENU), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        if (!c.fragment) {
            EXPECT_TRUE(c.url.isEmpty());
            continue;
        }
        const QUrl url(c.url);
        // ASSERT inside the loop ends the whole test, not just this case, when a link is not a
        // local file.
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
        EXPECT_EQ(QString("index.html"), QFileInfo(url.toLocalFile()).fileName());
        EXPECT_EQ(QString(c.fragment), url.fragment());
    }
}

// With no browser on the computer a link says it can't open, instead of
// doing nothing: whether there is no xdg-open at all or one that finds
// nothing to open the page with.
class NoBrowserLinkTest : public LookTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(NoBrowserLinkTest, ALinkNothingOpensIsTold)
{
    boost::shared_ptr<CustomizationManager> customization(new CustomizationManager("Pindrel"));
    app->SetCustomizationManager(customization);
    // The NoBrowser object is built from the test's parameter and held for the whole test.
    std::unique_ptr<NoBrowser> noBrowser(new NoBrowser(GetParam()));
    QStringList told;
    // The answerer records the box's title and text and presses Ok, so the alert never waits for a
    // user.
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        told << box.windowTitle() << box.text();
        return box.button(QMessageBox::Ok);
    });
    LinksManager links;
    const QString help = links.GetHelpURL(Zolvex::App::ILinksManager::URL_SRC_MENU);
    links.OpenUrl(help);
    // The opener's answer comes from the event loop.
    EXPECT_TRUE(ZvTest::PollUntil([&] {
        QCoreApplication::processEvents();
        return !told.isEmpty();
    }));
    // The answerer is removed before the ASSERT, so a failing check cannot leave it installed for
    // later tests.
    Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
    ASSERT_EQ(2, told.size());
    EXPECT_EQ(QString("Can't open the link"), told[0]);
    EXPECT_TRUE(told[1].contains(QUrl(help).toLocalFile())) << told[1].toStdString();
}

// One parameter value for each of the two cases described above the test class.
INSTANTIATE_TEST_SUITE_P(NoXdgOpenOrOneThatFails, NoBrowserLinkTest,
                         ::testing::Values(StandInOpener::kMissing, 3));
