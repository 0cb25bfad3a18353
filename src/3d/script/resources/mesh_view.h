// The meshes that reach a deform modifier, to read: faces, positions, normals, colours and texture coordinates, how
// many of each there are, and the corners that share a vertex. Meshes, faces, vertices and layers count from 0. A
// model resource offers the same reading through IZun3dGenDeform, over a deform modifier of its own.
#pragma once

#include <array>
#include <cstdint>

#include "3d/base/vector.h"
#include "3d/mesh/interleaved/mesh_iterators.h"
#include "graphics/color/color_record.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/script_value.h"
#include "platform/base/result.h"
#include "registry/callback.h"

namespace ruvi {

class QLXDeformModifier;

// A view of meshes by number. Readers of an entry the engine does not have answer kErr3dNotFound; writers answer
// kErr3dNotSupported where the view reads only; all answer kErr3dGone once the wrapper is dead, but the counts,
// which stay as the caller set them, and addTextureLayer and getNeighbors, which answer 0.
class IZun3dGenDeform : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1F0B77-3E2A-4D61-8B4C-1A7E90D2C314");

  // The face's vertex numbers from 1; a face the mesh does not have leaves them as they were.
  virtual ZunResult getFace(uint32_t mesh, uint32_t face, std::array<int64_t, 3>& out) = 0;
  virtual ZunResult getVertex(uint32_t mesh, uint32_t index, MmVector& out) = 0;
  virtual ZunResult setVertex(uint32_t mesh, uint32_t index, const MmVector& value) = 0;
  virtual ZunResult getNormal(uint32_t mesh, uint32_t index, MmVector& out) = 0;
  virtual ZunResult setNormal(uint32_t mesh, uint32_t index, const MmVector& value) = 0;
  virtual ZunResult getColor(uint32_t mesh, uint32_t index, ColorRecord& out) = 0;
  virtual ZunResult setColor(uint32_t mesh, uint32_t index, const ColorRecord& value) = 0;
  virtual ZunResult getTextureCoordinate(uint32_t mesh, uint32_t layer, uint32_t index, float& u, float& v) = 0;
  virtual ZunResult setTextureCoordinate(uint32_t mesh, uint32_t layer, uint32_t index, float u, float v) = 0;
  virtual ZunResult getMeshCount(uint32_t& count) = 0;
  virtual ZunResult getFaceCount(uint32_t mesh, uint32_t& count) = 0;
  virtual ZunResult getTextureLayerCount(uint32_t mesh, uint32_t& count) = 0;
  virtual ZunResult getVertexCount(uint32_t mesh, uint32_t& count) = 0;
  virtual ZunResult getNormalCount(uint32_t mesh, uint32_t& count) = 0;
  virtual ZunResult getColorCount(uint32_t mesh, uint32_t& count) = 0;
  virtual ZunResult getTextureCoordinateCount(uint32_t mesh, uint32_t layer, uint32_t& count) = 0;
  virtual ZunResult addTextureLayer(uint32_t mesh) = 0;
  // The corners around the vertex at a corner (0 to 2) of a face, each [mesh, face, corner, flip] from 1, in a new
  // list; a face or corner the meshes lack leaves the list as it was.
  virtual ZunResult getNeighbors(uint32_t mesh, uint32_t face, uint32_t corner, ScriptValue& list) = 0;
};

// Reading through a deform modifier; a null one stands for a dead wrapper.
class CZun3dMeshView {
 public:
  explicit CZun3dMeshView(QLXDeformModifier* deform) : deform_(deform) {}

  ZunResult face(uint32_t mesh, uint32_t face, int64_t out[3]) const;
  ZunResult vector(uint32_t mesh, uint32_t index, bool normal, QLXVector3& out) const;
  ZunResult color(uint32_t mesh, uint32_t index, ColorRecord& out) const;
  ZunResult texCoord(uint32_t mesh, uint32_t layer, uint32_t index, QLXVector2& out) const;

  uint32_t meshCount() const;
  uint32_t faceCount(uint32_t mesh) const;
  uint32_t layerCount(uint32_t mesh) const;
  // Of vertices and the like, the first index at which the engine's read fails.
  uint32_t vectorCount(uint32_t mesh, bool normal) const;
  uint32_t colorCount(uint32_t mesh) const;
  uint32_t texCoordCount(uint32_t mesh, uint32_t layer) const;

  // The walk ends back at the starting face, or at a link that leads outside the adjacency; links of a damaged file
  // that loop without coming back end it once it has taken a step for each place the adjacency has.
  ZunResult neighbors(IZunCallback& callback, IZunMmList& lists, uint32_t mesh, uint32_t face, uint32_t corner,
                      ScriptValue& out) const;

 private:
  QLXDeformModifier* deform_;
};

}  // namespace ruvi
