// A window's picture as a port, over the picture itself where the window lends it. It is apart from the stage's own
// image, so that a transition finds the old frame here while the image already holds the new one. What is drawn and
// given back shows at the window's next `present`.
#pragma once

#include <span>

#include "graphics/port/port.h"

namespace ruvi {

class Window;

// 32 bits, of the window's size; null when there is no memory for it. Give it back with the area that was drawn.
Ref<GfxPort> win_GetDrawPort(Window& window);
void win_ReleaseDrawPort(Window& window, const GfxRect& drawn);

// Copies an area of a port to the same place in a draw port, converting its depth.
bool gfx_CopyBetweenWindowAndPort(GfxPort& drawPort, const GfxPort& port, const GfxRect& area);
// The three steps in one, for each area; with none, for the whole port.
void win_CopyPortToWindow(Window& window, const GfxPort& port, std::span<const GfxRect> areas = {});

// Gives index colours that are drawn into the window their meaning.
void win_SetColorTable(Window& window, Ref<ColorTable> table);

// What the window shows beside its movie's picture; an index colour means what the window's colour table says.
void win_SetBackgroundColor(Window& window, ColorRecord color);

// The update area is where the caret is. One window has it at a time; an empty rectangle clears it.
void gfx_SetUpdateArea(const Window* window, const GfxRect& area);
// Transitions switch the update area off while they run, and on again at their end.
void win_SetTransitionActive(bool updatesActive);
// The update area after a presentation of the window; empty when it has none or it is switched off.
GfxRect gfx_AfterPresent(const Window& window);

}  // namespace ruvi
