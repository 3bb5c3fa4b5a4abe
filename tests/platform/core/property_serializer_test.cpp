/*
 * Exercises PropertySerializer in its text and binary forms through small Write and Read helpers
 * over string streams. One tree, EveryKind, covering each value kind and awkward names, must
 * round-trip unchanged and re-encode to identical bytes, also through a file that replaces an
 * older, longer one. Malformed, truncated and over-deep input must be refused with a described
 * Zolvex::Exception and leave the target tree untouched, and random damage must end in a tree or
 * such an exception. Writers must refuse trees the readers would refuse and leave their output
 * unchanged. Text layout, locale independence and the file and string streams are checked as well.
 */
#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <random>

using namespace Zolvex::Core;

namespace {

typedef std::numeric_limits<double> DoubleLimits;

// A tree holding every value kind, awkward names and edge values.
Property EveryKind()
{
    Property root("root_id");
    // Non-const operator[] creates the missing child node, so "strings" and "scalars" need no
    // explicit creation.
    Property& strings = root["strings"];
    strings.SetChildT<std::string>("plain", "hello");
    strings.SetChildT<std::string>("empty", "");
    strings.SetChildT<std::string>("escapes", "quote\" slash\\ nl\n tab\t ctl\x01 end");
    strings.SetChildT<std::string>("utf8", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xA5");
    strings.SetChildT<std::string>("@reserved", "name starts with @");
    strings.SetChildT<std::string>("@@double", "two @");
    strings.SetChildT<std::string>("", "empty name");
    // CreateChildT adds a second child under the name "plain", so a duplicate name must survive
    // the round trip.
    strings.CreateChildT<std::string>("plain", "duplicate name");

    Property& scalars = root["scalars"];
    scalars.SetChildT<bool>("yes", true);
    scalars.SetChildT<bool>("no", false);
    scalars.SetChildT<long long>("zero", 0);
    scalars.SetChildT<long long>("min", std::numeric_limits<long long>::min());
    scalars.SetChildT<long long>("max", std::numeric_limits<long long>::max());
    // Negative zero, a subnormal, the largest double, NaN and both infinities all have to come
    // back bit for bit for the byte-for-byte comparison to hold.
    for (double d : {0.1, -0.0, 1.0, 1e300, -2.5e-308, DoubleLimits::denorm_min(), DoubleLimits::max(),
                     DoubleLimits::quiet_NaN(), DoubleLimits::infinity(), -DoubleLimits::infinity()})
        scalars.CreateChildT<double>("double", d);
    scalars.SetChildT<Property::Rational>("fps", Property::Rational(30000, 1001));
    scalars.CreateChildT<Property::Rational>("negative", Property::Rational(-7, 3));
    Property::Bytes all;
    // Every byte value from 0 to 255 once, in order.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(i));
    scalars.Add(Property("bytes", all));
    scalars.Add(Property("bytes1", Property::Bytes{0xff}));
    scalars.Add(Property("bytes2", Property::Bytes{0x00, 0xfe}));
    scalars.Add(Property("nobytes", Property::Bytes()));

    Property list("list");
    list.SetArrayType();
    // The list mixes unnamed entries, a named entry, a record with its own child and an empty
    // nested list.
    list.Add(Property("", "first"));
    list.Add(Property("", 2));
    list.Add(Property("named", true));
    Property entry("");
    entry.SetChildT<long long>("x", 1);
    list.Add(entry);
    Property inner("");
    inner.SetArrayType();
    list.Add(inner);
    root.Add(list);
    root.Add(Property("empty_node"));
    return root;
}

std::string Write(const Property& tree, bool text)
{
    std::string out;
    // The flag picks the text form when true and the binary form when false; the stream appends to
    // out.
    PropertySerializer::Serialize(tree, DataOutputString::Create(&out), text);
    return out;
}

Property Read(const std::string& data, bool text)
{
    // The root starts with an empty name; Deserialize replaces it with the name read from the
    // data, as "root_id" shows further down.
    Property root("");
    PropertySerializer::Deserialize(root, DataInputString::Create(&data), text);
    return root;
}

class BothForms : public ::testing::TestWithParam<bool>
{
};
// Each parameterised test runs twice, labelled Text for true and Binary for false.
INSTANTIATE_TEST_SUITE_P(Serializer, BothForms, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Text" : "Binary"; });

TEST_P(BothForms, EveryValueKindRoundTripsByteForByte)
{
    const Property tree = EveryKind();
    const std::string first = Write(tree, GetParam());
    const Property back = Read(first, GetParam());
    EXPECT_TRUE(back == tree) << first;
    // Writing the read-back tree again must yield the very same bytes, so nothing is lost or
    // reordered on the way.
    EXPECT_EQ(Write(back, GetParam()), first);
}

TEST_P(BothForms, ThroughFilesReplacingTheOldOne)
{
    // The %% placeholders are replaced by random characters, so concurrent runs get separate
    // folders.
    const boost::filesystem::path dir = boost::filesystem::temp_directory_path() /
                                        boost::filesystem::unique_path("zv-prop-%%%%%%%%");
    boost::filesystem::create_directories(dir);
    const Zolvex::ioPath file = Zolvex::ioPath(dir.string()) / "project.zpnproj";
    {
        std::ofstream old(file.utf8string());
        // The old file is 10000 bytes, longer than the output; any of it left after the new data
        // would be trailing junk, which the readers refuse, so equality below also shows the old
        // content is gone.
        old << std::string(10000, 'x');
    }
    const Property tree = EveryKind();
    PropertySerializer::Serialize(tree, DataOutputFile::Create(file), GetParam());
    Property back("");
    PropertySerializer::Deserialize(back, DataInputFile::Create(file), GetParam());
    EXPECT_TRUE(back == tree);
    boost::filesystem::remove_all(dir);
}

TEST(Serializer, TextLayoutOfListsAndRecords)
{
    Property recent("recent");
    recent.SetArrayType();
    recent.Add(Property("", "/a/b.zdp2"));
    recent.Add(Property("", "/c"));
    // The root is written as a one-key object named after it, indented four spaces per level, with
    // list entries unnamed and a final newline.
    EXPECT_EQ(Write(recent, true), "{\n    \"recent\": [\n        \"/a/b.zdp2\",\n        \"/c\"\n    ]\n}\n");

    Property empty("targets");
    empty.SetArrayType();
    // An empty list is written as [] on the same line.
    EXPECT_EQ(Write(empty, true), "{\n    \"targets\": []\n}\n");

    // The single key of the outer object becomes the root's name, and the array becomes its list
    // of one record.
    const Property areas = Read(R"({"root_id": [
        {"device_type": 1, "screen_type": 3,
         "capture_area": {"left_top": {"x": 100, "y": 50}, "size": {"width": 640, "height": 480}}}
    ]})",
                                true);
    EXPECT_EQ(areas.GetName(), "root_id");
    ASSERT_EQ(areas.Count(), 1u);
    // Integers in the text read back as int64 values.
    EXPECT_EQ(areas[0].ChildByPath("capture_area/left_top/x").GetInt64(), 100);
    EXPECT_EQ(areas[0].ChildByPath("capture_area/size/height").GetInt64(), 480);
    EXPECT_EQ(areas[0]["screen_type"].GetInt64(), 3);
}

