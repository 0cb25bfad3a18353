// Model data is what a modifier chain works on: the model resource at the head of the chain makes it, every
// modifier of the chain holds the same one, and the last modifier draws from it. It owns the render meshes, the
// per-mesh texture state, the shader lists of every model that uses the resource, the bounding sphere and a mask of
// what changed since the last pass. It names its chain head and its scene graph without counting them: the scene
// graph owns the resource (through a palette) that owns this data.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "3d/base/shader.h"
#include "3d/scene/nodes/node.h"

namespace ruvi {

class QLXMeshGroup;
class QLXBoundTree;
struct QLXUpdatesGroup;
class QLXNeighborMesh;
class QLXModifier;
class QLXPalette;
class QLXStyle;
class QLXSceneGraph;

// Change bits of model data.
namespace qlx_change {
inline constexpr uint32_t kAll = 0xFFFFFFFF;
inline constexpr uint32_t kMeshStructure = 0x20;  // resolution or topology
}  // namespace qlx_change

// Particles that a particle generator hands the model data; the chain draws them in place of meshes.
struct QLXParticleSet {
  static constexpr uint32_t kStride = 7;  // floats per point, the position first
  uint32_t count = 0;
  const float* points = nullptr;
  float sizes[2] = {0, 0};
  uint8_t noMirrorCorrection = 0;
  const QLXParticleData* data = nullptr;  // what the particle shader draws
};

// The per-mesh draw state that texture-coordinate generators and shaders keep with the model data.
struct QLXRenderRecord {
  QLXTextureState state;
  QLXMeshInterleaved* mesh = nullptr;
  std::vector<float> authoredCoordinates;  // two floats per vertex of layer 0
  int32_t vertexCount = 0;
  std::array<std::vector<float>, kQlxTextureLayers> layerCoordinates;
  std::array<uint8_t, kQlxTextureLayers> layerChanged{};

