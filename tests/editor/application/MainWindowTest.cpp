// The editor's main window offscreen, over stand-in owners of the story and
// of its document state: the form's actions and menus, the status bar, the
// title, the save indicator and the project commands' questions.
#include "EditorAppFixture.h"

#include "application/MainWindow/MainWindow.h"
#include "application/MainWindow/MainWindowForm.h"
#include "application/MainWindow/StoryProvider.h"
#include "application/Settings/Settings.h"
#include "application/util/Customization.h"

#include <Zolvex/App/UpdateManager.h>
#include "application/util/RecentLists.h"

#include "Composition/Object.h"
#include "Connection/Synchronizer.h"
#include "Message/Commands.h"
#include "State/Object.h"
#include "Story/View.h"

#include <Zolvex/Gui/StandardDialogs.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../support/qt_checks.h"

namespace {

using StateRecord = State::Object<Story::Object>;

// Owns the stories that views add, and frees them when they are removed.
class StoryOwner : public Message::View<Story::Object>
{
public:
    // Naming Message::Details::Agent in this initializer list means Agent is a virtual base of
    // Message::View, so this class sets the agent's name itself. The name given is
    // "Story::Controller".
    StoryOwner()
        : Message::Details::Agent("Story::Controller")
    {
        // This runs in the constructor. The fixture builds this object as a member before SetUp
        // creates the window, so the owner is in place before the window adds its first story.
        subscribeOwnerAdder();
    }
    // Stories that were never removed are still listed here and are deleted when the owner goes.
    ~StoryOwner()
    {
        for (Story::Object* story : stories)
            delete story;
    }
    // The callback edits a local copy, never the stored story. The change from the old story to
    // the edited copy is then requested through doChange. Tests use this to give the window parts
    // and compositions that live in the test's own locals.
    void edit(const Story::Object* story, const std::function<void(Story::Object&)>& fn)
    {
        Story::Object next(*story);
        fn(next);
        doChange(story, &next);
    }

protected:
    // The story is listed before the base class handles the add, so the owner holds it from the
    // start.
    void addRequested(Story::Object* story) override
    {
        stories.push_back(story);
        Message::View<Story::Object>::addRequested(story);
    }
    // The base class handles the removal first, while the story is still alive. Only then is the
    // story dropped from the list and deleted.
    void removeRequested(Story::Object* story) override
    {
        Message::View<Story::Object>::removeRequested(story);
        stories.erase(std::find(stories.begin(), stories.end(), story));
        delete story;
    }

private:
    // These raw pointers are owned here. Each one is deleted either on removal or in the
    // destructor.
    std::vector<Story::Object*> stories;
};

// Owns the document states and notes the document messages; a save with a
// path succeeds, as the document controller's does.
class DocumentOwner : public Message::View<StateRecord>,
                      public Message::Subscriber<State::SaveLoad<Story::Object>, State::UndoRedo<Story::Object>>
{
public:
    // This registers under the agent name "State::Controller". It also subscribes to document
    // messages for every story, not just one.
    DocumentOwner()
        : Message::Details::Agent("State::Controller")
    {
        subscribeOwnerAdder();
        // Every story's document messages.
        Message::Details::Subscriber<Story::Object>::subscribe(nullptr);
    }

    // Each message is logged as "SaveLoad <kind>", plus " <path>" when it carries one. A save with
    // a path succeeds or fails depending on saveFailure. A save without a path is only logged. A
    // ready message clears the path and marks the project saved. A load with a path calls onLoad
    // while the message is still being handled.
    void notify(const State::SaveLoad<Story::Object>& message) override
    {
        // For example, a save (kind 0) of /projects/a.zdp2 is logged as "SaveLoad 0
        // /projects/a.zdp2", which is the exact string the save-indicator test expects.
        received.push_back("SaveLoad " + std::to_string(message.kind)
                           + (message.path ? " " + message.path->toStdString() : std::string()));
        if (message.kind == State::SaveLoad<Story::Object>::save && message.path) {
            // An empty saveFailure means saves succeed: the record takes the save's path and is
            // marked saved.
            if (saveFailure.isEmpty())
                setState(*message.path, true);
            else
                failSave();
        }
        if (message.kind == State::SaveLoad<Story::Object>::ready)
            setState(QString(), true);
        if (message.kind == State::SaveLoad<Story::Object>::load && message.path && onLoad)
            onLoad(*message.path);
    }
    // Only the kind is logged. An undo followed by a redo gives "UndoRedo 0" then "UndoRedo 1".
    void notify(const State::UndoRedo<Story::Object>& message) override
    {
        received.push_back("UndoRedo " + std::to_string(message.kind));
    }

    // Every state record of the story gets the path and the flag.
    void setState(const QString& path, bool saved)
    {
        // Records keep pointers to strings, so each path is held on the heap here. Inside a
        // unique_ptr its address does not move when the vector grows.
        paths.push_back(std::make_unique<QString>(path));
        // An empty path becomes a null savePath. This is the no-file state under which the title
        // reads "New Project".
        const QString* kept = path.isEmpty() ? nullptr : paths.back().get();
        // saveError is reset as well, so an earlier failed save does not carry over into a later
        // successful one.
        edit([&](StateRecord& next) {
            next.savePath = kept;
            next.isSaved = saved;
            next.saveError = nullptr;
        });
    }

    // A save that fails: the story is not saved, and the reason is told.
    void failSave()
    {
        // saveError points at the saveFailure member, which lives as long as this owner. savePath
        // is left as it was, so a project that had a path keeps it after a failed save.
        edit([this](StateRecord& next) {
            next.isSaved = false;
            next.saveError = &saveFailure;
        });
    }

    // An autosave that failed for the reason, or, with none, one that worked.
    void setAutoSaveError(const QString& reason)
    {
        // The reason is kept alive in the same way as the paths. An empty reason means the
        // autosave worked: the error pointer is null and isAutoSaved becomes true.
        paths.push_back(std::make_unique<QString>(reason));
        const QString* kept = reason.isEmpty() ? nullptr : paths.back().get();
        edit([&](StateRecord& next) {
            next.autoSaveError = kept;
            next.isAutoSaved = !kept;
        });
    }

    // The record pointers are gathered first and changed afterwards. This way no change is
    // requested while knownRecords() is being walked.
    void edit(const std::function<void(StateRecord&)>& fn)
    {
        std::vector<const StateRecord*> known;
        for (const auto& record : knownRecords())
            known.push_back(record.first);
        for (const StateRecord* record : known) {
            StateRecord next(*record);
            fn(next);
            // Each record gets its own copy with the same edit applied, so every story's document
            // state ends up alike.
            doChange(record, &next);
        }
    }

    // Every document message, in arrival order. Tests clear it before each case so they can count
    // only what their command caused.
    std::vector<std::string> received;
    // Set: every save fails for this reason.
    QString saveFailure;
    // Runs while a load message is handled, as the load engine reads the file.
    std::function<void(const QString&)> onLoad;

private:
    // These strings are never freed before the owner is. Pointers that older records still hold
    // therefore stay valid.
    std::vector<std::unique_ptr<QString>> paths;
};

// Answers the message boxes that come up with the button of the given text,
// and notes their titles.
class BoxAnswerer
{
public:
    // The timer fires every 10 ms, but only while an event loop runs. In practice that is the
    // nested loop a modal box runs while its call is blocked. That is how boxes opened by
    // synchronous calls such as close() get answered.
    explicit BoxAnswerer(std::vector<QString> answers)
        : answers(std::move(answers))
    {
        // The lambda captures this, and the timer is a member, so the connection cannot outlive
        // the object.
        QObject::connect(&timer, &QTimer::timeout, [this]() { answer(); });
        timer.start(10);
    }

