#pragma once

#include "App/Oromel/OromelExport.h"

#include <string>

namespace Zolvex {
namespace App {

class Oromel;

// How an Oromel channel turns strings into bytes and back.
class OROMEL_EXPORT ICommunicationProtocol
{
public:
    virtual void SendData(const std::string& data) = 0;
    virtual std::string ReceptData() = 0;
    virtual void SetOromel(Oromel* oromel) = 0;
    virtual ~ICommunicationProtocol();
};

} // namespace App
} // namespace Zolvex
