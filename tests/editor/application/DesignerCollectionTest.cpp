// The editor's views as Qt Designer sees them through the collection.
#include "application/designer/DorunWidgetCollection.h"
#include "application/player/PlayerView.h"
#include "application/storyboard/StoryBoard.h"

#include "Playback/View.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every test runs with a Connection::Synchronizer alive for its whole length.
class DesignerCollectionTest : public ::testing::Test
{
protected:
    Connection::Synchronizer synchronizer;
};

TEST_F(DesignerCollectionTest, EntriesAnswerFromTheirFixedData)
{
    // Each of the five entries takes group, include file, tool tip and whats-this from its name
    // and has no icon. initialize may be called twice and stays initialized.
    std::unique_ptr<DorunWidgetCollection> collection(new DorunWidgetCollection);
    const QList<QDesignerCustomWidgetInterface*> entries = collection->customWidgets();
    QStringList names;
    for (QDesignerCustomWidgetInterface* entry : entries)
        names << entry->name();
    ASSERT_EQ(QStringList({"StoryBoard", "PlayerControlPanel", "PlayerView", "EditPanel", "WorkspaceWidget"}), names);
    for (QDesignerCustomWidgetInterface* entry : entries) {
        SCOPED_TRACE(entry->name().toStdString());
        EXPECT_EQ(QStringLiteral("Dorun Views"), entry->group());
        EXPECT_EQ(entry->name() + ".h", entry->includeFile());
        EXPECT_EQ(entry->name(), entry->toolTip());
        EXPECT_EQ(entry->name(), entry->whatsThis());
        EXPECT_FALSE(entry->isContainer());
        EXPECT_TRUE(entry->icon().isNull());
        EXPECT_FALSE(entry->isInitialized());
        entry->initialize(nullptr);
        EXPECT_TRUE(entry->isInitialized());
        entry->initialize(nullptr);
        EXPECT_TRUE(entry->isInitialized());
    }
    QWidget parent;
    // The first entry builds a StoryBoard and the third a PlayerView, each parented to the widget
    // passed in.
    QWidget* made = entries.first()->createWidget(&parent);
    EXPECT_NE(nullptr, qobject_cast<StoryBoard*>(made));
    EXPECT_EQ(&parent, made->parentWidget());
    EXPECT_NE(nullptr, qobject_cast<PlayerView*>(entries.at(2)->createWidget(&parent)));
    // The entries outlive the collection; the host frees them.
    collection.reset();
    qDeleteAll(entries);
}

TEST_F(DesignerCollectionTest, OneCollectionPerProcessUntilItIsDeleted)
{
    // qt_plugin_instance hands back the same collection until it is deleted, then a new one. The
    // entries of each are freed apart from it.
    QPointer<QObject> first = qt_plugin_instance();
    ASSERT_NE(nullptr, qobject_cast<DorunWidgetCollection*>(first));
    EXPECT_EQ(first.data(), qt_plugin_instance());
    const QList<QDesignerCustomWidgetInterface*> entries =
        qobject_cast<DorunWidgetCollection*>(first)->customWidgets();
    delete first.data();
    qDeleteAll(entries);
    QObject* second = qt_plugin_instance();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(nullptr, qobject_cast<DorunWidgetCollection*>(second));
    const QList<QDesignerCustomWidgetInterface*> more = qobject_cast<DorunWidgetCollection*>(second)->customWidgets();
    delete second;
    qDeleteAll(more);

    // The verification data is four newline-separated lines, ending in a build key whose value is
    // not checked.
    const QString text = QString::fromLatin1(qt_plugin_query_verification_data());
    const QStringList lines = text.split('\n');
    ASSERT_EQ(4, lines.size());
    EXPECT_EQ(QStringLiteral("pattern=QT_PLUGIN_VERIFICATION_DATA"), lines[0]);
    EXPECT_EQ(QStringLiteral("version=4.8.5"), lines[1]);
    EXPECT_EQ(QStringLiteral("debug=false"), lines[2]);
    EXPECT_TRUE(lines[3].startsWith("buildkey=")) << text.toStdString();
}

// A player widget's playback record reaches the substitute controller.
class PlayerWidget : public Playback::View
{
public:
    // The Agent base is initialized here by name, so it must be a virtual base that the most
    // derived class sets up.
    PlayerWidget()
        : Message::Details::Agent("PlayerWidget")
    {
    }
    // The record is removed before the members are destroyed.
    ~PlayerWidget() { Message::View<Playback::Object>::doRemove(&record); }
    void add() { Message::View<Playback::Object>::doAdd(&record, false); }
    bool known() const { return playbackIsObserved(&record); }
    Playback::Object record;
};

// While a collection exists, a record added by a player widget is observed; the widget removes it
// on leaving the block, before the collection goes.
TEST_F(DesignerCollectionTest, PlaybackRecordsOfPlayerWidgetsAreTakenIn)
{
    std::unique_ptr<DorunWidgetCollection> collection(new DorunWidgetCollection);
    const QList<QDesignerCustomWidgetInterface*> entries = collection->customWidgets();
    {
        PlayerWidget widget;
        widget.add();
        EXPECT_TRUE(widget.known());
    }
    collection.reset();
    qDeleteAll(entries);
}

} // namespace
