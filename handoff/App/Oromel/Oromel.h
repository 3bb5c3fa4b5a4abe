// A message channel over a byte source and a byte sink, with an exchangeable
// protocol.
#pragma once

#include "App/Oromel/ICommunicationProtocol.h"
#include "App/Oromel/OromelExport.h"

#include <Zolvex/Core/Interfaces/DataIO>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Zolvex {
namespace App {

class OROMEL_EXPORT Oromel
{
public:
    typedef boost::intrusive_ptr<Zolvex::Core::IByteDataInput> InputPtr;
    typedef boost::intrusive_ptr<Zolvex::Core::IByteDataOutput> OutputPtr;

    // The new channel over input and output, with the protocol connected to it.
    static boost::shared_ptr<Oromel> Create(InputPtr input, OutputPtr output,
                                            std::unique_ptr<ICommunicationProtocol> protocol);

    Oromel(InputPtr input, OutputPtr output);
    ~Oromel();

    Oromel(const Oromel&) = delete;
    Oromel& operator=(const Oromel&) = delete;

    // Replaces the protocol; does not connect it to this channel.
    void SetCommunProtocol(std::unique_ptr<ICommunicationProtocol> protocol);

    virtual void SendData(const std::string& data);
    virtual std::string ReceptData();

    InputPtr GetByteDataInput() const;
    OutputPtr GetByteDataOutput() const;

    // Process control is not offered by this channel: both answer false.
    bool LaunchApp(const std::string& path, const std::string& arguments, const std::string& workingFolder);
    bool IsRunApp(const std::string& name, std::vector<std::string>* paths, std::vector<unsigned long>* processIds);

private:
    std::unique_ptr<ICommunicationProtocol> m_protocol;
    InputPtr m_input;
    OutputPtr m_output;
};

} // namespace App
} // namespace Zolvex
