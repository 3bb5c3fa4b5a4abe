// Groups the tags of presets for the preset tree: device tags, format tags
// (pictures apart from movies) and the rest.
#pragma once

#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/RefCount>

namespace Zolvex {
namespace Pindrel {

class PresetClassifier : public virtual Zolvex::ClientAPI::IPresetClassifier
{
public:
    static boost::intrusive_ptr<Zolvex::ClientAPI::IPresetClassifier> Create();

    ~PresetClassifier() override;
    long AddRef() const override;
    long GetRefCount() const override;
    long Release() const override;
    std::map<std::string, std::vector<std::string> > Classify(
        std::vector<boost::intrusive_ptr<const Zolvex::Conf::IPreset> >& presets) override;

private:
    PresetClassifier() = default;

    Zolvex::RefCountImpl m_refCount;
};

} // namespace Pindrel
} // namespace Zolvex
