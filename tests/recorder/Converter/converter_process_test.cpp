/*
 * Checks the converter's parts, from framed pipe messages up to a child conversion process. The
 * DataTransferUtils tests send property messages over a pipe and read them back; each message is
 * framed as a four-byte length and a body, as the rejection cases write by hand. The settings
 * tests turn stored presets into the flat dictionary the child reads. The MacConverter and
 * MacConverterWrapper tests start the converter program, or shell scripts that delay it, and
 * follow its status signals through the Qt event loop. Once a wrapper is gone, /proc is read to
 * check that no child was left unreaped, and output folders are checked for leftover files.
 */
#include "Converter/ConvertationSettingsMapping.h"
#include "Converter/DataTransferUtils.h"
#include "Converter/MacConverter.h"
#include "Converter/MacConverterWrapper.h"
#include "conversion_clips.h"
#include "media_file_probe.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <unistd.h>
#include "../../support/qt_checks.h"

using namespace Zolvex;
using ConversionClips::Clip;
using ConversionClips::Presets;
using Zolvex::Core::Property;
using Zolvex::Pindrel::DataTransferUtils;
using Zolvex::Pindrel::MacConverterWrapper;

namespace {

// Owns the two ends of one pipe; either end can be closed early, and a closed end is set to -1 so
// the destructor doesn't close it a second time.
struct Pipe
{
    // pipe() returns 0 on success; on failure both ends stay -1.
    Pipe() { EXPECT_EQ(0, ::pipe(fds)); }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (fds[0] >= 0)
            ::close(fds[0]);
        fds[0] = -1;
    }
    // Closing the write end lets a reader see end of file once the buffered bytes run out.
    void CloseWrite()
    {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    // fds[0] is the read end and fds[1] the write end, as pipe() fills them.
    int fds[2] = {-1, -1};
};

// A sample message with an integer status and pid, an output path with bytes outside ASCII, and a
// frame rate that is not a whole number, so the round trip checks both text encoding and double
// precision.
Property Message()
{
    Property m("message");
    m.SetChildT<long long>("status", 3);
    m.SetChildT<long long>("pid", 4242);
    m.SetChildT<std::string>("outputfile", "/tmp/caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.mp4");
    m.SetChildT<double>("fFrameRate", 29.97);
    return m;
}

// ------------------------------------------------------------ framing

TEST(DataTransferUtilsTest, MessagesRoundTripThroughAPipe)
{
    Pipe p;
    ASSERT_TRUE(DataTransferUtils::SendTo(p.fds[1], Message()));
    // With a whole message waiting, the descriptor must report readable within the wait bound.
    EXPECT_EQ(DataTransferUtils::StatusReadable, DataTransferUtils::CheckStatusForDescriptor(p.fds[0], 0, 1000));
    const boost::optional<Property> got = DataTransferUtils::ReceiveData(p.fds[0]);
    ASSERT_TRUE(got);
    EXPECT_EQ(3, (*got)["status"].GetInt64());
    EXPECT_EQ("/tmp/caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.mp4", (*got)["outputfile"].GetString());
    EXPECT_DOUBLE_EQ(29.97, (*got)["fFrameRate"].GetDouble());
    // ReceiveData has taken every byte, so the same check with a short bound ends in
    // StatusTimeout; this shows the message was read whole and nothing trails it.
    EXPECT_EQ(DataTransferUtils::StatusTimeout, DataTransferUtils::CheckStatusForDescriptor(p.fds[0], 0, 10));
}

// A hand-made frame: the four-byte length is written raw in host byte order, then the body, which
// need not match that length.
struct BadFrame
{
    const char* name;
    uint32_t length;
    std::string body;
};

class DataTransferRejectTest : public ::testing::TestWithParam<BadFrame>
{
};

// The write end is closed after each frame, so a reader that wants more bytes than were sent meets
// end of file instead of blocking; every case must give an empty result.
TEST_P(DataTransferRejectTest, GivesNothing)
{
    Pipe p;
    const BadFrame& f = GetParam();
    ASSERT_EQ(4, ::write(p.fds[1], &f.length, 4));
    if (!f.body.empty())
        ASSERT_EQ(static_cast<ssize_t>(f.body.size()), ::write(p.fds[1], f.body.data(), f.body.size()));
    p.CloseWrite();
    EXPECT_FALSE(DataTransferUtils::ReceiveData(p.fds[0]));
}

// The cases are a length one past kMaxMessageBytes, the largest 32-bit length with no body, a
// length of 100 with fewer bytes sent, five bytes that aren't JSON, and a zero length. Each case's
// name becomes the test name suffix, so it must stay a valid identifier.
INSTANTIATE_TEST_SUITE_P(Frames, DataTransferRejectTest,
                         ::testing::Values(BadFrame{"over_the_cap", DataTransferUtils::kMaxMessageBytes + 1, "{}"},
                                           BadFrame{"huge", 0xFFFFFFFFu, ""},
                                           BadFrame{"truncated", 100, "{\"m\": {}}"},
                                           BadFrame{"not_json", 5, "hello"},
                                           BadFrame{"empty", 0, ""}),
                         [](const ::testing::TestParamInfo<BadFrame>& i) { return std::string(i.param.name); });

TEST(DataTransferUtilsTest, InputAndHangUpTogetherCountAsHangUp)
{
    Pipe p;
    ASSERT_TRUE(DataTransferUtils::SendTo(p.fds[1], Message()));
    p.CloseWrite();
    // Data is waiting and the writer has closed, and the check must report StatusHangUp rather
    // than StatusReadable.
    EXPECT_EQ(DataTransferUtils::StatusHangUp, DataTransferUtils::CheckStatusForDescriptor(p.fds[0], 0, 1000));
    // Descriptor 9999 is taken to be closed in the test process, which the check must report as
    // StatusInvalid.
    EXPECT_EQ(DataTransferUtils::StatusInvalid, DataTransferUtils::CheckStatusForDescriptor(9999, 0, 10));
}

// ------------------------------------------------------------ settings

TEST(ConvertationSettingsMappingTest, CodecCodes)
{
    // Names without a code, the empty name included, map to 0.
    const std::vector<std::pair<std::string, int>> cases{
        {"h264", 28}, {"mpeg4", 13}, {"aac", 86018}, {"mp3", 0}, {"vp9", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Pindrel::ConverterCodecCode(c.first)) << c.first;
}

TEST(ConvertationSettingsMappingTest, StandardPresetBecomesTheDictionary)
{
    // GetPreset is dereferenced at once, so every preset id used here must exist in the stored
    // presets.
    const Property d = Pindrel::CreateConvertationSettingsDictionary(*Presets().GetPreset("mp4_h264_720p"));
    EXPECT_EQ(5, d["format_id"].GetInt64());
    EXPECT_EQ("mp4", d["file_extension"].GetString());
    EXPECT_EQ(1280, d["nWidth"].GetInt64());
    EXPECT_EQ(720, d["nHeight"].GetInt64());
    EXPECT_EQ(5000000, d["nVideoBitrate"].GetInt64());
    EXPECT_EQ(28, d["VideoCodec"].GetInt64());
    EXPECT_EQ(86018, d["AudioCodec"].GetInt64());
    EXPECT_EQ(160000, d["nAudioBitrate"].GetInt64());
    EXPECT_EQ(2, d["channelCount"].GetInt64());
    // Keeping the source's frame rate sets none.
    EXPECT_FALSE(d.HasChild("fFrameRate"));
    // A preset that sets a frame rate does give fFrameRate, here 10, and this preset's VideoCodec
    // comes out as 0.
    const Property gif = Pindrel::CreateConvertationSettingsDictionary(*Presets().GetPreset("gif_animated"));
    EXPECT_DOUBLE_EQ(10.0, gif["fFrameRate"].GetDouble());
    EXPECT_EQ(0, gif["VideoCodec"].GetInt64());
    EXPECT_EQ(255, gif["format_id"].GetInt64());
}

TEST(ConvertationSettingsMappingTest, MonoLayoutGivesOneChannelAnyOtherTwo)
{
    // With the audio table, ApplySettingsMapping copies the resample layout text unchanged into
    // channelCount, for known and unknown layouts alike; the key path runs through the resample
    // filter and its resample node.
    for (const auto& c : std::vector<std::pair<std::string, int>>{{"mono", 1}, {"stereo", 2}, {"unknown", 2}}) {
        Property stream("");
        stream.SetChildT<std::string>(Conf::IPreset::KEY_TYPE_ID, Conf::IPreset::STREAM_TYPE_AUDIO);
        stream[Conf::FilterTags::CLASS_ID_FILTER_RESAMPLE][Conf::FilterTags::CLASS_ID_RESAMPLE]
            .SetChildT<std::string>(Conf::CodecTags::TAG_LAYOUT, c.first);
        Property d("d");
        Pindrel::ApplySettingsMapping(d, stream, Pindrel::AudioSettingsMapping());
        EXPECT_EQ(c.first, d["channelCount"].GetString());
    }
    // Through CreateConvertationSettingsDictionary, the audio_mp3 preset gives the integer 2 for
    // channelCount.
    const Property mono = Pindrel::CreateConvertationSettingsDictionary(*Presets().GetPreset("audio_mp3"));
    EXPECT_EQ(2, mono["channelCount"].GetInt64());
    EXPECT_EQ(50, mono["format_id"].GetInt64());
}

TEST(ConvertationSettingsMappingTest, TypedStepsPickTheStreamOfThatType)
{
    const Property& tree = Presets().GetPreset("mp4_h264_720p")->GetProperty();
    // A path step written as streams:kind picks the preset stream whose type is that kind; each
    // entry gives the dictionary key and the kind of value to read.
    Pindrel::SettingsMappingTable table{
        {"container/streams:audio/audioCodec/bitrate", {"audio", Pindrel::SettingsValueInteger}},
        {"container/streams:video/resize/width", {"width", Pindrel::SettingsValueInteger}},
        {"container/streams:subtitle/x", {"none", Pindrel::SettingsValueInteger}},
        {"container/streams:video/videoCodec/codecId", {"wrongKind", Pindrel::SettingsValueInteger}}};
    Property d("d");
    Pindrel::ApplySettingsMapping(d, tree, table);
    EXPECT_EQ(160000, d["audio"].GetInt64());
    EXPECT_EQ(1280, d["width"].GetInt64());
    // Steps that yield no integer add no key: the preset has no subtitle stream, and the video
    // codec step gives nothing as an integer.
    EXPECT_FALSE(d.HasChild("none"));
    EXPECT_FALSE(d.HasChild("wrongKind"));
}

// ------------------------------------------------------------ process

TEST(MacConverterTest, MessagesOfAnotherProcessAreIgnored)
{
    // Records every callback, so the test can check which messages reached the handler.
    struct Handler : Pindrel::IConvertationNotificationHandler
    {
        void HandleStatusNotification(int s) override { statuses.push_back(s); }
        void HandleProgressNotification(int p) override { progress.push_back(p); }
        std::vector<int> statuses, progress;
    } handler;
    // The converter is only constructed, never started, and it must accept a message with pid 0 as
    // its own.
    Pindrel::MacConverter converter("/nonexistent");
    converter.SetConvertationNotificationHandler(&handler);
    Property other("m");
    other.SetChildT<long long>("progress", 50);
    other.SetChildT<long long>("pid", 77);
    // A message with another pid is rejected by ProcessData, and its progress never reaches the
    // handler.
    EXPECT_FALSE(converter.ProcessData(other));
    Property mine("m");
    mine.SetChildT<long long>("status", 4);
    mine.SetChildT<long long>("pid", 0);
    EXPECT_TRUE(converter.ProcessData(mine));
    EXPECT_TRUE(handler.progress.empty());
    EXPECT_EQ(std::vector<int>{4}, handler.statuses);
}

// One line of /proc/PID/stat, reduced to the pid, the one-letter state and the command name.
struct ChildProcess
{
    int pid;
    char state;
    std::string name;
};

// The children of this process, from /proc.
std::vector<ChildProcess> ChildProcesses()
{
    std::vector<ChildProcess> children;
    DIR* dir = ::opendir("/proc");
    // Entries that aren't processes, or processes gone since the listing, have no readable stat
    // file and are skipped when getline fails.
    while (dirent* e = dir ? ::readdir(dir) : nullptr) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The command name sits in parentheses and may itself hold spaces or ')', so the last ')'
        // marks its end; state and parent pid are the first two fields after it.
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        // Only processes whose parent is this test process are kept; the pid is taken from the
        // directory name.
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == ::getpid())
            children.push_back({std::atoi(e->d_name), state, line.substr(open + 1, close - open - 1)});
    }
    if (dir)
        ::closedir(dir);
    return children;
}

