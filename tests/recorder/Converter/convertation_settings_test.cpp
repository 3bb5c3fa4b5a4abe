/*
 * Tests ConvertationSettingsController, which loads standard presets and their order from a folder
 * and keeps user presets in a file under the user's data directory. The fixture points
 * XDG_DATA_HOME at a temporary folder before each controller is built, because the user file's
 * path is fixed at construction. The fixture also puts back the numeric locale, which one test
 * switches to German. Round trips save with SetUserPresets, then load the same folder with a
 * second controller. That reload checks what the file holds and which list each preset lands in.
 */
#include "Converter/ConvertationSettingsController.h"

#include <Zolvex/Core/Exceptions>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>

using namespace Zolvex;
using Zolvex::Conf::IPreset;
using Zolvex::Core::Property;
using Zolvex::Pindrel::ConvertationSettingsController;
using Zolvex::Pindrel::PresetVector;

namespace {

// This locale uses a comma as the decimal separator, which would show up if numbers were written
// through the locale.
const char* const kGerman = "de_DE.UTF-8";

// Builds a user preset: an mp4 container with one H.264 video stream at 30000/1001 fps, a fixed
// bitrate, and a fractional quality that the locale test inspects. The name includes non-ASCII
// UTF-8 bytes.
boost::intrusive_ptr<const IPreset> UserPreset(const std::string& id, double quality)
{
    Property p("");
    p.SetChildT<std::string>(IPreset::KEY_ID, id);
    p.SetChildT<std::string>(IPreset::KEY_NAME, "Eigene Einstellung \xC3\xBC");
    p.SetChildT<bool>(IPreset::KEY_USER_PRESET, true);
    Property& format = p[Conf::IFormatFile::TAG_CONTAINER];
    format.SetChildT<std::string>(Conf::IFormatFile::TAG_CONTAINER, "mp4");
    Property streams(IPreset::KEY_STREAMS);
    streams.SetArrayType();
    Property video("");
    video.SetChildT<std::string>(IPreset::KEY_TYPE_ID, IPreset::STREAM_TYPE_VIDEO);
    video[Conf::FilterTags::CLASS_ID_FRAMERATE].SetChildT<Property::Rational>(Conf::CodecTags::TAG_FPS,
                                                                              Property::Rational(30000, 1001));
    Property& codec = video[IPreset::KEY_FILTER_VIDEO_CODEC];
    codec.SetChildT<std::string>(Conf::CodecTags::TAG_CODEC_ID, "h264");
    codec.SetChildT<long long>(Conf::CodecTags::TAG_BITRATE, 1234567);
    codec.SetChildT<double>("quality", quality);
    streams.Add(video);
    format.Add(streams);
    return Conf::Preset::Create(p);
}

// If the file cannot be opened, it reads as an empty byte array.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The ASSERT only leaves this helper; the calling test carries on.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class ConvertationSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataHome.isValid());
        savedDataHome = qgetenv("XDG_DATA_HOME");
        // Must be set before any controller is constructed, because the constructor fixes the user
        // file's path.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
        // The name is copied at once, because setlocale returns a buffer that later calls may
        // overwrite.
        savedNumeric = numeric ? numeric : "C";
    }
    void TearDown() override
    {
        std::setlocale(LC_NUMERIC, savedNumeric.c_str());
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    ioPath Resources() const { return ioPath(ZV_PRESETS_DIR); }

    QTemporaryDir dataHome;
    QByteArray savedDataHome;
    std::string savedNumeric;
};

} // namespace

TEST_F(ConvertationSettingsTest, EmptyUntilLoaded)
{
    ConvertationSettingsController store;
    // Before any load, the path already lies in the redirected folder, and its folder already
    // exists.
    EXPECT_TRUE(store.GetUserPresetsFilePath().startsWith(dataHome.path() + "/"));
    EXPECT_TRUE(store.GetUserPresetsFilePath().endsWith("/user_presets-utf8.txt"));
    EXPECT_TRUE(QFileInfo(store.GetUserPresetsFilePath()).dir().exists());
    EXPECT_TRUE(store.GetAllStandardPresets().empty());
    EXPECT_TRUE(store.GetUserPresets().empty());
    EXPECT_EQ(nullptr, store.GetConvertationPreset("mp4_h264_source"));
    EXPECT_TRUE(store.GetPresetStorage()->GetPresetClassifier());
}

TEST_F(ConvertationSettingsTest, LoadsTheStandardPresetsInOrder)
{
    ConvertationSettingsController store;
    store.LoadSettings(Resources());
    ASSERT_EQ(16u, store.GetAllStandardPresets().size());
    EXPECT_EQ("mp4_h264_source", store.GetAllStandardPresets().front()->GetId());
    EXPECT_TRUE(store.GetUserPresets().empty());
    EXPECT_EQ("audio_mp3", store.GetConvertationPreset("audio_mp3")->GetId());
    const auto groups = store.GetPresetStorage()->GetGroups();
    // Groups come from the loaded presets: one image format and three device groups in the order
    // shown.
    EXPECT_EQ((std::vector<std::string>{"format:GIF"}), groups.at(ClientAPI::PresetStorage::PresetGroupImages));
    EXPECT_EQ((std::vector<std::string>{"device:Phone", "device:Tablet", "device:TV"}),
              groups.at(ClientAPI::PresetStorage::PresetGroupDevice));
}

