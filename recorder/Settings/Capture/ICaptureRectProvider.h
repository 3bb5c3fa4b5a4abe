// Something that knows the current rectangle of a capture target.
#pragma once

#include <QRect>

namespace Zolvex {
namespace Pindrel {

class ICaptureRectProvider
{
public:
    virtual ~ICaptureRectProvider() = default;
    virtual QRect GetCaptureRect() const = 0;
};

} // namespace Pindrel
} // namespace Zolvex