// Children of this process that have ended but were not reaped.
int Zombies()
{
    // Counts entries in state Z; zero means every child the wrappers started has been waited for.
    int count = 0;
    for (const ChildProcess& c : ChildProcesses())
        count += c.state == 'Z';
    return count;
}

// Collects the wrapper's status and progress values in order. The lambdas run when the event loop
// delivers the signals, which the QTRY macros let it do while they poll. They are tied to this
// object, so they stop when it is destroyed.
struct WrapperSignals : public QObject
{
    explicit WrapperSignals(MacConverterWrapper& w)
    {
        connect(&w, &MacConverterWrapper::ProcessConvertationStatus, this, [this](int s) { statuses.push_back(s); });
        connect(&w, &MacConverterWrapper::ProcessConvertationProgress, this, [this](int p) { progress.push_back(p); });
    }
    std::vector<int> statuses, progress;
};

// Returns a subfolder of the clips folder, creating it and any missing parents; an existing folder
// is reused as it is.
QString Folder(const char* name)
{
    const QString path = QDir(ConversionClips::Folder().path()).filePath(QString::fromUtf8(name));
    QDir().mkpath(path);
    return path;
}

// The same clip serves as both the video and the audio source, and the output path is passed as
// UTF-8.
Property Files(const std::string& source, const QString& output)
{
    Property p("files");
    p.SetChildT<std::string>("videoFileName", source);
    p.SetChildT<std::string>("audioFileName", source);
    p.SetChildT<std::string>("outputPath", output.toUtf8().toStdString());
    return p;
}

