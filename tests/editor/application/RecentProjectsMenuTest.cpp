// The recent-projects menu: its entries follow the stored list, newest first,
// reusing their actions, and a chosen entry reaches the project loader.

#include "DialogsSupport.h"
#include "SettingsFixture.h"

#include "application/Actions/RecentProjectsActionHandler.h"
#include "application/util/RecentLists.h"

#include <QMenu>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

namespace {

// Settings-backed fixture with a helper that lists the menu's entry texts in menu order.
class RecentMenuTest : public SettingsFixture
{
protected:
    QStringList texts(QMenu* menu)
    {
        QStringList result;
        for (QAction* a : menu->actions())
            result << a->text();
        return result;
    }
};

TEST_F(RecentMenuTest, SixProjectsKeepFiveNewestFirstWithActionsReused)
{
    RecentProjectsActionHandler handler;
    QMenu menu;
    QMenu other;
    // Registering a menu fills it from the stored list at once; the list is empty here.
    handler.handleMenu(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_EQ(handler.tags(), QStringList{"recentProjects"});

    for (int i = 1; i <= 5; ++i) {
        Project::addToRecent(QString("/p/%1.zdp2").arg(i));
        // update refreshes every registered menu from the stored list.
        handler.update();
    }
    handler.handleMenu(&other);
    EXPECT_EQ(texts(&menu), (QStringList{"/p/5.zdp2", "/p/4.zdp2", "/p/3.zdp2", "/p/2.zdp2", "/p/1.zdp2"}));
    // QPointer guards show whether an entry's action survives an update, since they null when the
    // action is deleted.
    QPointer<QAction> three = menu.actions().at(2);
    QPointer<QAction> one = menu.actions().at(4);

    Project::addToRecent("/p/6.zdp2");
    handler.update();
    EXPECT_EQ(texts(&menu), (QStringList{"/p/6.zdp2", "/p/5.zdp2", "/p/4.zdp2", "/p/3.zdp2", "/p/2.zdp2"}));
    EXPECT_EQ(texts(&other), texts(&menu));
    // The action of the dropped oldest entry "/p/1.zdp2" is deleted.
    EXPECT_TRUE(one.isNull());

    Project::addToRecent("/p/3.zdp2");
    handler.update();
    EXPECT_EQ(texts(&menu), (QStringList{"/p/3.zdp2", "/p/6.zdp2", "/p/5.zdp2", "/p/4.zdp2", "/p/2.zdp2"}));
    // Re-adding "/p/3.zdp2" moves its existing action to the front instead of making a new one,
    // and the action's data holds the path.
    EXPECT_EQ(menu.actions().at(0), three.data());
    EXPECT_EQ(three->data().toString(), "/p/3.zdp2");
}

TEST_F(RecentMenuTest, ChoosingAnEntryReportsItsPathOnce)
{
    Project::addToRecent("/p/a b.zdp2");
    Project::addToRecent("/p/c.zdp2");
    RecentProjectsActionHandler handler;
    QSignalSpy chosen(&handler, &RecentProjectsActionHandler::projectSelected);
    QMenu menu;
    handler.handleMenu(&menu);
    // Registering the same menu twice does not double its entries.
    handler.handleMenu(&menu);
    EXPECT_EQ(texts(&menu), (QStringList{"/p/c.zdp2", "/p/a b.zdp2"}));
    // Triggering the second entry emits projectSelected once, with the full path, space included.
    menu.actions().at(1)->trigger();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), "/p/a b.zdp2");
}

TEST_F(RecentMenuTest, ADestroyedMenuLeavesTheOthersServed)
{
    RecentProjectsActionHandler handler;
    std::unique_ptr<QMenu> gone(new QMenu);
    QMenu kept;
    handler.handleMenu(gone.get());
    handler.handleMenu(&kept);
    // The menu is destroyed while still registered; the next update must skip it and still fill
    // the kept one.
    gone.reset();
    Project::addToRecent("/p/x.zdp2");
    handler.update();
    EXPECT_EQ(texts(&kept), QStringList{"/p/x.zdp2"});

    // An emptied list empties the menu, which stays enabled.
    Filesystem::saveRecentProjects(QStringList());
    handler.update();
    EXPECT_TRUE(kept.actions().isEmpty());
    EXPECT_TRUE(kept.isEnabled());
}

} // namespace
