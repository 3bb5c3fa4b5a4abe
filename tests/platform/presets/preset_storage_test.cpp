#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>

using namespace Zolvex::ClientAPI;
using namespace Zolvex::Conf;
using Zolvex::Core::Property;
namespace fs = boost::filesystem;

namespace {

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& file, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before anything reads it.
    std::ofstream(file.string(), std::ios::binary) << text;
}

// The tags argument is the raw, already-quoted inside of the JSON array, and extra is spliced in
// after it, so it must begin with a comma. For example, PresetJson("a", "\"format:MP4\"") gives
// {"id": "a", "name": "Name of a", "tags": ["format:MP4"], "container": {...}}.
std::string PresetJson(const std::string& id, const std::string& tags, const std::string& extra = "")
{
    return "{\"id\": \"" + id + "\", \"name\": \"Name of " + id + "\", \"tags\": [" + tags + "]" + extra +
           ", \"container\": {\"container\": \"mp4\", \"streams\": [{\"type\": \"video\"}]}}";
}

std::string PresetsFile(const std::string& list, const std::string& tagNames = "{}")
{
    // The root is always version 1; tagNames defaults to an empty object, which maps no tags to
    // names.
    return "{\"presets\": {\"version\": 1, \"tagNames\": " + tagNames + ", \"list\": [" + list + "]}}";
}

// A user preset that uses every kind of value, numbers included.
IPresetPtr RichPreset(const std::string& id)
{
    Property p("");
    p.SetChildT<std::string>(IPreset::KEY_ID, id);
    p.SetChildT<std::string>(IPreset::KEY_NAME, "Mein Preset \xC3\xA4");
    p.SetChildT<bool>(IPreset::KEY_USER_PRESET, true);
    // The container node holds a child of the same tag name that carries the container id "mkv",
    // and the streams array hangs under that node.
    Property& format = p[IFormatFile::TAG_CONTAINER];
    format.SetChildT<std::string>(IFormatFile::TAG_CONTAINER, "mkv");
    Property streams(IPreset::KEY_STREAMS);
    streams.SetArrayType();
    Property video("");
    video.SetChildT<std::string>(IPreset::KEY_TYPE_ID, IPreset::STREAM_TYPE_VIDEO);
    // The 30000/1001 rational and, further down, the tiny double 1.0e-7 let the round-trip test
    // catch values lost in text form.
    video[FilterTags::CLASS_ID_FRAMERATE].SetChildT<Property::Rational>(CodecTags::TAG_FPS, Property::Rational(30000, 1001));
    Property& codec = video[IPreset::KEY_FILTER_VIDEO_CODEC];
    codec.SetChildT<std::string>(CodecTags::TAG_CODEC_ID, "h264");
    codec.SetChildT<long long>(CodecTags::TAG_BITRATE, 2500000);
    codec.SetChildT<double>("quality", 0.75);
    codec.SetChildT<double>("gamma", 1.0e-7);
    streams.Add(video);
    format.Add(streams);
    return Preset::Create(p);
}

class Classifier : public IPresetClassifier, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT
    std::map<std::string, std::vector<std::string> > Classify(PresetList& presets) override
    {
        // Every preset id goes into the single group "all", in the order of the list it is given.
        std::map<std::string, std::vector<std::string> > groups;
        for (const auto& p : presets)
            groups["all"].push_back(p->GetId());
        return groups;
    }
};

class PresetStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A unique directory per test keeps tests from sharing files; TearDown removes it with
        // everything written inside.
        dir = fs::temp_directory_path() / fs::unique_path("zv-presets-%%%%%%%%");
        fs::create_directories(dir);
        standard = dir / "Presets.json";
        order = dir / "Order.json";
        user = dir / "user.txt";
        WriteText(standard, PresetsFile(PresetJson("a", "\"format:MP4\"") + "," +
                                            PresetJson("b", "\"format:MKV\", \"device:Phone\"") + "," +
                                            PresetJson("c", "\"format:MP4\""),
                                        "{\"format:MP4\": \"MP4 files\"}"));
        // The order puts tag device:Phone before format:MP4, and preset c before a; anything
        // unlisted comes after.
        WriteText(order, "{\"order\": {\"tags\": [\"device:Phone\", \"format:MP4\"], \"presets\": [\"c\", \"a\"]}}");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> Ids(const PresetList& list)
    {
        std::vector<std::string> ids;
        for (const auto& p : list)
            ids.push_back(p->GetId());
        return ids;
    }

    fs::path dir, standard, order, user;
};

} // namespace

