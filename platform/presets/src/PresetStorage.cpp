/*
 * Keeps two preset lists, standard and user, loads them from serialized property trees, saves them
 * back, and serves them ordered, tagged and grouped. ReadTree checks a file's root name and
 * optional version. ReadPresetFile builds presets from the "list" node and tag display names from
 * "tagNames", and WritePresetFile writes the same shape back through WriteAtomically. Storage
 * holds the lists, the tag names (taken from the standard file only), an orderer and an optional
 * classifier. GetPresets orders the standard and user lists separately and appends the user list
 * after the standard one; GetTags, GetPresetsByTag and GetGroups all build on it. A user file that
 * failed to load is remembered, so the next save to that path first copies the file aside.
 */
#include <Zolvex/ClientAPI/PresetStorage>
#include <Zolvex/Core/DataIO>
#include <Zolvex/Core/PropertySerializer>
#include <Zolvex/Core/ReplacingFile>

#include <boost/filesystem.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace Zolvex {
namespace ClientAPI {

using Zolvex::Conf::IPreset;
using Zolvex::Core::Property;

const std::string PresetStorage::PresetGroupNone = "none";
const std::string PresetStorage::PresetGroupDevice = "device";
const std::string PresetStorage::PresetGroupFormat = "format";
const std::string PresetStorage::PresetGroupImages = "images";

namespace {

// Root names and keys shared by preset files and order files. kFormatVersion is the only version
// ReadTree accepts and the one WritePresetFile writes.
const char* const kPresetsRoot = "presets";
const char* const kOrderRoot = "order";
const char* const kVersion = "version";
const char* const kList = "list";
const char* const kTagNames = "tagNames";
const char* const kTags = "tags";
const char* const kPresetIds = "presets";
const long long kFormatVersion = 1;

// Throws an IOException that carries the description and the call stack. Every error this file
// detects itself goes through here.
[[noreturn]] void ThrowIO(const std::string& description)
{
    BOOST_THROW_EXCEPTION(Zolvex::Core::IOException()
                          << TagDescription(description) << TagCallStack(GetCallStack()));
}

// Prefers the boost description when the exception has a non-empty one, and otherwise falls back
// to what().
std::string Describe(const std::exception& e)
{
    if (const boost::exception* b = dynamic_cast<const boost::exception*>(&e)) {
        const std::string d = GetDescription(*b);
        if (!d.empty())
            return d;
    }
    return e.what();
}

// Reads one of our files: a tree whose root has the expected name and, when
// it says, our version.
Property ReadTree(const ioPath& file, const char* rootName, const char* what)
{
    const std::string prefix = std::string("Cannot load ") + what + " from '" + file.utf8string() + "': ";
    Property root;
    try {
        // Any exception from deserializing is rethrown as an IOException naming the file, so
        // callers only have to handle that one type.
        Zolvex::Core::PropertySerializer::Deserialize(root, Zolvex::Core::DataInputFile::Create(file), true);
    } catch (const std::exception& e) {
        ThrowIO(prefix + Describe(e));
    }
    if (root.GetName() != rootName || !root.IsNode())
        ThrowIO(prefix + "the file does not begin with \"" + rootName + "\"");
    // A file without "version" is accepted. If the key is present it must be an INT64 equal to 1,
    // so a value of 2, or the text "1", is rejected.
    const Property::const_iterator version = root.FindChild(kVersion);
    if (version != root.end() &&
        (version->GetType() != PROPERTY_INT64 || version->GetInt64() != kFormatVersion))
        ThrowIO(prefix + "unknown version");
    return root;
}

// A missing list gives an empty vector, not an error. A present list must be a node whose every
// child is a string, and the file's order is kept.
std::vector<std::string> ReadTextList(const Property& root, const char* name, const std::string& prefix)
{
    std::vector<std::string> out;
    const Property::const_iterator list = root.FindChild(name);
    if (list == root.end())
        return out;
    if (!list->IsNode())
        ThrowIO(prefix + "\"" + name + "\" is not a list");
    for (const Property& item : *list) {
        if (item.GetType() != PROPERTY_STRING)
            ThrowIO(prefix + "an entry of \"" + name + "\" is not a text");
        out.push_back(item.GetString());
    }
    return out;
}

struct LoadedFile
{
    PresetList presets;
    std::map<std::string, std::string> tagNames;
};

// With markUser set, each preset that lacks KEY_USER_PRESET is rebuilt from a copy of its tree
// with that key set to true. Ids must be unique within one file, but ids are not checked across
// the standard and user files.
LoadedFile ReadPresetFile(const ioPath& file, bool markUser)
{
    LoadedFile loaded;
    const Property root = ReadTree(file, kPresetsRoot, "presets");
    const std::string prefix = "Cannot load presets from '" + file.utf8string() + "': ";
    const Property::const_iterator list = root.FindChild(kList);
    if (list != root.end()) {
        if (!list->IsNode())
            ThrowIO(prefix + "\"list\" is not a list");
        std::set<std::string> ids;
        for (const Property& entry : *list) {
            Zolvex::Conf::IPresetPtr preset;
            try {
                preset = Zolvex::Conf::Preset::Create(entry);
            } catch (const std::exception& e) {
                ThrowIO(prefix + Describe(e));
            }
            if (!ids.insert(preset->GetId()).second)
                ThrowIO(prefix + "preset '" + preset->GetId() + "' appears twice");
            // Presets that already carry the key are kept as they are.
            if (markUser && !preset->CheckKey(IPreset::KEY_USER_PRESET)) {
                Property tree = preset->GetProperty();
                tree.SetChildT<bool>(IPreset::KEY_USER_PRESET, true);
                preset = Zolvex::Conf::Preset::Create(tree);
            }
            loaded.presets.push_back(preset);
        }
    }
    const Property::const_iterator names = root.FindChild(kTagNames);
    if (names != root.end()) {
        if (!names->IsNode())
            ThrowIO(prefix + "\"tagNames\" is not a record");
        // Each child's name is the tag key and its string value is the display name. A repeated
        // key keeps the last value.
        for (const Property& name : *names) {
            if (name.GetType() != PROPERTY_STRING)
                ThrowIO(prefix + "the name of tag '" + name.GetName() + "' is not a text");
            loaded.tagNames[name.GetName()] = name.GetString();
        }
    }
    return loaded;
}

// Replaces the file only once the new content is complete beside it.
void WriteAtomically(const ioPath& file, const Property& root)
{
    std::string text;
    // Serializing into a string first means that a serializer failure happens before the target
    // file is touched.
    Zolvex::Core::PropertySerializer::Serialize(root, Zolvex::Core::DataOutputString::Create(&text), true);
    Zolvex::Core::ReplacingFile replacing(file);
    {
        Zolvex::Core::IDataOutputPtr out = Zolvex::Core::DataOutputFile::Create(replacing.GetPath());
        if (out->Write(text.data(), text.size()) != text.size())
            ThrowIO("Cannot write presets to '" + file.utf8string() + "'");
        out->Flush();
    }
    replacing.Commit();
}

// Tag names are written only when there are some. The version is always written, so ReadTree
// checks it on reload.
void WritePresetFile(const ioPath& file, const PresetList& presets, const std::map<std::string, std::string>& tagNames)
{
    Property root(kPresetsRoot);
    root.SetChildT<long long>(kVersion, kFormatVersion);
    if (!tagNames.empty()) {
        Property& names = root[kTagNames];
        for (const auto& name : tagNames)
            names.CreateChildT<std::string>(name.first, name.second);
    }
    Property list(kList);
    list.SetArrayType();
    for (const auto& preset : presets) {
        Property entry = preset->GetProperty();
        // Entries of the array-typed list are written without names.
        entry.SetName("");
        list.Add(entry);
    }
    root.Add(list);
    WriteAtomically(file, root);
}

// Copies a file that could not be read to the first free "<file>.unreadable"
// name, so that saving over it loses nothing.
void KeepAside(const ioPath& file)
{
    namespace fs = boost::filesystem;
    // Tries ".unreadable", then ".unreadable2", and so on up to ".unreadable999", never
    // overwriting an existing file. The file is copied, not moved, so WritePresetFile can still
    // replace the original.
    for (int n = 1; n < 1000; ++n) {
        const ioPath aside = file + (n == 1 ? std::string(".unreadable") : ".unreadable" + std::to_string(n));
        if (fs::exists(aside.native_path()))
            continue;
        boost::system::error_code error;
        fs::copy_file(file.native_path(), aside.native_path(), error);
        if (error)
            ThrowIO("Cannot keep the unreadable file '" + file.utf8string() + "' aside: " + error.message());
        return;
    }
    ThrowIO("Cannot keep the unreadable file '" + file.utf8string() + "' aside");
}

// Stable-sorts items by their position in a stored order, and unlisted items go after all listed
// ones in their existing order. For example, the order {"b","a"} turns {"c","a","b"} into
// {"b","a","c"}.
class Orderer : public PresetOrderer, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    Orderer(std::vector<std::string> tags, std::vector<std::string> presets)
        : m_tags(std::move(tags)), m_presets(std::move(presets))
    {
    }

