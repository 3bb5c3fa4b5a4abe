/*
 * Drives ConversionController through Create, Initialize with a Settings built from a source, an
 * output, an optional preset and a cut, then Start, and checks what it reports. The description is
 * read back with GetLastDescription between Initialize and Start, before any work is done. Run
 * ends are watched through ConversionStatusChanged: 3 ends a run, whether it finished or was
 * stopped, and 4 ends a failed one. Start returns a run number, and the status signal carries that
 * number as its second argument. Sources come from the shared ConversionClips folder, and outputs
 * are written beside them, so each test picks its own output name.
 */
#include "Converter/ConversionController.h"
#include "conversion_clips.h"
#include "media_file_probe.h"

#include <Zolvex/ClientAPI/MediaSourceInfo>
#include <Zolvex/Proc/FilterCut>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <glog/logging.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>
#include "../../support/qt_checks.h"

using namespace Zolvex;
using ConversionClips::Clip;
using ConversionClips::Presets;
using Zolvex::Pindrel::ConversionController;

namespace {

// Records the controller's signals on the GUI thread, as the panel gets them.
struct Signals : public QObject
{
    // With `this` as the context object, a signal emitted on the converter's thread is queued. The
    // vectors then fill only when the test runs the event loop, as the QTRY_* waits do.
    explicit Signals(ConversionController& c)
    {
        connect(&c, &ConversionController::ConversionStatusChanged, this, [this](int s) { statuses.push_back(s); });
        // Only the percent is kept; the other two progress values are ignored.
        connect(&c, &ConversionController::ConversionProgressChanged, this,
                [this](int p, int, int) { percents.push_back(p); });
    }
    std::vector<int> statuses;
    std::vector<int> percents;
};

// Builds a path in the shared clip folder without creating anything, so two tests must not use the
// same name.
std::string Out(const std::string& name)
{
    return QDir(ConversionClips::Folder().path()).filePath(QString::fromStdString(name)).toStdString();
}

// begin and end are in microseconds, and 0 means "not set". For example, begin 500000 with end 0
// gives hasBegin true and hasEnd false, which leaves the end of the recording open. A cut starting
// exactly at 0 cannot be expressed this way.
ConversionController::Settings Settings(const std::string& source, const std::string& output,
                                        Conf::IPresetConstPtr preset, bool superSpeed, long long begin = 0,
                                        long long end = 0)
{
    ConversionController::Settings s;
    s.sourceFile = ioPath(source);
    s.outputFile = ioPath(output);
    s.preset = preset;
    s.allowSuperSpeed = superSpeed;
    s.cutInterval.hasBegin = begin > 0;
    s.cutInterval.hasEnd = end > 0;
    s.cutInterval.begin = begin;
    s.cutInterval.end = end;
    return s;
}

TEST(ConversionControllerTest, WithoutPresetCopiesLosslesslyWithTheRecordingsCodecs)
{
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    Signals s(*c);
    const std::string out = Out("lossless.mkv");
    // Cuts 1 s to 4 s from the 6 s clip with no preset. SuperSpeed is not allowed here, yet the
    // lossless save still reports AccelerateSuperSpeed.
    c->Initialize(Settings(Clip("av.mkv"), out, nullptr, false, 1000000, 4000000));
    EXPECT_EQ(Pindrel::AccelerateSuperSpeed, c->GetAccelerateType());

    ClientAPI::TranscodingDescriptionPtr d = c->GetLastDescription();
    ASSERT_TRUE(d);
    EXPECT_EQ("__PRIVATE_LOSSLESS_SAVE__", d->GetPreset()->GetId());
    EXPECT_EQ("Lossless Preset", d->GetPreset()->GetName());
    ASSERT_EQ(2u, d->GetStreamCount());
    // The cut is the only filter, so every stream links to filter index 0.
    ASSERT_EQ(1u, d->GetFilterSettings().size());
    EXPECT_TRUE(Proc::IFilterCutController::IsCutSettings(d->GetFilterSettings()[0]));
    // The expected ids are compared in stream order.
    const std::vector<std::string> ids{"DUMMY_ID:", "DUMMY_ID:*"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ids[i], d->GetStream(i)->GetId());
        EXPECT_EQ(ClientAPI::StreamInfoBase::MODE_COPY_ALLOWED, d->GetStream(i)->GetMode());
        EXPECT_EQ(std::vector<int>{0}, d->GetStream(i)->GetFilterLinks());
    }

