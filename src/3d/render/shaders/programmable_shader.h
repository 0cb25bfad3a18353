// `CQLXShaderProgrammable` draws meshes through a material effect of the scene's material-effect palette: the
// effect's profile for the render layer offers techniques, tried in order until one draws, each a list of passes
// that load GPU programs and set their constants around every draw. Textures, texture modes and transparency come
// from its source shader, the standard shader before it in the chain; the shader makes the coordinates of those
// modes itself, with generators of its own, and brings the source's alpha layers up to date as it draws. The whole
// draw needs a render layer that runs GPU programs: on any other layer the shader draws nothing, not even its next
// shader.
#pragma once

#include <vector>

#include "3d/render/effects/material_effect.h"
#include "3d/render/shaders/layer_coordinates.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/shader_base.h"
#include "3d/scene/lights/light.h"

namespace ruvi {

class QLXShaderProgrammable : public virtual QLXShader {
 public:
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  virtual uint32_t GetMaterialId() = 0;
  virtual void SetMaterialId(uint32_t id) = 0;
  // The entry of the material-effect palette that the shader draws with.
  virtual uint32_t GetMaterialEffectId() = 0;
  virtual void SetMaterialEffectId(uint32_t id) = 0;
  // Not counted: the source shader is the one before this in the chain, which holds this one.
  virtual QLXRESULT GetSourceShader(QLXShaderLitTexture** out) = 0;
  virtual QLXRESULT SetSourceShader(QLXShaderLitTexture* source) = 0;
  // The lights an effect may use: none of the exclusion list, and only those of the inclusion list unless it is
  // empty. A light taken out of its world leaves both lists.
  virtual QLXRESULT GetLightInclusionList(std::vector<QLXLight*>* out) = 0;
  virtual QLXRESULT SetLightInclusionList(QLXLight* const* lights, uint32_t count) = 0;
  virtual QLXRESULT GetLightExclusionList(std::vector<QLXLight*>* out) = 0;
  virtual QLXRESULT SetLightExclusionList(QLXLight* const* lights, uint32_t count) = 0;
  virtual bool IsLightIncluded(QLXLight* light) = 0;
};

class CQLXShaderProgrammable final : public QLXShaderProgrammable, public CQLXShader {
 public:
  CQLXShaderProgrammable() = default;

  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;
  uint32_t GetMaterialId() override { return materialId_; }
  void SetMaterialId(uint32_t id) override { materialId_ = id; }
  uint32_t GetMaterialEffectId() override { return effectId_; }
  void SetMaterialEffectId(uint32_t id) override { effectId_ = id; }
  QLXRESULT GetSourceShader(QLXShaderLitTexture** out) override;
  QLXRESULT SetSourceShader(QLXShaderLitTexture* source) override;
  QLXRESULT GetLightInclusionList(std::vector<QLXLight*>* out) override { return lightsOf(included_, out); }
  QLXRESULT SetLightInclusionList(QLXLight* const* lights, uint32_t count) override {
    return setLights(included_, lights, count);
  }
  QLXRESULT GetLightExclusionList(std::vector<QLXLight*>* out) override { return lightsOf(excluded_, out); }
  QLXRESULT SetLightExclusionList(QLXLight* const* lights, uint32_t count) override {
    return setLights(excluded_, lights, count);
  }
  bool IsLightIncluded(QLXLight* light) override;

  // The mapping records make their meshes through the world's mesh factory.
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  // The material is marked with the shader; the effect is not.
  QLXRESULT Mark() override;
  QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  bool IsTransparent() override;
  void SetAlphaSort(bool sort) override;
  bool GetAlphaSort() override;
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) override;

 private:
  using LightList = std::vector<Ref<QLXLight>>;
  static QLXRESULT lightsOf(LightList& list, std::vector<QLXLight*>* out);
  static QLXRESULT setLights(LightList& list, QLXLight* const* lights, uint32_t count);
  Ref<QLXMaterialResource> material();
  // The coordinates of the source shader's textured layers, by its texture modes, into every draw; and which of its
  // enabled layers have textures with alpha, for its transparency.
  void generateCoordinates(uint32_t lightCount, QLXLight** lights, QLXView* view);
  void markAlphaLayers();
  // Each technique of the effect's profile in turn until one has drawn every draw of the shader data.
  QLXRESULT drawWithEffect(QLXMaterialEffect& effect, QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights,
                           QLXView* view, bool& drawn);

  uint32_t materialId_ = 0;
  uint32_t effectId_ = 0;
  QLXShaderLitTexture* source_ = nullptr;
  Ref<QLXMaterialEffect> currentEffect_;
  QLXLayerCoordinates coordinates_;
  LightList included_;
  LightList excluded_;
};

}  // namespace ruvi
