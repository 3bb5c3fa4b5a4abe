// What the countdown window tells when it has counted down to zero.
#pragma once

namespace Zolvex {
namespace Pindrel {

class ICountdownNotificationHandler
{
public:
    virtual ~ICountdownNotificationHandler() {}
    virtual void ProcessCountdownNotification() = 0;
};

} // namespace Pindrel
} // namespace Zolvex
