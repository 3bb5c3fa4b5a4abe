// The import error handler: which files it reports, in which dialog, and
// which parts it takes out of the project afterwards.

#include "DialogsSupport.h"
#include "SettingsFixture.h"

#include "application/dialogs/ImportErrorDialog.h"
#include "application/dialogs/ImportErrorHandler.h"
#include "application/dialogs/ModalRun.h"

#include <Zolvex/App/AlertBox.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <deque>
#include <memory>

namespace {

using DialogsTest::FakeOwner;
using DialogsTest::waitFor;
using Zolvex::App::AlertBox;

// Each file and part is created through FakeOwner and registered with the handler, so changes made
// through the owner reach it. Dialogs and warnings are answered automatically, and what they
// showed is recorded for the checks.
class ImportErrorTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        owner.reset(new FakeOwner);
        owner->ownStory(&story);
        window.reset(new QWidget);
        handler = new ImportErrorHandler(window.get());
        handler->setStory(&story);
        // Waits until the list holds expectedRows rows, because later failures of the same import
        // may be added while the dialog is up. It then records the rows and the title and clicks
        // Ok.
        Dialogs::setTestAnswerer([this](QDialog& shown) {
            ImportErrorDialog& dialog = dynamic_cast<ImportErrorDialog&>(shown);
            // The rest of the import arrives while the dialog runs.
            waitFor([&] { return dialog.form()->fileList->count() >= expectedRows; });
            QStringList rows;
            for (int i = 0; i < dialog.form()->fileList->count(); ++i)
                rows << dialog.form()->fileList->item(i)->text();
            dialogs << rows;
            titles << dialog.windowTitle();
            dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        // Stored as "title|text" so one string checks both. The first button is returned as the
        // answer.
        AlertBox::SetTestAnswerer([this](QMessageBox& box) -> QAbstractButton* {
            warnings << box.windowTitle() + "|" + box.text();
            return box.buttons().value(0);
        });
    }
    // The answerers are cleared and the window and owner released before the parts, files and
    // tracks they were given are deleted.
    void TearDown() override
    {
        Dialogs::setTestAnswerer(nullptr);
        AlertBox::SetTestAnswerer(nullptr);
        window.reset();
        owner.reset();
        for (Story::Part* p : parts)
            delete p;
        for (Media::File* f : files)
            delete f;
        for (Media::File::Track::Video* t : videoTracks)
            delete t;
        for (Media::File::Track::Audio* t : audioTracks)
            delete t;
        SettingsFixture::TearDown();
    }

    // A file being opened, known to the handler.
    Media::File* file(const QString& path)
    {
        // paths is a deque because push_back on it keeps earlier elements in place, so each
        // f->path stays valid as more files are added.
        paths.push_back(path);
        Media::File* f = new Media::File;
        f->path = &paths.back();
        // Marked as opening, so the handler counts it among files not yet done.
        f->isOpening = true;
        files.push_back(f);
        owner->own(f);
        handler->fileObserve(f);
        return f;
    }
    // Storyboard parts go into story.parts and every other type into story.audioParts. This is
    // where resolve looks for clips and music.
    const Story::Part* part(Media::File* f, int type)
    {
        Story::Part* p = new Story::Part;
        p->story = &story;
        p->type = type;
        p->file = f;
        parts.push_back(p);
        owner->own(p);
        handler->partObserve(p);
        if (type == Story::Part::storyboardPart)
            story.parts.push_back(p);
        else
            story.audioParts.push_back(p);
        return p;
    }
    // As the media controller ends an open: isOpening stays set.
    void opened(Media::File* f, bool video, bool audio)
    {
        // The change goes through the owner so the handler is notified. isOpening is left set, as
        // the media controller leaves it.
        owner->change<Media::File>(f, [&](Media::File& n) {
            n.isOpened = true;
            if (video) {
                videoTracks.push_back(new Media::File::Track::Video);
                n.videoTracks.push_back(videoTracks.back());
            }
            if (audio) {
                audioTracks.push_back(new Media::File::Track::Audio);
                n.audioTracks.push_back(audioTracks.back());
            }
        });
    }
    void failed(Media::File* f)
    {
        owner->change<Media::File>(f, [](Media::File& n) { n.isFailed = true; });
    }

    Story::Object story;
    std::unique_ptr<FakeOwner> owner;
    std::unique_ptr<QWidget> window;
    ImportErrorHandler* handler = nullptr;
    std::deque<QString> paths;
    std::vector<Media::File*> files;
    std::vector<Story::Part*> parts;
    std::vector<Media::File::Track::Video*> videoTracks;
    std::vector<Media::File::Track::Audio*> audioTracks;
    // Rows the dialog answerer waits for before answering. It is set to the size of the batch
    // before the failures arrive.
    int expectedRows = 1;
    QList<QStringList> dialogs;
    QStringList titles;
    QStringList warnings;
};

// resolve weighs the failed flag, the file's tracks and whether the story holds it as a clip, as
// music or both. An audio-only clip gives AudioAsClip and video-only music gives
// MusicWithoutAudio. A failed file reports by its part (clip, then music) before OpenFailed,
// except that a failed clip with a video track gives OpenFailed. A null file gives NoError.
TEST_F(ImportErrorTest, ResolveTable)
{
    const struct
    {
        const char* name;
        bool clip, music, failed, video, audio;
        ImportErrorHandler::ErrorType expected;
    } cases[] = {
        {"video clip", true, false, false, true, true, ImportErrorHandler::NoError},
        {"clip without tracks", true, false, false, false, false, ImportErrorHandler::ClipWithoutTracks},
        {"sound as clip", true, false, false, false, true, ImportErrorHandler::AudioAsClip},
        {"music without sound", false, true, false, true, false, ImportErrorHandler::MusicWithoutAudio},
        {"music", false, true, false, false, true, ImportErrorHandler::NoError},
        {"failed clip and music", true, true, true, false, false, ImportErrorHandler::ClipWithoutTracks},
        {"failed music", false, true, true, false, false, ImportErrorHandler::MusicWithoutAudio},
        {"failed, no part", false, false, true, false, false, ImportErrorHandler::OpenFailed},
        {"failed video clip", true, false, true, true, false, ImportErrorHandler::OpenFailed},
    };
    for (const auto& c : cases) {
        // A fresh story per row, so parts from earlier rows do not count.
        Story::Object s;
        handler->setStory(&s);
        Media::File f;
        f.isFailed = c.failed;
        Media::File::Track::Video v;
        Media::File::Track::Audio a;
        if (c.video)
            f.videoTracks.push_back(&v);
        if (c.audio)
            f.audioTracks.push_back(&a);
        Story::Part clip, music;
        clip.file = &f;
        music.file = &f;
        if (c.clip)
            s.parts.push_back(&clip);
        if (c.music)
            s.audioParts.push_back(&music);
        EXPECT_EQ(handler->resolve(&f), c.expected) << c.name;
    }
    EXPECT_EQ(handler->resolve(nullptr), ImportErrorHandler::NoError);
}

// Both failures arrive before the dialog runs, so they share one dialog of two rows. The file that
// opened keeps its part visible.
TEST_F(ImportErrorTest, OneDialogPerBatchAndTheirPartsHidden)
{
    Media::File* good = file("/m/good.mp4");
    Media::File* broken1 = file("/m/broken one.mp4");
    Media::File* broken2 = file("/m/broken2.mp3");
    const Story::Part* goodClip = part(good, Story::Part::storyboardPart);
    const Story::Part* clip1 = part(broken1, Story::Part::storyboardPart);
    const Story::Part* clip2 = part(broken2, Story::Part::storyboardPart);
    const Story::Part* music1 = part(broken1, Story::Part::musicPart);
    const Story::Part* music2 = part(broken2, Story::Part::musicPart);
    expectedRows = 2;

    opened(good, true, true);
    failed(broken1);
    failed(broken2);
    EXPECT_TRUE(dialogs.isEmpty()); // not inside the delivery
    ASSERT_TRUE(waitFor([&] { return !dialogs.isEmpty(); }));
    // The pending list is emptied once the batch has been shown.
    ASSERT_TRUE(waitFor([&] { return handler->pendingErrors().isEmpty(); }));

    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0], (QStringList{"/m/broken one.mp4", "/m/broken2.mp3"}));
    EXPECT_EQ(titles[0], "Can't open files");
    EXPECT_TRUE(goodClip->isVisible);
    EXPECT_FALSE(clip1->isVisible);
    EXPECT_FALSE(clip2->isVisible);
    // A failed file cannot be music either.
    EXPECT_FALSE(music1->isVisible);
    EXPECT_FALSE(music2->isVisible);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_FALSE(handler->isHandlingSilently());

    // The next batch gets a dialog of its own.
    Media::File* later = file("/m/later.avi");
    const Story::Part* laterClip = part(later, Story::Part::storyboardPart);
    expectedRows = 1;
    failed(later);
    ASSERT_TRUE(waitFor([&] { return dialogs.size() == 2; }));
    EXPECT_EQ(dialogs[1], QStringList{"/m/later.avi"});
    ASSERT_TRUE(waitFor([&] { return !laterClip->isVisible; }));
}

