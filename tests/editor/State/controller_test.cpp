// The document controller: published state, undo steps, transactions, part
// bookkeeping and the clipboard, against a stand-in story owner.

#include "DocumentSupport.h"

#include <QFile>

#include <functional>
#include <string>

namespace DocumentTest {
namespace {

class History : public DocumentFixture
{
protected:
    // Four parts on two files: a and c share a.mp4, b shares b.mp4 with the music part m; all
    // start at volume 100 with the music not looping, which shown() prints as "abc|m once v100".
    void SetUp() override
    {
        DocumentFixture::SetUp();
        Media::File* f = file("/media/a.mp4");
        Media::File* g = file("/media/b.mp4");
        a = part(f, 1000);
        b = part(g, 2000);
        c = part(f, 3000);
        m = part(g, 5000, Story::Part::musicPart);
        name(a, "a");
        name(b, "b");
        name(c, "c");
        name(m, "m");
        add({a, b, c, m});
        commit();
        ready();
    }

    void name(Story::Part* p, const char* text)
    {
        // The part keeps a pointer to the stored name, so paths must keep its earlier elements in
        // place as it grows.
        paths.push_back(text);
        p->name = &paths.back();
    }

    // The story as letters: storyboard order, then "|" and the music,
    // then the loop flag and the first part's volume.
    std::string shown() const
    {
        std::string s;
        for (const Story::Part* p : story.parts)
            s += p->name ? p->name->toStdString() : "?";
        s += "|";
        for (const Story::Part* p : story.audioParts)
            s += p->name ? p->name->toStdString() : "?";
        s += story.loopAudio ? " loop" : " once";
        if (!story.parts.empty())
            s += " v" + std::to_string(story.parts.front()->volume);
        return s;
    }

    const Story::Part* named(const char* text) const
    {
        // Storyboard parts are searched before music; the first name match wins, and nullptr is
        // returned when none matches.
        for (const auto* list : {&story.parts, &story.audioParts})
            for (const Story::Part* p : *list)
                if (p->name && *p->name == text)
                    return p;
        return nullptr;
    }

    void act(char step)
    {
        // Each letter is one edit through the owner, an undo (kind 0) or redo (kind 1) through the
        // panel, or '.' to commit; any other character does nothing.
        switch (step) {
        case 'M': // the first part moves to the end
            owner.edit(&story, [](Story::Object& s) {
                s.parts.push_back(s.parts.front());
                s.parts.pop_front();
            });
            break;
        case 'L':
            owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; });
            break;
        case 'V':
            owner.editPart(story.parts.front(), [](Story::Part& p) { p.volume -= 10; });
            break;
        case 'R': // the second part goes
            owner.edit(&story, [](Story::Object& s) { s.parts.erase(s.parts.begin() + 1); });
            break;
        case 'U':
            panel.undoRedo(&story, 0);
            break;
        case 'D':
            panel.undoRedo(&story, 1);
            break;
        case '.':
            commit();
            break;
        }
    }

    Story::Part* a;
    Story::Part* b;
    Story::Part* c;
    Story::Part* m;
};

struct UndoCase
{
    const char* steps;
    const char* shown;
    int steps_on_stack;
    bool canUndo;
    bool canRedo;
};

TEST_F(History, UndoRedoSequences)
{
    // Worked case "M.L.U": M commits a step giving bca, L commits a second that loops the music, U
    // undoes only that one; the stack still counts 2 because the undone step stays for redo, so
    // undo and redo are both possible.
    const UndoCase cases[] = {
        {"", "abc|m once v100", 0, false, false},
        // Moving a part and switching the loop in one pass: one step.
        {"ML.", "bca|m loop v100", 1, true, false},
        {"ML.U", "abc|m once v100", 1, false, true},
        {"ML.UD", "bca|m loop v100", 1, true, false},
        // Switching twice in one pass: one step back to the start.
        {"LL.U", "abc|m once v100", 1, false, true},
        {"M.L.U", "bca|m once v100", 2, true, true},
        {"M.L.UU", "abc|m once v100", 2, false, true},
        {"V.V.U", "abc|m once v90", 2, true, true},
        {"R.", "ac|m once v100", 1, true, false},
        {"R.U", "abc|m once v100", 1, false, true},
        {"R.UDU", "abc|m once v100", 1, false, true},
        // A new edit after an undo drops the undone step.
        {"M.UL.", "abc|m loop v100", 1, true, false},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.steps);
        // Back to the start: undo everything, forget the history.
        while (controller->undoStack(&story)->canUndo())
            controller->undo(&story);
        controller->nodo(&story);
        ASSERT_EQ(shown(), "abc|m once v100");
        for (const char* s = c.steps; *s; ++s)
            act(*s);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(controller->undoStack(&story)->count(), c.steps_on_stack);
        EXPECT_EQ(state().canUndo, c.canUndo);
        EXPECT_EQ(state().canRedo, c.canRedo);
    }
}

