// The export manager over stand-in modules: which modules are asked to
// confirm, which get the file, and what their reports turn into.
#include "settings_fixture.h"

#include "UI/ProjectEditor/ExportManager.h"

#include "HeldCopy.h"

#include <Zolvex/App/AlertBox.h>
#include <Zolvex/MediaExporter/LibraryFolderExportModule.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <boost/make_shared.hpp>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <QtTest/QtTest>
#include <gtest/gtest.h>
#include "../../../support/file_size_limit.h"
#include "../../../support/qt_checks.h"

using namespace Zolvex::MediaExporter;
using Zolvex::Pindrel::ExportManager;

namespace {

// Records what the manager does to a module: the listener it registers, the paths it exports, and
// how many times it calls Confirm and Recheck. Confirm returns `confirms`, and Describe names the
// module FAKE followed by its id, with one property.
class FakeModule : public IExportModule
{
public:
    FakeModule(int id, bool enabled, bool ready, bool confirms) : id(id), enabled(enabled), ready(ready), confirms(confirms) {}
    void RegisterEventListener(IExportModuleEventListener* l) override { listener = l; }
    bool IsReady() const override { return ready; }
    void SetPreset(boost::intrusive_ptr<const Zolvex::Conf::IPreset>) override {}
    void ExportFile(const Zolvex::ioPath& path) override { exported.push_back(path.utf8string()); }
    void Flush() override {}
    bool IsEnabled() const override { return enabled; }
    QWidget* GetWidget() override { return nullptr; }
    int GetId() const override { return id; }
    void Describe(std::string& name, boost::container::flat_map<std::string, std::string>& p) const override
    {
        name = "FAKE" + std::to_string(id);
        p["k"] = "v";
    }
    bool Confirm() override
    {
        ++confirmations;
        return confirms;
    }
    void Recheck() override { ++rechecks; }

    int id;
    bool enabled, ready, confirms;
    IExportModuleEventListener* listener = nullptr;
    std::vector<std::string> exported;
    int confirmations = 0;
    int rechecks = 0;
};

class ExportManagerTest : public SettingsTest::SettingsFixture
{
};

} // namespace

// Modules as (enabled, ready, confirms); the result and who was asked.
struct RecheckCase
{
    // One (enabled, ready, confirms) triple per module. confirmations is the expected Confirm
    // count for each module in the same order.
    std::vector<std::array<bool, 3> > modules;
    bool result;
    std::vector<int> confirmations;
};

// Every module is rechecked once. Only enabled, unready modules are asked, and asking stops at the
// first refusal. For example, {1, 1} means the first module agreed and the second refused, giving
// false. {1, 0} means the first refused and the second was never asked.
TEST_F(ExportManagerTest, RecheckAsksOnlySwitchedOnUnreadyModulesUntilOneRefuses)
{
    const std::vector<RecheckCase> cases = {
        {{{false, false, false}, {false, false, false}}, true, {0, 0}},
        {{{true, true, false}}, true, {0}},
        {{{true, false, true}, {true, false, false}}, false, {1, 1}},
        {{{true, false, false}, {true, false, true}}, false, {1, 0}},
    };
    for (const RecheckCase& c : cases) {
        std::vector<boost::shared_ptr<FakeModule> > fakes;
        QList<boost::shared_ptr<IExportModule> > modules;
        for (std::size_t i = 0; i < c.modules.size(); ++i) {
            // Module ids start at 1.
            fakes.push_back(boost::make_shared<FakeModule>(int(i) + 1, c.modules[i][0], c.modules[i][1], c.modules[i][2]));
            modules.append(fakes.back());
        }
        ExportManager manager(nullptr, modules);
        EXPECT_EQ(manager.RecheckModules(), c.result);
        for (std::size_t i = 0; i < fakes.size(); ++i) {
            EXPECT_EQ(fakes[i]->rechecks, 1);
            EXPECT_EQ(fakes[i]->confirmations, c.confirmations[i]) << "module " << i;
        }
    }
}

