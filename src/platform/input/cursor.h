// The pointer's picture. Movies are played by touch, so there is none to show or to change.
#pragma once

namespace ruvi {

inline void ui_ShowCursor(bool) {}
inline void ui_SwapCursor(int) {}

}  // namespace ruvi
