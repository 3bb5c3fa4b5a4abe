#include <Zolvex/Player/VideoRendererProxy.h>

namespace Zolvex {
namespace Player {

void VideoRendererProxy::SetTargetRenderer(boost::intrusive_ptr<IVideoRenderer> target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = target;
}

boost::intrusive_ptr<IVideoRenderer> VideoRendererProxy::GetTargetRenderer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_target;
}

void VideoRendererProxy::RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame)
{
    // The target is called outside the lock so that it may be replaced from
    // inside its own call.
    if (boost::intrusive_ptr<IVideoRenderer> target = GetTargetRenderer())
        target->RenderFrame(frame);
}

void VideoRendererProxy::Clear()
{
    if (boost::intrusive_ptr<IVideoRenderer> target = GetTargetRenderer())
        target->Clear();
}

} // namespace Player
} // namespace Zolvex