// Decimal commas, whether from the C locale or the C++ global locale, must
// not reach the text.
struct CommaDecimal : std::numpunct<char>
{
    // A numpunct facet that makes the comma the decimal point of any locale it is part of.
    char do_decimal_point() const override { return ','; }
};

TEST(Serializer, NumbersIgnoreTheLocale)
{
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    // locale::global returns the previous global locale so it can be put back; the locale takes
    // ownership of the facet.
    const std::locale savedCpp = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // setlocale returns null and changes nothing when that locale is not installed; the C++ locale
    // above still tests the comma case.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // when installed
    Property p("p");
    p.SetChildT<double>("d", 1.5);
    const std::string text = Write(p, true);
    const Property back = Read("{\"p\": {\"d\": 2.25}}", true);
    // Both locales are put back before the checks, so later tests run with the original ones.
    std::setlocale(LC_ALL, savedC.c_str());
    std::locale::global(savedCpp);
    EXPECT_NE(text.find("1.5"), std::string::npos) << text;
    EXPECT_EQ(back["d"].GetDouble(), 2.25);
}

void ExpectRefused(const std::string& data, bool text)
{
    // The root is filled beforehand and copied, so a refused read that changed it in part is
    // caught by the last check.
    Property root("kept");
    root.SetChildT<long long>("value", 1);
    const Property before = root;
    try {
        PropertySerializer::Deserialize(root, DataInputString::Create(&data), text);
        // Reached only when no exception came; the check on the root still runs afterwards.
        ADD_FAILURE() << "accepted: " << data.substr(0, 80);
    } catch (const Zolvex::Exception& e) {
        EXPECT_FALSE(Zolvex::GetDescription(e).empty());
    }
    EXPECT_TRUE(root == before);
}

