// Colour values: red, green and blue, or an index into the current movie's palette.
#pragma once

#include <optional>

#include "graphics/color/color_record.h"
#include "interfaces/script_value.h"

namespace ruvi {

ScriptValue val_ColorToValue(ColorRecord color);
// Empty for any other kind of value.
std::optional<ColorRecord> val_ToColorRecord(const ScriptValue& value);

// The `rgb`, `paletteIndex` and `color` built-ins.
ScriptValue bi_Rgb(ScriptCall& call);
ScriptValue bi_PaletteIndex(ScriptCall& call);
ScriptValue bi_Color(ScriptCall& call);

}  // namespace ruvi