TEST_F(PresetStorageTest, LoadsOrdersAndFindsByTag)
{
    PresetStoragePtr storage = PresetStorage::Create();
    // LoadPresets accepts a user path whose file does not exist and loads only the standard
    // presets.
    storage->LoadPresets(standard.string(), user.string()); // no user file yet
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Ids(storage->GetPresets()));
    storage->SetPresetOrderer(PresetOrderer::Create(order.string()));
    // The orderer puts the listed c and a first, and the unlisted b follows, giving c, a, b.
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), Ids(storage->GetPresets()));
    // The listed tags come first in order-file order, then the unlisted format:MKV.
    EXPECT_EQ((std::vector<std::string>{"device:Phone", "format:MP4", "format:MKV"}), storage->GetTags());
    PresetList mp4;
    storage->GetPresetsByTag("format:MP4", mp4);
    EXPECT_EQ((std::vector<std::string>{"c", "a"}), Ids(mp4));
    // The output list is replaced rather than appended to, since the earlier c, a must vanish for
    // an unknown tag.
    storage->GetPresetsByTag("nothing", mp4);
    EXPECT_TRUE(mp4.empty());
    // LocalizedName falls back in steps: a preset id gives the preset's name, a tag found in
    // tagNames gives that text, and any other tag comes back unchanged.
    EXPECT_EQ("Name of b", storage->LocalizedName("b"));
    EXPECT_EQ("MP4 files", storage->LocalizedName("format:MP4"));
    EXPECT_EQ("format:MKV", storage->LocalizedName("format:MKV"));
    EXPECT_EQ(nullptr, storage->GetPreset("zzz"));
    // Without a classifier there are no groups; with one, it receives the ordered list, so "all"
    // is c, a, b.
    EXPECT_TRUE(storage->GetGroups().empty());
    storage->SetPresetClassifier(new Classifier);
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), storage->GetGroups()["all"]);
}

TEST_F(PresetStorageTest, UserPresetsSaveAndLoadBackExactly)
{
    PresetStoragePtr storage = PresetStorage::Create();
    storage->LoadPresets(standard.string(), user.string());
    storage->SetPreset(RichPreset("mine"));
    Property plain = Preset::Create(Property(RichPreset("plain")->GetProperty()))->GetProperty();
    // FindChild returns a pointer to the existing child, and the assignment clears the user flag
    // on this copy.
    plain.FindChild(IPreset::KEY_USER_PRESET)->operator=(false);
    storage->SetPreset(Preset::Create(plain)); // stored as a user preset all the same
    // An empty standard path writes only the user file.
    storage->SavePresets("", user.string());
    // Nothing is left beside the file it wrote.
    EXPECT_EQ(3, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));

    PresetStoragePtr again = PresetStorage::Create();
    again->LoadPresets(standard.string(), user.string());
    ASSERT_NE(nullptr, again->GetPreset("mine"));
    // The whole property tree must compare equal after the round trip, including the rational, the
    // 64-bit bitrate and both doubles.
    EXPECT_TRUE(again->GetPreset("mine")->GetProperty() == RichPreset("mine")->GetProperty());
    EXPECT_TRUE(again->GetPreset("plain")->CheckKey(IPreset::KEY_USER_PRESET));
    // User presets follow the standard ones, in the order they were set.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "mine", "plain"}), Ids(again->GetPresets()));
    EXPECT_EQ(std::string::npos, ReadText(user).find("\"a\"")) << "standard presets stay out of the user file";

    EXPECT_TRUE(again->RemovePreset("mine"));
    // RemovePreset returns false for the standard preset a and removes only user presets.
    EXPECT_FALSE(again->RemovePreset("a"));
    EXPECT_EQ(nullptr, again->GetPreset("mine"));
}

