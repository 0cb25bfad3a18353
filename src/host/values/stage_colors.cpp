/*
 * Translates between RGB colours and palette indexes. Both public functions hand their work to
 * withStageColors, which fetches the stage's colour table anew for each call and runs the work
 * only if there is one.
 */
#include "host/values/stage_colors.h"

#include "host/support/module_call.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

template <class Work>
ZunResult withStageColors(Work work) {
  return inMovie(callingStage(), kErrInternal, [&](StageContext& stage) {
    const ColorTable* table = stage_GetColorTable(stage.movie->context->graphics);
    if (!table) return kErrInternal;
    work(*table);
    return kOk;
  });
}

}  // namespace

ZunResult stageIndexOfColor(RgbTriple color, uint8_t& index) {
  return withStageColors([&](const ColorTable& table) {
    const ColorSpec wide = ColorSpec::fromRgb(color.red, color.green, color.blue);
    index = static_cast<uint8_t>(clr_NearestIndex(table, wide.red, wide.green, wide.blue));
  });
}

ZunResult stageColorOfIndex(int32_t index, RgbTriple& color) {
  return withStageColors([&](const ColorTable& table) {
    // An index outside the table leaves `color` as it was, and the call still answers kOk.
    if (index < 0 || index >= table.entries()) return;
    const ColorRecord entry = ColorRecord::fromPixel32(table.colors[index].pixel32());
    color = {entry.red, entry.green, entry.blue};
  });
}

}  // namespace ruvi
