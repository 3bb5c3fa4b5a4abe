// Codec policies in a settings store: each policy's excluded implementations
// under a key prefix, as "codec/implementation" pairs joined by ";".
#pragma once

#include <Zolvex/App/ISettingsManager.h>
#include <Zolvex/Proc/Policy>

#include <boost/intrusive_ptr.hpp>
#include <string>

namespace Zolvex {
namespace App {

class CodecPolicyController
{
public:
    static inline const std::string PREFIX_DECODER = "codec_policy_decoder/";
    static inline const std::string PREFIX_ENCODER = "codec_policy_encoder/";

    static void SaveToSettings(const boost::intrusive_ptr<Zolvex::Proc::IPolicyEx>& policy, const std::string& prefix,
                               ISettingsManager& store)
    {
        std::string text;
        for (const auto& e : policy->GetExcluded()) {
            if (!text.empty())
                text += ';';
            text += e.first + '/' + e.second;
        }
        store.SetString(prefix + "excluded", text);
    }

    // Replaces the policy's exclusions with the stored ones; a store without
    // them leaves the policy as it is.
    static void LoadFromSettings(const boost::intrusive_ptr<Zolvex::Proc::IPolicyEx>& policy,
                                 const std::string& prefix, const ISettingsManager& store)
    {
        const std::string key = prefix + "excluded";
        if (!store.Contains(key))
            return;
        policy->ClearExcluded();
        const std::string text = store.GetString(key, std::string());
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string entry = text.substr(start, end - start);
            const size_t slash = entry.find('/');
            if (slash != std::string::npos && slash > 0 && slash + 1 < entry.size())
                policy->SetExcluded(entry.substr(0, slash), entry.substr(slash + 1), true);
            start = end + 1;
        }
    }
};

} // namespace App
} // namespace Zolvex
