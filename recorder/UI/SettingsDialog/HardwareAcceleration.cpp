/*
 * Rates one hardware accelerator type against the codec policies and the implementations the
 * machine has. Both functions ask CodecAcceleration for the encoder and decoder codecs the type
 * accelerates, and for each codec's accelerated implementation name. IsAcceleratorEnabled counts
 * the implementations the policies leave in, while IsAcceleratorAvailable searches the shared
 * factory's implementation lists and returns at the first match.
 */
#include "UI/SettingsDialog/HardwareAcceleration.h"

#include <algorithm>

namespace Zolvex {
namespace Pindrel {

using Zolvex::Conf::CodecAcceleration;

int IsAcceleratorEnabled(AcceleratorType type, boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> encoderPolicy,
                         boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> decoderPolicy)
{
    std::vector<std::string> encoders;
    std::vector<std::string> decoders;
    CodecAcceleration::GetAcceleratedEncoderCodecs(type, encoders);
    CodecAcceleration::GetAcceleratedDecoderCodecs(type, decoders);
    // Encoders and decoders are tallied together; for example, two encoder codecs and one decoder
    // codec with one encoder excluded give allowed 2 of 3, so the result is 1.
    size_t allowed = 0;
    for (const std::string& codec : decoders)
        if (!decoderPolicy->IsExcluded(codec, CodecAcceleration::GetAcceleratedDecoder(type, codec)))
            ++allowed;
    for (const std::string& codec : encoders)
        if (!encoderPolicy->IsExcluded(codec, CodecAcceleration::GetAcceleratedEncoder(type, codec)))
            ++allowed;
    // A type that accelerates no codec makes both sides zero and yields 2.
    if (allowed == encoders.size() + decoders.size())
        return 2;
    return allowed != 0 ? 1 : 0;
}

bool IsAcceleratorAvailable(AcceleratorType type, bool usable)
{
    boost::shared_ptr<Zolvex::Proc::ICodecImplementations> factory =
        Zolvex::Proc::CodecPolicies::Instance().GetCodecImplementations();
    std::vector<std::string> encoders;
    std::vector<std::string> decoders;
    CodecAcceleration::GetAcceleratedEncoderCodecs(type, encoders);
    CodecAcceleration::GetAcceleratedDecoderCodecs(type, decoders);
    for (const std::string& codec : encoders) {
        const std::vector<std::string> names = factory->GetEncoderImplementations(codec, usable);
        if (std::find(names.begin(), names.end(), CodecAcceleration::GetAcceleratedEncoder(type, codec)) != names.end())
            return true;
    }
    for (const std::string& codec : decoders) {
        const std::vector<std::string> names = factory->GetDecoderImplementations(codec, usable);
        if (std::find(names.begin(), names.end(), CodecAcceleration::GetAcceleratedDecoder(type, codec)) != names.end())
            return true;
    }
    return false;
}

} // namespace Pindrel
} // namespace Zolvex