TEST(MacConverterWrapperTest, ConvertsInTheChildIntoANumberedFileWithANonAsciiName)
{
    // Bytes outside ASCII in both the folder name and the file name check that paths survive the
    // trip to the child.
    const QString folder = Folder("Aufnahmen \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC");
    const QString taken = folder + "/clip \xC3\xA9.mp4";
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        MacConverterWrapper wrapper(ZV_CONVERTER_PROGRAM);
        WrapperSignals s(wrapper);
        wrapper.StartConvertation(Files(Clip("short.mkv"), taken), Presets().GetPreset("mp4_h264_720p")->Clone());
        EXPECT_TRUE(wrapper.IsConverting());
        const QString expected = folder + "/clip \xC3\xA9_1.mp4";
        EXPECT_EQ(expected.toUtf8().toStdString(), wrapper.GetOutputFilePath());
        // Waits up to 180 seconds for status 3, which this test treats as a finished job; the
        // first status seen must be 1.
        QTRY_VERIFY_WITH_TIMEOUT(!s.statuses.empty() && s.statuses.back() == 3, 180000);
        EXPECT_FALSE(wrapper.IsConverting());
        EXPECT_EQ(1, s.statuses.front());
        ASSERT_TRUE(QFile::exists(expected));
        // The output must hold exactly two streams: H.264 video at the preset's 720 rows, then AAC
        // audio.
        const ProbedFile probe = ProbeMediaFile(wrapper.GetOutputFilePath(), false);
        ASSERT_EQ(2u, probe.streams.size());
        EXPECT_EQ(AV_CODEC_ID_H264, probe.streams[0].codec);
        EXPECT_EQ(720, probe.streams[0].height);
        EXPECT_EQ(AV_CODEC_ID_AAC, probe.streams[1].codec);
    }
    // Checked after the wrapper's scope ends, so its destructor must have reaped the child.
    EXPECT_EQ(0, Zombies());
}