TEST_F(ConvertationSettingsTest, UserPresetsRoundTripUnderGermanNumbers)
{
    // Fails early if the German locale is not installed, instead of passing without testing
    // anything.
    ASSERT_NE(nullptr, std::setlocale(LC_NUMERIC, kGerman)) << "LOCPATH must hold the test's German locale";
    ConvertationSettingsController store;
    store.LoadSettings(Resources());
    const PresetVector mine = {UserPreset("mine1", 0.75), UserPreset("mine2", 1.0e-3)};
    store.SetUserPresets(mine);
    EXPECT_STREQ(kGerman, std::setlocale(LC_NUMERIC, nullptr)) << "the numeric locale is put back";
    const QByteArray text = ReadAll(store.GetUserPresetsFilePath());
    // The quality is written with a dot, whatever the numeric locale is.
    EXPECT_TRUE(text.contains("0.75")) << text.constData();
    EXPECT_FALSE(text.contains("0,75"));
    ASSERT_EQ(2u, store.GetUserPresets().size());

    ConvertationSettingsController again;
    again.LoadSettings(Resources());
    ASSERT_EQ(2u, again.GetUserPresets().size());
    for (std::size_t i = 0; i < mine.size(); ++i)
        EXPECT_TRUE(again.GetUserPresets()[i]->GetProperty() == mine[i]->GetProperty()) << i;
    EXPECT_EQ(16u, again.GetAllStandardPresets().size());
    EXPECT_STREQ(kGerman, std::setlocale(LC_NUMERIC, nullptr));
}

TEST_F(ConvertationSettingsTest, EmptyUserListStillSaves)
{
    ConvertationSettingsController store;
    store.LoadSettings(Resources());
    // No user file exists until the first save, and even an empty list creates it.
    ASSERT_FALSE(QFile::exists(store.GetUserPresetsFilePath()));
    store.SetUserPresets({});
    EXPECT_TRUE(QFile::exists(store.GetUserPresetsFilePath()));
    EXPECT_TRUE(store.GetUserPresets().empty());
    EXPECT_EQ(16u, store.GetAllStandardPresets().size());
}

TEST_F(ConvertationSettingsTest, StandardPresetWinsOverUserPresetWithSameId)
{
    ConvertationSettingsController store;
    store.LoadSettings(Resources());
    // The user preset reuses a standard id.
    store.SetUserPresets({UserPreset("mp4_h264_720p", 0.5)});

    ConvertationSettingsController again;
    again.LoadSettings(Resources());
    ASSERT_EQ(1u, again.GetUserPresets().size());
    const auto found = again.GetConvertationPreset("mp4_h264_720p");
    ASSERT_TRUE(found);
    // After reload the user preset is still listed, but a lookup by id returns the standard one,
    // without the user flag and with its own name.
    EXPECT_FALSE(found->CheckKey(IPreset::KEY_USER_PRESET));
    EXPECT_EQ("MP4 (H.264 + AAC), 720p", found->GetName());
}

TEST_F(ConvertationSettingsTest, UserFlagDecidesTheList)
{
    QTemporaryDir folder;
    const std::string standard =
        "{\"presets\": {\"list\": ["
        "{\"id\": \"s\", \"container\": {\"container\": \"mp4\"}},"
        "{\"id\": \"u\", \"user\": true, \"container\": {\"container\": \"mp4\"}}]}}";
    WriteAll(folder.path() + "/Presets-utf8-pindrel.json", QByteArray::fromStdString(standard));
    // The order file lists the user entry first, yet the user flag alone decides which list each
    // preset goes to.
    WriteAll(folder.path() + "/PresetsOrder-utf8-pindrel.json", "{\"order\": {\"presets\": [\"u\", \"s\"]}}");
    ConvertationSettingsController store;
    store.LoadSettings(ioPath(folder.path().toStdString()));
    ASSERT_EQ(1u, store.GetAllStandardPresets().size());
    EXPECT_EQ("s", store.GetAllStandardPresets()[0]->GetId());
    ASSERT_EQ(1u, store.GetUserPresets().size());
    EXPECT_EQ("u", store.GetUserPresets()[0]->GetId());
}

TEST_F(ConvertationSettingsTest, MalformedUserFileIsReportedAndKept)
{
    ConvertationSettingsController store;
    // The only entry has no container node, which the loader rejects.
    const QByteArray broken = "{\"presets\": {\"list\": [{\"id\": \"x\"}]}}";
    WriteAll(store.GetUserPresetsFilePath(), broken);
    try {
        store.LoadSettings(Resources());
        ADD_FAILURE() << "accepted";
    } catch (const Core::IOException& e) {
        const std::string text = GetDescription(e);
        EXPECT_NE(std::string::npos, text.find("user_presets-utf8.txt")) << text;
        EXPECT_NE(std::string::npos, text.find("no format node")) << text;
    }
    // The standard presets are loaded even though the user file threw, and the broken file is left
    // untouched.
    EXPECT_EQ(16u, store.GetAllStandardPresets().size()) << "the standard presets stay usable";
    EXPECT_EQ(broken, ReadAll(store.GetUserPresetsFilePath()));

    store.SetUserPresets({UserPreset("new", 2.0)});
    // The next save moves the broken content aside under an ".unreadable" suffix before writing
    // the new list.
    EXPECT_EQ(broken, ReadAll(store.GetUserPresetsFilePath() + ".unreadable"));
    EXPECT_EQ(1u, store.GetUserPresets().size());
}

TEST_F(ConvertationSettingsTest, MissingStandardFilesThrow)
{
    QTemporaryDir empty;
    ConvertationSettingsController store;
    // An empty folder throws, and the standard list stays empty.
    EXPECT_THROW(store.LoadSettings(ioPath(empty.path().toStdString())), Core::IOException);
    EXPECT_TRUE(store.GetAllStandardPresets().empty());
}
