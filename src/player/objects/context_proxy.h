// A proxy for an object of another movie: every use of it runs inside a tell block of its owner, which is a window or a
// movie sprite. Objects that come out of it are wrapped in turn, but for values that hold nothing of a movie, as rects,
// points, colours, vectors, dates and lists of them.
#pragma once

#include "interfaces/script_value.h"
#include "platform/base/function_ref.h"

namespace ruvi {

ScriptValue obj_NewContextProxy(VmContext& vm, ValueObject& owner, ScriptValue inner);
// Runs `read` on what a proxy stands for, in the proxy's movie; false, without running it, for any other value.
bool obj_ReadInsideProxy(VmContext& vm, const ScriptValue& value, FunctionRef<void(const ScriptValue& inner)> read);
// What a proxy stands for; null for any other value.
const ScriptValue* obj_ProxyInner(const ScriptValue& value);

}  // namespace ruvi
