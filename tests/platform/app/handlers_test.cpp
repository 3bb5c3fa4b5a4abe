/*
 * Tests the handlers that walk menus and widgets: dispatch by object type, the default hotkey
 * table, hotkey registration and refresh, and ActionParser applying handlers to a menu bar through
 * property tags such as hotkeyTag, platformTag and linkTag. The last test checks that a link
 * nothing can open is reported in an alert box, both for a link action and for a label link, once
 * the result arrives through the event loop.
 */
#include <Zolvex/App/ActionParser.h>
#include <Zolvex/Util/Utils.h>

#include <Zolvex/App/AlertBox.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include "../../support/no_browser.h"
#include "../../support/poll_until.h"

using namespace Zolvex::App;

namespace {

// Records which handle overload each call reached, so a test can see the dispatch order.
struct Counting : AbstractActionHandler
{
    QStringList calls;
    void handleMenuBar(QMenuBar*) override { calls << "bar"; }
    void handleMenu(QMenu*) override { calls << "menu"; }
    void handleAction(QAction*) override { calls << "action"; }
    void handleButton(QAbstractButton*) override { calls << "button"; }
};

// Registers a new action during its first update, which shows whether updateHotkeys walks a copy
// of the list or the live one.
struct CountingHotkeys : HotkeyHandler<QAction>
{
    QList<QAction*> updated;
    void updateHotkey(QAction* a) override
    {
        updated << a;
        if (updated.size() == 1) // registering during the walk changes nothing
            registerAction(new QAction(a));
    }
    using HotkeyHandler<QAction>::registerAction;
};

// Adds a menu action carrying the hotkeyTag property that the hotkey handler looks up in its
// table.
QAction* Tagged(QMenu* menu, const char* text, const char* tag)
{
    QAction* a = menu->addAction(text);
    a->setProperty("hotkeyTag", tag);
    return a;
}

} // namespace

TEST(ActionHandlers, HandleDispatchesByTypeInOrder)
{
    Counting h;
    QMenuBar bar;
    QMenu menu;
    QAction action(nullptr);
    QPushButton button;
    QWidget plain;
    h.handle(&bar);
    h.handle(&menu);
    h.handle(&action);
    h.handle(&button);
    h.handle(&plain);
    h.handle(nullptr);
    // handle chooses the overload by the object's type. A plain widget and a null pointer reach
    // none, so exactly four entries are recorded.
    EXPECT_EQ((QStringList{"bar", "menu", "action", "button"}), h.calls);
}

TEST(ActionHandlers, DefaultTableHasTheTwentyTags)
{
    HotkeyActionHandler h;
    const auto table = h.hotkeyTable();
    const QStringList tags{"open", "new", "save", "saveAs", "cut", "copy", "paste", "delete", "undo", "redo",
                           "preferences", "quit", "hide", "hideOther", "playpause", "help", "zoomIn", "zoomOut",
                           "selectAll", "print"};
    EXPECT_EQ(20, table.size());
    for (const QString& t : tags) {
        ASSERT_TRUE(table.contains(t)) << t.toStdString();
        // Each tag has one sequence, except zoomIn, which has the standard ZoomIn sequence plus
        // Ctrl+= as a second one.
        EXPECT_EQ(t == "zoomIn" ? 2 : 1, table.value(t).size()) << t.toStdString();
    }
    EXPECT_EQ(QKeySequence(QKeySequence::ZoomIn), table.value("zoomIn").at(0));
    EXPECT_EQ(QKeySequence(Qt::CTRL + Qt::Key_Equal), table.value("zoomIn").at(1));
    EXPECT_EQ(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S), table.value("saveAs").at(0));
    EXPECT_EQ(QKeySequence(Qt::Key_Space), table.value("playpause").at(0));
    EXPECT_EQ(QKeySequence(Qt::Key_F1), table.value("help").at(0));
    EXPECT_EQ(QKeySequence(Qt::CTRL + Qt::ALT + Qt::Key_H), table.value("hideOther").at(0));
    EXPECT_EQ(QStringList{"hotkeyTag"}, h.tags()); // one shared tag list
}

TEST(ActionHandlers, UpdateHotkeysWalksACopyOfTheRegisteredActions)
{
    CountingHotkeys h;
    h.updateHotkeys();
    EXPECT_TRUE(h.updated.isEmpty());
    QAction a(nullptr), b(nullptr);
    h.registerAction(&a);
    h.registerAction(&b);
    h.updateHotkeys();
    EXPECT_EQ((QList<QAction*>{&a, &b}), h.updated);
    // a and b are visited, and the action registered during the walk is not. It is still kept,
    // making three in total, and it is freed with its parent a.
    EXPECT_EQ(3, h.actions().size());
}

