// Judging a hardware accelerator against the codec policies and the codec
// implementations this machine has.
#pragma once

#include <Zolvex/Proc/CodecPolicies>

namespace Zolvex {
namespace Pindrel {

typedef Zolvex::Conf::CodecAcceleration::AcceleratorType AcceleratorType;

// 0 when none of the type's accelerated implementations is allowed, 1 when
// some are, 2 when all are (also when the type has none).
int IsAcceleratorEnabled(AcceleratorType type, boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> encoderPolicy,
                         boost::intrusive_ptr<Zolvex::Proc::IPolicyEx> decoderPolicy);

// Whether at least one of the type's accelerated implementations is usable
// on this machine now (`usable` true) or built in at all (false).
bool IsAcceleratorAvailable(AcceleratorType type, bool usable);

} // namespace Pindrel
} // namespace Zolvex
