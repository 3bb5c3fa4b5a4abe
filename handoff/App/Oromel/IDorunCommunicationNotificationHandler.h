#pragma once

#include "App/Oromel/OromelExport.h"

namespace Zolvex {
namespace App {

// Told, on the watcher thread, that every editor process has ended. Never
// deleted through this interface.
class OROMEL_EXPORT IDorunCommunicationNotificationHandler
{
public:
    virtual void OnCloseAllDorunApp() = 0;

protected:
    ~IDorunCommunicationNotificationHandler() = default;
};

} // namespace App
} // namespace Zolvex
