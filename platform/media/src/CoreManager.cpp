/*
 * A process-wide singleton that creates the filter, codec, muxer and effect factories once,
 * through the Detail creation functions, and hands out shared references to them. Building it also
 * lowers FFmpeg's global log level to warnings if it was set higher.
 */
#include <Zolvex/Core/CoreManager>

extern "C" {
#include <libavutil/log.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {
boost::intrusive_ptr<IFilterFactory> CreateFilterFactory();
boost::intrusive_ptr<ICodecFactory> CreateCodecFactory();
boost::intrusive_ptr<IMuxerFactory> CreateMuxerFactory();
boost::intrusive_ptr<IEffectFactory> CreateEffectFactory();
} // namespace Detail
} // namespace Proc

namespace Core {

CoreManager::CoreManager()
    : m_filters(Proc::Detail::CreateFilterFactory()),
      m_codecs(Proc::Detail::CreateCodecFactory()),
      m_muxers(Proc::Detail::CreateMuxerFactory()),
      m_effects(Proc::Detail::CreateEffectFactory())
{
    // Encoders report every stream's settings at information level; the
    // programs log what matters themselves.
    if (av_log_get_level() > AV_LOG_WARNING)
        av_log_set_level(AV_LOG_WARNING);
}

CoreManager& CoreManager::Instance()
{
    // A function-local static is built on the first Instance call, and C++11 runs its constructor
    // once even if several threads make that first call together.
    static CoreManager instance;
    return instance;
}

// Each getter returns one more intrusive reference to the same factory, so all callers share one
// object of each kind.
boost::intrusive_ptr<Proc::IFilterFactory> CoreManager::GetFilterFactory() const { return m_filters; }
boost::intrusive_ptr<Proc::ICodecFactory> CoreManager::GetCodecFactory() const { return m_codecs; }
boost::intrusive_ptr<Proc::IMuxerFactory> CoreManager::GetMuxerFactory() const { return m_muxers; }
boost::intrusive_ptr<Proc::IEffectFactory> CoreManager::GetEffectFactory() const { return m_effects; }

} // namespace Core
} // namespace Zolvex
