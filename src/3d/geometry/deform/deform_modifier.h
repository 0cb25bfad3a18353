// The deform modifier opens the meshes of the resource it sits on to scripts: it hands out the addresses of faces,
// positions, normals, colours and texture coordinates inside the meshes' buffers, walks face adjacency, and passes
// on what the caller says changed, so that the model data derives bounds, trees and render data again. It computes
// no deformation itself. The mesh group is asked of the input at every call, since a producer that builds again
// replaces it.
#pragma once

#include <cstdint>

#include "3d/mesh/interleaved/mesh_iterators.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class QLXAdjacencyCursor;
class QLXMesh;

namespace deform {
// The change that moves vertices: bounds and the picking tree follow it.
inline constexpr uint32_t kGeometryChanged = 1;
}  // namespace deform

class QLXDeformModifier : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetMeshCount(uint32_t* out) = 0;
  virtual QLXRESULT GetFaceCount(uint32_t mesh, uint32_t* out) = 0;
  virtual QLXRESULT GetTexLayerCount(uint32_t mesh, uint32_t* out) = 0;
  virtual QLXRESULT GetFacePointer(uint32_t mesh, uint32_t face, QLXMeshFace** out) = 0;
  virtual QLXRESULT GetPositionPointer(uint32_t mesh, uint32_t vertex, QLXVector3** out) = 0;
  virtual QLXRESULT GetNormalPointer(uint32_t mesh, uint32_t vertex, QLXVector3** out) = 0;
  virtual QLXRESULT GetDiffuseColorPointer(uint32_t mesh, uint32_t vertex, uint8_t* outSwizzled, uint32_t** out) = 0;
  virtual QLXRESULT GetTexCoordPointer(uint32_t mesh, uint32_t vertex, uint32_t layer, QLXVector2** out) = 0;
  virtual QLXRESULT GetAdjacency(uint32_t mesh, uint32_t face, uint32_t corner, QLXAdjacencyCursor* cursor) = 0;
  virtual QLXRESULT MarkDirty(uint32_t flags) = 0;
  // Overrides one coordinate pair of the texture-mapping records.
  virtual QLXRESULT SetTexCoord(uint32_t mesh, uint32_t vertex, uint32_t layer, float u, float v) = 0;
  virtual uint32_t GetPendingChanges() = 0;
};

class CQLXDeformModifier final : public CQLXModifier, public QLXDeformModifier {
 public:
  // The data as the head of the chain has it now: a generator whose parameters changed builds its geometry again
  // first, so that the meshes handed out are those the model will draw.
  Ref<QLXModelData> GetInput() override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  QLXRESULT GetMeshCount(uint32_t* out) override;
  QLXRESULT GetFaceCount(uint32_t mesh, uint32_t* out) override;
  QLXRESULT GetTexLayerCount(uint32_t mesh, uint32_t* out) override;
  QLXRESULT GetFacePointer(uint32_t mesh, uint32_t face, QLXMeshFace** out) override;
  QLXRESULT GetPositionPointer(uint32_t mesh, uint32_t vertex, QLXVector3** out) override;
  QLXRESULT GetNormalPointer(uint32_t mesh, uint32_t vertex, QLXVector3** out) override;
  QLXRESULT GetDiffuseColorPointer(uint32_t mesh, uint32_t vertex, uint8_t* outSwizzled, uint32_t** out) override;
  QLXRESULT GetTexCoordPointer(uint32_t mesh, uint32_t vertex, uint32_t layer, QLXVector2** out) override;
  QLXRESULT GetAdjacency(uint32_t mesh, uint32_t face, uint32_t corner, QLXAdjacencyCursor* cursor) override;
  QLXRESULT MarkDirty(uint32_t flags) override;
  QLXRESULT SetTexCoord(uint32_t mesh, uint32_t vertex, uint32_t layer, float u, float v) override;
  uint32_t GetPendingChanges() override { return changeBits(); }
  // Whether a script has changed the meshes through this modifier: a world file keeps none of it.
  bool Edited() const { return edited_; }

 private:
  // The mesh with that number: kNotInitialised without a group or a mesh, kOutOfRange beyond the group.
  QLXRESULT meshAt(uint32_t mesh, QLXMesh** out);
  // Also checks the vertex against the mesh's count.
  QLXRESULT vertexOf(uint32_t mesh, uint32_t vertex, QLXMesh** out);

  bool edited_ = false;
};

}  // namespace ruvi
