// Dot steps of a chained access that a wrapper answers with a plain value, such as a node's parent.
#pragma once

#include "interfaces/script_value.h"
#include "platform/base/result.h"

namespace ruvi {

// A step read as a plain value. A void reference would have the object take the next step itself, as if it were the
// value that is not there; a void value ends the chain instead, as a property the host cannot go on from.
inline ZunResult ValueStep(ZunResult read, const ScriptValue& value) {
  if (failed(read)) return read;
  return value.isVoid() || value.isNone() ? kErrNoSuchProperty : kOk;
}

}  // namespace ruvi
