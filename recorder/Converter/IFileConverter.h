// A conversion of a recording's files to a preset, run elsewhere.
#pragma once

#include <Zolvex/Conf/Preset>
#include <Zolvex/Core/Interfaces/Property>

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace Zolvex {
namespace Pindrel {

class IFileConverter
{
public:
    // Children "videoFileName", "audioFileName" and "outputPath" (UTF-8).
    virtual void StartConvertation(const Zolvex::Core::Property& fileSettings,
                                   const boost::intrusive_ptr<Zolvex::Conf::IPreset>& preset) = 0;
    virtual void StopConvertation() = 0;
    virtual bool IsConverting() = 0;
    virtual std::string GetOutputFilePath() const = 0;

protected:
    ~IFileConverter() {}
};

// Reports of the converter process, on the thread that talks to it.
class IConvertationNotificationHandler
{
public:
    virtual void HandleStatusNotification(int status) = 0;
    virtual void HandleProgressNotification(int progress) = 0;

protected:
    ~IConvertationNotificationHandler() {}
};

} // namespace Pindrel
} // namespace Zolvex