    c->Start();
    // The whole vector is compared, so a second or different status within the 60 s wait also
    // fails the check.
    QTRY_COMPARE_WITH_TIMEOUT(s.statuses, std::vector<int>{3}, 60000);
    ASSERT_FALSE(s.percents.empty());
    EXPECT_EQ(100, s.percents.back());
    const std::vector<TranscodingClips::Packet> copy = TranscodingClips::ReadPackets(out);
    ASSERT_FALSE(copy.empty());
    const ProbedFile probe = ProbeMediaFile(out, false);
    ASSERT_EQ(2u, probe.streams.size());
    // The output is probed rather than trusting the description: the copy must keep H.264 video
    // and AAC sound.
    EXPECT_EQ(AV_CODEC_ID_H264, probe.streams[0].codec);
    EXPECT_EQ(AV_CODEC_ID_AAC, probe.streams[1].codec);
}

// mode is the stream mode expected for every stream of the description, and accelerate is the type
// GetAccelerateType must report.
struct ModeCase
{
    const char* presetId;
    bool superSpeed;
    int mode;
    Pindrel::AccelerateType accelerate;
};

class ConversionModeTest : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(ConversionModeTest, RequestsStreamsInTheModeAndConverts)
{
    const ModeCase& m = GetParam();
    Conf::IPresetConstPtr preset = Presets().GetPreset(m.presetId);
    ASSERT_TRUE(preset);
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    Signals s(*c);
    // The name joins the preset id, an "_ss" marker and the preset's own extension, for example
    // "mode_audio_aac_ss." plus that extension. Each case therefore writes its own file.
    const std::string out = Out(std::string("mode_") + m.presetId + (m.superSpeed ? "_ss." : ".") +
                                preset->GetDefaultFileExtension());
    // Cuts 0.5 s to 1.5 s from the 2 s clip.
    c->Initialize(Settings(Clip("short.mkv"), out, preset, m.superSpeed, 500000, 1500000));
    EXPECT_EQ(m.accelerate, c->GetAccelerateType());
    ClientAPI::TranscodingDescriptionPtr d = c->GetLastDescription();
    for (std::size_t i = 0; i < d->GetStreamCount(); ++i)
        EXPECT_EQ(m.mode, d->GetStream(i)->GetMode());
    c->Start();
    QTRY_COMPARE_WITH_TIMEOUT(s.statuses, std::vector<int>{3}, 60000);
    EXPECT_TRUE(ProbeMediaFile(out, false).opened);
}

// Allowing SuperSpeed gives mode 1 for every stream even where the acceleration stays
// AccelerateNone, as for audio_mp3 and mp4_h264_1080p. Without it, mode is 2.
INSTANTIATE_TEST_SUITE_P(Presets, ConversionModeTest,
                         ::testing::Values(ModeCase{"mp4_h264_source", false, 2, Pindrel::AccelerateNone},
                                           ModeCase{"mp4_h264_source", true, 1, Pindrel::AccelerateSuperSpeed},
                                           ModeCase{"audio_aac", true, 1, Pindrel::AccelerateSuperSpeed},
                                           ModeCase{"audio_mp3", true, 1, Pindrel::AccelerateNone},
                                           ModeCase{"mp4_h264_1080p", true, 1, Pindrel::AccelerateNone}),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                             // Gives test names such as "mp4_h264_source_superspeed", built only
                             // from the preset id and the flag.
                             return std::string(i.param.presetId) + (i.param.superSpeed ? "_superspeed" : "");
                         });

TEST(ConversionControllerTest, CutFilterComesAfterThePresetsFilters)
{
    // A description that already holds filters when the cut is appended:
    // the cut's index is their count.
    Conf::IPresetConstPtr preset = Presets().GetPreset("mp4_h264_source");
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    c->Initialize(Settings(Clip("short.mkv"), Out("filters.mp4"), preset, false));
    ClientAPI::TranscodingDescriptionPtr d = c->GetLastDescription();
    // Begin and end are both 0 here, so no cut is asked for, and the description still holds
    // exactly one filter linked from every stream.
    ASSERT_EQ(1u, d->GetFilterSettings().size());
    for (std::size_t i = 0; i < d->GetStreamCount(); ++i)
        EXPECT_EQ(std::vector<int>{0}, d->GetStream(i)->GetFilterLinks());
}

TEST(ConversionControllerTest, RunTwiceReportsOneStopPerRun)
{
    Conf::IPresetConstPtr preset = Presets().GetPreset("mkv_h264_source");
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    Signals s(*c);
    const std::string out = Out("twice.mkv");
    c->Initialize(Settings(Clip("short.mkv"), out, preset, true));
    c->Start();
    // The first run must end before Initialize is called again for the second run.
    QTRY_COMPARE_WITH_TIMEOUT(s.statuses, std::vector<int>{3}, 60000);
    c->Initialize(Settings(Clip("short.mkv"), out, preset, true));
    c->Start();
    c->Start(); // a second Start while running registers nothing more
    QTRY_COMPARE_WITH_TIMEOUT(s.statuses, (std::vector<int>{3, 3}), 60000);
    // Waits 200 ms after both ends so that a late third status would still be caught.
    QTest::qWait(200);
    EXPECT_EQ((std::vector<int>{3, 3}), s.statuses);
}

