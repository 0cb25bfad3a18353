// Expressions and assignments that begin with `the`.
#pragma once

#include "script/compiler/expressions.h"

namespace ruvi {

// What follows `the`. For Access::Write that includes the `to` or `=` and the value.
void parseTheExpression(CompileState& state, StopWords stop, Access access);

}  // namespace ruvi
