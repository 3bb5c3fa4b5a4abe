// A save writes, removes and reports only what is its own: a file of the
// user's that takes the save's name while it runs stays as it is, whether the
// save is stopped or finishes (under the next free name then), and a stopped
// run's end is never taken for the end of a save.
#include "HeldRun.h"
#include "ReviewWindowFixture.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest/QtTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ReviewTest {

namespace {

const int kOwnSaveTimeoutMs = 120000;
const QByteArray kUsersBytes = "a movie of the user's, not to be touched";

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::string ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(unreadable)";
}

// The files in the folder, hidden ones too.
std::string FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

} // namespace

// Stopped while a file of the user's took its name: Cancel, or closing the
// window with Stop and Close.
class StoppedSaveTest : public ReviewFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StoppedSaveTest, AStoppedSaveLeavesTheFileThatTookItsName)
{
    const bool byClosing = GetParam();
    Show(MakeProject("PindrelProject3.zpnproj", "short.mkv"));
    ChoosePreset("mp4_h264_source");
    QSignalSpy statuses(&Panel().GetConversionController(), SIGNAL(ConversionStatusChanged(int, int)));
    HeldRun held(Panel().GetConversionController());
    Form().convertButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.IsHolding(); }, kOwnSaveTimeoutMs)) << "the save did not run";
    const QString name = results + "PindrelProject3.mp4";
    ASSERT_EQ(Panel().GetOutputPath(), name);
    ASSERT_TRUE(WriteBytes(name, kUsersBytes));

    if (byClosing) {
        answer = QMessageBox::Ok;
        window->close();
        ASSERT_EQ(1u, boxes.size()) << "closed without asking";
        EXPECT_FALSE(window->isVisible());
    } else {
        Form().cancelButton->click();
    }
    EXPECT_FALSE(Panel().HasConvertionStarted());
    held.Release();
    // Once the panel has heard how the stopped run ended.
    QTRY_COMPARE_WITH_TIMEOUT(statuses.count(), 1, kOwnSaveTimeoutMs);
    QCoreApplication::processEvents();

    EXPECT_EQ(kUsersBytes.toStdString(), ReadBytes(name));
    // The run's own hidden file has gone with it.
    EXPECT_EQ("PindrelProject3.mp4", FilesIn(results));
    EXPECT_TRUE(reveals->Opened().isEmpty());
    EXPECT_EQ(byClosing ? 1u : 0u, boxes.size());
}

INSTANTIATE_TEST_SUITE_P(CancelOrClose, StoppedSaveTest, ::testing::Bool());

// Names taken before Save, names that files of the user's take while the
// save runs, and the name the movie then gets.
struct TakenMeanwhile
{
    QStringList before;
    QStringList taken;
    QString saved;
};

class TakenNameTest : public ReviewFixture, public ::testing::WithParamInterface<TakenMeanwhile>
{
};

TEST_P(TakenNameTest, AFinishedSaveTakesTheNextFreeNameAndSaysSo)
{
    const TakenMeanwhile& c = GetParam();
    settings->SetDeleteProjectAfterConversion(true);
    const boost::shared_ptr<IProject> project = MakeProject("PindrelProject3.zpnproj", "short.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    Show(project);
    ChoosePreset("mp4_h264_source");
    for (const QString& name : c.before)
        ASSERT_TRUE(WriteBytes(results + name, kUsersBytes + name.toUtf8()));
    HeldRun held(Panel().GetConversionController());
    Form().convertButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.IsHolding(); }, kOwnSaveTimeoutMs)) << "the save did not run";
    const QString wanted = QFileInfo(Panel().GetOutputPath()).fileName();
    for (const QString& name : c.taken)
        ASSERT_TRUE(WriteBytes(results + name, kUsersBytes + name.toUtf8()));
    held.Release();

    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kOwnSaveTimeoutMs);
    for (const QString& name : c.before + c.taken)
        EXPECT_EQ((kUsersBytes + name.toUtf8()).toStdString(), ReadBytes(results + name));
    const QString saved = results + c.saved;
    EXPECT_EQ(saved.toStdString(), Panel().GetOutputPath().toStdString());
    EXPECT_EQ(c.before.size() + c.taken.size() + 1, QDir(results).entryList(QDir::Files | QDir::Hidden).size())
        << FilesIn(results);
    EXPECT_GT(QFileInfo(saved).size(), kUsersBytes.size() * 10) << "no movie at " << saved.toStdString();
    // The user is told which name the movie got, and it is the one shown.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes[0].contains('"' + wanted + '"')) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains('"' + saved + '"')) << boxes[0].toStdString();
    QTRY_COMPARE(reveals->Opened().size(), 1);
    // A movie was saved: the recording goes, as set.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Names, TakenNameTest,
    ::testing::Values(TakenMeanwhile{{}, {"PindrelProject3.mp4"}, "PindrelProject3_1.mp4"},
                      TakenMeanwhile{{}, {"PindrelProject3.mp4", "PindrelProject3_1.mp4"}, "PindrelProject3_2.mp4"},
                      // The numbers go on the recording's own name.
                      TakenMeanwhile{{"PindrelProject3.mp4"}, {"PindrelProject3_1.mp4"}, "PindrelProject3_2.mp4"}));