    std::vector<QString> titles;
    std::vector<QString> texts;

private:
    // Only a visible QMessageBox is answered; any other modal widget is left for later ticks. The
    // title and text are recorded before the box is answered, so tests can check them afterwards.
    void answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        titles.push_back(box->windowTitle());
        texts.push_back(box->text());
        // Answers are used in order, one per box. Once the list runs out, the empty text stands
        // in; it matches no labelled button, so the box is rejected.
        const QString text = next < answers.size() ? answers[next++] : QString();
        // The button text must match exactly. "Don't save" only works if the button carries that
        // very text.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text) {
                button->click();
                return;
            }
        // When no button matches, the box is rejected, as closing it would. The missing-files test
        // counts this as Skip.
        box->reject();
    }

    std::vector<QString> answers;
    // The index of the answer the next box gets.
    size_t next = 0;
    QTimer timer;
};

class MainWindowTest : public EditorAppFixture
{
protected:
    // The new-project dialog is turned off before the window is built, so the window starts with
    // the setting already in force.
    void SetUp() override
    {
        EditorAppFixture::SetUp();
        Settings::setDontShowNewProjectDialog(true);
        window.reset(new MainWindow);
        // ui is the form of this window and is valid only until TearDown resets the window.
        ui = window->form();
    }
    // The dialog answerer is cleared first because tests install lambdas that capture their locals
    // by reference. The window then goes before the base TearDown. The owners, being members, are
    // destroyed only after the window has gone.
    void TearDown() override
    {
        Zolvex::Gui::StandardDialogs::SetTestAnswerer(nullptr);
        window.reset();
        EditorAppFixture::TearDown();
    }

    // Declaration order matters. The synchronizer is built before both owners and outlives them.
    // The owners exist before SetUp creates the window.
    Connection::Synchronizer synchronizer;
    StoryOwner stories;
    DocumentOwner documents;
    std::unique_ptr<MainWindow> window;
    Ui_MainWindow* ui = nullptr;
};

// One action's expected text and dynamic properties. Any property from dynamicProperties that is
// not listed must be absent from the action.
struct ActionCase
{
    const char* name;
    const char* text;
    std::map<std::string, std::string> properties;
};