TEST_F(ExportManagerTest, FilesGoToSwitchedOnModulesAndReportsBecomeSignals)
{
    auto on = boost::make_shared<FakeModule>(1, true, true, true);
    auto off = boost::make_shared<FakeModule>(2, false, true, true);
    ExportManager manager(nullptr, {on, off});
    // Exported carries the path, whether the export succeeded, and the module's description.
    QSignalSpy exported(&manager, SIGNAL(Exported(const std::string&, bool,
                                                  const boost::container::flat_map<std::string, std::string>&)));
    manager.ExportFile("/r/a.mp4");
    EXPECT_EQ(on->exported, std::vector<std::string>{"/r/a.mp4"});
    EXPECT_TRUE(off->exported.empty());

    // From a worker thread, as modules do; handled on the GUI thread.
    std::thread([&] { on->listener->FileStateChanged(Zolvex::ioPath("/r/a.mp4"), 1, ExporterTask::StateInProgress); })
        .join();
    std::thread([&] { on->listener->FileStateChanged(Zolvex::ioPath("/r/a.mp4"), 1, ExporterTask::StateSucceeded); })
        .join();
    // A path never handed over is ignored.
    std::thread([&] { on->listener->FileStateChanged(Zolvex::ioPath("/r/b.mp4"), 1, ExporterTask::StateSucceeded); })
        .join();
    // The in-progress report and the report for b.mp4 give no signal. Only a.mp4's success gives
    // one, carrying true. processEvents then flushes any late events, so the count must stay 1.
    QTRY_COMPARE(exported.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(exported.count(), 1);
    EXPECT_EQ(exported[0][1].toBool(), true);
}

TEST_F(ExportManagerTest, ALargeCopyShowsItsProgressAndAFolderGoneIsReported)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath("library");
    const QString source = tmp.filePath("big.mp4");
    QFile big(source);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 8 << 20 bytes is 8 MiB.
    ASSERT_EQ(big.write(QByteArray(8 << 20, 'x')), 8 << 20);
    big.close();
    auto module = boost::make_shared<LibraryFolderExportModule>(folder);
    module->SetEnabled(true);
    HeldCopy hold;
    std::vector<QString> warnings;
    Zolvex::App::AlertBox::SetTestAnswerer([&](QMessageBox& box) {
        warnings.push_back(box.text());
        return box.button(QMessageBox::Ok);
    });
    {
        ExportManager manager(nullptr, {module});
        // Behind the manager's own listener: the manager hears each report first.
        module->RegisterEventListener(&hold);
        module.reset();
        QSignalSpy exported(&manager, SIGNAL(Exported(const std::string&, bool,
                                                      const boost::container::flat_map<std::string, std::string>&)));
        manager.ExportFile(source.toStdString());
        // The held listener blocks the module's thread on its first report, so the copy stays
        // paused partway through.
        QTRY_VERIFY(hold.IsHolding());
        QTRY_VERIFY(manager.GetProgressDialog() && manager.GetProgressDialog()->isVisible());
        // 1 MiB of 8 MiB is 12.5 percent, shown as 12.
        EXPECT_EQ(manager.GetProgressDialog()->value(), 12) << "one megabyte of eight";

        // The library folder goes while the copy is under way.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        hold.Release();
        QTRY_COMPARE(exported.count(), 1);
        EXPECT_FALSE(exported[0][1].toBool());
        EXPECT_EQ(manager.GetProgressDialog(), nullptr);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_TRUE(warnings[0].contains("could not be added")) << warnings[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/big.mp4"));
    }
    Zolvex::App::AlertBox::SetTestAnswerer(nullptr);
}


// The copy into the library takes a long time; a file that takes its name
// meanwhile (another copy, or one the user saves there) is never written
// over: the copy takes the next free name, and nothing hidden is left.
// The names are the user's text as it is: nothing in them is a placeholder.
TEST_F(ExportManagerTest, ACopyNeverOverwritesAFileThatTookItsNameMeanwhile)
{
    for (const QString stem : {"big", "Q%1 talk", "%2%%"}) {
        SCOPED_TRACE(stem.toStdString());
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QDir library(tmp.filePath("library"));
        const QString source = tmp.filePath(stem + ".mp4");
        // 3 MiB, with the first byte of each 4096-byte block set to that block's index, so a
        // shifted or truncated copy compares unequal.
        QByteArray bytes(3 << 20, 'x');
        for (int i = 0; i < bytes.size(); i += 4096)
            bytes[i] = char(i / 4096);
        QFile big(source);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_EQ(big.write(bytes), bytes.size());
        big.close();
        const auto write = [&](const QString& name, const QByteArray& content) {
            QFile f(library.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(content), content.size());
        };
        const auto read = [&](const QString& name) {
            QFile f(library.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        HeldCopy hold;
        LibraryFolderExportModule module(library.path());
        module.RegisterEventListener(&hold);
        module.ExportFile(source.toStdString());
        QTRY_VERIFY(hold.IsHolding());
        // While the copy is held, both its own name and the "_1" name are taken. After Release and
        // Flush the copy must land whole under "_2".
        write(stem + ".mp4", "saved by the user");
        write(stem + "_1.mp4", "another copy");
        hold.Release();
        module.Flush();
        EXPECT_EQ(read(stem + ".mp4").toStdString(), "saved by the user");
        EXPECT_EQ(read(stem + "_1.mp4").toStdString(), "another copy");
        EXPECT_TRUE(read(stem + "_2.mp4") == bytes) << "the copy is not whole under the next free name";
        // Hidden files are listed too, so a leftover temporary file would make this fail.
        EXPECT_EQ(library.entryList(QDir::Files | QDir::Hidden).join(", ").toStdString(),
                  QStringList({stem + ".mp4", stem + "_1.mp4", stem + "_2.mp4"}).join(", ").toStdString());
        // Its name taken before the copy begins: the next free one too.
        LibraryFolderExportModule second(library.path());
        // With three names taken before this copy starts, it must land under "_3".
        second.ExportFile(source.toStdString());
        second.Flush();
        EXPECT_TRUE(read(stem + "_3.mp4") == bytes) << "the copy is not whole under the next free name";
    }
}

namespace {

// The states a module reports, from whichever thread.
class States : public IExportModuleEventListener
{
public:
    // Reports arrive on the module's thread while Seen is called from the test thread, so both
    // take the mutex.
    void FileStateChanged(const Zolvex::ioPath&, int, ExporterTask::State state) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(state);
    }
    void FileProgressChanged(const Zolvex::ioPath&, int, int) override {}
    // Returns a copy made under the lock.
    std::vector<ExporterTask::State> Seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

private:
    std::mutex mutex;
    std::vector<ExporterTask::State> seen;
};

// The descriptor this process has open on a file of `folder` whose name
// begins with `prefix`, or -1.
int OpenDescriptorOn(const QString& folder, const QString& prefix)
{
    // Each entry in /proc/self/fd is a symlink to what that descriptor has open. The target's
    // folder is compared with the library's canonical path, and the target's name with the prefix.
    const QDir fds("/proc/self/fd");
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QFileInfo target(QFile::symLinkTarget(fds.filePath(fd)));
        if (target.absolutePath() == QFileInfo(folder).canonicalFilePath() && target.fileName().startsWith(prefix))
            return fd.toInt();
    }
    return -1;
}

} // namespace

// Whatever step of the copy into the library fails, the copy is reported
// failed and nothing of it is left there, hidden or under its name.
TEST_F(ExportManagerTest, ACopyFailingAtAnyStepIsReportedAndLeavesNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString source = tmp.filePath("big.mp4");
    // 8 MiB, with each 4096-byte block marked by its index as in the test above.
    QByteArray bytes(8 << 20, 'x');
    for (int i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i / 4096);
    QFile big(source);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_EQ(big.write(bytes), bytes.size());
    big.close();

    // Each case has a label, an action run while the copy is held, and whether the copy must fail.
    // The action's returned object lives until after Flush.
    const struct
    {
        const char* what;
        // Done while the first megabyte is written and the rest is not.
        std::function<std::shared_ptr<void>(const QString& library)> meanwhile;
        bool fails;
    } cases[] = {
        {"copied whole", [](const QString&) { return nullptr; }, false},
        {"the disk fills",
         [](const QString&) { return std::make_shared<ZvTest::FileSizeLimit>(3 << 20); },
         true},
        // What is written after this never reaches the file, as when a
        // network share drops the data it reports at the close.
        {"the rest never reaches the file",
         [](const QString& library) {
             // The copy's open file is found in the library by its ".big." name prefix.
             const int fd = OpenDescriptorOn(library, ".big.");
             EXPECT_GE(fd, 0) << "the copy's file is not open";
             const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
             if (fd >= 0)
                 EXPECT_EQ(fd, ::dup3(nowhere, fd, O_CLOEXEC));
             ::close(nowhere);
             return nullptr;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDir library(tmp.filePath(c.what));
        HeldCopy hold;
        States states;
        LibraryFolderExportModule module(library.path());
        module.RegisterEventListener(&hold);
        module.RegisterEventListener(&states);
        module.ExportFile(source.toStdString());
        QTRY_VERIFY(hold.IsHolding());
        {
            // The failure object lives until the end of this block, which covers Release and
            // Flush. It is dropped before the checks.
            const std::shared_ptr<void> failure = c.meanwhile(library.path());
            hold.Release();
            module.Flush();
        }
        ASSERT_FALSE(states.Seen().empty());
        // Only the last state reported decides the outcome.
        EXPECT_EQ(states.Seen().back(), c.fails ? ExporterTask::StateFailed : ExporterTask::StateSucceeded);
        // Hidden and System entries are included so that any leftover temporary file counts.
        const QStringList left = library.entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (c.fails) {
            EXPECT_EQ(left.join(" ").toStdString(), "");
        } else {
            EXPECT_EQ(left.join(" ").toStdString(), "big.mp4");
            QFile copy(library.filePath("big.mp4"));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_TRUE(copy.readAll() == bytes) << "the copy is not whole";
        }
    }
}
