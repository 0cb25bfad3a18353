// Drawing a field's text, or handing it to the editor that lies over the field while the user types.
#pragma once

#include <functional>

#include "graphics/fields/field_text.h"
#include "platform/base/geometry.h"
#include "platform/input/text_view.h"

namespace ruvi {

class GfxPort;
struct MovieScriptEnv;

// The box has the layout's width. A shadow is all black. Text ignores inks, and is clipped only by the port.
bool fld_Draw(GfxPort& port, FieldText& text, GfxPoint origin, int32_t height, bool shadow = false);

// How the editor over a field lies on the stage: how much of the stage it covers, 0 to 255, whether it paints the
// box's background under the text, and how its colours mix with the stage's, as the sprite's ink gives.
struct EditedLook {
  int32_t opacity = 255;
  bool background = true;
  TextView::Look::Mix mix = TextView::Look::Mix::Over;
  // What the sprite's ink makes of the text's colours, when it recolours them.
  std::function<ColorRecord(ColorRecord)> recolor;
  // How an ink that works on whole pixels lays the text on the stage, in place of `mix`.
  TextView::Look::Inked inked;
};

// In place of fld_Draw for the field that has the keyboard focus in `env`: the editor of the field shows its text and
// selection as its key handlers leave them. It stands at `origin` in the window, and is drawn into the port at
// `placed`, among the sprites in their order, so that those above the field cover it.
bool fld_DrawEdited(GfxPort& port, GfxPoint placed, FieldText& text, GfxPoint origin, int32_t height,
                    MovieScriptEnv& env, EditedLook look = {});

}  // namespace ruvi
