/*
 * Keeps translation tables per named domain, plus one combined manager that searches its own table
 * first and then a list of domains. A single function-local mutex guards every table, the domain
 * registry and the combined manager's domain list. Domains are created on first request and never
 * removed from the registry, so the raw pointers handed out and stored by the combined manager
 * stay valid. A lookup that misses returns the input text unchanged.
 */
#include <Zolvex/Core/Localization>

#include <memory>
#include <mutex>
#include <vector>

namespace Zolvex {
namespace Core {

namespace {

std::mutex& registryMutex()
{
    // Function-local static, so it is constructed on first use whatever order statics in other
    // files are initialised in.
    static std::mutex m;
    return m;
}

class DomainManager : public ILocalizationManager
{
public:
    std::string Translate(const std::string& text) const override
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        return find(text);
    }

    void AddTranslations(const std::map<std::string, std::string>& translations) override
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // Existing entries are overwritten with the new text; keys absent from the argument keep
        // their old translations.
        for (const auto& entry : translations)
            m_texts[entry.first] = entry.second;
    }

    // Under the registry lock.
    const std::string* lookup(const std::string& text) const
    {
        const auto it = m_texts.find(text);
        // Returns a pointer into the map, which callers read only while the lock is still held.
        return it == m_texts.end() ? nullptr : &it->second;
    }

private:
    std::string find(const std::string& text) const
    {
        const std::string* found = lookup(text);
        return found ? *found : text;
    }

    std::map<std::string, std::string> m_texts;
};

std::map<std::string, std::unique_ptr<DomainManager>>& domains()
{
    static std::map<std::string, std::unique_ptr<DomainManager>> d;
    return d;
}

// Under the registry lock.
DomainManager* domainLocked(const std::string& name)
{
    // operator[] inserts an empty slot for a new name, which is filled here, so each name maps to
    // exactly one manager.
    std::unique_ptr<DomainManager>& slot = domains()[name];
    if (!slot)
        slot.reset(new DomainManager);
    return slot.get();
}

class AllManager : public ILocalizationManagerAll
{
public:
    std::string Translate(const std::string& text) const override
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // Own translations win over those of any domain; domains are then searched in the order
        // they were added.
        if (const std::string* own = m_own.lookup(text))
            return *own;
        for (const DomainManager* domain : m_domains)
            if (const std::string* found = domain->lookup(text))
                return *found;
        return text;
    }

    void AddTranslations(const std::map<std::string, std::string>& translations) override
    {
        // No lock here: m_own.AddTranslations takes the registry mutex itself, and std::mutex is
        // not recursive, so locking here too would deadlock.
        m_own.AddTranslations(translations);
    }

    void AddDomain(const std::string& domain) override
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        DomainManager* manager = domainLocked(domain);
        // Adding the same domain twice keeps one entry, so no domain is searched twice.
        for (const DomainManager* known : m_domains)
            if (known == manager)
                return;
        m_domains.push_back(manager);
    }

private:
    DomainManager m_own;
    std::vector<const DomainManager*> m_domains;
};

} // namespace

ILocalizationManagerAll* GetLocalizationManager()
{
    static AllManager manager;
    return &manager;
}

ILocalizationManager* GetLocalizationManagerForDomain(const std::string& domain)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    return domainLocked(domain);
}

} // namespace Core
} // namespace Zolvex
