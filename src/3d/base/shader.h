// Surface shaders and the per-draw record through which a model's last modifier hands them what to draw. A shader
// draws the draws of its shader data, then hands the same record to its next shader and renders it, so a chain is
// drawn by rendering its first shader. Shaders that answer `IsTransparent` are drawn in the second pass.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "3d/base/marker.h"
#include "3d/base/matrix.h"
#include "3d/base/result.h"
#include "3d/base/sg_matrix.h"

namespace ruvi {

class QLXRenderLayer2;
class QLXLight;
class QLXView;
class QLXMeshInterleaved;
class QLXMeshGroup;

inline constexpr int kQlxTextureLayers = 8;

// What the shaders that generate texture coordinates leave per draw: per layer a wrap transform, a texture
// transform and a coordinate mode.
struct QLXTextureState {
  std::array<QLXMatrix4x4, kQlxTextureLayers> wrapTransforms;
  std::array<QLXMatrix4x4, kQlxTextureLayers> textureTransforms;
  std::array<uint32_t, kQlxTextureLayers> coordinateModes{};
};

// Where a draw's mesh is kept: its group and its index there. A shader that draws the mesh with more texture layers
// than it has puts the wider mesh there in its place, for every later draw and every reader of the group.
struct QLXMeshPlace {
  QLXMeshGroup* group = nullptr;
  uint32_t index = 0;
};

// The line lists of one draw's mesh that the inker draws: set 0 the silhouettes, 1 the creases, 2 the boundaries,
// each pairs of vertex indices.
struct QLXInkLines {
  std::vector<std::vector<uint16_t>> sets;
};

// One living particle as a particle system packs them: position, velocity and age in seconds.
struct QLXParticleRecord {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float age = 0;
};
static_assert(sizeof(QLXParticleRecord) == 7 * sizeof(float));

// The particles a particle system publishes for the particle shader to draw, with the settings they are drawn by.
struct QLXParticleData {
  uint32_t count = 0;
  uint32_t capacity = 0;
  int32_t texture = -1;  // an entry of the texture palette, or -1 for none
  std::array<float, 4> colorStart{1, 1, 1, 1}, colorEnd{1, 1, 1, 1};
  float sizeStart = 1, sizeEnd = 1;
  float lifetime = 10;
  // Sizes and colours go from start to end by age over lifetime, or else by speed.
  uint8_t tweenByAge = 1;
  const QLXParticleRecord* particles = nullptr;
  uint8_t paused = 0;
  uint8_t faceCamera = 1;
  uint8_t useUpVector = 0;
  std::array<float, 3> upVector{0, 1, 0};
};

class QLXShaderData : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetDrawCount(uint32_t* out) = 0;
  // Refuses 0 with kNullPointer.
  virtual QLXRESULT SetDrawCount(uint32_t count) = 0;
  // Each of the arrays below holds one entry a draw; the owner keeps them, the record only points at them.
  virtual QLXRESULT GetModelMatrices(const QLXMatrix4x4* const** out) = 0;
  virtual QLXRESULT SetModelMatrices(const QLXMatrix4x4* const* matrices) = 0;
  // Each draw's mesh slot: a shader may put another mesh into it.
  virtual QLXRESULT GetMeshes(QLXMeshInterleaved** const** out) = 0;
  virtual QLXRESULT SetMeshes(QLXMeshInterleaved** const* meshes) = 0;
  // Each draw's place of its mesh; null, or a place without a group, where the mesh is no group's.
  virtual QLXRESULT GetMeshPlaces(const QLXMeshPlace* const** out) = 0;
  virtual QLXRESULT SetMeshPlaces(const QLXMeshPlace* const* places) = 0;
  virtual QLXRESULT GetNeighbourData(const QLXInkLines* const** out) = 0;
  virtual QLXRESULT SetNeighbourData(const QLXInkLines* const* lines) = 0;
  virtual QLXRESULT GetParticleData(const QLXParticleData* const** out) = 0;
  virtual QLXRESULT SetParticleData(const QLXParticleData* const* particles) = 0;
  virtual QLXRESULT GetTextureStates(QLXTextureState* const** out) = 0;
  virtual QLXRESULT SetTextureStates(QLXTextureState* const* states) = 0;
  virtual QLXRESULT GetMaterialId(uint32_t* out) = 0;
  virtual QLXRESULT SetMaterialId(uint32_t id) = 0;
  virtual QLXRESULT GetProgramMatrices(const QLXMatrix4x4* const** out) = 0;
  virtual QLXRESULT SetProgramMatrices(const QLXMatrix4x4* const* matrices) = 0;
  // Copies the view's matrix out.
  virtual QLXRESULT GetViewMatrix(QLXSGMatrix* out) = 0;
  virtual QLXRESULT SetViewMatrix(const QLXSGMatrix* matrix) = 0;
};