TEST_F(History, RemovedPartComesBackWithItsIdAndFile)
{
    // b's id is taken before it is changed and removed, so the undo can be checked to bring back
    // that same id.
    const long long id = controller->partId(b);
    const Media::File* fileOfB = b->file;
    ASSERT_NE(id, 0);
    EXPECT_EQ(controller->partId(a), 1); // ids start at 1
    owner.editPart(b, [](Story::Part& p) {
        p.volume = 40;
        p.angle = 90;
        p.selected = true;
    });
    commit();
    act('R');
    commit();
    // Once removed, the id is still known: its part is gone but its bytes are kept to rebuild it.
    EXPECT_EQ(controller->partInfo(id)->part, nullptr);
    EXPECT_FALSE(controller->partInfo(id)->bytes.isEmpty());

    act('U');
    const Story::Part* back = named("b");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(story.parts.at(1), back);
    EXPECT_EQ(controller->partId(back), id);
    EXPECT_EQ(back->volume, 40);
    EXPECT_EQ(back->angle, 90);
    // Volume and angle come back, but the selection does not.
    EXPECT_FALSE(back->selected);
    // b was the only storyboard part on its file, but music uses it too.
    EXPECT_EQ(back->file, fileOfB);

    // Redo and undo again keep handing out the same id.
    act('D');
    EXPECT_EQ(named("b"), nullptr);
    act('U');
    EXPECT_NE(named("b"), nullptr);
    EXPECT_EQ(controller->partId(named("b")), id);
}

TEST_F(History, FileOfTheOnlyPartComesBackFromItsBytes)
{
    // m is the last user of b's file once b goes.
    act('R');
    commit();
    // Clearing the music is a step of its own after the removal, so the single undo below brings
    // back only m.
    owner.edit(&story, [](Story::Object& s) { s.audioParts.clear(); });
    commit();
    act('U');
    const Story::Part* back = named("m");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->file, nullptr);
    // The file is rebuilt from m's bytes: its path, and a range under the file's composition
    // reaching 5000.
    EXPECT_EQ(*back->file->path, "/media/b.mp4");
    ASSERT_NE(back->fileRange, nullptr);
    EXPECT_EQ(back->fileRange->parent, back->file->composition);
    EXPECT_EQ(back->fileRange->to, 5000);
}