TEST(Serializer, MalformedTextIsRefused)
{
    // Among them: an empty object or one with two keys, a top-level array, null, a lone surrogate
    // escape, a raw newline, a leading zero, a number past double range, a zero rational
    // denominator, and reserved @ keys that are unknown, malformed or mixed with other keys.
    const char* cases[] = {
        "",
        "   ",
        "{",
        "{}",
        "[1]",
        "{\"a\": }",
        "{\"a\": 1,}",
        "{\"a\": 1, \"b\": 2}",
        "{\"a\": 1} trailing",
        "{\"a\": null}",
        "{\"a\": nul}",
        "{\"a\": \"unterminated}",
        "{\"a\": \"bad \\q escape\"}",
        "{\"a\": \"\\ud800 lone\"}",
        "{\"a\": \"raw\ncontrol\"}",
        "{\"a\": 01}",
        "{\"a\": 1.}",
        "{\"a\": -}",
        "{\"a\": 1e999}",
        "{\"a\": {\"b\" 1}}",
        "{\"a\": [1 2]}",
        "{\"a\": {\"@rational\": [1, 0]}}",
        "{\"a\": {\"@rational\": [1, 2], \"x\": 1}}",
        "{\"a\": {\"@bytes\": \"!!!!\"}}",
        "{\"a\": {\"@bytes\": \"abc\"}}",
        "{\"a\": {\"@double\": \"big\"}}",
        "{\"a\": {\"@what\": 1}}",
        "{\"a\": {\"@named\": {\"x\": 1}}}",
        "{\"a\": {\"b\": 1, \"@c\": 2}}",
    };
    for (const char* text : cases)
        ExpectRefused(text, true);
    // 100000 nested brackets must be refused as input, so the reader has to bound its nesting
    // instead of following it that deep.
    ExpectRefused("{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}", true);
}

TEST(Serializer, TruncatedOrDamagedBinaryIsRefused)
{
    const std::string full = Write(EveryKind(), false);
    // Every proper prefix, the empty one included, must be refused.
    for (std::size_t n = 0; n < full.size(); ++n)
        ExpectRefused(full.substr(0, n), false);
    ExpectRefused(full + "x", false);
    // The first four bytes are overwritten while the length stays the same.
    ExpectRefused("JUNK" + full.substr(4), false);

    // A node claiming four billion children in a few bytes.
    std::string huge("ZVPT\x01\x06\x00\x00\x00\x00\x00\xff\xff\xff\xff", 15);
    // The string is built with an explicit length because its literal holds zero bytes, where a
    // constructor from a plain char pointer would stop.
    ExpectRefused(huge, false);
    // A string claiming more bytes than there are.
    std::string longString("ZVPT\x01\x01\x00\x00\x00\x00\x00\xff\xff\xff\x7f" "abc", 18);
    ExpectRefused(longString, false);
}

// A chain of nodes `levels` deep, the root counting as one; in lists, with
// or without names, when asked.
Property Chain(int levels, bool lists, bool named)
{
    // The chain is built from the leaf upward; the loop runs levels - 1 times, so with the leaf
    // there are levels nodes. For levels 3 with lists and no names: an unnamed leaf holding 1,
    // inside an unnamed list, inside the list named "n".
    Property leaf(named || !lists ? "leaf" : "", 1);
    for (int level = levels - 1; level >= 1; --level) {
        // The top node, level 1, is always named "n", since a root is written under its name.
        Property node(level == 1 || named || !lists ? "n" : "");
        if (lists)
            node.SetArrayType();
        node.Add(leaf);
        // Copying makes the node just built the child of the next one up.
        leaf = node;
    }
    return leaf;
}

// What saves reads back; what would not read back does not save, and an
// existing file stays as it was.
TEST_P(BothForms, WritersRefuseTreesTheReadersWouldRefuse)
{
    struct Case
    {
        int levels;
        bool lists, named, saves;
    };
    // In each shape 200 levels save and 201 do not, so the limit lies exactly between them.
    const Case cases[] = {
        {200, false, false, true},  {201, false, false, false}, {200, true, false, true},
        {201, true, false, false},  {200, true, true, true},    {201, true, true, false},
        {1000, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.levels << " levels, lists " << c.lists << ", named " << c.named);
        const Property tree = Chain(c.levels, c.lists, c.named);
        // Serialize appends, so a successful write yields "old" followed by the data, which
        // substr(3) strips; a refused write must leave exactly "old", with no partial output.
        std::string out = "old";
        if (c.saves) {
            PropertySerializer::Serialize(tree, DataOutputString::Create(&out), GetParam());
            EXPECT_TRUE(Read(out.substr(3), GetParam()) == tree);
        } else {
            EXPECT_THROW(PropertySerializer::Serialize(tree, DataOutputString::Create(&out), GetParam()),
                         IOException);
            EXPECT_EQ(out, "old");
        }
    }
}

