/*
 * Turns a captured exception into a ProcessingError carrying a code, a codec id and a description.
 * The exception is rethrown, and the order of the catch clauses picks the mapping. A null pointer
 * yields a default ProcessingError.
 */
#include <Zolvex/Core/Exceptions>
#include <Zolvex/Exception>
#include <Zolvex/Proc/ProcessingError>

#include <new>

namespace Zolvex {
namespace Proc {

ProcessingError ProcessingError::MakeProcessingErrorFromException(boost::exception_ptr error)
{
    if (!error)
        return ProcessingError();
    try {
        // Rethrowing is the only way to inspect the dynamic type held by an exception_ptr.
        boost::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        // First: boost wraps a bad_alloc it captures in one of its own.
        return ProcessingError(ERROR_OUT_OF_MEMORY, std::string(), "Out of memory");
    } catch (const boost::exception& e) {
        const int* code = boost::get_error_info<TagErrorCode>(e);
        const std::string* codec = boost::get_error_info<TagCodecId>(e);
        const std::string description = Zolvex::GetDescription(e);
        // An error code attached as error info takes precedence over the exception's own type.
        if (code)
            return ProcessingError(*code, codec ? *codec : std::string(), description);
        // An IOException without an attached code maps to the cannot-create-output error.
        if (dynamic_cast<const Zolvex::Core::IOException*>(&e))
            return ProcessingError(ERROR_CANNOT_CREATE_OUTPUT, std::string(), description);
        return ProcessingError(ERROR_UNKNOWN, codec ? *codec : std::string(), description);
    } catch (const std::exception& e) {
        // Call-stack text is stripped from what() before it becomes the description.
        return ProcessingError(ERROR_UNKNOWN, std::string(), Zolvex::WithoutCallStack(e.what()));
    } catch (...) {
        // Exceptions of unknown type give an empty description.
        return ProcessingError(ERROR_UNKNOWN, std::string(), std::string());
    }
}

} // namespace Proc
} // namespace Zolvex