// Texts start with a space, and "&" marks the mnemonic letter. Each text is compared exactly,
// ellipsis characters included.
const std::vector<ActionCase> actionCases = {
    {"actionExit", " E&xit", {{"platformTag", "win"}}},
    {"actionOpenProject", " &Open Project", {{"hotkeyTag", "openProject"}}},
    {"actionSaveProject", " &Save Project", {{"hotkeyTag", "save"}}},
    {"actionSaveProjectAs", " Save Project As\u2026", {{"hotkeyTag", "saveAs"}}},
    {"actionAddMediaFile", " &Add Media File\u2026", {{"hotkeyTag", "open"}, {"condition", "editable"}}},
    {"actionSaveMovieToMediaFile", " Save &Movie to Media File", {{"condition", "composition"}}},
    {"actionNewProject", " &New Project", {{"hotkeyTag", "new"}}},
    {"actionUndo", " &Undo", {{"hotkeyTag", "undo"}, {"condition", "undo"}}},
    {"actionRedo", " &Redo", {{"hotkeyTag", "redo"}, {"condition", "redo"}}},
    {"actionDelete", " &Delete",
     {{"hotkeyTag", "delete"}, {"hotkeyContextTag", "application"}, {"condition", "selection"}}},
    {"actionCopy", " &Copy", {{"hotkeyTag", "copy"}, {"condition", "selection"}}},
    {"actionPaste", " &Paste", {{"hotkeyTag", "paste"}, {"condition", "paste"}}},
    {"actionProjectSettings", " Project &Settings", {}},
    {"actionPlayPause", " &Play / Pause",
     {{"hotkeyTag", "playpause"}, {"hotkeyContextTag", "application"}, {"condition", "composition"}}},
    {"action_Preferences", " Preferences", {{"hotkeyTag", "preferences"}}},
    {"actionHelpTopics", " Help &Topics", {{"hotkeyTag", "help"}, {"linkTag", "HELP_URL"}}},
    {"actionFAQ", " &FAQ", {{"linkTag", "FAQ_URL"}}},
    {"actionVisitHomepage", " Visit &Homepage", {{"linkTag", "HOMEPAGE_URL"}}},
    {"actionCheckForUpdates", " Check for &Updates\u2026", {{"platformTag", "win"}}},
    {"actionAbout", " &About", {{"platformTag", "win"}}},
    {"action_Hide", " &Hide", {{"hotkeyTag", "hide"}, {"macSpecificTag", "hide"}}},
    {"action_Hide_Others", " Hide &Others", {{"hotkeyTag", "hideOther"}, {"macSpecificTag", "hideOther"}}},
    {"action_Quit", " &Quit", {{"hotkeyTag", "quit"}}},
    {"actionPreferences", " &Preferences...", {}},
    {"action_About", " &About Product", {}},
    {"action_CheckForUpdates", " &Check For Updates", {}},
    {"actionNextFrame", " &Next frame",
     {{"condition", "composition"}, {"hotkeyTag", "nextFrame"}, {"hotkeyContextTag", "application"}}},
    {"actionPrevFrame", " P&revious frame",
     {{"condition", "composition"}, {"hotkeyTag", "prevFrame"}, {"hotkeyContextTag", "application"}}},
    {"actionToggleFullScreen", " Toggle &fullscreen",
     {{"hotkeyTag", "fullscreen"}, {"condition", "composition"}, {"hotkeyContextTag", "application"}}},
    {"actionGoForward", " Go +0.5 sec",
     {{"hotkeyTag", "forward"}, {"hotkeyContextTag", "application"}, {"condition", "canForward"}}},
    {"actionGoBackward", " Go -0.5 sec",
     {{"hotkeyTag", "backward"}, {"hotkeyContextTag", "application"}, {"condition", "canBackward"}}},
    {"actionSplit", " Spl&it clip", {{"condition", "split"}, {"hotkeyTag", "split"}}},
};

// The full set of dynamic properties checked on every action and menu, whether or not a case
// expects them.
const std::vector<const char*> dynamicProperties = {"hotkeyTag",      "hotkeyContextTag", "condition",
                                                    "platformTag",    "macSpecificTag",   "linkTag",
                                                    "lafMenu",        "recentProjects"};

// A name missing from expected must give an invalid QVariant. A name that is present must exist
// and equal the expected string. For example, menuRecentProjects expects recentProjects "", so
// that property must exist yet read as an empty string.
void expectProperties(const QObject* object, const std::map<std::string, std::string>& expected)
{
    for (const char* name : dynamicProperties) {
        const QVariant value = object->property(name);
        const auto it = expected.find(name);
        if (it == expected.end()) {
            EXPECT_FALSE(value.isValid()) << object->objectName().toStdString() << " has " << name;
        } else {
            EXPECT_TRUE(value.isValid()) << object->objectName().toStdString() << " lacks " << name;
            EXPECT_EQ(it->second, value.toString().toStdString()) << object->objectName().toStdString() << "." << name;
        }
    }
}

// The menu's entries by object name, "-" for a separator.
QStringList contents(const QMenu* menu)
{
    // Separators become "-". An entry that opens a submenu is named by the submenu's object name,
    // not its action's, so "menuRecentProjects" appears inside menuFile's list.
    QStringList names;
    for (const QAction* action : menu->actions())
        names << (action->isSeparator() ? QStringLiteral("-")
                                        : action->menu() ? action->menu()->objectName() : action->objectName());
    return names;
}

// findChild searches recursively, so the parent check below is what pins each action directly
// under the window.
TEST_F(MainWindowTest, EveryActionCarriesItsTextAndProperties)
{
    const QList<QAction*> all = window->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
    for (const ActionCase& c : actionCases) {
        SCOPED_TRACE(c.name);
        QAction* action = window->findChild<QAction*>(c.name);
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(window.get(), action->parent());
        // Text and properties come from the table. None of these actions may be checkable.
        EXPECT_EQ(QString::fromUtf8(c.text), action->text());
        EXPECT_FALSE(action->isCheckable());
        expectProperties(action, c.properties);
    }
    EXPECT_EQ(QStringLiteral("About"), ui->action_About->toolTip());
    // This checks the table's own length of 32, so an entry dropped from the list does not go
    // unnoticed.
    EXPECT_EQ(32u, actionCases.size());
}

