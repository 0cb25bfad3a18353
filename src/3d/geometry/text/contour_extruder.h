// The side walls of a 3D glyph: each closed contour swept from the front plane z = 0 back to z = -depth, with an
// optional 45-degree chamfer at the front and the back.
#pragma once

#include <cstdint>
#include <memory>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/geometry/text/contour.h"
#include "3d/mesh/group/mesh_group.h"

namespace ruvi {

struct SQLXExtrudeParams {
  float tunnelDepth = 0;
  uint32_t tunnelSteps = 1;  // only tested for 0: the walls are never subdivided along z
  bool normalGeneration = true;
  bool bevel = false;
  float bevelDepth = 0;
  uint32_t bevelType = 0;  // 1 rounded shading, anything else mitred
  uint32_t bevelFace = 3;  // bit 0 the front edge, bit 1 the back edge
  uint32_t facing = 1;     // 1 walls facing right of the contour's travel, 0 left, 2 both
  uint32_t pass = 1;
  bool reverseWinding = true;
  QLXMeshFactory* meshFactory = nullptr;
};

class CQLXContourExtruder final : public QLXUnknown {
 public:
  // One mesh a contour, two with facing 2: the right-facing pass first. A contour whose walls hold more vertices than
  // a mesh can takes as many meshes as hold them, each a run of its segments. A contour whose mesh fails leaves its
  // entry empty; the result is that of the last contour.
  QLXRESULT Extrude(SQLXExtrudeParams* params, const QLXContourList& contours, std::unique_ptr<QLXMeshGroup>* out);
  // The walls of the contour's segments from `first`, `count` of them (all by default), as one mesh.
  QLXRESULT ExtrudeContour(SQLXExtrudeParams* params, const CQLXContour* contour, std::unique_ptr<QLXMesh>* out,
                           uint32_t first = 0, uint32_t count = UINT32_MAX);
  // The meshes that the walls of one contour take in one pass, and the segments each holds but the last.
  static uint32_t WallMeshes(const SQLXExtrudeParams& params, const CQLXContour& contour);
  static uint32_t SegmentsPerMesh(const SQLXExtrudeParams& params);
};

}  // namespace ruvi
