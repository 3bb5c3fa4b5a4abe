// What the user is told when a recording stops on an error.
#pragma once

#include <QString>

#include <boost/exception_ptr.hpp>

#include <string>
#include <vector>

namespace Zolvex {
namespace Pindrel {

// `inputNames` name the recording's targets, for failures that concern them
// all (nothing delivered).
QString DescribeCaptureError(boost::exception_ptr error, const std::vector<std::string>& inputNames);

// Whether the failure means the recording never had what makes it one (no
// input came, or its picture never did): nothing of it is to be kept.
bool IsStartThatNeverCompleted(boost::exception_ptr error);

} // namespace Pindrel
} // namespace Zolvex
