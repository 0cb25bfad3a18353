// The mesh deform modifier as scripts see it: the meshes that reach it as lists to read and write. A chain of
// steps names what is meant, `d.mesh[2].vertexList[3]`, `d.mesh[1].face[4].neighbor[1]`,
// `d.mesh[1].textureLayer[2].textureCoordinateList`, each step a fresh value that remembers the numbers before it.
// Positions, normals, colours and texture coordinates written here mark the mesh changed, so that bounds, picking
// and drawing follow; writes past the end of a mesh change nothing.
#pragma once

namespace ruvi {

// Adds the mesh deform modifier's kind to the modifier manager's rows.
void RegisterMeshDeformKind();

}  // namespace ruvi
