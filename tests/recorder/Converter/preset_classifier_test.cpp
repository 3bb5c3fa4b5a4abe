/*
 * Checks how PresetClassifier sorts the tags of a list of presets into groups, and how its
 * reference count moves. Make builds a preset from a property tree holding an id, an array of tags
 * and a container name. Classify takes a vector of such presets and returns a map from group to
 * tags, and the input vector must come back unchanged.
 */
#include "Converter/PresetClassifier.h"

#include <gtest/gtest.h>

using namespace Zolvex;
using Zolvex::ClientAPI::PresetStorage;
using Zolvex::Conf::IPreset;
using Zolvex::Core::Property;

namespace {

// The container name is stored two levels deep: a TAG_CONTAINER child under a TAG_CONTAINER node.
boost::intrusive_ptr<const IPreset> Make(const std::string& id, const std::string& container,
                                         const std::vector<std::string>& tags)
{
    Property p("");
    p.SetChildT<std::string>(IPreset::KEY_ID, id);
    Property list(IPreset::KEY_TAGS);
    list.SetArrayType();
    for (const std::string& tag : tags)
        list.Add(Property("", tag));
    p.Add(list);
    p[Conf::IFormatFile::TAG_CONTAINER].SetChildT<std::string>(Conf::IFormatFile::TAG_CONTAINER, container);
    return Conf::Preset::Create(p);
}

} // namespace

TEST(PresetClassifier, GroupsTagsByPrefixAndContainer)
{
    // Tags beginning format: go to Format, except on the gif container, where they go to Images;
    // device:Phone and x-device:format:Both go to Device, and the rest go to None. Each tag
    // appears once per group, in order of first appearance, so format:MP4 from a and c and
    // device:Phone from a and e are each kept once.
    std::vector<boost::intrusive_ptr<const IPreset> > presets = {
        Make("a", "mp4", {"format:MP4", "device:Phone"}),
        Make("b", "gif", {"format:GIF"}),
        Make("c", "mp4", {"x-device:format:Both", "plain", "format:MP4"}),
        Make("d", "mkv", {}),
        Make("e", "mp4", {"device:Phone", "other"}),
    };
    const auto before = presets;
    boost::intrusive_ptr<ClientAPI::IPresetClassifier> classifier = Pindrel::PresetClassifier::Create();
    const auto groups = classifier->Classify(presets);
    EXPECT_EQ(4u, groups.size());
    EXPECT_EQ((std::vector<std::string>{"format:MP4"}), groups.at(PresetStorage::PresetGroupFormat));
    EXPECT_EQ((std::vector<std::string>{"format:GIF"}), groups.at(PresetStorage::PresetGroupImages));
    EXPECT_EQ((std::vector<std::string>{"device:Phone", "x-device:format:Both"}), groups.at(PresetStorage::PresetGroupDevice));
    EXPECT_EQ((std::vector<std::string>{"plain", "other"}), groups.at(PresetStorage::PresetGroupNone));
    EXPECT_EQ(before, presets);

    // Presets without tags give an empty map, not groups with empty lists.
    std::vector<boost::intrusive_ptr<const IPreset> > untagged = {Make("d", "mkv", {})};
    EXPECT_TRUE(classifier->Classify(untagged).empty());
}

TEST(PresetClassifier, CountsReferences)
{
    boost::intrusive_ptr<ClientAPI::IPresetClassifier> classifier = Pindrel::PresetClassifier::Create();
    // The pointer returned by Create holds the only reference.
    EXPECT_EQ(1, classifier->GetRefCount());
    {
        boost::intrusive_ptr<ClientAPI::IPresetClassifier> second = classifier;
        EXPECT_EQ(2, classifier->GetRefCount());
    }
    // The temporary storage takes a reference and drops it when it is destroyed at the end of the
    // statement, so the count is back to 1.
    PresetStorage::Create()->SetPresetClassifier(classifier);
    EXPECT_EQ(1, classifier->GetRefCount());
}