  static constexpr uint32_t kNoMapping = 6;
  QLXRenderRecord() { Reset(); }
  void Reset() {
    state.wrapTransforms.fill(QLXMatrix4x4::identity());
    state.textureTransforms.fill(QLXMatrix4x4::identity());
    state.coordinateModes.fill(kNoMapping);
    mesh = nullptr;
    authoredCoordinates.clear();
    vertexCount = 0;
    for (auto& layer : layerCoordinates) layer.clear();
    layerChanged.fill(0);
  }
};

// The inker's lines, one entry per mesh.
using QLXInkLineLists = std::vector<QLXInkLines>;

class QLXModelData : virtual public QLXUnknown {
 public:
  virtual QLXRESULT GetMeshGroup(QLXMeshGroup** out) = 0;
  // Takes the group over. When the mesh count changes every shader list is resized (new entries drawing with the
  // default shader); the render records are made anew, one per mesh, and the ink lines dropped. A null group
  // detaches and frees the held one but keeps the records.
  virtual QLXRESULT SetMeshGroup(std::unique_ptr<QLXMeshGroup> group, QLXSceneGraph* graph) = 0;
  // Hands the held group back to the caller, keeping the records; the ink lines are dropped.
  virtual std::unique_ptr<QLXMeshGroup> DetachMeshGroup() = 0;
  // The resolution steps of progressive geometry, null for geometry that has none.
  virtual QLXRESULT GetUpdatesGroup(QLXUpdatesGroup** out) = 0;
  virtual QLXRESULT SetUpdatesGroup(std::unique_ptr<QLXUpdatesGroup> updates) = 0;
  virtual const QLXInkLineLists* GetInkLines() = 0;
  virtual void SetInkLines(std::unique_ptr<QLXInkLineLists> lines) = 0;
  // One record per mesh of the group, in mesh order.
  virtual QLXRESULT GetRenderRecords(std::vector<QLXRenderRecord>** out) = 0;
  // The group's face adjacency, built on first use.
  virtual QLXRESULT GetNeighborMesh(QLXNeighborMesh** out) = 0;
  virtual QLXRESULT SetModifierChain(QLXModifier* head) = 0;
  virtual QLXRESULT GetModifierChain(QLXModifier** out) = 0;
  virtual QLXRESULT GetShaderList(uint32_t id, Ref<QLXStyle>* out) = 0;
  // Made on first use.
  virtual QLXRESULT GetShaderListPalette(Ref<QLXPalette>* out) = 0;
  virtual QLXRESULT SetShaderListPalette(QLXPalette* palette) = 0;
  virtual void InvalidateBounds() = 0;
  // In model space; computed from the geometry when it changed and the bounds are automatic.
  virtual QLXRESULT GetBoundingSphere(QLXSphere* out) = 0;
  virtual void SetBoundingSphere(float x, float y, float z, float radius) = 0;
  virtual void SetAutoBounds(bool automatic) = 0;
  // The sphere that the file declared for the geometry held now, which a writer writes again: the quantisation
  // steps follow from its radius, and one computed from the quantised vertices would give others at each save. None
  // once the geometry has been replaced.
  virtual void SetDeclaredSphere(const QLXSphere& sphere) = 0;
  virtual bool GetDeclaredSphere(QLXSphere* out) = 0;
  virtual bool GetMirrorCorrection() = 0;
  virtual void SetMirrorCorrection(bool correct) = 0;
  virtual QLXRESULT ComputeMeshVolumes() = 0;
  virtual QLXRESULT GetMeshVolumes(const std::vector<float>** out) = 0;
  virtual float GetValueP() = 0;
  virtual void SetValueP(float value) = 0;
  virtual float GetValueQ() = 0;
  virtual void SetValueQ(float value) = 0;
  // The tree of boxes over the group's faces for picking and collisions, rebuilt first when the faces changed.
  virtual QLXRESULT GetBoundTree(QLXBoundTree** out) = 0;
  virtual QLXRESULT SetBoundTree(std::unique_ptr<QLXBoundTree> tree) = 0;
  virtual void SetTreeDirty(bool dirty) = 0;
  virtual QLXRESULT GetParticleSet(const QLXParticleSet** out) = 0;
  virtual QLXRESULT SetParticleSet(const QLXParticleSet* particles) = 0;
  // Counts the replacements of the mesh group and of the updates group, so that what was made for the geometry of
  // before can tell that it stands for it no more.
  virtual uint32_t GetGeometryGeneration() = 0;
  virtual uint32_t GetChangeMask() = 0;
  virtual void SetChangeMask(uint32_t mask) = 0;
  virtual void AddChangeBits(uint32_t bits) = 0;
  virtual void SetSceneGraph(QLXSceneGraph* graph) = 0;
  virtual QLXSceneGraph* GetSceneGraph() = 0;
  // Whether a shader that a shader list names for that mesh draws that texture layer.
  virtual bool UsesTextureLayer(uint32_t mesh, uint32_t layer) = 0;
  // The shader that each mesh of the group was made for, by id, which a model's new shader list starts with: a mesh
  // whose faces name their shaders says so once its group is in. Empty for a group of meshes that name none, and
  // emptied when the group is replaced.
  virtual const std::vector<uint32_t>& GetMeshShaders() = 0;
  virtual void SetMeshShaders(std::vector<uint32_t> shaders) = 0;
};

class CQLXModelData final : public QLXModelData {
 public:
  CQLXModelData();
  ~CQLXModelData() override;