// song is opened with audio only while it has a storyboard clip. That is reported by a warning box
// rather than the dialog, and only its clip is hidden. silent, used as music with video only, goes
// through the dialog.
TEST_F(ImportErrorTest, MusicWithoutSoundAndSoundAsClip)
{
    Media::File* silent = file("/m/silent.mp4");
    Media::File* song = file("/music/song.mp3");
    const Story::Part* silentMusic = part(silent, Story::Part::musicPart);
    const Story::Part* songClip = part(song, Story::Part::storyboardPart);
    const Story::Part* songMusic = part(song, Story::Part::musicPart);

    opened(song, false, true);
    ASSERT_TRUE(waitFor([&] { return !songClip->isVisible; }));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], "Invalid file type|Cannot add the audio file 'song.mp3' to the project. If you want to "
                           "use it as a background audio, please use the 'Audio' tab. The file will be removed "
                           "from the project.");
    EXPECT_TRUE(dialogs.isEmpty());
    // A warning leaves the handler telling the user.
    EXPECT_FALSE(handler->isHandlingSilently());

    opened(silent, true, false);
    ASSERT_TRUE(waitFor([&] { return !silentMusic->isVisible; }));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0], QStringList{"/m/silent.mp4"});
    // Its music part is fine.
    EXPECT_TRUE(songMusic->isVisible);
}

