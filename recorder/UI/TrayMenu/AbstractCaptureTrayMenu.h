// The stop and pause items shown in the desktop's status area while a
// recording runs; clicks go to the owner's callbacks.
#pragma once

#include <boost/function.hpp>
#include <string>

namespace Zolvex {
namespace Pindrel {

class AbstractCaptureTrayMenu
{
public:
    enum CaptureState
    {
        Recording = 0,
        Paused = 1
    };

    virtual ~AbstractCaptureTrayMenu() {}

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetCaptureState(CaptureState state) = 0;

    boost::function<void()> stopCallback;
    boost::function<void()> pauseCallback;
    boost::function<void()> resumeCallback;
};

} // namespace Pindrel
} // namespace Zolvex