TEST(ActionParser, MenuActionsGetTheirDefaultHotkeysByTag)
{
    ActionParser parser;
    auto* hotkeys = new HotkeyActionHandler;
    auto table = hotkeys->hotkeyTable();
    table["split"] << QKeySequence(Qt::CTRL + Qt::Key_B);
    table["zoomIn"] << QKeySequence(Qt::CTRL + Qt::Key_Plus);
    hotkeys->setHotkeyTable(table);
    parser.addHandler(hotkeys);
    // addHandler reparents the handler to the parser, which then owns it, so the test never
    // deletes it.
    EXPECT_EQ(&parser, hotkeys->parent());

    QMainWindow window;
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu("File");
    QAction* open = Tagged(file, "Open", "open");
    QAction* saveAs = Tagged(file, "Save as", "saveAs");
    QMenu* view = file->addMenu("View"); // nested menus are walked too
    QAction* zoomIn = Tagged(view, "Zoom in", "zoomIn");
    QAction* split = Tagged(view, "Split", "split");
    QAction* unknown = Tagged(view, "Mystery", "noSuchTag");
    QAction* untagged = view->addAction("Plain");
    untagged->setShortcut(QKeySequence("Ctrl+Q"));
    // hotkeyContextTag set to application makes the shortcut context Qt::ApplicationShortcut, as
    // checked below.
    split->setProperty("hotkeyContextTag", "application");

    parser.parseMenuBar(bar);

    EXPECT_EQ(QList<QKeySequence>{QKeySequence(QKeySequence::Open)}, open->shortcuts());
    EXPECT_EQ(QList<QKeySequence>{QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_S)}, saveAs->shortcuts());
    // Entries are applied in table order: the two zoomIn defaults, then the added Ctrl+Plus.
    EXPECT_EQ((QList<QKeySequence>{QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL + Qt::Key_Equal),
                                   QKeySequence(Qt::CTRL + Qt::Key_Plus)}),
              zoomIn->shortcuts());
    EXPECT_EQ(QList<QKeySequence>{QKeySequence(Qt::CTRL + Qt::Key_B)}, split->shortcuts());
    EXPECT_EQ(Qt::ApplicationShortcut, split->shortcutContext());
    EXPECT_TRUE(unknown->shortcuts().isEmpty());
    EXPECT_EQ(QKeySequence("Ctrl+Q"), untagged->shortcut());
    // The untagged action keeps its own shortcut and is not registered. The five tagged ones are,
    // including the unknown tag, which gets no shortcut.
    EXPECT_EQ(5, hotkeys->actions().size()); // every tagged action, known tag or not

    // A changed table reaches the registered actions on updateHotkeys;
    // a destroyed action leaves the list.
    table["open"] = QList<QKeySequence>{QKeySequence(Qt::Key_F3)};
    table["noSuchTag"] << QKeySequence(Qt::Key_F4);
    hotkeys->setHotkeyTable(table);
    delete saveAs;
    hotkeys->updateHotkeys();
    EXPECT_EQ(QKeySequence(Qt::Key_F3), open->shortcut());
    EXPECT_EQ(QKeySequence(Qt::Key_F4), unknown->shortcut());
    // Deleting saveAs removed it from the registered list, so the count drops from 5 to 4.
    EXPECT_EQ(4, hotkeys->actions().size());
}

TEST(ActionParser, PlatformTagsHideTheOtherPlatformsItems)
{
    ActionParser parser;
    parser.addHandler(new PlatformActionHandler);
    QMenuBar bar;
    bar.setProperty("platformTag", "");
    QMenu* mac = bar.addMenu("MacOSMenu");
    mac->setProperty("platformTag", "mac");
    QMenu* help = bar.addMenu("Help");
    QAction* about = help->addAction("About");
    about->setProperty("platformTag", "win");
    QAction* hide = help->addAction("Hide");
    hide->setProperty("macSpecificTag", "hide");
    parser.parseMenuBar(&bar);
    // On the platform these tests run on, the menu tagged mac and the item with macSpecificTag are
    // hidden, while the untagged menu and the item tagged win stay visible.
    EXPECT_FALSE(mac->menuAction()->isVisible());
    EXPECT_TRUE(help->menuAction()->isVisible());
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(hide->isVisible());
}