TEST(MacConverterWrapperTest, FailureInTheChildDeletesTheOutputAndEndsConverting)
{
    MacConverterWrapper wrapper(ZV_CONVERTER_PROGRAM);
    WrapperSignals s(wrapper);
    // Sound only, from a recording without sound: the child can't make it.
    Conf::IPresetPtr soundOnly = Presets().GetPreset("mp4_h264_source")->Clone();
    // Removing stream 0 leaves the audio stream first, as the next assertion checks.
    soundOnly->RemoveStream(0);
    ASSERT_EQ(Conf::IPreset::STREAM_TYPE_AUDIO, soundOnly->GetStreamType(0));
    const QString out = Folder("failed") + "/sound.mp4";
    wrapper.StartConvertation(Files(Clip("video.mkv"), out), soundOnly);
    // Status 4 ends the failed job; the wrapper must then be idle, and the requested output must
    // not exist.
    QTRY_VERIFY_WITH_TIMEOUT(!s.statuses.empty() && s.statuses.back() == 4, 60000);
    EXPECT_FALSE(wrapper.IsConverting());
    EXPECT_FALSE(QFile::exists(out));
}

TEST(MacConverterWrapperTest, DestroyedWhileConvertingWaitsForTheChildAndLeavesNoZombie)
{
    const QString out = Folder("stopped") + "/long.mp4";
    {
        MacConverterWrapper wrapper(ZV_CONVERTER_PROGRAM);
        // Stopping right after the start, before any status arrives, must still leave the wrapper
        // idle. Leaving the scope must wait for the child, so neither a zombie nor an output file
        // remains.
        wrapper.StartConvertation(Files(Clip("av.mkv"), out), Presets().GetPreset("mp4_h264_1080p")->Clone());
        wrapper.StopConvertation();
        EXPECT_FALSE(wrapper.IsConverting());
    }
    EXPECT_EQ(0, Zombies());
    EXPECT_FALSE(QFile::exists(out));
}

