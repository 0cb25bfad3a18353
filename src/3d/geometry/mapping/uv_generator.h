// Texture coordinates made instead of authored: one layer of every mesh of a group written by a mapper chosen by
// mode (planar, spherical or cylindrical projection, reflection from the view, diffuse or specular light maps, or
// the authored coordinates back). A mesh with too few layers is replaced by a copy with enough. The lit-texture
// shader drives it for its layers, and the texture-coordinate modifier for a model's chain.
#pragma once

#include <cstdint>
#include <memory>

#include "3d/base/matrix.h"
#include "3d/base/result.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class QLXNode;
class QLXLight;

enum QLXUVMode : uint32_t {
  kUVPlanar = 0,
  kUVSpherical = 1,
  kUVCylindrical = 2,
  kUVReflection = 3,
  kUVDiffuse = 4,
  kUVSpecular = 5,
  kUVNone = 6,
};

struct QLXUVMapSettings {
  uint32_t mode = kUVPlanar;
  uint32_t source = 0;  // 0 positions, 1 normals
  uint32_t layer = 0;
  QLXMeshFactory* meshFactory = nullptr;
  QLXMatrix4x4 textureTransform;
  QLXMatrix4x4 wrapTransform;
  const QLXMatrix4x4* modelMatrix = nullptr;
  QLXRenderRecord* record = nullptr;
  QLXNode* view = nullptr;
  uint32_t lightCount = 0;
  QLXLight** lights = nullptr;
  float shininess = 1;
};

class QLXUVMapper : public virtual QLXUnknown {
 public:
  // Makes sure the mesh has the layer, then maps it when something changed; `out` is the mesh that holds it.
  virtual QLXRESULT Map(QLXMesh* mesh, QLXMesh** out, QLXUVMapSettings& settings,
                        std::unique_ptr<QLXMesh>* replacement);
  virtual bool NeedsRemap(const QLXUVMapSettings& settings, bool newMesh) = 0;
  virtual QLXRESULT Apply(QLXMesh& mesh, QLXUVMapSettings& settings) = 0;
};

// The light-map mappers take successive lights from here; the lit-texture shader starts it at 0 for each draw.
void qlxResetLightCursor();

class CQLXUVGenerator final : public QLXUnknown {
 public:
  // Maps every mesh of the group, each with its record from `records`.
  QLXRESULT Generate(QLXMeshGroup* group, QLXUVMapSettings* settings, std::vector<QLXRenderRecord>* records);
  // Maps one mesh; `replacement` receives a copy with more layers when the mesh had too few.
  QLXRESULT MapMesh(QLXMesh* mesh, std::unique_ptr<QLXMesh>* replacement, QLXUVMapSettings* settings);

 private:
  uint32_t mode_ = kUVNone;
  Ref<QLXUVMapper> mapper_;
};

class CQLXModifierUVGenerator final : public CQLXModifier {
 public:
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  uint32_t GetProjectionSource() const { return settings_.source; }
  uint32_t GetMappingMode() const { return settings_.mode; }
  uint32_t GetTextureLayer() const { return settings_.layer; }
  // The transform as it was given, rows first.
  std::array<float, 16> GetTextureTransform() const;
  void SetProjectionSource(uint32_t source);
  void SetMappingMode(uint32_t mode);
  void SetTextureLayer(uint32_t layer);
  void SetTextureTransform(const std::array<float, 16>& rowsFirst);
  bool dirty() const { return dirty_; }

 private:
  Ref<CQLXUVGenerator> generator_;
  QLXUVMapSettings settings_;
  bool dirty_ = true;
};

}  // namespace ruvi
