#include <Zolvex/Core/CoreManager>

namespace Zolvex {
namespace Proc {
namespace Detail {
boost::intrusive_ptr<IFilterFactory> CreateFilterFactory();
boost::intrusive_ptr<ICodecFactory> CreateCodecFactory();
boost::intrusive_ptr<IMuxerFactory> CreateMuxerFactory();
} // namespace Detail
} // namespace Proc

namespace Core {

CoreManager::CoreManager()
    : m_filters(Proc::Detail::CreateFilterFactory()),
      m_codecs(Proc::Detail::CreateCodecFactory()),
      m_muxers(Proc::Detail::CreateMuxerFactory())
{
}

CoreManager& CoreManager::Instance()
{
    static CoreManager instance;
    return instance;
}

boost::intrusive_ptr<Proc::IFilterFactory> CoreManager::GetFilterFactory() const { return m_filters; }
boost::intrusive_ptr<Proc::ICodecFactory> CoreManager::GetCodecFactory() const { return m_codecs; }
boost::intrusive_ptr<Proc::IMuxerFactory> CoreManager::GetMuxerFactory() const { return m_muxers; }

} // namespace Core
} // namespace Zolvex
