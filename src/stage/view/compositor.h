// Keeps the stage's image: its size, the areas of it that changed, and composing those again.
#pragma once

#include "stage/view/stage_view.h"

namespace ruvi {

struct MovieRecord;
struct StageContext;

// The arguments are in points. Answers whether anything changed.
bool stage_SetViewRect(StageView& view, int width, int height, int x, int y);
// Gives the image the view's size, or a single pixel.
bool stage_ResizeViewPort(StageView& view, bool minimal);

// The rectangle merges with the areas that lie within `slop` pixels of it.
void stage_AddUpdateRect(UpdateList& list, const GfxRect& rect, int slop);
// Asks for a composite even without a changed area, so that trails are drawn.
inline void stage_MarkUpdateList(UpdateList& list) { list.changed = true; }
// Marks the whole stage as changed.
void stage_InvalidateView(StageView& view);
void stage_SetStageColorOfList(MovieRecord& movie, UpdateList& list, ColorRecord color);
// Draws the sprites over every changed area; answers whether anything was drawn. The caller empties the list.
bool stage_CompositeUpdates(StageContext& stage, UpdateList& list);
// Shows the host an area of the list's image, when it asked to see them.
void stage_PresentRect(UpdateList& list, const GfxRect& rect, bool final);

}  // namespace ruvi
