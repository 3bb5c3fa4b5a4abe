/*
 * Tests ClipSettingsDialog on sets of clips built by clip(). They check which frames show for the
 * clips' track kinds and how shared values are marked undefined when clips disagree. They also
 * check how edits are written to each clip as Change<Part> journal entries, and how Ok, Cancel and
 * Restore Defaults reach the document. Speed is the file length over the story length and maps to
 * the slider on a log scale. Slider and spin box edits are awaited with QTRY macros after pending
 * events are flushed and the journal is cleared.
 */
#include "ViewHarness.h"

#include "application/panels/ClipSettingsDialog.h"
#include "application/panels/ClipSettingsDialogForm.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../../support/qt_checks.h"

namespace {

class ClipSettingsDialogTest : public ViewHarness::ViewTest
{
protected:
    ClipSettingsDialogTest() { story = controller.makeStory(); }

    // A clip showing fileLength ms of its file over storyLength ms.
    const Story::Part* clip(const QString& name, bool video, bool image, bool audio, long long fileLength = 10000,
        long long storyLength = 10000)
    {
        // The story length becomes both the story range end and the part duration.
        const Story::Part* part = controller.addPart(story, name, storyLength);
        Media::File* file = controller.keep(new Media::File());
        // An image clip also gets a video track, so video and image clips differ only in the
        // isImage flag.
        if (video || image) {
            auto* track = controller.keep(new Media::File::Track::Video());
            track->isImage = image;
            file->videoTracks.push_back(track);
        }
        if (audio)
            file->audioTracks.push_back(controller.keep(new Media::File::Track::Audio()));
        Composition::Range* fileRange = controller.keep(new Composition::Range());
        fileRange->to = fileLength;
        Composition::Range* storyRange = controller.keep(new Composition::Range());
        storyRange->to = storyLength;
        controller.changePart(part, [&](Story::Part& p) {
            p.file = file;
            p.fileRange = fileRange;
            p.storyRange = storyRange;
            p.duration = storyLength;
        });
        return part;
    }

    // Counts journal entries whose text starts with Change<Part>; rfind at position 0 matches only
    // a prefix.
    int partChanges() const
    {
        int n = 0;
        for (const std::string& entry : controller.journal)
            n += entry.rfind("Change<Part>", 0) == 0;
        return n;
    }

    // Reads the styleHint property, which the dialog sets to values such as undefined and left.
    static QString hint(QWidget* w) { return w->property("styleHint").toString(); }

