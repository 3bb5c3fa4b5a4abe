// Strings as their raw bytes: one write per send, one read per receive.
#pragma once

#include "App/Oromel/ICommunicationProtocol.h"
#include "App/Oromel/OromelExport.h"

#include <memory>

namespace Zolvex {
namespace App {

class OROMEL_EXPORT DefaultProtocol : public virtual ICommunicationProtocol
{
public:
    explicit DefaultProtocol(unsigned long bufferSize);
    ~DefaultProtocol() override;

    DefaultProtocol(const DefaultProtocol&) = delete;
    DefaultProtocol& operator=(const DefaultProtocol&) = delete;

    void SetOromel(Oromel* oromel) override;
    // Throws Zolvex::Core::IOException "Error send data" on a short write.
    void SendData(const std::string& data) override;
    // Throws Zolvex::Core::IOException "Error recept data" when nothing is read.
    std::string ReceptData() override;

private:
    Oromel* m_oromel;
    std::unique_ptr<char[]> m_buffer;
    unsigned long m_bufferSize;
};

} // namespace App
} // namespace Zolvex