    void OrderTags(std::vector<std::string>& tags) const override
    {
        const std::map<std::string, std::size_t> rank = Ranks(m_tags);
        std::stable_sort(tags.begin(), tags.end(), [&](const std::string& a, const std::string& b) {
            return RankOf(rank, a) < RankOf(rank, b);
        });
    }
    void OrderPresets(PresetList& presets) const override
    {
        const std::map<std::string, std::size_t> rank = Ranks(m_presets);
        std::stable_sort(presets.begin(), presets.end(), [&](const PresetList::value_type& a, const PresetList::value_type& b) {
            return RankOf(rank, a->GetId()) < RankOf(rank, b->GetId());
        });
    }
    const std::vector<std::string>& GetTagOrder() const override { return m_tags; }
    const std::vector<std::string>& GetPresetOrder() const override { return m_presets; }

private:
    // emplace keeps the first position of a repeated entry, so {"a","b","a"} gives a→0 and b→1.
    static std::map<std::string, std::size_t> Ranks(const std::vector<std::string>& order)
    {
        std::map<std::string, std::size_t> rank;
        for (std::size_t i = 0; i < order.size(); ++i)
            rank.emplace(order[i], i);
        return rank;
    }
    static std::size_t RankOf(const std::map<std::string, std::size_t>& rank, const std::string& key)
    {
        const auto it = rank.find(key);
        // An unlisted key ranks rank.size(), which is past every listed rank when the order has no
        // repeats.
        return it == rank.end() ? rank.size() : it->second;
    }

