/*
 * Supplies the concrete object behind StreamInfoBase::Create: a reference-counted record of a
 * stream's source file, its index in that file, its media type, mode, description and effects.
 * These are all fixed at construction. Only the id and the filter links can change afterwards.
 */
#include <Zolvex/ClientAPI/StreamInfoBase>

namespace Zolvex {
namespace ClientAPI {

// A shared property named "effects" with no children set here.
const Zolvex::Core::Property StreamInfoBase::s_efxEmpty("effects");

namespace {

class StreamInfo : public StreamInfoBase, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    StreamInfo(const Zolvex::ioPath& source, std::size_t index, int type, const Zolvex::Core::Property& description,
               int mode, const Zolvex::Core::Property& effects)
        : m_source(source), m_index(index), m_type(type), m_mode(mode), m_description(description), m_effects(effects)
    {
    }

    // The id is empty until SetId is called.
    std::string GetId() const override { return m_id; }
    void SetId(const std::string& id) override { m_id = id; }
    int GetMediaType() const override { return m_type; }
    int GetMode() const override { return m_mode; }
    const Zolvex::ioPath& GetSourceFile() const override { return m_source; }
    std::size_t GetSourceIndex() const override { return m_index; }
    const Zolvex::Core::Property& GetDescription() const override { return m_description; }
    const Zolvex::Core::Property& GetEffects() const override { return m_effects; }
    // The non-const overload returns a reference, so callers edit the links in place; the const
    // one only reads them.
    std::vector<int>& GetFilterLinks() override { return m_links; }
    const std::vector<int>& GetFilterLinks() const override { return m_links; }

private:
    Zolvex::ioPath m_source;
    std::size_t m_index;
    int m_type;
    int m_mode;
    Zolvex::Core::Property m_description;
    Zolvex::Core::Property m_effects;
    std::string m_id;
    std::vector<int> m_links;
};

} // namespace

boost::intrusive_ptr<StreamInfoBase> StreamInfoBase::Create(const Zolvex::ioPath& source, std::size_t sourceIndex,
                                                            int mediaType, const Zolvex::Core::Property& description,
                                                            int mode, const Zolvex::Core::Property& effects)
{
    return new StreamInfo(source, sourceIndex, mediaType, description, mode, effects);
}

} // namespace ClientAPI
} // namespace Zolvex
