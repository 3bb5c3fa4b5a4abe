/*
 * Turns a recording failure, carried as a boost::exception_ptr, into the text shown to the user,
 * and tells whether the failure means no input ever arrived. Both functions rethrow the pointer
 * and read the error info attached to the caught exception.
 */
#include "Core/CaptureErrorText.h"

#include "Core/CaptureSource/ICaptureSource.h"
#include "Core/PindrelException.h"

#include <Zolvex/Exception>
#include <Zolvex/Proc/ProcessingError>

#include <QCoreApplication>
#include <QStringList>

#include <boost/exception/get_error_info.hpp>

#include <cerrno>
#include <exception>

namespace Zolvex {
namespace Pindrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// Prefers the library's description tag, then the recorder's own ErrDescription, then what() when
// the object is also a std::exception; an empty tag counts as absent and falls through to the next
// source.
std::string Detail(const boost::exception& e)
{
    if (const std::string* d = boost::get_error_info<Zolvex::TagDescription>(e))
        if (!d->empty())
            return *d;
    if (const std::string* d = boost::get_error_info<ErrDescription>(e))
        if (!d->empty())
            return *d;
    const std::exception* std = dynamic_cast<const std::exception*>(&e);
    return std ? std->what() : std::string();
}

} // namespace

QString DescribeCaptureError(boost::exception_ptr error, const std::vector<std::string>& inputNames)
{
    typedef Zolvex::Proc::ProcessingError PE;
    std::string detail;
    try {
        // Rethrowing lets the catch clauses sort the failure by type: a failed sound read comes
        // before any other boost exception, and std::exception is only reached by failures without
        // boost error info.
        boost::rethrow_exception(error);
    } catch (const ICaptureSource::ReadException&) {
        return Tr("The selected audio device is not working properly. Try unplugging and reconnecting the "
                  "device or use a different device for recording audio.");
    } catch (const boost::exception& e) {
        const int* system = boost::get_error_info<PE::TagSystemError>(e);
        // A full disk is recognised by its system error, before the error code is looked at.
        if (system && *system == ENOSPC)
            return Tr("Capture error. No space is available on device(?)");
        const int* code = boost::get_error_info<PE::TagErrorCode>(e);
        if (code && *code == PE::ERROR_NO_INPUT_DATA) {
            const int* input = boost::get_error_info<PE::TagInputIndex>(e);
            // An index outside the list, e.g. 3 with two targets, falls through to the message
            // that names every target.
            if (input && *input >= 0 && static_cast<std::size_t>(*input) < inputNames.size())
                return Tr("The recording could not start: nothing came from \"%1\".")
                    .arg(QString::fromStdString(inputNames[static_cast<std::size_t>(*input)]));
            QStringList names;
            for (const std::string& n : inputNames)
                names << "\"" + QString::fromStdString(n) + "\"";
            return Tr("Nothing came from %1. The recording is stopped.").arg(names.join(", "));
        }
        detail = Detail(e);
    } catch (const std::exception& e) {
        detail = e.what();
    } catch (...) {
    }
    // The call stack some errors carry is for the log.
    detail = Zolvex::WithoutCallStack(detail);
    // Also reached by a failure that is neither a boost nor a std exception, since its detail
    // stays empty.
    if (detail.empty())
        return Tr("Capture error.");
    return Tr("Capture error: %1").arg(QString::fromStdString(detail));
}

bool IsStartThatNeverCompleted(boost::exception_ptr error)
{
    if (!error)
        return false;
    try {
        boost::rethrow_exception(error);
    } catch (const boost::exception& e) {
        const int* code = boost::get_error_info<Zolvex::Proc::ProcessingError::TagErrorCode>(e);
        // Only the no-input code counts; any other code, or none, gives false.
        return code && *code == Zolvex::Proc::ProcessingError::ERROR_NO_INPUT_DATA;
    } catch (...) {
    }
    return false;
}

} // namespace Pindrel
} // namespace Zolvex