TEST_F(MainWindowTest, MenusHoldTheirEntriesInOrderWithTheirProperties)
{
    struct MenuCase
    {
        const char* name;
        const char* title;
        const char* parent;
        std::map<std::string, std::string> properties;
        QStringList entries;
    };
    // Each case gives the expected parent's object name. Top menus sit under "menubar", and
    // submenus under the menu that holds them.
    const std::vector<MenuCase> menus = {
        {"menuMacOSMenu", " MacOSMenu", "menubar", {{"platformTag", "mac"}},
         {"action_About", "-", "action_CheckForUpdates", "-", "menuLanguage_mac", "action_Preferences", "-",
          "action_Hide", "action_Hide_Others", "-", "action_Quit"}},
        {"menuFile", " &File", "menubar", {},
         {"actionAddMediaFile", "-", "actionSaveMovieToMediaFile", "-", "actionNewProject", "actionOpenProject",
          "menuRecentProjects", "-", "actionSaveProject", "actionSaveProjectAs", "-", "actionExit"}},
        {"menuRecentProjects", " &Recent Projects", "menuFile", {{"recentProjects", ""}}, {}},
        {"menuEdit", " &Edit", "menubar", {},
         {"actionUndo", "actionRedo", "-", "actionDelete", "actionCopy", "actionPaste", "-", "actionSplit", "-",
          "actionProjectSettings"}},
        {"menuPlayback", " &Playback", "menubar", {},
         {"actionPlayPause", "-", "actionToggleFullScreen", "actionGoForward", "actionGoBackward", "-",
          "actionNextFrame", "actionPrevFrame"}},
        {"menuSettings", " &Settings", "menubar", {{"platformTag", "win"}}, {"menuLanguage", "actionPreferences"}},
        {"menuLanguage", " Language", "menuSettings", {{"lafMenu", "locale"}}, {}},
        {"menuHelp", " &Help", "menubar", {},
         {"actionHelpTopics", "actionFAQ", "-", "actionVisitHomepage", "actionCheckForUpdates", "-", "actionAbout"}},
        {"menuLanguage_mac", " Language", "menuMacOSMenu", {{"lafMenu", "locale"}}, {}},
    };
    for (const MenuCase& c : menus) {
        SCOPED_TRACE(c.name);
        QMenu* menu = window->findChild<QMenu*>(c.name);
        ASSERT_NE(nullptr, menu);
        EXPECT_EQ(QString::fromUtf8(c.title), menu->title());
        // This compares the QObject parent, not the menu the entry appears in.
        EXPECT_EQ(QString::fromLatin1(c.parent), menu->parent()->objectName());
        expectProperties(menu, c.properties);
        // The language and recent-projects menus are filled by the shell.
        if (!c.entries.isEmpty())
            EXPECT_EQ(c.entries, contents(menu));
    }
    // The bar's order is read from the menu each top-level action opens.
    QStringList bar;
    for (const QAction* action : ui->menubar->actions())
        bar << action->menu()->objectName();
    EXPECT_EQ(QStringList({"menuMacOSMenu", "menuFile", "menuEdit", "menuPlayback", "menuSettings", "menuHelp"}),
              bar);
    // The menubar carries platformTag, but its value is an empty string, unlike the "win" and
    // "mac" tags on its menus.
    ASSERT_TRUE(ui->menubar->property("platformTag").isValid());
    EXPECT_EQ(QString(), ui->menubar->property("platformTag").toString());
    // Not on this platform: the other platform's application menu.
    EXPECT_FALSE(ui->menuMacOSMenu->menuAction()->isVisible());
    // On this platform the Settings menu shows while the other platform's application menu stays
    // hidden.
    EXPECT_TRUE(ui->menuSettings->menuAction()->isVisible());
}

// Without an update feed the update check is offered disabled, as every
// entry without a target.
TEST_F(MainWindowTest, TheUpdateCheckIsDisabledWithoutAnUpdateFeed)
{
    // A precondition: if the test environment had a feed, the two checks below would prove
    // nothing.
    ASSERT_FALSE(Zolvex::App::UpdateManager::HasFeed());
    EXPECT_FALSE(ui->actionCheckForUpdates->isEnabled());
    EXPECT_FALSE(ui->action_CheckForUpdates->isEnabled());
}