TEST_F(PresetStorageTest, StandardPresetWinsOverUserPresetWithSameId)
{
    WriteText(user, PresetsFile(PresetJson("b", "\"mine\"")));
    PresetStoragePtr storage = PresetStorage::Create();
    storage->LoadPresets(standard.string(), user.string());
    EXPECT_FALSE(storage->GetPreset("b")->CheckKey(IPreset::KEY_USER_PRESET));
    // The count of 4 is a, b and c plus the user's b, which goes last and keeps the user flag
    // while GetPreset("b") returns the standard one.
    EXPECT_EQ(4u, storage->GetPresets().size()) << "the user's preset is kept";
    EXPECT_TRUE(storage->GetPresets().back()->CheckKey(IPreset::KEY_USER_PRESET));
}

TEST_F(PresetStorageTest, MalformedFilesGiveClearErrorsAndKeepTheUserFile)
{
    const std::string userText = PresetsFile(PresetJson("u", "\"mine\""));
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Each case breaks the file in one distinct way; each one is tried first as the standard file
    // and then as the user file.
    const Case cases[] = {
        {"not JSON", "{\"presets\": {\"list\": [ {"},
        {"wrong root", "{\"other\": {}}"},
        {"future version", "{\"presets\": {\"version\": 2, \"list\": []}}"},
        {"list not a list", "{\"presets\": {\"list\": 3}}"},
        {"preset without id", PresetsFile("{\"container\": {\"container\": \"mp4\"}}")},
        {"preset without container", PresetsFile("{\"id\": \"x\"}")},
        {"duplicate id", PresetsFile(PresetJson("x", "") + "," + PresetJson("x", ""))},
        {"tag name not text", "{\"presets\": {\"tagNames\": {\"t\": 1}, \"list\": []}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A broken standard file: nothing changes.
        WriteText(user, userText);
        fs::path broken = dir / "Broken.json";
        WriteText(broken, c.text);
        PresetStoragePtr storage = PresetStorage::Create();
        // The empty user path loads just the three standard presets, so the failed load that
        // follows can be checked against them.
        storage->LoadPresets(standard.string(), "");
        try {
            storage->LoadPresets(broken.string(), user.string());
            ADD_FAILURE() << "accepted";
        } catch (const Zolvex::Core::IOException& e) {
            EXPECT_NE(std::string::npos, Zolvex::GetDescription(e).find("Broken.json")) << Zolvex::GetDescription(e);
        }
        // The failed load leaves the earlier presets in place and does not touch the user file on
        // disk.
        EXPECT_EQ(3u, storage->GetPresets().size());
        EXPECT_EQ(userText, ReadText(user));

        // A broken user file: the standard presets load, the error names the
        // file, and saving keeps the broken file aside first.
        WriteText(user, c.text);
        try {
            // The standard presets still load, yet the call throws, and the broken user file stays
            // on disk as it was.
            storage->LoadPresets(standard.string(), user.string());
            ADD_FAILURE() << "accepted";
        } catch (const Zolvex::Core::IOException& e) {
            EXPECT_NE(std::string::npos, Zolvex::GetDescription(e).find("user.txt")) << Zolvex::GetDescription(e);
        }
        EXPECT_EQ(3u, storage->GetPresets().size());
        EXPECT_EQ(c.text, ReadText(user));
        // Before writing, saving sets the unreadable content aside as user.txt.unreadable; the
        // test removes that file so the next case starts without it.
        storage->SavePresets("", user.string());
        EXPECT_EQ(c.text, ReadText(dir / "user.txt.unreadable"));
        fs::remove(dir / "user.txt.unreadable");
    }
}

TEST_F(PresetStorageTest, BrokenOrderFileIsRefused)
{
    WriteText(order, "{\"order\": {\"tags\": [1]}}");
    // Non-text tags are refused, and a missing order file throws instead of giving an empty order.
    EXPECT_THROW(PresetOrderer::Create(order.string()), Zolvex::Core::IOException);
    EXPECT_THROW(PresetOrderer::Create((dir / "missing.json").string()), Zolvex::Core::IOException);
}