    const Story::Object* story = nullptr;
};

TEST(ClipSettingsSpeed, SliderValuesMapLogarithmically)
{
    const struct
    {
        double speed;
        int value;
    } cases[] = {{1.0, 0}, {2.0, 30}, {0.5, -29}, {10.0, 100}, {0.1, -99}, {0.0, 0}, {-1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClipSettingsDialog::speedToValue(c.speed), c.value) << c.speed;
    // valueToSpeed is 10 to the power value/100: 30 gives about 1.995, and ±100 give exactly 10
    // and 0.1.
    EXPECT_NEAR(ClipSettingsDialog::valueToSpeed(30), 1.995, 0.001);
    EXPECT_NEAR(ClipSettingsDialog::valueToSpeed(-100), 0.1, 1e-12);
    EXPECT_NEAR(ClipSettingsDialog::valueToSpeed(100), 10.0, 1e-12);
    // speedText shows the speed for a slider value with two decimals after an X.
    EXPECT_EQ(ClipSettingsDialog::speedText(0), QStringLiteral("X 1.00"));
    EXPECT_EQ(ClipSettingsDialog::speedText(-100), QStringLiteral("X 0.10"));
    EXPECT_EQ(ClipSettingsDialog::speedText(100), QStringLiteral("X 10.00"));
}

TEST_F(ClipSettingsDialogTest, OneSilentVideoShowsOnlyItsSpeedAndCorrections)
{
    ClipSettingsDialog dialog({clip("a", true, false, false)});
    Ui_ClipSettingsDialog* ui = dialog.form();
    EXPECT_FALSE(ui->speedFrame->isHidden());
    EXPECT_EQ(ui->speedSlider->value(), 0);
    EXPECT_EQ(ui->speedSlider->toolTip(), QStringLiteral("X 1.00"));
    // A clip without audio hides the volume frame, and a clip that is not an image hides the
    // duration frame.
    EXPECT_TRUE(ui->volumeValueFrame->isHidden());
    EXPECT_TRUE(ui->durationValueFrame->isHidden());
    EXPECT_TRUE(ui->basicSettingsFrame->isHidden());
    EXPECT_FALSE(ui->autoParameters->isHidden());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Inspector"));
    EXPECT_EQ(hint(ui->buttonBox->button(QDialogButtonBox::RestoreDefaults)), QStringLiteral("left"));
}

TEST_F(ClipSettingsDialogTest, DifferentSpeedsAreUndefinedAndOneApplyWritesBoth)
{
    const Story::Part* a = clip("a", true, false, false, 10000, 10000);
    // b plays 20000 ms of file over 10000 ms, which is speed 2, while a has speed 1. Because they
    // differ, the slider falls back to 0 and is marked undefined.
    const Story::Part* b = clip("b", true, false, false, 20000, 10000);
    ClipSettingsDialog dialog({a, b});
    Ui_ClipSettingsDialog* ui = dialog.form();
    EXPECT_EQ(ui->speedSlider->value(), 0);
    EXPECT_EQ(hint(ui->speedSlider), QStringLiteral("undefined"));
    // Pending events are flushed before the journal is cleared, so writes made during setup are
    // not counted.
    QCoreApplication::processEvents();
    controller.journal.clear();

    // Two quick moves give only two part changes, one per clip. The later count of 4 confirms that
    // the value 10 is never written.
    ui->speedSlider->setValue(10);
    ui->speedSlider->setValue(30);
    QTRY_COMPARE(partChanges(), 2);
    const double s = ClipSettingsDialog::valueToSpeed(30);
    // Each duration becomes the file length over the new speed: 10000 / 1.995 truncates to 5011.
    EXPECT_EQ(a->duration, (long long)(10000 / s));
    EXPECT_EQ(b->duration, (long long)(20000 / s));
    EXPECT_EQ(a->duration, 5011);
    EXPECT_FALSE(dialog.isApplyPending());

    // A value of -100 is speed 0.1, so a's 10000 ms of file now lasts 100000 ms.
    ui->speedSlider->setValue(-100);
    QTRY_COMPARE(partChanges(), 4);
    EXPECT_EQ(a->duration, 100000);
}

TEST_F(ClipSettingsDialogTest, APictureGetsAtLeastTenMilliseconds)
{
    // A picture with zero file length over 4000 ms shows the duration editor instead of the speed
    // frame.
    const Story::Part* picture = clip("p", false, true, false, 0, 4000);
    ClipSettingsDialog dialog({picture});
    Ui_ClipSettingsDialog* ui = dialog.form();
    EXPECT_FALSE(ui->durationValueFrame->isHidden());
    EXPECT_TRUE(ui->speedFrame->isHidden());
    EXPECT_EQ(ui->duration->time(), QTime(0, 0, 4));
    // A zero duration is raised to 10 ms, both in the editor and on the part.
    ui->duration->setTime(QTime(0, 0, 0, 0));
    EXPECT_EQ(ui->duration->time().toString(QStringLiteral("mm:ss.zzz")), QStringLiteral("00:00.010"));
    QTRY_COMPARE(picture->duration, 10LL);
}

TEST_F(ClipSettingsDialogTest, DisagreeingVolumesAreUndefinedAndANewOneReachesClipsWithSound)
{
    const Story::Part* loud = clip("loud", true, false, true);
    const Story::Part* quiet = clip("quiet", true, false, true);
    const Story::Part* silent = clip("silent", true, false, false);
    controller.changePart(loud, [](Story::Part& p) { p.volume = 300; });
    // The volumes 300, 100 and 100 (the silent clip's) disagree, so both controls show 100 and are
    // marked undefined.
    ClipSettingsDialog dialog({loud, quiet, silent});
    Ui_ClipSettingsDialog* ui = dialog.form();
    EXPECT_EQ(ui->volume->value(), 100);
    EXPECT_EQ(ui->volumeSpinBox->value(), 100);
    EXPECT_EQ(hint(ui->volume), QStringLiteral("undefined"));
    EXPECT_EQ(hint(ui->volumeSpinBox), QStringLiteral("undefined"));

    // The spin box drives the slider, and the new volume is written only to the clips that have an
    // audio track.
    ui->volumeSpinBox->setValue(200);
    EXPECT_EQ(ui->volume->value(), 200);
    QTRY_COMPARE(quiet->volume, 200);
    EXPECT_EQ(loud->volume, 200);
    EXPECT_EQ(silent->volume, 100);
}

TEST_F(ClipSettingsDialogTest, MixedCorrectionBecomesTwoStateOnClick)
{
    const Story::Part* a = clip("a", true, false, false);
    const Story::Part* b = clip("b", true, false, false);
    const Story::Part* song = clip("song", false, false, true);
    controller.changePart(a, [](Story::Part& p) { p.autoContrast = true; });
    ClipSettingsDialog dialog({a, b, song});
    QCheckBox* box = dialog.form()->autoContrastCheckBox;
    // Only one of the two video clips has auto contrast on, so the box starts tristate and partly
    // checked. Magic enhance is off on every clip and shows as unchecked.
    EXPECT_TRUE(box->isTristate());
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog.form()->magicEnhanceCheckBox->checkState(), Qt::Unchecked);
    QCoreApplication::processEvents();
    controller.journal.clear();

    // A click leaves tristate mode, and the resulting two-state value is applied to both video
    // clips.
    box->click();
    EXPECT_FALSE(box->isTristate());
    QTRY_COMPARE(partChanges(), 2);  // the sound-only clip is not changed by a correction
    EXPECT_EQ(a->autoContrast, box->checkState() == Qt::Checked);
    EXPECT_EQ(b->autoContrast, a->autoContrast);
    EXPECT_FALSE(song->autoContrast);
}

TEST_F(ClipSettingsDialogTest, RestoreDefaultsResetsEveryClipAtOnce)
{
    const Story::Part* a = clip("a", true, false, true, 20000, 10000);
    controller.changePart(a, [](Story::Part& p) {
        p.volume = 40;
        p.magicEnhance = true;
        p.autoWhiteBalance = true;
    });
    ClipSettingsDialog dialog({a});
    // 20000 ms of file over 10000 ms reads as speed 2, slider value 30.
    EXPECT_EQ(dialog.form()->speedSlider->value(), 30);
    // Restore Defaults writes at once, with no waiting: volume 100, corrections off, and a
    // duration equal to the 20000 ms file length.
    dialog.form()->buttonBox->button(QDialogButtonBox::RestoreDefaults)->click();
    EXPECT_EQ(a->volume, 100);
    EXPECT_FALSE(a->magicEnhance || a->autoWhiteBalance);
    EXPECT_EQ(a->duration, 20000);
    // Refreshed from the clips (the fake keeps the story range, so the
    // speed still reads 2).
    EXPECT_EQ(dialog.form()->volume->value(), 100);
    EXPECT_EQ(dialog.form()->magicEnhanceCheckBox->checkState(), Qt::Unchecked);
}

TEST_F(ClipSettingsDialogTest, OkCommitsTheTransactionWithTheLastEdits)
{
    const Story::Part* a = clip("a", true, false, true);
    ClipSettingsDialog dialog({a});
    // The edit and the Ok click run from a zero-delay timer inside exec's event loop, because exec
    // blocks until the dialog closes.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.form()->volumeSpinBox->setValue(300);
        dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_EQ(a->volume, 300);
    // The volume edit made just before Ok is applied, and the document sees two transaction
    // entries, 0 and then 1.
    EXPECT_EQ(documents.received, (std::vector<std::string>{"Transaction 0", "Transaction 1"}));
}

TEST_F(ClipSettingsDialogTest, CancelRollsBack)
{
    const Story::Part* a = clip("a", true, false, true);
    ClipSettingsDialog dialog({a});
    QTimer::singleShot(0, &dialog, [&] { dialog.form()->buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    // Cancel produces entry 2 where Ok produced entry 1.
    EXPECT_EQ(documents.received, (std::vector<std::string>{"Transaction 0", "Transaction 2"}));
}

TEST_F(ClipSettingsDialogTest, NoClipsIsHarmless)
{
    // With no clips, the dialog sends no transaction entries at all, even through Restore Defaults
    // and Ok, and it hides the speed frame.
    ClipSettingsDialog dialog({});
    dialog.form()->buttonBox->button(QDialogButtonBox::RestoreDefaults)->click();
    QTimer::singleShot(0, &dialog, [&] { dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_TRUE(documents.received.empty());
    EXPECT_TRUE(dialog.form()->speedFrame->isHidden());
}

} // namespace