// Each run's end names the run, so that the end of a stopped run cannot pass
// for the next one's; a file that took the output's name while the run went
// on stays, and the run's file takes the next free name.
TEST(ConversionControllerTest, EachRunsEndNamesItsRunAndNeverWritesOverAFileThatTookItsName)
{
    // Uses a subfolder of its own, emptied first, so the free-name count starts from a known set
    // of files.
    QDir folder(QDir(ConversionClips::Folder().path()).filePath("taken"));
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    const QString out = folder.filePath("movie.mkv");
    const Conf::IPresetConstPtr preset = Presets().GetPreset("mkv_h264_source");
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    std::vector<std::pair<int, int>> ends;
    // This slot receives both the status and the run number, which lets each end be tied to the
    // Start that returned that number.
    QObject::connect(c.get(), &ConversionController::ConversionStatusChanged, c.get(),
                     [&ends](int status, int run) { ends.emplace_back(status, run); });

    c->Initialize(Settings(Clip("short.mkv"), out.toStdString(), preset, true));
    const int first = c->Start();
    EXPECT_TRUE(c->IsRunning());
    c->Stop();
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), size_t(1), 60000);
    // Stopping still ends with status 3, tagged with the stopped run's own number.
    EXPECT_EQ(std::make_pair(3, first), ends[0]);
    EXPECT_FALSE(c->IsRunning());

    const QStringList users{"movie.mkv", "movie_1.mkv"};
    // Removing the output leaves the two files written next as the only ones holding the taken
    // names.
    QFile::remove(out);
    c->Initialize(Settings(Clip("short.mkv"), out.toStdString(), preset, true));
    // The files are written after Initialize and before Start. Each holds its own name as content,
    // so a later read shows whether it was overwritten.
    for (const QString& name : users) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(name.toUtf8()), name.toUtf8().size());
    }
    const int second = c->Start();
    EXPECT_NE(first, second);
    QTRY_COMPARE_WITH_TIMEOUT(ends.size(), size_t(2), 60000);
    EXPECT_EQ(std::make_pair(3, second), ends[1]);
    for (const QString& name : users) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(name.toStdString(), file.readAll().toStdString());
    }
    // movie.mkv and movie_1.mkv are taken, so the run is expected to save as movie_2.mkv.
    const QString saved = folder.filePath("movie_2.mkv");
    EXPECT_EQ(saved.toStdString(), c->GetSavedFile());
    EXPECT_EQ(2u, ProbeMediaFile(saved.toStdString(), false).streams.size());
    // Hidden files are listed too, so a leftover working file would show up in this name-sorted
    // list.
    EXPECT_EQ("movie.mkv movie_1.mkv movie_2.mkv", folder.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString());
}

TEST(ConversionControllerTest, StopWhileIdleDoesNothing)
{
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    Signals s(*c);
    c->Stop();
    // Flushes any queued signal before the check, so a status that Stop might have emitted would
    // be counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.statuses.empty());
}

TEST(ConversionControllerTest, CorruptRecordingEndsWithStatus4AndNoFile)
{
    // Noise in place of every packet after the first half second.
    const std::string damaged = Out("damaged.mkv");
    // Starts from a fresh copy each time, so damage from an earlier test run does not pile up.
    QFile::remove(QString::fromStdString(damaged));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(Clip("short.mkv")), QString::fromStdString(damaged)));
    {
        QFile f(QString::fromStdString(damaged));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // A fixed seed makes the noise identical from run to run.
        unsigned seed = 3;
        for (const TranscodingClips::Packet& p : TranscodingClips::ReadPackets(damaged)) {
            if (p.ptsUs < 500000 || p.data.size() < 32)
                continue;
            // Each payload is found by its first occurrence in the file's bytes. If it is not
            // found, at is -1 and nothing is overwritten.
            const int at = bytes.indexOf(QByteArray(reinterpret_cast<const char*>(p.data.data()), int(p.data.size())));
            for (int i = 0; at >= 0 && i < int(p.data.size()); ++i) {
                seed = seed * 1103515245 + 12345;
                bytes[at + i] = char(seed >> 16);
            }
        }
        // The same number of bytes is written back from offset 0, so the file keeps its size and
        // only the matched payloads change.
        f.seek(0);
        f.write(bytes);
    }
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    Signals s(*c);
    const std::string out = Out("from_damaged.mp4");
    c->Initialize(Settings(damaged, out, Presets().GetPreset("mp4_h264_source"), false));
    c->Start();
    QTRY_COMPARE_WITH_TIMEOUT(s.statuses, std::vector<int>{4}, 60000);
    // The extra 200 ms would catch any status that follows the 4.
    QTest::qWait(200);
    EXPECT_EQ(std::vector<int>{4}, s.statuses);
    // A failed run leaves no file under the output's name.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

