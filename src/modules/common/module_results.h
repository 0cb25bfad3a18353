// Result codes that the built-in script modules answer beyond the common ones.
#pragma once

#include "platform/base/result.h"

namespace ruvi {

// A wrong number of arguments; the kinds of call differ by the last digit.
inline constexpr ZunResult kErrReadArguments = kErrArgumentCount;
inline constexpr ZunResult kErrWriteArguments = kErrArgumentCount + 1;
inline constexpr ZunResult kErrTwoArguments = kErrArgumentCount + 2;
inline constexpr ZunResult kErrTooManyArguments = kErrArgumentCount + 3;
inline constexpr ZunResult kErrArguments = kErrArgumentCount + 5;

inline constexpr ZunResult kErrShapeMismatch = 0x800407f7;
inline constexpr ZunResult kErrTooFewBytes = 0x800407f8;
inline constexpr ZunResult kErrByteIndex = kErrIndexOutOfRange;
// A step of a long piece of work that has finished.
inline constexpr ZunResult kDoneStepping = 0x8004044c;

}  // namespace ruvi
