#include "Utils/GuardedCall.h"

#include "ApplicationController/AlertMessage.h"

#include <Zolvex/Exception>

#include <QApplication>
#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>
#include <exception>

namespace Zolvex {
namespace Pindrel {

QString CurrentExceptionText()
{
    try {
        throw;
    } catch (const Zolvex::Exception& e) {
        const std::string description = Zolvex::GetDescription(e);
        return QString::fromUtf8(Zolvex::WithoutCallStack(description.empty() ? e.what() : description).c_str());
    } catch (const std::exception& e) {
        return QString::fromUtf8(Zolvex::WithoutCallStack(e.what()).c_str());
    } catch (...) {
        return QCoreApplication::translate("Zolvex::Pindrel", "Unknown error");
    }
}

void ReportCurrentException(const char* where, bool showAlert)
{
    LOG(ERROR) << where << ": " << boost::current_exception_diagnostic_information();
    if (!showAlert || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    try {
        AlertBoxMessage box(1, QCoreApplication::translate("Zolvex::Pindrel", "Error!"), CurrentExceptionText(), nullptr);
        box.Exec();
    } catch (...) {
        LOG(ERROR) << where << ": the error could not be shown: " << boost::current_exception_diagnostic_information();
    }
}

} // namespace Pindrel
} // namespace Zolvex
