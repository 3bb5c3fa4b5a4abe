// The main window's way to the application's action parser: a menu marked
// "recentProjects" in a parsed menu bar is filled, and a chosen entry reaches
// the registered project loader through the application.

#include "EditorAppFixture.h"

#include "application/Actions/Action.h"
#include "application/util/RecentLists.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

namespace {

class Loader : public QObject
{
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void openProject(QString path) { opened << path; }
};

class ActionFacadeTest : public EditorAppFixture
{
};

TEST_F(ActionFacadeTest, RecentMenuThroughTheParser)
{
    Project::addToRecent("/p/old.zdp2");
    Action::update();
    QMenuBar bar;
    QMenu* file = bar.addMenu(" &File");
    file->setObjectName("menuFile");
    QMenu* recent = file->addMenu(" &Recent Projects");
    recent->setObjectName("menuRecentProjects");
    recent->setProperty("recentProjects", QString());
    Action::parse(&bar);
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().at(0)->text(), "/p/old.zdp2");

    Project::addToRecent("/p/new.zdp2");
    Action::update();
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions().at(0)->text(), "/p/new.zdp2");

    Loader loader;
    EXPECT_TRUE(Project::registerProjectLoader(&loader, SLOT(openProject(QString))));
    recent->actions().at(1)->trigger();
    EXPECT_EQ(loader.opened, QStringList{"/p/old.zdp2"});
}

} // namespace

#include "ActionFacadeTest.moc"
