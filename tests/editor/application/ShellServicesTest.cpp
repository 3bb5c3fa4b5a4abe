/*
 * Exercises shell services on EditorAppFixture: customization values, UI and system workarounds,
 * the automatic update check, Dialog's question boxes and the file information dialog. customize
 * writes DorunCustom.ini into the test folder and installs a newly built customization manager.
 * answerWith installs an AlertBox test answerer that picks a button by its text and records each
 * box's title and text, format and default button. These records grow over the whole test, so
 * checks read their last element.
 */
#include "EditorAppFixture.h"

#include "application/Application/CustomizationManagerEditor.h"
#include "application/Settings/Settings.h"
#include "application/util/Customization.h"
#include "application/util/Dialog.h"
#include "application/util/Update.h"
#include "application/util/Workaround.h"

#include "Composition/Object.h"
#include "Media/File.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/Gui/FileInfoDialog.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <boost/make_shared.hpp>
#include <sys/resource.h>

namespace {

using Zolvex::App::AlertBox;

class ShellTest : public EditorAppFixture
{
protected:
    // The answerer captures this, so it is removed before the fixture goes away.
    void TearDown() override
    {
        AlertBox::SetTestAnswerer(nullptr);
        EditorAppFixture::TearDown();
    }

    // Each call replaces the whole customization manager, so one table row's lines never carry
    // into the next.
    void customize(const QByteArray& content)
    {
        QFile file(dir.filePath("DorunCustom.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        auto manager = boost::make_shared<CustomizationManagerEditor>(Zolvex::ioPath(dir.path().toStdString()));
        manager->InitSettings();
        app->SetCustomizationManager(manager);
    }

    // Answers the next boxes with the button of that text (empty: none),
    // remembering what they showed.
    void answerWith(const QString& text)
    {
        // Records title and text joined by '|', the text format and the default button's text, or
        // empty when there is none. Returns the button whose text, with '&' markers removed,
        // matches; empty text or no match returns nullptr.
        AlertBox::SetTestAnswerer([this, text](QMessageBox& box) -> QAbstractButton* {
            shown.append(box.windowTitle() + "|" + box.text());
            formats.append(box.textFormat());
            defaults.append(box.defaultButton() ? box.defaultButton()->text() : QString());
            for (QAbstractButton* b : box.buttons())
                if (!text.isEmpty() && b->text().remove('&') == text)
                    return b;
            return nullptr;
        });
    }

    QStringList shown;
    QList<Qt::TextFormat> formats;
    QStringList defaults;
};

TEST_F(ShellTest, SupportMailFromTheCustomization)
{
    // Each row gives a SUPPORT_MAIL line with the expected link and address. "mailto:" stays in
    // the link but is stripped from the address, a plain address is used for both, and a bare
    // "mailto:" leaves the address empty.
    const struct
    {
        QByteArray line;
        const char* link;
        const char* mail;
    } table[] = {
        {"", "", ""},
        {"SUPPORT_MAIL=mailto:help@example.com\n", "mailto:help@example.com", "help@example.com"},
        {"SUPPORT_MAIL=help@example.com\n", "help@example.com", "help@example.com"},
        {"SUPPORT_MAIL=mailto:\n", "mailto:", ""},
    };
    for (const auto& row : table) {
        // APP_TITLE is appended on every row, so the name checked after the loop comes from the
        // last file.
        customize(row.line + "APP_TITLE=Zolvex Dorun\n");
        EXPECT_EQ(QString(row.link), Customization::supportMailLink()) << row.line.constData();
        EXPECT_EQ(QString(row.mail), Customization::supportMail()) << row.line.constData();
    }
    EXPECT_EQ(QString("Zolvex Dorun"), Customization::applicationName());
}

TEST_F(ShellTest, WindowWorkaroundSharesOneDelegateAndClearsTheHelpHint)
{
    QDialog first;
    auto* layout = new QVBoxLayout(&first);
    auto* combo = new QComboBox(&first);
    auto* time = new QTimeEdit(&first);
    time->setDisplayFormat("hh:mm:ss");
    layout->addWidget(combo);
    layout->addWidget(time);
    first.setWindowFlags(first.windowFlags() | Qt::WindowContextHelpButtonHint);
    // The time edit's format has seconds, and apply makes that section current; it also clears the
    // context-help hint.
    Workaround::Ui::apply(&first);
    EXPECT_EQ(QDateTimeEdit::SecondSection, time->currentSection());
    EXPECT_FALSE(first.windowFlags() & Qt::WindowContextHelpButtonHint);

    QMainWindow second;
    auto* other = new QComboBox(&second);
    Workaround::Ui::apply(&second);
    // Combo boxes in two different windows end up sharing one delegate object.
    EXPECT_EQ(combo->itemDelegate(), other->itemDelegate());

    // A window with nothing to adjust is left working.
    QDialog bare;
    Workaround::Ui::apply(&bare);
    EXPECT_FALSE(bare.windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST_F(ShellTest, OpenFilesLimitIsRaisedToTheHardLimit)
{
    LogLines log;
    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &before));
    Workaround::System::apply();
    struct rlimit after;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &after));
    EXPECT_EQ(before.rlim_max, after.rlim_max);
    const int32_t hard = static_cast<int32_t>(before.rlim_max);
    // If the hard limit read as int32 is not positive, the soft limit is expected to become 10240;
    // an unlimited hard limit of all one bits reads as -1. Otherwise the soft limit is raised to
    // the hard limit, which itself never changes.
    EXPECT_EQ(hard > 0 ? before.rlim_max : rlim_t(10240), after.rlim_cur);
    const std::vector<std::string> lines = log.all();
    // Exactly four lines: the old limits, the new soft limit, "Success", then the limits read
    // again as soft:hard.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(0u, lines[0].find("Limits for open files per proc: "));
    EXPECT_EQ("Setting limits to " + std::to_string(static_cast<int32_t>(after.rlim_cur)), lines[1]);
    EXPECT_EQ("Success", lines[2]);
    EXPECT_EQ("Limits for open files per proc: " + std::to_string(static_cast<int32_t>(after.rlim_cur)) + ":"
                  + std::to_string(hard),
              lines[3]);
}

// Switched on and with an update feed to ask, once; never over a gone window.
TEST_F(ShellTest, AutomaticUpdateCheckRunsOnceAndNeverOverAGoneWindow)
{
    // A check is expected only when a feed is configured, the setting is on and the window still
    // exists.
    const struct
    {
        const char* name;
        bool feed;
        bool setting;
        bool destroyFirst;
        int checks;
    } table[] = {
        {"on", true, true, false, 1},
        {"off", true, false, false, 0},
        {"window gone", true, true, true, 0},
        {"on without a feed", false, true, false, 0},
        {"off without a feed", false, false, false, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // A feed that is not there: a check ends soon, unanswered and silent.
        customize(row.feed ? "UPDATE_FEED_URL=" + QUrl::fromLocalFile(dir.filePath("no-feed")).toEncoded() + "\n"
                           : QByteArray());
        LogLines log;
        Settings::setCheckForUpdates(row.setting);
        QPointer<QMainWindow> window = new QMainWindow;
        Update::autoCheck(window);
        if (row.destroyFirst)
            delete window;
        emit app->AutoUpdateCheckRequested();
        // Emitted twice, yet at most one check is expected, so a second request starts no further
        // check.
        emit app->AutoUpdateCheckRequested();
        QCoreApplication::processEvents();
        // A check started reads the feed until it has its answer.
        for (int i = 0; i < 500 && app->findChild<QNetworkAccessManager*>(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // After about 10 s of waiting the manager must be gone, so any started check has finished
        // before its log line is counted.
        EXPECT_EQ(nullptr, app->findChild<QNetworkAccessManager*>());
        EXPECT_EQ(row.checks, log.count("Update check: "));
        delete window;
    }
    // The update-check setting defaults to on.
    app->GetSettingsManager()->Remove("checkForUpdates");
    EXPECT_TRUE(Settings::checkForUpdates());
}

TEST_F(ShellTest, QuestionsAnswerAsTheUserChose)
{
    const struct
    {
        const char* button;
        bool result;
        bool save;
    } modified[] = {{"Save", true, true}, {"Don't save", true, false}, {"Cancel", false, false}};
    for (const auto& row : modified) {
        answerWith(row.button);
        // save starts as the opposite of the expected value, so the check proves the function
        // wrote it.
        bool save = !row.save;
        EXPECT_EQ(row.result, Dialog::alertModifiedProject(save)) << row.button;
        EXPECT_EQ(row.save, save) << row.button;
    }
    EXPECT_EQ(QString("Save project|Warning! Current project is not saved. Save project before operation?"),
              shown.last());

    answerWith("No");
    EXPECT_FALSE(Dialog::alertOverwrite("movie.mp4"));
    answerWith("Yes");
    EXPECT_TRUE(Dialog::alertOverwrite("movie.mp4"));
    EXPECT_EQ(QString("File exists|File \"movie.mp4\" already exists. Overwrite it?"), shown.last());

    answerWith("Yes");
    EXPECT_TRUE(Dialog::alertRestoreSession());
    // Yes is the default button; '&' is removed before comparing.
    EXPECT_EQ(QString("Yes"), defaults.last().remove('&'));
    answerWith("No");
    EXPECT_FALSE(Dialog::alertRestoreSession());
    // Without the argument the message leaves out the saved-after note; with true it includes it.
    EXPECT_FALSE(shown.last().contains("saved after"));
    answerWith("Yes");
    EXPECT_TRUE(Dialog::alertRestoreSession(true));
    EXPECT_TRUE(shown.last().startsWith("Recover editing session|"));
    EXPECT_TRUE(shown.last().contains("The project was saved after it")) << shown.last().toStdString();

    const struct
    {
        const char* button;
        int answer;
    } missing[] = {{"Browse", 2}, {"Skip", 1}, {"Abort", 0}, {"", 1}};
    for (const auto& row : missing) {
        answerWith(row.button);
        EXPECT_EQ(row.answer, Dialog::alertMissingFile("a%2b.mov", "/old")) << row.button;
    }
    // "%2" in the file name shows literally, so the name is not taken as a placeholder when the
    // message is built.
    EXPECT_EQ(QString("Can't open the file|Could not find the file a%2b.mov at the specified location: /old. The "
                      "file may have been moved or deleted. Click Browse to find the file at its new location."),
              shown.last());

    answerWith("OK");
    Dialog::showWarning("Import", "<b>bad</b>");
    EXPECT_EQ(QString("Import|<b>bad</b>"), shown.last());
    // The message is set as rich text, so the bold markup is rendered.
    EXPECT_EQ(Qt::RichText, formats.last());
}

TEST_F(ShellTest, FileInformationShowsTheFirstTracksOnly)
{
    const QString path = "/media/holiday.mkv";
    Media::File file;
    file.path = &path;
    file.format = "matroska";
    Media::File::Track::Video picture;
    picture.codecId = "png";
    picture.width = 640;
    picture.height = 480;
    picture.aspectX = 4;
    picture.aspectY = 3;
    picture.length = 5000;
    picture.isImage = true;
    file.videoTracks.push_back(&picture);

    QMap<QString, QString> seen;
    // A zero timer fires once the modal dialog's event loop runs; it reads the fields and rejects
    // the dialog so showFileInfo returns.
    QTimer::singleShot(0, [&]() {
        auto* dialog = qobject_cast<Zolvex::Gui::FileInfoDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        seen["title"] = dialog->windowTitle();
        seen["format"] = dialog->value("File", "Format");
        seen["codec"] = dialog->value("Video", "Codec");
        seen["size"] = dialog->value("Video", "Frame size");
        seen["aspect"] = dialog->value("Video", "Aspect ratio");
        seen["duration"] = dialog->value("Video", "Duration");
        seen["audio"] = dialog->value("Audio", "Codec");
        dialog->reject();
    });
    Dialog::showFileInfo(&file);
    EXPECT_TRUE(seen["title"].contains("holiday.mkv"));
    EXPECT_FALSE(seen["title"].contains("/media"));
    EXPECT_EQ(QString("matroska"), seen["format"]);
    EXPECT_EQ(QString("png"), seen["codec"]);
    EXPECT_EQ(QString("640x480"), seen["size"]);
    EXPECT_EQ(QString("4:3"), seen["aspect"]);
    // A length of 5000 is shown as five seconds, so the length is taken in milliseconds.
    EXPECT_EQ(QString("00:05.000"), seen["duration"]);
    // With no audio track the audio codec field is empty.
    EXPECT_EQ(QString(), seen["audio"]);
}

} // namespace
