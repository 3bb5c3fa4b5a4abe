/*
 * Forwards send and receive calls to a protocol that the channel owns, and holds the byte input
 * and output that the protocol reaches through its back pointer to the channel. Without a
 * protocol, both calls log an error and do nothing.
 */
#include "App/Oromel/Oromel.h"

#include <glog/logging.h>

namespace Zolvex {
namespace App {

ICommunicationProtocol::~ICommunicationProtocol() = default;

boost::shared_ptr<Oromel> Oromel::Create(InputPtr input, OutputPtr output,
                                         std::unique_ptr<ICommunicationProtocol> protocol)
{
    boost::shared_ptr<Oromel> oromel(new Oromel(input, output));
    // The protocol keeps a plain pointer back to the channel; the channel owns the protocol, so
    // that pointer never outlives the channel.
    protocol->SetOromel(oromel.get());
    oromel->m_protocol = std::move(protocol);
    return oromel;
}

Oromel::Oromel(InputPtr input, OutputPtr output)
    : m_input(input)
    , m_output(output)
{
}

Oromel::~Oromel()
{
    // The byte ends are released first and the protocol last, the same order the members' reverse
    // declaration gives.
    m_output.reset();
    m_input.reset();
    m_protocol.reset();
}

void Oromel::SetCommunProtocol(std::unique_ptr<ICommunicationProtocol> protocol)
{
    m_protocol = std::move(protocol);
}

void Oromel::SendData(const std::string& data)
{
    if (!m_protocol)
    {
        LOG(ERROR) << "Protocol not defined";
        return;
    }
    m_protocol->SendData(data);
}

std::string Oromel::ReceptData()
{
    if (!m_protocol)
    {
        LOG(ERROR) << "Protocol not defined";
        return std::string();
    }
    return m_protocol->ReceptData();
}

Oromel::InputPtr Oromel::GetByteDataInput() const
{
    return m_input;
}

Oromel::OutputPtr Oromel::GetByteDataOutput() const
{
    return m_output;
}

bool Oromel::LaunchApp(const std::string&, const std::string&, const std::string&)
{
    return false;
}

bool Oromel::IsRunApp(const std::string&, std::vector<std::string>*, std::vector<unsigned long>*)
{
    return false;
}

} // namespace App
} // namespace Zolvex
