/*
 * Writes a string's raw bytes to the channel's byte output and reads one buffer-sized chunk from
 * its byte input, reaching both through the channel given by SetOromel. A missing channel or byte
 * end is logged and the call returns without data; an I/O shortfall throws.
 */
#include "App/Oromel/Protocols/DefaultProtocol.h"

#include "App/Oromel/Oromel.h"

#include <Zolvex/Core/Exceptions>

#include <boost/throw_exception.hpp>
#include <glog/logging.h>

#include <algorithm>

namespace Zolvex {
namespace App {

namespace {

// Builds the exception thrown on I/O failure, carrying its description and the current call stack.
Zolvex::Core::IOException IOError(const char* description)
{
    Zolvex::Core::IOException e;
    e << Zolvex::TagDescription(description) << Zolvex::TagCallStack(Zolvex::GetCallStack());
    return e;
}

} // namespace

DefaultProtocol::DefaultProtocol(unsigned long bufferSize)
    : m_oromel(nullptr)
    , m_buffer(new char[bufferSize])
    , m_bufferSize(bufferSize)
{
}

DefaultProtocol::~DefaultProtocol() = default;

void DefaultProtocol::SetOromel(Oromel* oromel)
{
    m_oromel = oromel;
}

void DefaultProtocol::SendData(const std::string& data)
{
    if (!m_oromel)
    {
        LOG(ERROR) << "Not defined Oromel";
        return;
    }
    const Oromel::OutputPtr output = m_oromel->GetByteDataOutput();
    if (!output)
    {
        LOG(ERROR) << "Not defined IByteDataOutput";
        return;
    }
    if (output->Write(data.data(), data.size()) != data.size())
        BOOST_THROW_EXCEPTION(IOError("Error send data"));
}

std::string DefaultProtocol::ReceptData()
{
    if (!m_oromel)
    {
        LOG(ERROR) << "Not defined Oromel";
        return std::string();
    }
    const Oromel::InputPtr input = m_oromel->GetByteDataInput();
    if (!input)
    {
        LOG(ERROR) << "Not defined IByteDataInput";
        return std::string();
    }
    // Each call reads at most m_bufferSize bytes, so data longer than the buffer takes more than
    // one call.
    const unsigned long count = input->Read(m_buffer.get(), m_bufferSize);
    if (count == 0)
        BOOST_THROW_EXCEPTION(IOError("Error recept data"));
    return std::string(m_buffer.get(), std::min(count, m_bufferSize));
}

} // namespace App
} // namespace Zolvex
