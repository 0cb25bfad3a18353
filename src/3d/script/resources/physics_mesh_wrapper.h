// The wrapper of a physics mesh, the collision geometry that world files bring: scripts see its name, type and
// whether the meshes are convex or concave; IZun3dPhysicsMesh lets other components declare, fill and read its
// meshes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/component.h"

namespace ruvi {

// Declares or builds the meshes of a physics mesh. Meshes are declared first (createDescriptors, setDescriptor,
// allocateMeshes), then filled: positions and normals as three floats per vertex, faces as three vertex numbers
// from 0. Every operation answers kErr3dGone once the world is gone and for what the engine refuses, such as a mesh
// that is not there or a buffer shorter than the mesh's declared counts.
class IZun3dPhysicsMesh : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C315");

  // Normals are taken only when given.
  virtual ZunResult setVertexData(uint32_t mesh, std::span<const float> positions, std::span<const float> normals) = 0;
  virtual ZunResult setIndices(uint32_t mesh, std::span<const uint16_t> indices) = 0;
  // A new table of declarations, empty, in place of any earlier one.
  virtual ZunResult createDescriptors(uint32_t count) = 0;
  // kErr3dBadIndex for an index beyond the table.
  virtual ZunResult setDescriptor(uint32_t index, uint32_t vertexCount, uint32_t hasNormals, uint32_t faceCount) = 0;
  // The engine's meshes made anew, one for each declaration of the table.
  virtual ZunResult allocateMeshes() = 0;
  // The declaration the engine keeps for a mesh it has made.
  virtual ZunResult getDescriptor(uint32_t mesh, uint32_t& vertexCount, uint32_t& hasNormals, uint32_t& faceCount) = 0;
  virtual ZunResult getPositions(uint32_t mesh, std::vector<float>& out) = 0;
  virtual ZunResult getIndices(uint32_t mesh, std::vector<uint32_t>& out) = 0;
  // kErr3dGone for a mesh without normals.
  virtual ZunResult getNormals(uint32_t mesh, std::vector<float>& out) = 0;
  // The engine's count; kErr3dGone while it differs from the table's.
  virtual ZunResult getMeshCount(uint32_t& count) = 0;
  // 0 convex, 1 concave; kErr3dNotSupported for any other.
  virtual ZunResult setMeshType(uint32_t type) = 0;
  virtual ZunResult getMeshType(uint32_t& type) = 0;
};

// Tells the modifier manager how physics meshes are made, recognised and wrapped.
void RegisterPhysicsMeshKind();

}  // namespace ruvi
