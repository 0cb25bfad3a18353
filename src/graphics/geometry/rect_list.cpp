/*
 * Cuts a rectangle, or each one of a list, into the non-empty pieces that lie outside a hole.
 */
#include "graphics/geometry/rect_list.h"

#include <algorithm>

namespace ruvi {

RectList rgn_SubtractRect(const GfxRect& rect, const GfxRect& hole) {
  const GfxRect cut = rect.intersection(hole);
  if (cut.empty()) return {rect};
  // The upper and lower pieces take the full width and the side ones only the cut's rows, so none
  // overlap: 0,0,10,10 less 2,3,5,6 leaves 0,0,10,3 and 0,6,10,10 and 0,3,2,6 and 5,3,10,6.
  RectList pieces = {{rect.left, rect.top, rect.right, cut.top},
                     {rect.left, cut.bottom, rect.right, rect.bottom},
                     {rect.left, cut.top, cut.left, cut.bottom},
                     {cut.right, cut.top, rect.right, cut.bottom}};
  std::erase_if(pieces, [](const GfxRect& piece) { return piece.empty(); });
  return pieces;
}

void rgn_SubtractFromList(RectList& list, const GfxRect& hole) {
  RectList rest;
  // The pieces of later rectangles come first.
  for (auto rect = list.rbegin(); rect != list.rend(); ++rect) {
    const RectList pieces = rgn_SubtractRect(*rect, hole);
    rest.insert(rest.end(), pieces.begin(), pieces.end());
  }
  list = std::move(rest);
}

}  // namespace ruvi
