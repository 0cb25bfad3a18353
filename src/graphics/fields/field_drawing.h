// Drawing a field's text, or handing it to the editor that lies over the field while the user types.
#pragma once

#include "graphics/fields/field_text.h"
#include "platform/base/geometry.h"

namespace ruvi {

class GfxPort;
struct MovieScriptEnv;

// The box has the layout's width. A shadow is all black. Text ignores inks, and is clipped only by the port.
bool fld_Draw(GfxPort& port, FieldText& text, GfxPoint origin, int32_t height, bool shadow = false);

// In place of fld_Draw for the field that has the keyboard focus in `env`: the editor over the field shows its text and
// selection as its key handlers leave them, with `opacity` (0 to 255) of the stage under it covered.
bool fld_DrawEdited(FieldText& text, GfxPoint origin, int32_t height, MovieScriptEnv& env, int32_t opacity = 255);

}  // namespace ruvi
