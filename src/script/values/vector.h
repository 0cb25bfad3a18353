// Vector values: three single-precision components, and a fourth that only modules see.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

struct ScriptVector {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;
};

ScriptValue val_NewVector(const ScriptVector& vector);
// The value's own components; null for any other kind of value.
ScriptVector* val_ToVector(const ScriptValue& value);

// The `vector` and `randomVector` built-ins.
ScriptValue bi_Vector(ScriptCall& call);
ScriptValue bi_RandomVector(ScriptCall& call);

}  // namespace ruvi