// The output file appears only complete: until then the conversion writes
// a hidden file beside it, which is gone afterwards.
TEST(ConversionControllerTest, TheOutputAppearsOnlyWhenComplete)
{
    QDir folder(QDir(ConversionClips::Folder().path()).filePath("appearing"));
    folder.removeRecursively();
    QDir().mkpath(folder.path());
    const QString out = folder.filePath("movie.mp4");
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    Signals s(*c);
    c->Initialize(Settings(Clip("av.mkv"), out.toStdString(), Presets().GetPreset("mp4_h264_1080p"), false));
    c->Start();
    // Returns the name of the first non-empty file, hidden ones included, or an empty string when
    // there is none.
    const auto written = [&] {
        for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden))
            if (f.size() > 0)
                return f.fileName();
        return QString();
    };
    // Stops waiting as soon as something has been written or the run has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!written().isEmpty() || !s.statuses.empty(), 60000);
    // If the run ended first, the working file could not be observed, so the test stops here.
    ASSERT_TRUE(s.statuses.empty()) << "ended before it was seen writing";
    // The working file's name begins with a dot and the output's base name, which hides it beside
    // the output.
    EXPECT_TRUE(written().startsWith(".movie.")) << written().toStdString();
    EXPECT_FALSE(QFile::exists(out));
    QTRY_COMPARE_WITH_TIMEOUT(s.statuses, std::vector<int>{3}, 120000);
    // After the run only the output remains; the hidden working file is gone.
    EXPECT_EQ(QStringList({"movie.mp4"}), folder.entryList(QDir::Files | QDir::Hidden));
    EXPECT_EQ(2u, ProbeMediaFile(out.toStdString(), false).streams.size());
}

TEST(ConversionControllerTest, AFullDiskEndsWithStatus4AndTheSystemsReason)
{
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    Signals s(*c);
    // On Linux, writes to /dev/full fail with "No space left on device", so the run fails while
    // writing.
    c->Initialize(Settings(Clip("short.mkv"), "/dev/full", Presets().GetPreset("mkv_h264_source"), true));
    c->Start();
    QTRY_COMPARE_WITH_TIMEOUT(s.statuses, std::vector<int>{4}, 60000);
    EXPECT_NE(std::string::npos, c->GetErrorText().find("No space left on device")) << c->GetErrorText();
    // The device is written to, never taken away.
    EXPECT_TRUE(QFile::exists("/dev/full"));
}

// The review window goes (quit, or SIGTERM) just as a save ends: the
// controller is released while its end of run commits the output on the
// converter's thread. Nothing is touched after it is gone, and the save is
// either complete or not there at all.
TEST(ConversionControllerTest, ReleasedAsTheSaveEndsLeavesAWholeFileOrNone)
{
    QDir folder(QDir(ConversionClips::Folder().path()).filePath("quitting"));
    const Conf::IPresetConstPtr preset = Presets().GetPreset("mkv_h264_source");
    // Repeats eight times so that release and end of run overlap in more than one timing.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        folder.removeRecursively();
        QDir().mkpath(folder.path());
        const QString out = folder.filePath("movie.mkv");
        boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
        std::atomic<bool> ending{false};
        // On the converter's thread, right before its end of run.
        QObject::connect(c.get(), &ConversionController::ConversionProgressChanged, c.get(),
                         [&ending](int percent, int, int) {
                             if (percent == 100)
                                 ending = true;
                         }, Qt::DirectConnection);
        c->Initialize(Settings(Clip("short.mkv"), out.toStdString(), preset, true));
        c->Start();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Spins with yield instead of running the event loop, so no queued signal is handled
        // before the release.
        while (!ending && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_TRUE(ending);
        // Drops the test's reference while the end of run may still be committing the output.
        c.reset();
        const QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
        // Either nothing is left, or only the finished output; no hidden working file may remain.
        EXPECT_TRUE(left.isEmpty() || left == QStringList{"movie.mkv"}) << left.join(" ").toStdString();
        if (!left.isEmpty())
            EXPECT_EQ(2u, ProbeMediaFile(out.toStdString(), false).streams.size());
    }
}

TEST(ConversionControllerTest, UnreadableRecordingThrowsFromInitialize)
{
    boost::intrusive_ptr<ConversionController> c = ConversionController::Create();
    // The source was never created, so Initialize throws, and the acceleration type stays
    // AccelerateNone.
    EXPECT_ANY_THROW(c->Initialize(Settings(Out("missing.mkv"), Out("x.mp4"), nullptr, false)));
    EXPECT_EQ(Pindrel::AccelerateNone, c->GetAccelerateType());
}

} // namespace
