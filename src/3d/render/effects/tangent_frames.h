// Tangent frames for normal mapping: every vertex of a mesh gets a tangent and a binormal in the plane of its first
// texture layer's u and v directions, computed from its faces.
#pragma once

#include <memory>

#include "3d/base/result.h"
#include "3d/mesh/interleaved/mesh.h"

namespace ruvi {

struct QLXRenderRecord;

// Computes the tangents and binormals of `source` in place when its layout holds both, else into a copy made by
// its factory with the two elements added, which `made` then owns. `out`, when given, is the mesh that carries
// them; a record whose current mesh is empty or the source takes that mesh as its current one.
// kFailed when the layout cannot take the elements or has no three- or four-float position, or no coordinates;
// kOutOfMemory when the source has no factory or the factory makes no mesh; kNullPointer when a copy is needed
// and there is no `made` to own it.
QLXRESULT qlxGenerateTangentFrames(QLXMeshInterleaved* source, std::unique_ptr<QLXMesh>* made, QLXMeshInterleaved** out,
                                   QLXRenderRecord* record);

}  // namespace ruvi