TEST(MacConverterWrapperTest, AConverterThatCannotStartFailsTheJobWithTheReason)
{
    {
        // The program path doesn't exist. The only status must be 4, with no 1 before it, and the
        // error text must carry the system's reason for the failed start.
        MacConverterWrapper wrapper("/nonexistent/PindrelConverter");
        WrapperSignals s(wrapper);
        wrapper.StartConvertation(Files(Clip("short.mkv"), Folder("none") + "/x.mp4"),
                                  Presets().GetPreset("mp4_h264_source")->Clone());
        QTRY_VERIFY_WITH_TIMEOUT(!s.statuses.empty(), 10000);
        EXPECT_EQ(std::vector<int>{4}, s.statuses);
        EXPECT_FALSE(wrapper.IsConverting());
        EXPECT_NE(std::string::npos, wrapper.GetErrorText().find("No such file or directory")) << wrapper.GetErrorText();
    }
    EXPECT_EQ(0, Zombies());
}

// Running children of this process whose command name (cut to 15
// characters by the system) begins `name`.
std::vector<int> Children(const std::string& name)
{
    std::vector<int> pids;
    for (const ChildProcess& c : ChildProcesses())
        if (c.state != 'Z' && !c.name.empty() && name.compare(0, c.name.size(), c.name) == 0)
            pids.push_back(c.pid);
    return pids;
}

TEST(MacConverterWrapperTest, AConverterSlowToStartStillConverts)
{
    // As on a loaded machine: the child says its process id only after a while.
    const QString folder = Folder("slow");
    // The script sleeps seven seconds and then execs the converter. The process keeps its pid
    // through exec, but the converter's first message comes late.
    const QString program = folder + "/slow-converter";
    {
        std::ofstream script(program.toStdString());
        script << "#!/bin/sh\nsleep 7\nexec '" << ZV_CONVERTER_PROGRAM << "'\n";
    }
    // Owner read, write and execute only, which is enough for the wrapper to run the script.
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString out = folder + "/short.mp4";
    {
        MacConverterWrapper wrapper(program.toStdString());
        WrapperSignals s(wrapper);
        wrapper.StartConvertation(Files(Clip("short.mkv"), out), Presets().GetPreset("mp4_h264_source")->Clone());
        // Waits for any status of 3 or more, then demands 3, so a failed job shows the wrapper's
        // error text rather than just a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!s.statuses.empty() && s.statuses.back() >= 3, 180000);
        EXPECT_EQ(3, s.statuses.back()) << wrapper.GetErrorText();
        EXPECT_TRUE(QFile::exists(out));
    }
    EXPECT_EQ(0, Zombies());
}