TEST_F(MainWindowTest, FormPlacesThePanelsAndTheStatusBar)
{
    for (const char* name :
         {"splitter", "layoutWidgetL", "navigationFrame", "mediaButton", "audioButton", "transitionsButton",
          "workspaceFrame", "workspaceWidget", "editLeftFrame", "editFrame", "editPanel", "layoutWidgetR",
          "playerViewFrame", "playerView", "playerControlPanel", "storyFrame", "storyLabel", "storyBoardHolder",
          "storyBoard", "statusBar", "labelDurationVideo", "videoDuration", "labelProjectSettings", "projectSettings",
          "projectSettingsButton", "exportButton", "labelDurationAudio", "audioDuration", "labelFilesCount",
          "filesCount", "stackedSaveState", "pageSaveStateEmpty", "pageSaveStateSaved", "pageSaveStateSaving",
          "pageSaveStateAutoSaving"})
        EXPECT_NE(nullptr, window->findChild<QWidget*>(name)) << name;
    // At least the form's smallest size, and never smaller than the panels need.
    EXPECT_EQ(window->minimumSize(), window->minimumSize().expandedTo(QSize(1010, 556)));
    // expandedTo keeps the larger value in each dimension, so equality means each dimension is at
    // least the other size. For example, a 1000x600 minimum would expand to 1010x600 and fail the
    // check above. This line applies the same check against the panels' size hint.
    EXPECT_EQ(window->minimumSize(), window->minimumSize().expandedTo(window->minimumSizeHint()));
    // The window's current size must respect that minimum in both dimensions.
    EXPECT_EQ(window->size(), window->size().expandedTo(window->minimumSize()));
    EXPECT_EQ(QStringLiteral("composition"), ui->exportButton->property("condition").toString());
    EXPECT_EQ(QStringLiteral("activeButton"), ui->exportButton->property("styleHint").toString());
    EXPECT_EQ(QStringLiteral("Save project as a movie"), ui->exportButton->toolTip());
    EXPECT_EQ(QColor(232, 110, 89), ui->playerControlPanel->property("timerActiveColor").value<QColor>());
    // The save indicator starts on its first page.
    EXPECT_EQ(0, ui->stackedSaveState->currentIndex());
    EXPECT_EQ(QStringLiteral("Autosaving..."), ui->label_3->text());
    EXPECT_TRUE(ui->mediaButton->isChecked());
    // Nothing to export while the story is empty.
    EXPECT_FALSE(ui->exportButton->isEnabled());
}

TEST_F(MainWindowTest, StatusBarShowsTheLengthsOfPictureAndSoundAndTheVisibleFiles)
{
    // Levels tell the ranges apart. The main range (0 to 125000) gives the picture length, the two
    // level-4 ranges are music, and the level-2 range is a clip.
    Composition::Object composition;
    Composition::Range range, music1, music2, clip;
    range.from = 0;
    range.to = 125000;
    music1.level = 4;
    music1.to = 185000;
    music2.level = 4;
    music2.to = 90000;
    clip.level = 2;
    clip.to = 250000;
    composition.range = &range;
    composition.ranges = {&range, &music1, &music2, &clip};
    const QString names[] = {"a.mp4", "b.mp4", "c.mp4"};
    Story::Part parts[3];
    // All three parts have duration 5000. The picture length shown does not come from them: 3 ×
    // 5000 would not read 02:05, while range.to of 125000 does.
    for (int i = 0; i < 3; ++i) {
        parts[i].story = window->story();
        parts[i].type = Story::Part::storyboardPart;
        parts[i].name = &names[i];
        parts[i].duration = 5000;
    }
    // A hidden part is not counted, so the file count reads 2 out of 3.
    parts[1].isVisible = false;
    // The composition, ranges and parts are locals of this test, which is why the last edit
    // removes them from the story before they go out of scope.
    stories.edit(window->story(), [&](Story::Object& s) {
        s.storyComposition = &composition;
        s.currentComposition = &composition;
        s.parts = {&parts[0], &parts[1], &parts[2]};
    });
    // The window sees the change only once events are processed. QTRY_COMPARE keeps processing
    // events and retrying until the text matches or it times out.
    QTRY_COMPARE(ui->videoDuration->text(), QStringLiteral("02:05"));
    // The sound length follows the longer music range. 185000 reads 03:05 on the same scale that
    // turns 125000 into 02:05. The sum, 275000, would read 04:35. The level-2 range of 250000
    // shows in neither length.
    EXPECT_EQ(QStringLiteral("03:05"), ui->audioDuration->text());
    EXPECT_EQ(QStringLiteral("2"), ui->filesCount->text());
    EXPECT_FALSE(ui->projectSettings->text().isEmpty());
    // Export becomes enabled once there is a story composition.
    EXPECT_TRUE(ui->exportButton->isEnabled());
    // The story's pointers to this test's locals are cleared here, while those locals still exist.
    stories.edit(window->story(), [&](Story::Object& s) {
        s.storyComposition = nullptr;
        s.currentComposition = nullptr;
        s.parts.clear();
    });
    // With no composition and no parts, both the length and the file count fall back to zero.
    QTRY_COMPARE(ui->videoDuration->text(), QStringLiteral("00:00"));
    EXPECT_EQ(QStringLiteral("0"), ui->filesCount->text());
}

TEST_F(MainWindowTest, TitleNamesTheProjectWithoutItsExtension)
{
    const QString app = Customization::applicationName();
    // "[*]" is the spot where Qt draws the window-modified mark.
    EXPECT_EQ(app + " - New Project [*]", window->windowTitle());
    documents.setState("/projects/my.film.zdp2", true);
    // ".zdp2" is dropped from the shown name, but the earlier dot in "my.film" is kept.
    QTRY_COMPARE(window->windowTitle(), app + " - my.film [*]");
    documents.setState("/projects/notes.v2", true);
    // A name with a different ending is shown whole. So the title does not simply cut at the last
    // dot.
    QTRY_COMPARE(window->windowTitle(), app + " - notes.v2 [*]");
}

