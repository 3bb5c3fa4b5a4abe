// The engine's video renderer that forwards to a target renderer which may
// be changed or removed while the engine plays.
#pragma once

#include <Zolvex/Player/Player.h>

#include <mutex>

namespace Zolvex {
namespace Player {

class VideoRendererProxy : public IVideoRenderer, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    void SetTargetRenderer(boost::intrusive_ptr<IVideoRenderer> target);
    boost::intrusive_ptr<IVideoRenderer> GetTargetRenderer() const;

    void RenderFrame(boost::intrusive_ptr<Zolvex::Proc::IDataVideo> frame) override;
    void Clear() override;

private:
    mutable std::mutex m_mutex;
    boost::intrusive_ptr<IVideoRenderer> m_target;
};

} // namespace Player
} // namespace Zolvex