// While slow is still opening after a dialog, the handler stays silent. Later failures are hidden
// at once, and the dialog count stays at one.
TEST_F(ImportErrorTest, SilentWhileFilesAreStillOpening)
{
    Media::File* first = file("/m/1.mp4");
    Media::File* slow = file("/m/slow.mp4");
    Media::File* second = file("/m/2.mp4");
    const Story::Part* firstClip = part(first, Story::Part::storyboardPart);
    part(slow, Story::Part::storyboardPart);
    const Story::Part* secondClip = part(second, Story::Part::storyboardPart);

    failed(first);
    ASSERT_TRUE(waitFor([&] { return !firstClip->isVisible; }));
    EXPECT_TRUE(handler->isHandlingSilently());

    // Hidden at once, no dialog.
    failed(second);
    EXPECT_FALSE(secondClip->isVisible);
    EXPECT_EQ(dialogs.size(), 1);

    // Back to telling the user once nothing is opening.
    opened(slow, true, true);
    // isOpening is still set on slow here, yet silence ends once it has opened.
    EXPECT_FALSE(handler->isHandlingSilently());
    Media::File* next = file("/m/next.mp4");
    part(next, Story::Part::storyboardPart);
    failed(next);
    ASSERT_TRUE(waitFor([&] { return dialogs.size() == 2; }));
}

// Removing the file drops its pending error. Two rounds of events give any queued dialog its
// chance: none appears and the clip stays visible.
TEST_F(ImportErrorTest, AFileRemovedBeforeItsNoticeIsForgotten)
{
    Media::File* broken = file("/m/gone.mp4");
    const Story::Part* clip = part(broken, Story::Part::storyboardPart);
    failed(broken);
    EXPECT_EQ(handler->pendingErrors().size(), 1);
    owner->remove<Media::File>(broken);
    EXPECT_TRUE(handler->pendingErrors().isEmpty());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(clip->isVisible);
}

// Checks the dialog's fixed texts and single button. Resizing it after it is shown leaves its size
// unchanged.
TEST_F(ImportErrorTest, DialogLooksAsTold)
{
    ImportErrorDialog dialog(nullptr);
    Ui_ImportErrorDialog* ui = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "Can't open files");
    EXPECT_EQ(ui->label->text(), "Cannot open files listed below. Unknown format or corrupted file.");
    EXPECT_EQ(ui->noteLabel->text(), "All listed files will be removed from project");
    EXPECT_EQ(ui->buttonBox->buttons().size(), 1);
    EXPECT_TRUE(dialog.isModal());
    dialog.show();
    const QSize shown = dialog.size();
    dialog.resize(shown + QSize(50, 50));
    EXPECT_EQ(dialog.size(), shown);
}

} // namespace