    std::vector<std::string> m_tags;
    std::vector<std::string> m_presets;
};

class Storage : public PresetStorage, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    Storage() : m_orderer(PresetOrderer::CreateEmpty()) {}

    void SetPresetClassifier(IPresetClassifierPtr classifier) override { m_classifier = classifier; }
    IPresetClassifierPtr GetPresetClassifier() const override { return m_classifier; }
    void SetPresetOrderer(PresetOrdererPtr orderer) override
    {
        // A null argument becomes an empty orderer, so m_orderer is never null and the getters
        // call it without a check.
        m_orderer = orderer ? orderer : PresetOrderer::CreateEmpty();
    }

    void LoadPresets(const ioPath& standardFile, const ioPath& userFile) override
    {
        // If the standard file fails to load, the exception leaves before any member changes, so
        // the previous state stays. An empty standardFile path loads no standard presets and
        // replaces any loaded earlier.
        LoadedFile standard, user;
        if (!standardFile.empty())
            standard = ReadPresetFile(standardFile, false);
        std::exception_ptr userFailure;
        // A missing user file is not an error and gives an empty user list. Only an IOException
        // from it is held back.
        if (!userFile.empty() && boost::filesystem::exists(userFile.native_path())) {
            try {
                user = ReadPresetFile(userFile, true);
            } catch (const Zolvex::Core::IOException&) {
                userFailure = std::current_exception();
            }
        }
        m_standard.swap(standard.presets);
        m_user.swap(user.presets);
        // Tag names come from the standard file alone; the ones read from the user file are
        // dropped.
        m_tagNames.swap(standard.tagNames);
        // The standard presets stay usable; the unreadable user file is kept
        // aside before anything is saved over it.
        m_unreadableUserFile = userFailure ? userFile : ioPath();
        // The new standard list is installed together with an empty user list before the held
        // failure is rethrown.
        if (userFailure)
            std::rethrow_exception(userFailure);
    }

    void SavePresets(const ioPath& standardFile, const ioPath& userFile) const override
    {
        if (!standardFile.empty())
            WritePresetFile(standardFile, m_standard, m_tagNames);
        if (userFile.empty())
            return;
        // The copy is kept aside only when saving to the very path that failed to load. The marker
        // is then cleared, so later saves overwrite without another copy. If KeepAside throws,
        // nothing is written and the marker stays.
        if (!m_unreadableUserFile.empty() && m_unreadableUserFile == userFile) {
            KeepAside(userFile);
            m_unreadableUserFile = ioPath();
        }
        // User files are written without tag names.
        WritePresetFile(userFile, m_user, {});
    }

