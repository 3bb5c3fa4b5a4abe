// The views of a story's document state are told of every change of it,
// a project's new path included when nothing else about it changes.

#include "DocumentSupport.h"

#include "libraries/logic/State/LoadEngine.h"

#include <QStringList>

#include <string>

namespace DocumentTest {
namespace {

// A second panel on the story that notes the project path each time it is told.
class PathWatcher : public Panel
{
public:
    QStringList told;

protected:
    void stateChanged() override
    {
        Panel::stateChanged();
        told << (record->savePath ? *record->savePath : QString());
    }
};

class StateViews : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString media = folder.path() + "/a.mp4";
        ASSERT_TRUE(put(media, "x"));
        add({part(file(media), 1000)});
        commit();
        watcher.follow(&story);
    }

    QString project(const QString& name) const { return folder.path() + "/" + name; }

    // What the watcher was last told the project's path is.
    std::string lastTold() const
    {
        return watcher.told.isEmpty() ? "(nothing told)" : watcher.told.last().toStdString();
    }

    void loadAndWait(const QString& path)
    {
        panel.load(&story, path);
        ASSERT_TRUE(waitForLoads(*controller));
        commit();
    }

    LoadAnswerer answerer;
    PathWatcher watcher;
};

// The window's title and the export's file name follow these paths: a view
// told only of a change of the saved flag would keep the name of the project
// opened or saved before, whenever the flag does not change.
TEST_F(StateViews, ASavedProjectSavedOrOpenedUnderAnotherPathTellsItsViews)
{
    const QString a = project("A.zdp2");
    const QString b = project("B.zdp2");
    panel.save(&story, a);
    ASSERT_TRUE(state().isSaved);
    EXPECT_EQ(a.toStdString(), lastTold());

    panel.save(&story, b);
    ASSERT_TRUE(state().isSaved);
    EXPECT_EQ(b.toStdString(), lastTold()) << "saved as another file";

    for (const QString& path : {a, b, a}) {
        ASSERT_NO_FATAL_FAILURE(loadAndWait(path));
        ASSERT_TRUE(state().isSaved);
        EXPECT_EQ(path.toStdString(), lastTold()) << "opened";
    }

    // Saving under the same path again changes nothing a view shows.
    const int told = watcher.told.size();
    panel.save(&story, a);
    EXPECT_EQ(told, watcher.told.size());
}

} // namespace
} // namespace DocumentTest