class CQLXShaderData final : public QLXShaderData {
 public:
  QLXRESULT GetDrawCount(uint32_t* out) override;
  QLXRESULT SetDrawCount(uint32_t count) override;
  QLXRESULT GetModelMatrices(const QLXMatrix4x4* const** out) override;
  QLXRESULT SetModelMatrices(const QLXMatrix4x4* const* matrices) override;
  QLXRESULT GetMeshes(QLXMeshInterleaved** const** out) override;
  QLXRESULT SetMeshes(QLXMeshInterleaved** const* meshes) override;
  QLXRESULT GetMeshPlaces(const QLXMeshPlace* const** out) override;
  QLXRESULT SetMeshPlaces(const QLXMeshPlace* const* places) override;
  QLXRESULT GetNeighbourData(const QLXInkLines* const** out) override;
  QLXRESULT SetNeighbourData(const QLXInkLines* const* lines) override;
  QLXRESULT GetParticleData(const QLXParticleData* const** out) override;
  QLXRESULT SetParticleData(const QLXParticleData* const* particles) override;
  QLXRESULT GetTextureStates(QLXTextureState* const** out) override;
  QLXRESULT SetTextureStates(QLXTextureState* const* states) override;
  QLXRESULT GetMaterialId(uint32_t* out) override;
  QLXRESULT SetMaterialId(uint32_t id) override;
  QLXRESULT GetProgramMatrices(const QLXMatrix4x4* const** out) override;
  QLXRESULT SetProgramMatrices(const QLXMatrix4x4* const* matrices) override;
  QLXRESULT GetViewMatrix(QLXSGMatrix* out) override;
  QLXRESULT SetViewMatrix(const QLXSGMatrix* matrix) override;

 private:
  uint32_t drawCount_ = 0;
  const QLXMatrix4x4* const* modelMatrices_ = nullptr;
  QLXMeshInterleaved** const* meshes_ = nullptr;
  const QLXMeshPlace* const* meshPlaces_ = nullptr;
  const QLXInkLines* const* neighbourData_ = nullptr;
  const QLXParticleData* const* particleData_ = nullptr;
  QLXTextureState* const* textureStates_ = nullptr;
  uint32_t materialId_ = 0;
  const QLXMatrix4x4* const* programMatrices_ = nullptr;
  const QLXSGMatrix* viewMatrix_ = nullptr;
};

class QLXShader : public virtual QLXMarker {
 public:
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool GetAuxFlag() = 0;
  // Whether the standard shader draws its own surface before handing on to its next shader; on at first. The
  // script layer and the world files switch it off where a shader of another kind paints the surface; only the
  // standard shader reads it.
  virtual bool GetOwnPass() = 0;
  virtual void SetOwnPass(bool on) = 0;
  virtual bool IsTransparent() = 0;
  // A value by which the script layer recognises the shaders that it appended to a chain.
  virtual int32_t GetChainTag() = 0;
  virtual void SetChainTag(int32_t tag) = 0;
  virtual QLXRESULT GetNextShader(Ref<QLXShader>* out) = 0;
  virtual QLXRESULT SetNextShader(QLXShader* next) = 0;
  // The current record, without a reference.
  virtual QLXRESULT GetShaderData(QLXShaderData** out) = 0;
  virtual QLXRESULT SetShaderData(QLXShaderData* data) = 0;
  // The place in a chain that a file gives; loaded shaders go before the first whose order is greater.
  virtual QLXRESULT GetChainOrder(int32_t* out) = 0;
  virtual QLXRESULT SetChainOrder(int32_t order) = 0;
  // Draws the shader data's draws, then renders the next shader with the same arguments.
  virtual QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) = 0;
  virtual void SetAlphaSort(bool sort) = 0;
  virtual bool GetAlphaSort() = 0;
};

}  // namespace ruvi