TEST(ActionParser, LinksAndUpdateReachTheirHandlers)
{
    struct Updating : Counting
    {
        // addTag makes this handler receive objects that carry the recentProjects property.
        Updating() { addTag("recentProjects"); }
        int updates = 0;
        void update() override { ++updates; }
    };
    ActionParser parser;
    auto* recent = new Updating;
    auto* links = new LinksActionHandler;
    QStringList asked;
    links->setLinkFunction([&](QString tag) {
        asked << tag;
        return tag == "HELP_URL" ? QString("file:///help/index.html") : QString();
    });
    parser.addHandler(recent);
    parser.addHandler(links);
    QMenuBar bar;
    QMenu* fileMenu = bar.addMenu("File");
    QMenu* recentMenu = fileMenu->addMenu("Recent");
    recentMenu->setProperty("recentProjects", "");
    QMenu* helpMenu = bar.addMenu("Help");
    QAction* faq = helpMenu->addAction("FAQ");
    faq->setProperty("linkTag", "FAQ_URL");
    QAction* help = helpMenu->addAction("Help");
    help->setProperty("linkTag", "HELP_URL");
    parser.parseMenuBar(&bar);
    // Only the tagged menu reaches the handler, so the bar and the other menus and actions are not
    // recorded.
    EXPECT_EQ(QStringList{"menu"}, recent->calls);
    // A link that leads nowhere is offered disabled, not as a silent no-op.
    EXPECT_FALSE(faq->isEnabled());
    EXPECT_TRUE(help->isEnabled());
    // The link function is asked once for each linkTag action, in menu order.
    EXPECT_EQ((QStringList{"FAQ_URL", "HELP_URL"}), asked);
    parser.update();
    // parser.update reaches the handler's update once.
    EXPECT_EQ(1, recent->updates);
}

// With no browser on the computer, a link entry or a link in a text says it
// can't open the page (and where it is), instead of doing nothing: whether
// there is no xdg-open at all or one that finds nothing to open the page with.
class LinkNothingOpens : public ::testing::TestWithParam<int>
{
};

TEST_P(LinkNothingOpens, ALinkNothingOpensIsTold)
{
    std::unique_ptr<NoBrowser> noBrowser(new NoBrowser(GetParam()));
    QStringList told;
    // Records the title and text of each alert and presses OK, so no dialog blocks the test.
    AlertBox::SetTestAnswerer([&](QMessageBox& box) -> QAbstractButton* {
        told << box.windowTitle() + ": " + box.text();
        return box.button(QMessageBox::Ok);
    });
    LinksActionHandler links;
    links.setLinkFunction([](QString) { return QString("file:///opt/app/help/index.html"); });
    QAction help("Help Topics", nullptr);
    help.setProperty("linkTag", "HELP_URL");
    // handleAction asks the link function for the address. It is non-empty, so the action stays
    // enabled.
    links.handleAction(&help);
    ASSERT_TRUE(help.isEnabled());
    help.trigger();

    QLabel label("<a href='file:///opt/app/help/index.html#more'>Learn more</a>");
    // Routes the label's activated links through the application's opener, and the label's own
    // external opening is shown to be off below.
    Zolvex::Util::OpenLinksThroughOpenUrl(&label);
    emit label.linkActivated("file:///opt/app/help/index.html#more");

    // The opener's answer comes from the event loop.
    EXPECT_TRUE(ZvTest::PollUntil([&] {
        QCoreApplication::processEvents();
        return told.size() >= 2;
    }));
    // Cleared before the assertions, so a failing ASSERT cannot leave behind an answerer that
    // captures this test's locals.
    AlertBox::SetTestAnswerer(nullptr);
    ASSERT_EQ(2, told.size()) << told.join("\n").toStdString();
    for (const QString& line : told) {
        EXPECT_TRUE(line.startsWith("Can't open the link: ")) << line.toStdString();
        EXPECT_TRUE(line.contains("/opt/app/help/index.html")) << line.toStdString();
    }
    EXPECT_FALSE(label.openExternalLinks());
    // Each address was handed over whole, as one argument. The two openers
    // run side by side and may finish in either order.
    if (GetParam() != StandInOpener::kMissing) {
        // The help action's address arrives as a plain path, while the label link keeps its file
        // URL and fragment. Sorting puts the path first.
        QStringList opened = noBrowser->Opened();
        opened.sort();
        EXPECT_EQ((QStringList{"/opt/app/help/index.html", "file:///opt/app/help/index.html#more"}), opened)
            << opened.join("\n").toStdString();
    }
}

// Runs the test once with the opener missing and once with the value 3.
INSTANTIATE_TEST_SUITE_P(NoXdgOpenOrOneThatFails, LinkNothingOpens,
                         ::testing::Values(StandInOpener::kMissing, 3));
