// The window part of a movie context: its ports, its colour tables and its view.
#pragma once

#include <cstdint>

namespace ruvi {

class Window;
struct MovieContext;

// The stage's image starts as a single pixel. A failure is a player error.
bool stage_NewGraphics(MovieContext& context, Window* window, uint16_t options);
void stage_DisposeGraphics(MovieContext& context);

}  // namespace ruvi