// Save, Cancel and Save again while the stopped run is still ending (held on
// the converter's thread); then, or not, Cancel once more (and a last Save,
// which ends the test on a save that finishes).
class SaveAfterCancelTest : public ReviewFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SaveAfterCancelTest, TheNextSaveWaitsForTheStoppedRunWhoseEndCountsForNothing)
{
    const bool cancelAgain = GetParam();
    settings->SetDeleteProjectAfterConversion(true);
    const boost::shared_ptr<IProject> project = MakeProject("PindrelProject4.zpnproj", "short.mkv");
    const QString folder = QString::fromStdString(project->GetProjectPath());
    Show(project);
    ChoosePreset("mp4_h264_source");
    QSignalSpy statuses(&Panel().GetConversionController(), SIGNAL(ConversionStatusChanged(int, int)));
    HeldRun held(Panel().GetConversionController());
    // Should the second Save be refused with a box, the stopped run's end
    // comes in while that box is up.
    whenAsked = [&] {
        held.Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return statuses.count() >= 1; }, kOwnSaveTimeoutMs));
    };
    Form().convertButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.IsHolding(); }, kOwnSaveTimeoutMs)) << "the save did not run";
    Form().cancelButton->click();
    ASSERT_FALSE(Form().convertationOptions->isHidden());
    Form().convertButton->click();
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    // Waiting for the stopped run, the save is under way for the user.
    EXPECT_TRUE(Panel().HasConvertionStarted());
    EXPECT_FALSE(window->HideIfAllowed());
    if (cancelAgain)
        Form().cancelButton->click();
    held.Release();

    if (cancelAgain) {
        QTRY_COMPARE_WITH_TIMEOUT(statuses.count(), 1, kOwnSaveTimeoutMs);
        QCoreApplication::processEvents();
        EXPECT_FALSE(Panel().GetConversionController().IsRunning()) << "a cancelled Save started";
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(Form().convertationOptions->isHidden());
        EXPECT_EQ("", FilesIn(results));
        EXPECT_TRUE(reveals->Opened().isEmpty());
        EXPECT_EQ(0, controller->deletes);
        EXPECT_TRUE(QFileInfo::exists(folder));
        EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
        Form().convertButton->click();
    }
    // The last save starts once the stopped one has ended, and is the one
    // that counts: its movie, then the recording deleted and the window closed.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kOwnSaveTimeoutMs);
    EXPECT_EQ(2, statuses.count());
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    const QString saved = results + "PindrelProject4.mp4";
    EXPECT_EQ("PindrelProject4.mp4", FilesIn(results));
    EXPECT_GT(QFileInfo(saved).size(), 1000);
    QTRY_COMPARE(reveals->Opened().size(), 1);
    EXPECT_EQ(1, controller->deletes);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(ThenCancelOrNot, SaveAfterCancelTest, ::testing::Bool());

} // namespace ReviewTest