TEST_F(MainWindowTest, SaveIndicatorStepsThroughSavingAndSaved)
{
    documents.setState("/projects/a.zdp2", true);
    // The save message reaches DocumentOwner within this call, so received can be checked at once.
    window->saveProject();
    EXPECT_EQ(ui->pageSaveStateSaving, ui->stackedSaveState->currentWidget());
    EXPECT_EQ(std::string("SaveLoad 0 /projects/a.zdp2"), documents.received.back());
    // An autosave reported meanwhile does not replace it.
    window->updateSaveState(false, true);
    EXPECT_EQ(ui->pageSaveStateSaving, ui->stackedSaveState->currentWidget());
    // The indicator then steps from Saving to Saved to Empty on its own, which the QTRY waits
    // cover.
    QTRY_COMPARE(ui->stackedSaveState->currentWidget(), ui->pageSaveStateSaved);
    QTRY_COMPARE(ui->stackedSaveState->currentWidget(), ui->pageSaveStateEmpty);
    EXPECT_FALSE(window->isWindowModified());
    // An autosave report with no save under way goes straight to the Autosaving page, then back to
    // Empty.
    window->updateSaveState(false, true);
    EXPECT_EQ(ui->pageSaveStateAutoSaving, ui->stackedSaveState->currentWidget());
    QTRY_COMPARE(ui->stackedSaveState->currentWidget(), ui->pageSaveStateEmpty);
}

