// Where the stage lies on the screen, and the scaling between the stage as authored and as drawn.
#pragma once

#include "stage/stage_context.h"
#include "stage/view/stage_view.h"

namespace ruvi {

// Both answer nothing for a context that is not playable. The first is in pixels, the second as the movie stores it.
std::optional<GfxRect> stage_GetRect(const StageContext& stage);
std::optional<GfxRect> stage_GetMovieStageRect(const StageContext& stage);
// The rectangle is in points. False when the stage's image could not be made that size.
bool stage_SetRect(StageContext& stage, const GfxRect& rect, bool moveWindow);
bool stage_WindowRectChanged(StageContext& stage, bool minimal);
// The desktop moved the window to `topLeft` (in points): the stage lies where the window now is.
void stage_WindowMoved(StageContext& stage, GfxPoint topLeft);
// The stage takes the size that the window was given (in points), where the window is.
void stage_WindowResized(StageContext& stage, GfxPoint size);
// Places a movie that was opened: where it asks to be, or centred when that is off the screens.
bool stage_PlaceOnScreen(StageContext& stage, bool moveWindow);
void stage_MoveWindow(StageView& view);

struct ScaleRects {
  GfxRect source;
  GfxRect destination;
};

// Answers whether the scaling changed, which lays the sprites out again.
bool stage_SetScaleRects(StageContext& stage, const GfxRect& source, const GfxRect& destination);
// Nothing unless the stage is scaled.
std::optional<ScaleRects> stage_GetScaleRects(const StageContext& stage);
// The far corner of the stage as drawn.
GfxPoint stage_GetExtent(const StageContext& stage);
float stage_GetVerticalScale(const StageContext& stage);

// Between a context's own coordinates and the window's, through every context above it.
GfxRect stage_MapRectOut(const StageContext& stage, GfxRect rect);
GfxRect stage_MapRectIn(const StageContext& stage, GfxRect rect);
GfxQuad stage_MapQuadOut(const StageContext& stage, GfxQuad quad);
GfxQuad stage_MapQuadIn(const StageContext& stage, GfxQuad quad);
GfxPoint stage_MapPointOut(const StageContext& stage, GfxPoint point);
GfxPoint stage_MapPointIn(const StageContext& stage, GfxPoint point);
GfxPoint stage_ScaleDistances(const StageContext& stage, GfxPoint distance);

}  // namespace ruvi
