// The script value that stands for a cast library, by its position in the movie.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

// None unless the movie has that position.
ScriptValue obj_NewCastLibObject(VmContext& vm, int64_t position);
// What `_movie.castLib` answers, to be indexed or counted.
ScriptValue obj_NewCastLibAccessor();
std::optional<int16_t> obj_IsCastLibObject(const ScriptValue& value);

// A name, a number or a castLib object as a position. One that the movie lacks gives 0, and in old movies an error.
int16_t val_ToCastLibNum(VmContext& vm, const ScriptValue& value);

}  // namespace ruvi
