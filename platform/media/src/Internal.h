// Shared helpers of the processing implementations.
#pragma once

#include <Zolvex/Core/Statistics>
#include <Zolvex/Exception>
#include <Zolvex/Proc/Interfaces/Stream>
#include <Zolvex/Proc/ProcessingError>
#include <Zolvex/RefCount>

#include <boost/throw_exception.hpp>
#include <atomic>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/error.h>
}

namespace Zolvex {
namespace Proc {
namespace Detail {

// Carries FFmpeg's raw error code on an exception, next to the library's own error code.
typedef boost::error_info<struct TagFFmpegErrorTag, int> TagFFmpegError;

// Throws a ProcessingException that carries the message, the error code, the codec id and the call
// stack; it never returns.
[[noreturn]] inline void Fail(const std::string& what, int code = ProcessingError::ERROR_UNKNOWN,
                              const std::string& codecId = std::string())
{
    BOOST_THROW_EXCEPTION(ProcessingException() << Zolvex::TagDescription(what)
                                                << ProcessingError::TagErrorCode(code)
                                                << ProcessingError::TagCodecId(codecId)
                                                << Zolvex::TagCallStack(Zolvex::GetCallStack()));
}

inline std::string ErrorText(int code)
{
    // Zero-filled and sized to FFmpeg's maximum message length, so the buffer stays terminated
    // even when av_strerror writes nothing.
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof(buf));
    return buf;
}

[[noreturn]] inline void FailFF(const std::string& what, int code,
                                int errorCode = ProcessingError::ERROR_UNKNOWN)
{
    // FFmpeg's codes for system errors are the negated errno values.
    const int systemError = code < 0 && code > -4096 ? -code : 0;
    // For example, AVERROR(ENOSPC) is reported as system error ENOSPC, while FFmpeg's own tagged
    // codes fall outside the range and give 0. Running out of memory always overrides the caller's
    // error code.
    BOOST_THROW_EXCEPTION(ProcessingException() << Zolvex::TagDescription(what + ": " + ErrorText(code))
                                                << ProcessingError::TagSystemError(systemError)
                                                << TagFFmpegError(code)
                                                << ProcessingError::TagErrorCode(
                                                       code == AVERROR(ENOMEM) ? ProcessingError::ERROR_OUT_OF_MEMORY
                                                                               : errorCode)
                                                << Zolvex::TagCallStack(Zolvex::GetCallStack()));
}

// The parts of a stream that filters implement alike: no seeking, no
// settings of their own, termination as a flag.
template <class Interface>
class StreamBase : public Interface, private Zolvex::RefCountImpl
{
public:
    ZOLVEX_IMPLEMENT_REFCOUNT

    void Initialize(const Zolvex::Core::Property&) override {}
    // Filters have no settings of their own, so an empty unnamed Property is returned.
    Zolvex::Core::Property GetSettings() const override { return Zolvex::Core::Property(""); }
    void RequestSeek(long long, boost::intrusive_ptr<IStream>) override {}
    void DoSeek() override {}
    bool GetSeekResult() override { return false; }
    // Reports a root item with a single zeroed "GetStatistic" entry.
    Zolvex::Core::Property GetStatistic() const override
    {
        Zolvex::Core::Property root = Zolvex::Core::GetRootItem();
        root.Add(Zolvex::Core::MakeStatistics("GetStatistic", 0, 0));
        return root;
    }
    // Only sets the flag; it is atomic so that another thread can set it while the reading thread
    // polls it.
    void Terminate() override { m_terminated = true; }
    bool IsTerminated() const override { return m_terminated; }
    void ReleaseInternalData() override {}

protected:
    std::atomic<bool> m_terminated{false};
};

// A filter over one input: termination and releasing reach the input, and
// the format is the input's unless the filter says otherwise.
template <class Interface, class Input>
class FilterBase : public StreamBase<Interface>
{
public:
    // A null input is rejected at once, with the caller's message as the text of the exception.
    FilterBase(boost::intrusive_ptr<Input> input, const char* withoutInput) : m_input(std::move(input))
    {
        if (!m_input)
            Fail(withoutInput);
    }
    // The return type follows the input's own GetFormatCodec, so video and audio filters share
    // this code.
    auto GetFormatCodec() const -> decltype(std::declval<const Input&>().GetFormatCodec()) override
    {
        return m_input->GetFormatCodec();
    }
    // The this-> is needed because Read belongs to a dependent base class.
    boost::intrusive_ptr<IData> ReadStream() override { return this->Read(); }
    long long GetPosition() override { return m_position; }
    // Terminating a filter also terminates its input, so a chain of filters stops from any stage.
    void Terminate() override
    {
        StreamBase<Interface>::Terminate();
        m_input->Terminate();
    }
    void ReleaseInternalData() override { m_input->ReleaseInternalData(); }

protected:
    // The input's next sample; null once terminated or at the input's end.
    auto NextInput() -> decltype(std::declval<Input&>().Read())
    {
        // Once terminated, the input is no longer read, so no further samples are pulled through.
        if (this->IsTerminated())
            return nullptr;
        return m_input->Read();
    }

    boost::intrusive_ptr<Input> m_input;
    long long m_position = 0;
    long long m_target = 0;
};

} // namespace Detail
} // namespace Proc
} // namespace Zolvex
