// Two modifiers of the collision family. The physics modifier sits in a model's chain: it keeps physics settings
// for scripts, takes its own collision parameters off the parameter chain that travels with the chain, and can keep
// the picking tree current at each draw. The physics mesh is a geometry source that scripts and files fill
// directly: meshes declared by their face and vertex counts and whether they have normals, whose faces, positions
// and normals are then written one by one or whole. Its output is an ordinary mesh group.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/mesh/interleaved/mesh_iterators.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class QLXMesh;
class QLXMeshGroup;

class QLXPhysicsModifier : public virtual QLXUnknown {
 public:
  // Rebuilds the input's picking tree when its geometry changed.
  virtual QLXRESULT UpdateBoundTree() = 0;
  virtual bool GetTreeUpdate() = 0;
  virtual void SetTreeUpdate(bool update) = 0;
  virtual QLXRESULT GetCoefficient1(float* out) = 0;
  virtual QLXRESULT GetCoefficient2(float* out) = 0;
  virtual void SetCoefficient1(float value) = 0;
  virtual void SetCoefficient2(float value) = 0;
  virtual void SetPhysicsValue(uint32_t value) = 0;
};

class CQLXPhysicsModifier final : public CQLXModifier, public QLXPhysicsModifier {
 public:
  CQLXPhysicsModifier() { setFlag(1); }

  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  QLXRESULT UpdateBoundTree() override;
  bool GetTreeUpdate() override { return treeUpdate_; }
  void SetTreeUpdate(bool update) override { treeUpdate_ = update; }
  QLXRESULT GetCoefficient1(float* out) override;
  QLXRESULT GetCoefficient2(float* out) override;
  void SetCoefficient1(float value) override { coefficient1_ = value; }
  void SetCoefficient2(float value) override { coefficient2_ = value; }
  void SetPhysicsValue(uint32_t value) override { value_ = value; }

 private:
  bool treeUpdate_ = false;
  float coefficient1_ = -0.04f;
  float coefficient2_ = -0.08f;
  uint32_t value_ = 0;
};

// How one mesh of a physics mesh is declared.
struct QLXPhysicsMeshDesc {
  uint32_t faceCount = 0;
  uint32_t vertexCount = 0;
  uint32_t hasNormals = 0;
};

class QLXPhysicsMesh : public virtual QLXUnknown {
 public:
  static constexpr uint32_t kMaxMeshes = 357913941;

  virtual QLXRESULT GetMeshCount(uint32_t* out) = 0;
  virtual QLXRESULT SetFace(uint32_t mesh, uint32_t face, const uint32_t indices[3]) = 0;
  virtual QLXRESULT SetPosition(uint32_t mesh, uint32_t vertex, const float position[3]) = 0;
  virtual QLXRESULT SetNormal(uint32_t mesh, uint32_t vertex, const float normal[3]) = 0;
  // Every vertex's position, and its normal for a mesh declared with them.
  virtual QLXRESULT SetPositionsAndNormals(uint32_t mesh, const float* positions, const float* normals) = 0;
  virtual QLXRESULT SetFaces(uint32_t mesh, const uint16_t* indices) = 0;
  // Discards every mesh and declares them anew.
  virtual QLXRESULT Allocate(uint32_t count, const QLXPhysicsMeshDesc* descriptions) = 0;
  virtual QLXRESULT GetPositions(uint32_t mesh, float* out) = 0;
  virtual QLXRESULT GetNormals(uint32_t mesh, float* out) = 0;
  virtual QLXRESULT GetFaces(uint32_t mesh, uint32_t* out) = 0;
  virtual QLXRESULT GetPositionIter(uint32_t mesh, QLXVector3Iter* out) = 0;
  virtual QLXRESULT GetNormalIter(uint32_t mesh, QLXVector3Iter* out) = 0;
  virtual QLXRESULT GetFaceIter(uint32_t mesh, QLXFaceIter* out) = 0;
  virtual QLXRESULT GetMeshDesc(uint32_t mesh, QLXPhysicsMeshDesc* out) = 0;
  virtual void SetMeshValue(uint32_t value) = 0;
  virtual uint32_t GetMeshValue() = 0;
};

class CQLXPhysicsMesh final : public CQLXModifier, public QLXPhysicsMesh {
 public:
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  QLXRESULT GetMeshCount(uint32_t* out) override;
  QLXRESULT SetFace(uint32_t mesh, uint32_t face, const uint32_t indices[3]) override;
  QLXRESULT SetPosition(uint32_t mesh, uint32_t vertex, const float position[3]) override;
  QLXRESULT SetNormal(uint32_t mesh, uint32_t vertex, const float normal[3]) override;
  QLXRESULT SetPositionsAndNormals(uint32_t mesh, const float* positions, const float* normals) override;
  QLXRESULT SetFaces(uint32_t mesh, const uint16_t* indices) override;
  QLXRESULT Allocate(uint32_t count, const QLXPhysicsMeshDesc* descriptions) override;
  QLXRESULT GetPositions(uint32_t mesh, float* out) override;
  QLXRESULT GetNormals(uint32_t mesh, float* out) override;
  QLXRESULT GetFaces(uint32_t mesh, uint32_t* out) override;
  QLXRESULT GetPositionIter(uint32_t mesh, QLXVector3Iter* out) override;
  QLXRESULT GetNormalIter(uint32_t mesh, QLXVector3Iter* out) override;
  QLXRESULT GetFaceIter(uint32_t mesh, QLXFaceIter* out) override;
  QLXRESULT GetMeshDesc(uint32_t mesh, QLXPhysicsMeshDesc* out) override;
  void SetMeshValue(uint32_t value) override { value_ = value; }
  uint32_t GetMeshValue() override { return value_; }

 private:
  // The declared mesh with that number once built: kNotInitialised before, kOutOfRange beyond the count (or
  // `beyond` where the operation answers another code for it).
  QLXRESULT meshAt(uint32_t mesh, QLXMesh** out, QLXRESULT beyond = qlx::kOutOfRange);

  std::vector<QLXPhysicsMeshDesc> descriptions_;
  bool built_ = false;
  uint32_t value_ = 0;
};

}  // namespace ruvi
