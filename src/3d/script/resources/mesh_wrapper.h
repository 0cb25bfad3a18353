// The wrapper of a mesh resource, whose geometry scripts write themselves: they size it, fill its lists of
// vertices, normals, colours and texture coordinates, describe each face by indexes into those lists and a shader,
// and build it into renderable geometry. Scripts count everything from 1; the engine counts from 0.
#pragma once

#include <cstdint>

#include "platform/base/result.h"

namespace ruvi {

class CQLXMeshGenerator;

// The counts that size a mesh, in the order that scripts give them.
struct MeshCounts {
  int64_t faces = 0, vertices = 0, normals = 0, colors = 0, coordinates = 0, layers = 0;
};

// Sizes the mesh and fills everything with zeros. A negative count, one past 32 bits or more than 16 texture layers
// is refused with kErrOutOfRange, the mesh left as it was; a failure of the engine is kErrOutOfMemory. Without
// layers, coordinates make one layer.
ZunResult AllocateMesh(CQLXMeshGenerator& mesh, const MeshCounts& counts);

// Tells the modifier manager how meshes are made, recognised and wrapped.
void RegisterMeshKind();

}  // namespace ruvi
