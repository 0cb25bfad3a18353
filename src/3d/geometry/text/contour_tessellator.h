// Fills the closed contours of one glyph with triangles and turns them into the glyph's cap meshes. All contour
// segments are inserted as constraints into a Delaunay triangulation of a huge bounding square, splitting segments
// where contours cross or touch; the triangles whose centroid the contours wind around a non-zero number of times
// are kept, so holes stay open and crossing contours fill both lobes.
#pragma once

#include <cstdint>
#include <memory>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/geometry/text/contour.h"
#include "3d/mesh/group/mesh_group.h"

namespace ruvi {

struct SQLXCapParams {
  uint32_t facing = 0;      // 0 facing -z, 1 facing +z, 2 both
  uint32_t normalSign = 0;  // 1 flips the cap normals
  bool normalGeneration = true;
  QLXMeshFactory* meshFactory = nullptr;
  double zOffset = 0;  // the cap lies at z = -offset
  bool reverseWinding = false;
};

class CQLXContourTessellator final : public QLXUnknown {
 public:
  // Builds each cap whose parameters and out group are both given, the front first. kInterrupted when no
  // triangle is kept, when the outlines cross more than a thousand times more often than they have segments, when
  // telling which triangles they wind about would take more than half a billion tests, or when the triangulation
  // cannot go on.
  QLXRESULT Tessellate(const QLXContourList& contours, const SQLXCapParams* front,
                       std::unique_ptr<QLXMeshGroup>* frontOut, const SQLXCapParams* back,
                       std::unique_ptr<QLXMeshGroup>* backOut);
};

}  // namespace ruvi