TEST(Serializer, MissingFileThrowsWithItsName)
{
    try {
        // The missing file must be reported when the stream is created, before any read.
        DataInputFile::Create(Zolvex::ioPath("/nonexistent/zv/file.json"));
        FAIL();
    } catch (const IOException& e) {
        EXPECT_NE(Zolvex::GetDescription(e).find("/nonexistent/zv/file.json"), std::string::npos);
    }
}

// Random damage to valid data must end in a tree or an exception, never a
// crash, a sanitizer report or a hang.
TEST_P(BothForms, RandomDamageNeverCrashes)
{
    const std::string good = Write(EveryKind(), GetParam());
    // Fixed seeds, 7 for text and 11 for binary, make any failing round repeatable.
    std::mt19937 rng(GetParam() ? 7 : 11);
    int accepted = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string data = good;
        // Each round makes one to four edits.
        const int edits = 1 + static_cast<int>(rng() % 4);
        // The emptiness check stops edits once a truncation has emptied the data, since rng() %
        // data.size() would then divide by zero.
        for (int e = 0; e < edits && !data.empty(); ++e) {
            const std::size_t at = rng() % data.size();
            // The four edits are: overwrite a byte, erase one to eight bytes, insert a byte, or
            // cut the data off at the position.
            switch (rng() % 4) {
            case 0: data[at] = static_cast<char>(rng()); break;
            case 1: data.erase(at, 1 + rng() % 8); break;
            case 2: data.insert(at, 1, static_cast<char>(rng())); break;
            case 3: data.resize(at); break;
            }
        }
        Property root("");
        try {
            PropertySerializer::Deserialize(root, DataInputString::Create(&data), GetParam());
            // Whatever was accepted must write out again.
            Write(root, GetParam());
            ++accepted;
        } catch (const Zolvex::Exception& e) {
            ASSERT_FALSE(Zolvex::GetDescription(e).empty());
        }
    }
    // Records how many damaged inputs were still accepted, in the test's report output.
    RecordProperty("accepted", accepted);
}

} // namespace

namespace {

TEST(Serializer, BinaryReaderAlsoTakesText)
{
    Property tree("pn_project");
    tree["project_info"].SetChildT<std::string>("creation_time", "12:34:56");
    tree["video_files"].SetChildT<std::string>("video_1.zrec", "video_1.zrec");
    // Non-const operator[] alone adds "audio_files" as an empty node.
    tree["audio_files"];
    EXPECT_TRUE(Read(Write(tree, true), false) == tree);
    // The text must also be accepted with three extra leading bytes and spaces in front of it.
    EXPECT_TRUE(Read("\xEF\xBB\xBF  " + Write(tree, true), false) == tree);
}

TEST(Streams, SeekableFileOutputAndInput)
{
    const boost::filesystem::path file = boost::filesystem::temp_directory_path() /
                                         boost::filesystem::unique_path("zv-stream-%%%%%%%%");
    {
        IDataOutputPtr out = DataOutputFF::Create(Zolvex::ioPath(file.string()));
        EXPECT_EQ(out->Write("hello", 5), 5u);
        // Seeking back and writing one byte overwrites the first byte and leaves the file five
        // bytes long, as the reads below show.
        EXPECT_TRUE(out->Seek(0));
        EXPECT_EQ(out->Write("J", 1), 1u);
        out->Flush();
        EXPECT_EQ(out->GetPosition(), 1);
    }
    // The output's scope has ended, so it has been released before the file is opened for reading.
    IDataInputPtr in = DataInputFF::Create(Zolvex::ioPath(file.string()));
    EXPECT_EQ(in->GetSize(), 5);
    char buffer[16] = {};
    EXPECT_EQ(in->Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "Jello");
    // At the end of the file a read returns 0 rather than failing.
    EXPECT_EQ(in->Read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(in->Seek(4));
    EXPECT_EQ(in->Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 'o');
    boost::filesystem::remove(file);
}

TEST(Streams, StringStreamsAppendAndCopy)
{
    std::string target = "head:";
    IDataOutputPtr out = DataOutputString::Create(&target);
    // The string stream appends to what the target already holds.
    out->Write("tail", 4);
    EXPECT_EQ(target, "head:tail");

    std::string source = "abc";
    IDataInputPtr in = DataInputString::Create(&source);
    // The input stream has kept the text it was created with, so changing source afterwards does
    // not show in the reads.
    source = "changed";
    char buffer[8] = {};
    EXPECT_EQ(in->Read(buffer, 2), 2u);
    // Asked for 8 with one byte left, the read returns 1; the zero-filled buffer then ends the C
    // string after "abc".
    EXPECT_EQ(in->Read(buffer + 2, 8), 1u);
    EXPECT_EQ(std::string(buffer), "abc");
    // The returned pointer holds the only reference.
    EXPECT_EQ(in->GetRefCount(), 1);
}

} // namespace
