// Turns an author mesh into render meshes, one a material, and a vertex map that says which render vertices each
// author position became. A render vertex is one combination, within a material, of a position with the normal,
// colour and texture coordinates that faces use with it; corners that share the whole combination share it.
#pragma once

#include <cstdint>
#include <memory>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/geometry/authoring/author_mesh.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/group/vertex_map.h"

namespace ruvi {

namespace qlx {
inline constexpr QLXRESULT kMaterialBeyondMeshes = code(0x81070001);
inline constexpr QLXRESULT kCornerWithoutTexCoord = code(0x81070002);
}  // namespace qlx

class CQLXMeshCompiler final : public QLXUnknown {
 public:
  // `requestedAttributes` adds colours and layers to every render mesh; kCornerWithoutTexCoord when a corner
  // had no coordinate in a layer (the mesh is still made). A material with more than 65,536 render vertices is
  // refused, since faces address vertices in 16 bits.
  QLXRESULT Compile(CQLXAuthorMeshGroup* source, QLXMeshFactory* factory, std::unique_ptr<QLXMeshGroup>* outGroup,
                    uint32_t minMeshCount, const uint8_t* requestedAttributes,
                    std::unique_ptr<QLXVertexMapGroup>* outMap);
};

}  // namespace ruvi
