/*
 * Sorts preset tags into named groups for a preset tree. Classify walks every tag of every preset
 * and picks a group from the tag text, and for format tags also from the preset's container. It
 * returns each group's tags in first-seen order without duplicates. The object's lifetime is kept
 * by an intrusive reference count.
 */
#include "Converter/PresetClassifier.h"

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

using Zolvex::ClientAPI::PresetStorage;
using Zolvex::Conf::IPreset;

boost::intrusive_ptr<Zolvex::ClientAPI::IPresetClassifier> PresetClassifier::Create()
{
    return new PresetClassifier();
}

PresetClassifier::~PresetClassifier() = default;

long PresetClassifier::AddRef() const
{
    return m_refCount.AddRefImpl();
}

long PresetClassifier::GetRefCount() const
{
    return m_refCount.GetRefCountImpl();
}

long PresetClassifier::Release() const
{
    // Returns the count that is left. The object deletes itself at zero, so it must come from
    // Create and be held through intrusive_ptr.
    const long n = m_refCount.ReleaseImpl();
    if (n == 0)
        delete this;
    return n;
}

std::map<std::string, std::vector<std::string> > PresetClassifier::Classify(
    std::vector<boost::intrusive_ptr<const IPreset> >& presets)
{
    std::map<std::string, std::vector<std::string> > groups;
    for (const auto& preset : presets) {
        for (const std::string& tag : preset->GetTags()) {
            std::string group;
            // Prefixes match anywhere in the tag, and the device prefix is checked first. A format
            // tag can land in both the images and the format group when presets of both container
            // kinds carry it.
            if (tag.find(IPreset::DEVICE_TAG_PREFIX) != std::string::npos)
                group = PresetStorage::PresetGroupDevice;
            else if (tag.find(IPreset::FORMAT_TAG_PREFIX) != std::string::npos)
                group = Zolvex::Conf::IsImageContainer(preset->GetContainer()) ? PresetStorage::PresetGroupImages
                                                                                : PresetStorage::PresetGroupFormat;
            else
                group = PresetStorage::PresetGroupNone;
            std::vector<std::string>& tags = groups[group];
            // A linear search keeps one copy of each tag per group; groups that get no tags never
            // appear in the map.
            if (std::find(tags.begin(), tags.end(), tag) == tags.end())
                tags.push_back(tag);
        }
    }
    return groups;
}

} // namespace Pindrel
} // namespace Zolvex
