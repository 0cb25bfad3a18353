// Turns SDL's events into event records.
#pragma once

#include <optional>

#include "platform/base/geometry.h"

namespace ruvi {

// Posts everything that SDL has queued, having asked the desktop for what it has sent. Headless there is nothing.
// Asking costs round trips to the X server, and the player looks at its events many times a frame: with `Recent`
// it asks only when it has not within a few milliseconds, and takes what SDL already holds.
enum class Collection { Now, Recent };
void collectSystemEvents(Collection collection = Collection::Now);

// The code of the key that bears an ASCII character on a US keyboard; 0 when none does.
int ui_KeyCodeOfChar(char character);

// Starts the accelerometers and gyroscopes, where there are any.
void ui_StartSensors();

// Where the input method shows the words it offers: by the text being composed, in window coordinates.
void ui_SetTextInputRect(const GfxRect& rect);
// The last place asked for; none before.
std::optional<GfxRect> ui_GetTextInputRect();

}  // namespace ruvi