  QLXRESULT GetMeshGroup(QLXMeshGroup** out) override;
  QLXRESULT SetMeshGroup(std::unique_ptr<QLXMeshGroup> group, QLXSceneGraph* graph) override;
  std::unique_ptr<QLXMeshGroup> DetachMeshGroup() override;
  QLXRESULT GetUpdatesGroup(QLXUpdatesGroup** out) override;
  QLXRESULT SetUpdatesGroup(std::unique_ptr<QLXUpdatesGroup> updates) override;
  const QLXInkLineLists* GetInkLines() override { return inkLines_.get(); }
  void SetInkLines(std::unique_ptr<QLXInkLineLists> lines) override { inkLines_ = std::move(lines); }
  QLXRESULT GetRenderRecords(std::vector<QLXRenderRecord>** out) override;
  QLXRESULT GetNeighborMesh(QLXNeighborMesh** out) override;
  QLXRESULT SetModifierChain(QLXModifier* head) override;
  QLXRESULT GetModifierChain(QLXModifier** out) override;
  QLXRESULT GetShaderList(uint32_t id, Ref<QLXStyle>* out) override;
  QLXRESULT GetShaderListPalette(Ref<QLXPalette>* out) override;
  QLXRESULT SetShaderListPalette(QLXPalette* palette) override;
  void InvalidateBounds() override { boundsDirty_ = true; }
  QLXRESULT GetBoundingSphere(QLXSphere* out) override;
  void SetBoundingSphere(float x, float y, float z, float radius) override;
  void SetAutoBounds(bool automatic) override { autoBounds_ = automatic; }
  void SetDeclaredSphere(const QLXSphere& sphere) override;
  bool GetDeclaredSphere(QLXSphere* out) override;
  bool GetMirrorCorrection() override { return mirrorCorrection_; }
  void SetMirrorCorrection(bool correct) override { mirrorCorrection_ = correct; }
  QLXRESULT ComputeMeshVolumes() override;
  QLXRESULT GetMeshVolumes(const std::vector<float>** out) override;
  float GetValueP() override { return valueP_; }
  void SetValueP(float value) override { valueP_ = value; }
  float GetValueQ() override { return valueQ_; }
  void SetValueQ(float value) override { valueQ_ = value; }
  QLXRESULT GetBoundTree(QLXBoundTree** out) override;
  QLXRESULT SetBoundTree(std::unique_ptr<QLXBoundTree> tree) override;
  void SetTreeDirty(bool dirty) override { treeDirty_ = dirty; }
  QLXRESULT GetParticleSet(const QLXParticleSet** out) override;
  QLXRESULT SetParticleSet(const QLXParticleSet* particles) override;
  uint32_t GetGeometryGeneration() override { return generation_; }
  uint32_t GetChangeMask() override { return changeMask_; }
  void SetChangeMask(uint32_t mask) override { changeMask_ = mask; }
  void AddChangeBits(uint32_t bits) override { changeMask_ |= bits; }
  void SetSceneGraph(QLXSceneGraph* graph) override { sceneGraph_ = graph; }
  QLXSceneGraph* GetSceneGraph() override { return sceneGraph_; }
  bool UsesTextureLayer(uint32_t mesh, uint32_t layer) override;
  const std::vector<uint32_t>& GetMeshShaders() override { return meshShaders_; }
  void SetMeshShaders(std::vector<uint32_t> shaders) override { meshShaders_ = std::move(shaders); }

 private:
  // Lets go of what stood for the held meshes: the records' meshes and their volumes. The sphere stays until a
  // new group brings its own.
  void forgetMeshes();
  QLXRESULT computeSphere();
  void coverSkeleton();

  std::unique_ptr<QLXMeshGroup> meshGroup_;
  std::unique_ptr<QLXUpdatesGroup> updates_;
  uint32_t generation_ = 0;
  std::unique_ptr<QLXInkLineLists> inkLines_;
  const QLXParticleSet* particles_ = nullptr;
  Ref<QLXPalette> shaderLists_;
  std::vector<uint32_t> meshShaders_;
  uint32_t changeMask_ = qlx_change::kAll;
  std::vector<QLXRenderRecord> records_;
  QLXSphere sphere_{0, 0, 0, -1};
  std::optional<QLXSphere> declaredSphere_;
  uint32_t declaredGeneration_ = 0;
  std::unique_ptr<QLXBoundTree> tree_;
  bool treeDirty_ = true;
  float valueP_ = -0.02f;
  float valueQ_ = -0.01f;
  std::vector<float> volumes_;
  bool volumesComputed_ = false;
  QLXModifier* chainHead_ = nullptr;
  bool boundsDirty_ = true;
  bool autoBounds_ = true;
  bool mirrorCorrection_ = true;
  QLXSceneGraph* sceneGraph_ = nullptr;
};

}  // namespace ruvi