// Files of the user's take the output's name, and the next, while the
// conversion runs (the child starts only once they are there): they stay,
// and the conversion's file takes the next free name.
TEST(MacConverterWrapperTest, AFileThatTakesTheNameWhileConvertingStays)
{
    const QString folder = Folder("taken-meanwhile");
    const QString go = folder + "/go";
    const QString program = folder + "/held-converter";
    {
        std::ofstream script(program.toStdString());
        // The script polls every 0.05 seconds for the go file and only then execs the converter,
        // so the test controls when the child begins.
        script << "#!/bin/sh\nwhile [ ! -e '" << go.toStdString() << "' ]; do sleep 0.05; done\nexec '"
               << ZV_CONVERTER_PROGRAM << "'\n";
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString out = folder + "/short.mp4";
    const QStringList users{"short.mp4", "short_1.mp4"};
    {
        MacConverterWrapper wrapper(program.toStdString());
        WrapperSignals s(wrapper);
        wrapper.StartConvertation(Files(Clip("short.mkv"), out), Presets().GetPreset("mp4_h264_source")->Clone());
        // Each user file holds its own name as content; go is written last, after short.mp4 and
        // short_1.mp4 exist.
        for (const QString& name : users + QStringList{"go"}) {
            QFile f(folder + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(name.toUtf8()), name.toUtf8().size());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!s.statuses.empty() && s.statuses.back() >= 3, 180000);
        ASSERT_EQ(3, s.statuses.back()) << wrapper.GetErrorText();
        // Both user files must keep their contents, so the conversion never wrote over them, and
        // the finished output must land at short_2.mp4 with two streams.
        for (const QString& name : users) {
            QFile f(folder + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(name.toStdString(), f.readAll().toStdString());
        }
        const QString saved = folder + "/short_2.mp4";
        EXPECT_EQ(saved.toStdString(), wrapper.GetOutputFilePath());
        EXPECT_EQ(2u, ProbeMediaFile(saved.toStdString(), false).streams.size());
    }
    EXPECT_EQ(0, Zombies());
}

TEST(MacConverterWrapperTest, AConverterThatDiesFailsTheJobAndLeavesNoFile)
{
    const QString folder = Folder("killed");
    const QString out = folder + "/long.mp4";
    MacConverterWrapper wrapper(ZV_CONVERTER_PROGRAM);
    WrapperSignals s(wrapper);
    wrapper.StartConvertation(Files(Clip("av.mkv"), out), Presets().GetPreset("mp4_h264_1080p")->Clone());
    // Status 1 must come first, showing that the child started and reported.
    QTRY_VERIFY_WITH_TIMEOUT(!s.statuses.empty(), 30000);
    ASSERT_EQ(1, s.statuses.front());
    // The child writes under a hidden name beside the output file.
    const auto writing = [&] {
        // The lambda answers for the first non-empty file listed only: true if its name starts
        // with .long., so any other file holding data first keeps the wait going.
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.size() > 0)
                return f.fileName().startsWith(".long.");
        return false;
    };
    // The wait ends once the child is writing or the status has moved on. The status must still be
    // 1 and the final name must not exist yet, so the kill lands mid-conversion.
    QTRY_VERIFY_WITH_TIMEOUT(writing() || s.statuses.back() != 1, 30000);
    ASSERT_EQ(1, s.statuses.back());
    EXPECT_FALSE(QFile::exists(out));
    std::vector<int> children;
    // Exactly one running converter child must be found by command name before it is killed with
    // SIGKILL.
    QTRY_VERIFY_WITH_TIMEOUT((children = Children("PindrelConverter")).size() == 1, 10000);
    ASSERT_EQ(0, ::kill(children[0], SIGKILL));
    QTRY_VERIFY_WITH_TIMEOUT(s.statuses.back() == 4, 30000);
    EXPECT_FALSE(wrapper.IsConverting());
    // The error text must name signal 9, the number of SIGKILL.
    EXPECT_NE(std::string::npos, wrapper.GetErrorText().find("signal 9")) << wrapper.GetErrorText();
    // Every file, hidden ones included, must be gone from the folder, so the hidden partial output
    // was removed after the child died.
    QTRY_COMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(0, Zombies());
}

} // namespace
