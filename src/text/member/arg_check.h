// The argument check that every text member setter and method runs before it uses its values.
#pragma once

#include <initializer_list>

#include "interfaces/host/values.h"
#include "interfaces/module/script_object.h"

namespace ruvi {

// Any kind passes.
inline constexpr MmValueType kAnyValueKind = static_cast<MmValueType>(-1);

// A wrong count answers kErrArgumentCount plus the expected count (up to 4), or kErrArgumentCount + 5 beyond; a
// wrong kind the error of the expected kind, and the argument goes into `refused` when given. Integers and floats
// stand for each other.
ZunResult tmb_CheckArgs(IZunMmUtils& utils, ValueSpan args, std::initializer_list<MmValueType> expected,
                        ScriptValue* refused = nullptr);

}  // namespace ruvi