TEST_F(History, TransactionIsOneStepOrNone)
{
    const Story::Part* first = story.parts.front();
    // Kind 0 opens a transaction, 1 commits it and 2 rolls it back.
    panel.transaction(&story, 0);
    for (int volume : {80, 60, 40})
        owner.editPart(first, [volume](Story::Part& p) { p.volume = volume; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(state().isSaved); // deferred until the commit
    EXPECT_EQ(controller->undoStack(&story)->count(), 0);
    panel.transaction(&story, 1);
    EXPECT_EQ(controller->undoStack(&story)->count(), 1);
    // The three volume edits become the children of the one pushed step.
    EXPECT_EQ(controller->undoStack(&story)->command(0)->childCount(), 3);
    EXPECT_FALSE(state().isSaved);

    panel.undoRedo(&story, 0);
    EXPECT_EQ(first->volume, 100);

    // Rolled back: the volume, the history and the save state as before.
    ready();
    panel.transaction(&story, 0);
    for (int volume : {80, 60, 40})
        owner.editPart(first, [volume](Story::Part& p) { p.volume = volume; });
    // Rolled back, the volume is 100 again, no step is pushed and the story still counts as saved.
    panel.transaction(&story, 2);
    commit();
    EXPECT_EQ(first->volume, 100);
    EXPECT_EQ(controller->undoStack(&story)->count(), 0);
    EXPECT_TRUE(state().isSaved);

    // An empty transaction pushes and marks nothing.
    panel.transaction(&story, 0);
    panel.transaction(&story, 1);
    EXPECT_EQ(controller->undoStack(&story)->count(), 0);
    EXPECT_TRUE(state().isSaved);
}

TEST_F(History, WhatMarksTheStoryAndWhatMakesAStep)
{
    ready();
    // Settings of the project: unsaved, no step.
    owner.edit(&story, [](Story::Object& s) { s.width = 1920; });
    commit();
    EXPECT_FALSE(state().isSaved);
    EXPECT_FALSE(state().isAutoSaved);
    EXPECT_EQ(controller->undoStack(&story)->count(), 0);

    // Renaming, selecting, the position: neither.
    ready();
    owner.editPart(a, [this](Story::Part& p) {
        p.selected = true;
        p.name = &paths.front();
    });
    owner.edit(&story, [](Story::Object& s) { s.positionInCurrentPart = 400; });
    commit();
    EXPECT_TRUE(state().isSaved);
    EXPECT_EQ(controller->undoStack(&story)->count(), 0);
}

// A clip whose file cannot be opened is taken out of the project again by
// hiding it: the project is then what was saved, unless more changed.
TEST_F(History, AClipTakenOutAgainLeavesTheProjectAsItWas)
{
    struct Case
    {
        const char* what;
        std::function<void()> before;
        bool saved;
    };
    const Case cases[] = {
        {"only the clip", [] {}, true},
        {"and the music looped", [this] { owner.edit(&story, [](Story::Object& s) { s.loopAudio = !s.loopAudio; }); },
         false},
        {"and a clip's volume", [this] { owner.editPart(a, [](Story::Part& p) { p.volume -= 10; }); }, false},
        {"and the project's size", [this] { owner.edit(&story, [](Story::Object& s) { s.width += 16; }); }, false},
        {"and a clip removed", [this] { owner.edit(&story, [](Story::Object& s) { s.parts.pop_front(); }); }, false},
    };
    // Checked only when the project counts as saved again: no autosave file should exist then.
    const QString autosave = folder.path() + "/projects/autosave.zdp2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ready();
        c.before();
        // Added as an import adds it, laid out only once its file opens.
        Story::Part* failed = part(file("/media/broken.mp4"), 0);
        delete failed->fileRange;
        failed->fileRange = nullptr;
        add({failed});
        commit();
        EXPECT_FALSE(state().isSaved);
        controller->periodic();
        owner.editPart(failed, [](Story::Part& p) { p.isVisible = false; });
        commit();
        // Hiding the clip brings back the saved state only in the first case; any change made by
        // before() keeps the project unsaved.
        EXPECT_EQ(state().isSaved, c.saved);
        if (c.saved) {
            EXPECT_TRUE(state().isAutoSaved);
            EXPECT_FALSE(QFile::exists(autosave));
        }
        // Undone, the hidden clip goes again: no change either.
        panel.undoRedo(&story, 0);
        commit();
        EXPECT_EQ(state().isSaved, c.saved);
    }
}

TEST_F(History, NewProjectClearsTheHistory)
{
    act('M');
    commit();
    EXPECT_TRUE(state().canUndo);
    // Kind 2 empties the story; kind 3 then leaves no history, a saved and autosaved state and no
    // save path.
    panel.saveLoad(&story, nullptr, 2);
    EXPECT_TRUE(story.parts.empty());
    panel.saveLoad(&story, nullptr, 3);
    commit();
    EXPECT_FALSE(state().canUndo);
    EXPECT_FALSE(state().canRedo);
    EXPECT_TRUE(state().isSaved);
    EXPECT_TRUE(state().isAutoSaved);
    EXPECT_EQ(state().savePath, nullptr);
}

TEST_F(History, UnknownKindsAndForeignChangesDoNothing)
{
    // panel.changes counts what the panel is told; kind 5 of each request, and a null story, must
    // leave it and the story as they were.
    const int before = panel.changes;
    panel.undoRedo(&story, 5);
    panel.copyPaste(&story, 5);
    panel.saveLoad(&story, nullptr, 5);
    panel.transaction(&story, 5);
    panel.undoRedo(nullptr, 0);
    EXPECT_EQ(panel.changes, before);
    EXPECT_EQ(shown(), "abc|m once v100");
}

// The clipboard.

class Clipboard : public History
{
protected:
    void select(std::initializer_list<const char*> which)
    {
        // Each name must be in the story, since named() returns nullptr otherwise.
        for (const char* text : which)
            owner.editPart(named(text), [](Story::Part& p) { p.selected = true; });
    }
};

TEST_F(Clipboard, CopyAndPasteAfterTheLastSelected)
{
    select({"a", "b"});
    // Kind 0 copies, 1 cuts and 2 pastes; copying alone pushes no undo step.
    panel.copyPaste(&story, 0);
    EXPECT_TRUE(state().canPaste);
    EXPECT_EQ(controller->undoStack(&story)->count(), 0);
    // The copies go right after the last selected part, b, and are not selected themselves, while
    // a stays selected.
    panel.copyPaste(&story, 2);
    commit();
    EXPECT_EQ(shown(), "ababc|m once v100");
    EXPECT_TRUE(story.parts[0]->selected);
    EXPECT_FALSE(story.parts[2]->selected);
    EXPECT_FALSE(story.parts[3]->selected);
    EXPECT_NE(story.parts[2], story.parts[0]);
    EXPECT_NE(controller->partId(story.parts[2]), controller->partId(story.parts[0]));
    panel.undoRedo(&story, 0);
    EXPECT_EQ(shown(), "abc|m once v100");

    // Pasting again and again gives independent copies.
    panel.copyPaste(&story, 2);
    // As pasted copies are never selected, each paste lands again right after the original b: a,
    // b, three copies of ab, then c.
    panel.copyPaste(&story, 2);
    panel.copyPaste(&story, 2);
    commit();
    EXPECT_EQ(shown(), "abababab" "c|m once v100");
}

TEST_F(Clipboard, CutThenPasteBringsTheStoredParts)
{
    owner.editPart(named("b"), [](Story::Part& p) { p.volume = 30; });
    commit();
    select({"b", "c"});
    const long long idB = controller->partId(named("b"));
    panel.copyPaste(&story, 1);
    commit();
    EXPECT_EQ(shown(), "a|m once v100");
    // With nothing selected after the cut, the paste goes to the start, giving bca; the pasted b
    // keeps volume 30 but gets a new id.
    panel.copyPaste(&story, 2);
    commit();
    // Nothing is selected any more: at the start.
    EXPECT_EQ(shown(), "bca|m once v30");
    EXPECT_NE(controller->partId(story.parts.front()), idB);

    panel.undoRedo(&story, 0);
    EXPECT_EQ(shown(), "a|m once v100");
    // The second undo reverses the cut, bringing b back with its old id and volume.
    panel.undoRedo(&story, 0);
    EXPECT_EQ(shown(), "abc|m once v100");
    EXPECT_EQ(controller->partId(named("b")), idB);
    EXPECT_EQ(named("b")->volume, 30);
}

TEST_F(Clipboard, ClipboardNamesThePartNotACopy)
{
    select({"a"});
    panel.copyPaste(&story, 0);
    // The clipboard refers to the part itself, so this later volume of 70 is what gets pasted.
    owner.editPart(named("a"), [](Story::Part& p) { p.volume = 70; });
    owner.editPart(named("a"), [](Story::Part& p) { p.selected = false; });
    commit();
    panel.copyPaste(&story, 2);
    commit();
    EXPECT_EQ(shown(), "aabc|m once v70");

    // Deleted after the copy: pasted as it was when it went.
    controller->nodo(&story);
    // The first two parts are a's pasted copy and a itself; both are removed here.
    owner.edit(&story, [](Story::Object& s) { s.parts.pop_front(); });
    owner.edit(&story, [](Story::Object& s) { s.parts.pop_front(); });
    commit();
    EXPECT_EQ(shown(), "bc|m once v100");
    panel.copyPaste(&story, 2);
    commit();
    EXPECT_EQ(shown(), "abc|m once v70");
}

TEST_F(Clipboard, OnlyStoryboardPartsAreCopied)
{
    select({"a"});
    panel.copyPaste(&story, 0);
    EXPECT_TRUE(state().canPaste);
    owner.editPart(named("a"), [](Story::Part& p) { p.selected = false; });
    owner.editPart(named("m"), [](Story::Part& p) { p.selected = true; });
    // With only the music part selected, copying leaves nothing to paste, so the paste below
    // pushes no step and changes nothing.
    panel.copyPaste(&story, 0);
    EXPECT_FALSE(state().canPaste);
    const int steps = controller->undoStack(&story)->count();
    panel.copyPaste(&story, 2);
    commit();
    EXPECT_EQ(controller->undoStack(&story)->count(), steps);
    EXPECT_EQ(shown(), "abc|m once v100");
}

} // namespace
} // namespace DocumentTest
