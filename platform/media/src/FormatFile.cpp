#include <Zolvex/Conf/FormatCodec>
#include <Zolvex/Conf/FormatFile>

namespace Zolvex {
namespace Conf {

namespace {

class FormatFile : public IFormatFile, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    FormatFile() : m_property("format_file") {}
    const Zolvex::Core::Property& GetProperty() const override { return m_property; }
    Zolvex::Core::Property& GetProperty() override { return m_property; }
    void Load(const Zolvex::Core::Property& property) override
    {
        const std::string name = m_property.GetName();
        m_property = property;
        m_property.SetName(name);
    }
    std::string GetContainer() const override
    {
        const Zolvex::Core::Property::const_iterator it = m_property.FindChild(TAG_CONTAINER);
        if (it == m_property.end() || !it->HasValue())
            return std::string();
        return it->GetString();
    }

private:
    Zolvex::Core::Property m_property;
};

} // namespace

boost::intrusive_ptr<IFormatFile> IFormatFile::Create()
{
    return new FormatFile();
}

} // namespace Conf
} // namespace Zolvex
