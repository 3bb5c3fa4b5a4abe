#pragma once

// Follows every output record of one kind and the output-to-renderer
// connections the device controller makes, and keeps for each engine the
// renderer of the output that shows its playback. A change of an engine's
// renderer rebuilds its player.

#include "Connection/View.h"
#include "Device/View.h"
#include "libraries/logic/Playback/Controller.h"

#include <map>

namespace Playback {

template <class O, class R>
class Controller::RenderConsumer : public Device::View<O>, public Connection::View<O, R>
{
public:
    typedef Connection::View<O, R> Connections;
    typedef Message::View<O> Outputs;

    explicit RenderConsumer(Controller* controller);

    // The renderer the engine must use, or null.
    R* rendererOf(Engine* engine) const
    {
        const auto it = renderers.find(engine);
        return it == renderers.end() ? nullptr : it->second;
    }

    // An engine that goes leaves no entry behind: an engine made later at
    // the same address must never find a renderer that was not its own.
    void purge(Engine* engine) { renderers.erase(engine); }

    void attach(const Playback::Object* playback, R* renderer);
    void detach(const Playback::Object* playback, R* renderer);

protected:
    void outputAdded(const O* output) override;
    void outputRemoved(const O* output) override;
    using Device::View<O>::outputChanged;
    void outputChanged(const O* output, const O* old) override;
    void connectionAdded(const O* output, const R* renderer) override;
    void connectionRemoved(const O* output, const R* renderer) override;

private:
    Controller* controller;
    std::map<Engine*, R*> renderers;
};

extern template class Controller::RenderConsumer<Device::Output<Media::Video>, Zolvex::Player::IVideoRenderer>;
extern template class Controller::RenderConsumer<Device::Output<Media::Audio>, Zolvex::Player::IAudioRenderer>;

} // namespace Playback