TEST_F(MainWindowTest, AFailedSaveIsShownWithItsReasonAndNeverAsSaved)
{
    const QString reason = "Cannot create \"/gone/a.zdp2.tmp\": No such file or directory";
    struct Case
    {
        const char* what;
        bool saved; // the project was saved before
        std::vector<QString> answers;
        std::function<void()> command;
    };
    // Commands that first ask whether to save the modified project need two answers: "Save" to the
    // question, then "OK" to the failure box.
    const std::vector<Case> cases = {
        {"save of a saved project", true, {"OK"}, [&]() { window->saveProject(); }},
        {"save as", true, {"OK"}, [&]() { window->saveProjectAs(); }},
        {"save of a new project", false, {"OK"}, [&]() { window->saveProject(); }},
        {"save before a new project", false, {"Save", "OK"}, [&]() { window->newProject(); }},
        {"save before closing", false, {"Save", "OK"}, [&]() { EXPECT_FALSE(window->close()); }},
    };
    window->show();
    // Every file dialog in this test answers "/gone/a.zdp2", so save-as and saves of a project
    // without a path get that path.
    Zolvex::Gui::StandardDialogs::SetTestAnswerer(
        [](const Zolvex::Gui::StandardDialogs::Request&) { return QStringList("/gone/a.zdp2"); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        documents.saveFailure.clear();
        // A saved case starts from a project with a path. An unsaved case has no path and needs
        // the file dialog.
        documents.setState(c.saved ? "/projects/a.zdp2" : "", c.saved);
        documents.saveFailure = reason;
        // The log is cleared so the count below covers only this case's command.
        documents.received.clear();
        BoxAnswerer boxes(c.answers);
        c.command();
        // Exactly one box per answer given. The last box is always the failure report.
        ASSERT_EQ(c.answers.size(), boxes.titles.size());
        EXPECT_EQ(QStringLiteral("Can't save project file"), boxes.titles.back());
        EXPECT_TRUE(boxes.texts.back().contains("No such file or directory")) << boxes.texts.back().toStdString();
        // Nothing goes on after the failed save, and "Saved" never comes.
        EXPECT_EQ(1u, documents.received.size());
        EXPECT_EQ(ui->pageSaveStateEmpty, ui->stackedSaveState->currentWidget());
        // The timer that steps the indicator is not running, so no "Saved" page can come later.
        EXPECT_FALSE(window->saveStateSteps()->isActive());
        EXPECT_TRUE(window->isWindowModified());
        // Even for the close case, the window stays open after the failed save.
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(MainWindowTest, AutosaveFailuresShowInTheStatusBarUntilOneSucceeds)
{
    EXPECT_TRUE(ui->autoSaveError->text().isEmpty());
    documents.setAutoSaveError("Cannot create \"/p/autosave.zdp2.tmp\": No space left on device");
    // The box shows only the part after the colon. The full text, with the file's path, goes into
    // the tooltip.
    EXPECT_EQ(QStringLiteral("Autosave failed: No space left on device"), ui->autoSaveError->text());
    EXPECT_TRUE(ui->autoSaveError->toolTip().contains("/p/autosave.zdp2.tmp"));
    // No alert for an autosave.
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
    // An autosave that works clears the message.
    documents.setAutoSaveError(QString());
    EXPECT_TRUE(ui->autoSaveError->text().isEmpty());
}

TEST_F(MainWindowTest, ARecoveredProjectCarriesTheModifiedMark)
{
    documents.setState("/projects/a.zdp2", true);
    // Saved and autosaved together leave the window unmodified.
    documents.edit([](StateRecord& next) { next.isAutoSaved = true; });
    EXPECT_FALSE(window->isWindowModified());
    // What a recovered autosave leaves: the project's path, unsaved, autosaved.
    documents.edit([](StateRecord& next) {
        next.isSaved = false;
        next.isAutoSaved = true;
    });
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(MainWindowTest, ModifiedProjectQuestionStopsNewProjectUnlessTheProjectIsSaved)
{
    struct Case
    {
        const char* answer;
        // The path the save dialog gives; empty: cancelled.
        QString savePath;
        std::vector<std::string> messages;
    };
    // "Don't save" skips the save and sends kinds 2 and 3. A "Save" whose dialog gives a path
    // sends the save first, then the same two. A cancelled dialog sends nothing.
    const std::vector<Case> cases = {
        {"Cancel", "", {}},
        // The save the user asked for is cancelled: nothing may be lost.
        {"Save", "", {}},
        {"Don't save", "", {"SaveLoad 2", "SaveLoad 3"}},
        {"Save", dir.filePath("kept.zdp2"), {"SaveLoad 0 " + dir.filePath("kept.zdp2").toStdString(), "SaveLoad 2",
                                             "SaveLoad 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case starts from a project with no path and unsaved changes, so the question is
        // asked and a save needs the file dialog.
        documents.setState(QString(), false);
        documents.received.clear();
        // The lambda captures the loop's case by reference. That is only valid during this
        // iteration, and TearDown clears the answerer afterwards.
        Zolvex::Gui::StandardDialogs::SetTestAnswerer([&](const Zolvex::Gui::StandardDialogs::Request&) {
            return c.savePath.isEmpty() ? QStringList() : QStringList(c.savePath);
        });
        BoxAnswerer boxes({QString::fromUtf8(c.answer)});
        window->newProject();
        // Exactly one question is asked per newProject call, whatever the answer.
        ASSERT_EQ(1u, boxes.titles.size());
        EXPECT_EQ(QStringLiteral("Save project"), boxes.titles[0]);
        EXPECT_EQ(c.messages, documents.received);
    }
}

TEST_F(MainWindowTest, ClosingAModifiedProjectAndCancellingKeepsTheWindow)
{
    documents.setState(QString(), false);
    window->show();
    {
        BoxAnswerer boxes({"Cancel"});
        EXPECT_FALSE(window->close());
        EXPECT_EQ(1u, boxes.titles.size());
    }
    EXPECT_TRUE(window->isVisible());
    // A cancelled close stores no window geometry. A close that completes does, as the last check
    // shows.
    EXPECT_TRUE(Settings::mainWindowGeometry().isEmpty());
    {
        // A cancelled save keeps the window open too.
        Zolvex::Gui::StandardDialogs::SetTestAnswerer(
            [](const Zolvex::Gui::StandardDialogs::Request&) { return QStringList(); });
        BoxAnswerer boxes({"Save"});
        EXPECT_FALSE(window->close());
    }
    EXPECT_TRUE(window->isVisible());
    {
        BoxAnswerer boxes({"Don't save"});
        // Only "Don't save" lets the close go ahead on a modified project with no path.
        EXPECT_TRUE(window->close());
    }
    EXPECT_FALSE(Settings::mainWindowGeometry().isEmpty());
}

TEST_F(MainWindowTest, FileInformationOfAClipThatIsGoneOrHasNoFileShowsNothing)
{
    const QString name = "a.mp4";
    Story::Part part;
    part.story = window->story();
    part.type = Story::Part::storyboardPart;
    part.name = &name;
    stories.edit(window->story(), [&](Story::Object& s) { s.parts = {&part}; });
    // An empty answer list means any message box is rejected.
    BoxAnswerer boxes({});
    int shown = 0;
    QTimer watch;
    // This counts and closes any modal window, so a dialog could not block the loop.
    QObject::connect(&watch, &QTimer::timeout, [&]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++shown;
            modal->close();
        }
    });
    watch.start(10);
    // The cases are -1 and 1 and 7, which are outside the one-part list, and 0, a part with no
    // file behind it. All four must show nothing.
    for (int index : {-1, 0, 1, 7})
        window->showFileInfo(index);
    EXPECT_EQ(0, shown);
    // The part is a local, so it is removed from the story before the test ends.
    stories.edit(window->story(), [&](Story::Object& s) { s.parts.clear(); });
}

TEST_F(MainWindowTest, UndoAndRedoGoToTheDocument)
{
    // Both actions are enabled directly before the commands run; the document holds nothing to
    // undo.
    ui->actionUndo->setEnabled(true);
    ui->actionRedo->setEnabled(true);
    window->executeUndo();
    window->executeRedo();
    // An undo is sent as kind 0 and a redo as kind 1, one message each, in call order.
    EXPECT_EQ((std::vector<std::string>{"UndoRedo 0", "UndoRedo 1"}), documents.received);
}

// The load engine's side of a project load: one load state with missing
// paths; the change requests are noted, their answer texts copied.
class LoadOwner : public Story::LoadStateView
{
public:
    // This registers under the agent name "State::LoadEngine".
    LoadOwner()
        : Message::Details::Agent("State::LoadEngine")
    {
    }
    // The record is a member, so it is removed from the messaging before this object goes, if it
    // is still known.
    ~LoadOwner()
    {
        if (knows(&record))
            doRemove(&record);
    }
    // Each missing path becomes a key with no replacement yet. The key strings are kept alive in
    // paths.
    void start(const Story::Object* story, const QStringList& missing)
    {
        record.story = story;
        // record.path points at projectPath, which a test may set before calling start.
        record.path = &projectPath;
        record.isStarted = true;
        for (const QString& path : missing) {
            paths.push_back(std::make_unique<QString>(path));
            record.invalidPath2updatedPath[paths.back().get()] = nullptr;
        }
        doAdd(&record, true);
    }
    // "answer <missing> <replacement>", "aborted", "finished" in request order.
    std::vector<std::string> requests;
    // The one load state this engine publishes. Tests may set flags such as isFailed on it before
    // calling start.
    Story::LoadState record;
    QString projectPath = "/projects/moved.zdp2";

protected:
    // Three things are logged for a requested change: a replacement newly set for a missing path,
    // an abort newly set, and a finish newly set. Each answered replacement is first swapped for a
    // copy held in paths, so the record's map ends up pointing at strings this object keeps. The
    // base class handles the request afterwards.
    void changeRequested(Story::LoadState* p, Story::LoadState* wanted) override
    {
        for (auto& entry : wanted->invalidPath2updatedPath)
            if (entry.second && !p->invalidPath2updatedPath[entry.first]) {
                requests.push_back("answer " + entry.first->toStdString() + " " + entry.second->toStdString());
                paths.push_back(std::make_unique<QString>(*entry.second));
                entry.second = paths.back().get();
            }
        if (wanted->isAborted && !p->isAborted)
            requests.push_back("aborted");
        if (wanted->isFinished && !p->isFinished)
            requests.push_back("finished");
        Story::LoadStateView::changeRequested(p, wanted);
    }

private:
    std::vector<std::unique_ptr<QString>> paths;
};

TEST_F(MainWindowTest, MissingFilesAreAskedForOneByOneUntilFoundSkippedOrAborted)
{
    const QString found = dir.filePath("found b.mp4");
    {
        // The file exists on disk, so when the search returns it the path names a real file.
        QFile file(found);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        std::vector<QString> answers;
        // What the file search gives, one entry per search; empty: cancelled.
        QStringList searches;
        std::vector<std::string> requests;
        size_t boxes;
    };
    // Case one: a.mp4 is asked; Browse runs search 0, which is cancelled; the question comes again
    // and is answered Skip. Then b.mp4 is asked; Browse runs search 1, which finds the file. That
    // makes three boxes, one answer and a finish. Case two: Abort on the first question. Case
    // three: both boxes closed.
    const std::vector<Case> cases = {
        // Browse, the search cancelled, the question again: Skip; then Browse finds b.
        {{"Browse", "Skip", "Browse"}, {"", found},
         {"answer /old/b.mp4 " + found.toStdString(), "finished"}, 3},
        // Abort on the first: no more questions, the load ends aborted.
        {{"Abort"}, {}, {"aborted", "finished"}, 1},
        // Closing the box counts as Skip.
        {{"", ""}, {}, {"finished"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requests.back() + " after " + std::to_string(c.boxes) + " boxes");
        int search = 0;
        // The search counter belongs to this case, so each file search takes the next entry of
        // this case's list.
        Zolvex::Gui::StandardDialogs::SetTestAnswerer([&](const Zolvex::Gui::StandardDialogs::Request&) {
            const QString answer = search < c.searches.size() ? c.searches[search] : QString();
            ++search;
            return answer.isEmpty() ? QStringList() : QStringList(answer);
        });
        BoxAnswerer boxes(c.answers);
        LoadOwner engine;
        engine.start(window->story(), {"/old/a.mp4", "/old/b.mp4"});
        // The load is complete only once the engine has logged "finished". Every case ends with
        // it.
        QTRY_VERIFY(!engine.requests.empty() && engine.requests.back() == "finished");
        EXPECT_EQ(c.requests, engine.requests);
        EXPECT_EQ(c.boxes, boxes.titles.size());
        for (const QString& title : boxes.titles)
            EXPECT_EQ(QStringLiteral("Can't open the file"), title);
    }
}

TEST_F(MainWindowTest, AProjectThatCannotBeReadIsReportedWithoutQuestions)
{
    BoxAnswerer boxes({"OK"});
    LoadOwner engine;
    // The record is failed before it is published, so the window meets a failed load from the
    // start.
    engine.record.isFailed = true;
    engine.start(window->story(), {"/old/a.mp4"});
    QTRY_VERIFY(!engine.requests.empty());
    // The missing path is never asked about. The load just finishes after a single report.
    EXPECT_EQ(std::vector<std::string>{"finished"}, engine.requests);
    ASSERT_EQ(1u, boxes.titles.size());
    EXPECT_EQ(QStringLiteral("Can't load project file"), boxes.titles[0]);
}

TEST_F(MainWindowTest, OnlyAProjectThatCouldBeReadJoinsTheRecentProjects)
{
    const QString broken = dir.filePath("broken.zdp2");
    const QString good = dir.filePath("good.zdp2");
    // The project is saved and has no path, so opening another project asks no save question.
    documents.setState(QString(), true);
    std::unique_ptr<LoadOwner> engine;
    // The engine is created while the window's load message is being handled. It publishes a load
    // state for the opened path, failed only for the broken file.
    documents.onLoad = [&](const QString& path) {
        engine.reset(new LoadOwner);
        engine->projectPath = path;
        engine->record.isFailed = path == broken;
        engine->start(window->story(), {});
    };
    {
        BoxAnswerer boxes({"OK"});
        window->openProject(broken);
        QTRY_VERIFY(!engine->requests.empty());
        ASSERT_EQ(1u, boxes.titles.size());
        EXPECT_EQ(QStringLiteral("Can't load project file"), boxes.titles[0]);
    }
    // A load that failed leaves the path out of the recent projects.
    EXPECT_FALSE(Filesystem::recentProjects().contains(broken));
    window->openProject(good);
    QTRY_VERIFY(!engine->requests.empty());
    // The project that could be read goes to the top of the list.
    EXPECT_EQ(good, Filesystem::recentProjects().value(0));
    EXPECT_FALSE(Filesystem::recentProjects().contains(broken));
}

} // namespace
