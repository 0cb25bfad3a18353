// A proxy for an object of another movie: every use of it runs inside a tell block of its owner, which is a window or a
// movie sprite. Objects that come out of it are wrapped in turn, but for rects, points and colours, which belong to no
// movie.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

ScriptValue obj_NewContextProxy(VmContext& vm, ValueObject& owner, ScriptValue inner);
// What a proxy stands for; null for any other value.
const ScriptValue* obj_ProxyInner(const ScriptValue& value);

}  // namespace ruvi