    // A null preset is ignored. The stored copy is marked as a user preset. It replaces a user
    // preset with the same id in place, keeping its position, or is appended otherwise. A standard
    // preset with that id is left alone, and GetPreset still returns the standard one first.
    void SetPreset(boost::intrusive_ptr<const IPreset> preset) override
    {
        if (!preset)
            return;
        Property tree = preset->GetProperty();
        tree.SetChildT<bool>(IPreset::KEY_USER_PRESET, true);
        boost::intrusive_ptr<const IPreset> stored = Zolvex::Conf::Preset::Create(tree);
        for (auto& existing : m_user)
            if (existing->GetId() == stored->GetId()) {
                existing = stored;
                return;
            }
        m_user.push_back(stored);
    }

    // Only user presets can be removed, and only the first one with a matching id.
    bool RemovePreset(const std::string& id) override
    {
        for (auto it = m_user.begin(); it != m_user.end(); ++it)
            if ((*it)->GetId() == id) {
                m_user.erase(it);
                return true;
            }
        return false;
    }

    boost::intrusive_ptr<const IPreset> GetPreset(const std::string& id) const override
    {
        // The standard list is searched before the user list.
        for (const PresetList* list : {&m_standard, &m_user})
            for (const auto& preset : *list)
                if (preset->GetId() == id)
                    return preset;
        return nullptr;
    }

    // Works on copies, so the ordering never changes the stored lists. User presets always follow
    // the standard ones, whatever the orderer's preset order says.
    PresetList GetPresets() const override
    {
        PresetList standard = m_standard, user = m_user;
        m_orderer->OrderPresets(standard);
        m_orderer->OrderPresets(user);
        standard.insert(standard.end(), user.begin(), user.end());
        return standard;
    }

    // Tags are deduplicated in first-seen order over GetPresets, and then ordered. Tags the
    // orderer does not list keep that first-seen order.
    std::vector<std::string> GetTags() const override
    {
        std::vector<std::string> tags;
        std::set<std::string> seen;
        for (const auto& preset : GetPresets())
            for (const std::string& tag : preset->GetTags())
                if (seen.insert(tag).second)
                    tags.push_back(tag);
        m_orderer->OrderTags(tags);
        return tags;
    }

    void GetPresetsByTag(const std::string& tag, PresetList& presets) const override
    {
        // The output is cleared first, and matches follow the order of GetPresets.
        presets.clear();
        for (const auto& preset : GetPresets()) {
            const std::vector<std::string> tags = preset->GetTags();
            if (std::find(tags.begin(), tags.end(), tag) != tags.end())
                presets.push_back(preset);
        }
    }

    // A preset id takes precedence over a tag key of the same text. An unknown key is returned
    // unchanged.
    std::string LocalizedName(const std::string& key) const override
    {
        if (const auto preset = GetPreset(key))
            return preset->GetName();
        const auto name = m_tagNames.find(key);
        return name == m_tagNames.end() ? key : name->second;
    }

    std::map<std::string, std::vector<std::string> > GetGroups() const override
    {
        // Without a classifier the result is an empty map. Otherwise the classifier gets a fresh
        // ordered copy of the presets.
        if (!m_classifier)
            return {};
        PresetList presets = GetPresets();
        return m_classifier->Classify(presets);
    }

private:
    IPresetClassifierPtr m_classifier;
    PresetOrdererPtr m_orderer;
    PresetList m_standard;
    PresetList m_user;
    std::map<std::string, std::string> m_tagNames;
    // Mutable so that the const SavePresets can clear it after keeping the file aside.
    mutable ioPath m_unreadableUserFile;
};

} // namespace

boost::intrusive_ptr<PresetOrderer> PresetOrderer::Create(const ioPath& orderFile)
{
    // Throws an IOException for a missing, malformed or wrongly rooted order file. Missing "tags"
    // or "presets" lists give empty orders.
    const Property root = ReadTree(orderFile, kOrderRoot, "the preset order");
    const std::string prefix = "Cannot load the preset order from '" + orderFile.utf8string() + "': ";
    return new Orderer(ReadTextList(root, kTags, prefix), ReadTextList(root, kPresetIds, prefix));
}

boost::intrusive_ptr<PresetOrderer> PresetOrderer::CreateEmpty()
{
    // With both orders empty every key ranks 0, so both sorts leave their input unchanged.
    return new Orderer({}, {});
}

boost::intrusive_ptr<PresetStorage> PresetStorage::Create()
{
    return new Storage();
}

} // namespace ClientAPI
} // namespace Zolvex
