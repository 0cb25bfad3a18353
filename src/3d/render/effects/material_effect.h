// Material effects: how a model is drawn with GPU programs instead of the fixed-function pipeline. A pass binds one
// set of GPU programs as a program set of the render layer and calls back into its owner around each draw; a
// technique is an ordered list of passes; a profile is a list of alternative techniques for one kind of render
// layer. A material effect keeps up to three profiles, a fallback shader that draws when no technique does, and a
// table of named, typed properties. This player's render layer makes no program sets, so no effect draws here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "3d/base/render_layer.h"
#include "3d/base/shader.h"
#include "3d/render/programs/gpu_program.h"
#include "3d/render/programs/typed_value.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

class QLXLight;
class QLXMaterialPass;
class QLXMaterialTechnique;
class QLXView;

// What a technique's owner is told when the technique begins and ends.
struct QLXTechniqueContext {
  QLXRenderLayer2* layer = nullptr;
  QLXMaterialTechnique* technique = nullptr;
  QLXShader* shader = nullptr;
  uint32_t lightCount = 0;
  QLXLight** lights = nullptr;
  QLXView* view = nullptr;
};

// What a pass's owner is told around each draw: the pass's place in its technique and the draw's place in the
// shader data.
struct QLXPassContext {
  QLXRenderLayer2* layer = nullptr;
  QLXMaterialPass* pass = nullptr;
  uint32_t passIndex = 0;
  QLXShader* shader = nullptr;
  uint32_t drawIndex = 0;
  uint32_t lightCount = 0;
  QLXLight** lights = nullptr;
  QLXView* view = nullptr;
};

class QLXRenderTechniqueCallback : public virtual QLXUnknown {
 public:
  virtual QLXRESULT BeginTechnique(const QLXTechniqueContext& context) = 0;
  virtual QLXRESULT EndTechnique(const QLXTechniqueContext& context) = 0;
};

class QLXRenderPassCallback : public virtual QLXUnknown {
 public:
  virtual QLXRESULT BeginPass(const QLXPassContext& context) = 0;
  virtual QLXRESULT RenderPass(const QLXPassContext& context) = 0;
  virtual QLXRESULT EndPass(const QLXPassContext& context) = 0;
};

class QLXMaterialPass : public virtual QLXUnknown {
 public:
  virtual bool NeedsUpload(QLXRenderLayer2* layer) = 0;
  // Loads the programs when needed and makes their program set current.
  virtual QLXRESULT Apply(QLXRenderLayer2* layer) = 0;
  virtual QLXRESULT Unbind(QLXRenderLayer2* layer) = 0;
  virtual QLXRESULT SetPrograms(QLXShaderProgramData* const* programs, uint32_t count) = 0;
  // The first program of the stage; kNoSuchService when none is of it.
  virtual QLXRESULT FindProgram(uint32_t stage, Ref<QLXShaderProgramData>* out) = 0;
  virtual QLXRESULT GetCallback(QLXRenderPassCallback** out) = 0;
  // Not counted: the owner outlives its passes. Null keeps the callback there was.
  virtual QLXRESULT SetCallback(QLXRenderPassCallback* callback) = 0;
  virtual QLXRESULT BeginPass(const QLXPassContext& context) = 0;
  virtual QLXRESULT RenderPass(const QLXPassContext& context) = 0;
  virtual QLXRESULT EndPass(const QLXPassContext& context) = 0;
};

class CQLXMaterialPass final : public QLXMaterialPass {
 public:
  ~CQLXMaterialPass() override;
  bool NeedsUpload(QLXRenderLayer2* layer) override;
  QLXRESULT Apply(QLXRenderLayer2* layer) override;
  QLXRESULT Unbind(QLXRenderLayer2* layer) override;
  QLXRESULT SetPrograms(QLXShaderProgramData* const* programs, uint32_t count) override;
  QLXRESULT FindProgram(uint32_t stage, Ref<QLXShaderProgramData>* out) override;
  QLXRESULT GetCallback(QLXRenderPassCallback** out) override;
  QLXRESULT SetCallback(QLXRenderPassCallback* callback) override;
  QLXRESULT BeginPass(const QLXPassContext& context) override;
  QLXRESULT RenderPass(const QLXPassContext& context) override;
  QLXRESULT EndPass(const QLXPassContext& context) override;

  uint32_t programSetId() const { return programSetId_; }

 private:
  uint32_t programSetId_ = 0;
  bool changed_ = false;
  std::vector<Ref<QLXShaderProgramData>> programs_;
  QLXRenderPassCallback* callback_ = nullptr;
};

class QLXMaterialTechnique : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetPassCount(uint32_t* out) = 0;
  // Releases the passes from n up; new places are empty.
  virtual QLXRESULT SetPassCount(uint32_t n) = 0;
  virtual QLXRESULT GetPass(uint32_t index, Ref<QLXMaterialPass>* out) = 0;
  virtual QLXRESULT SetPass(uint32_t index, QLXMaterialPass* pass) = 0;
  virtual QLXRESULT GetCallback(QLXRenderTechniqueCallback** out) = 0;
  virtual QLXRESULT SetCallback(QLXRenderTechniqueCallback* callback) = 0;
  virtual QLXRESULT BeginTechnique(const QLXTechniqueContext& context) = 0;
  virtual QLXRESULT EndTechnique(const QLXTechniqueContext& context) = 0;
};

class CQLXMaterialTechnique final : public QLXMaterialTechnique {
 public:
  QLXRESULT GetPassCount(uint32_t* out) override;
  QLXRESULT SetPassCount(uint32_t n) override;
  QLXRESULT GetPass(uint32_t index, Ref<QLXMaterialPass>* out) override;
  QLXRESULT SetPass(uint32_t index, QLXMaterialPass* pass) override;
  QLXRESULT GetCallback(QLXRenderTechniqueCallback** out) override;
  QLXRESULT SetCallback(QLXRenderTechniqueCallback* callback) override;
  QLXRESULT BeginTechnique(const QLXTechniqueContext& context) override;
  QLXRESULT EndTechnique(const QLXTechniqueContext& context) override;

 private:
  std::vector<Ref<QLXMaterialPass>> passes_;
  QLXRenderTechniqueCallback* callback_ = nullptr;
};

class QLXMaterialEffectProfile : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetTechniqueCount(uint32_t* out) = 0;
  virtual QLXRESULT SetTechniqueCount(uint32_t n) = 0;
  virtual uint32_t GetProfileKind() = 0;
  virtual QLXRESULT GetTechnique(uint32_t index, Ref<QLXMaterialTechnique>* out) = 0;
  virtual QLXRESULT SetTechnique(uint32_t index, QLXMaterialTechnique* technique) = 0;
};

class CQLXMaterialEffectProfile final : public QLXMaterialEffectProfile {
 public:
  QLXRESULT GetTechniqueCount(uint32_t* out) override;
  QLXRESULT SetTechniqueCount(uint32_t n) override;
  uint32_t GetProfileKind() override { return 3; }
  QLXRESULT GetTechnique(uint32_t index, Ref<QLXMaterialTechnique>* out) override;
  QLXRESULT SetTechnique(uint32_t index, QLXMaterialTechnique* technique) override;

 private:
  std::vector<Ref<QLXMaterialTechnique>> techniques_;
};

class QLXMaterialEffect : public virtual QLXMarker {
 public:
  virtual uint32_t GetProfileCount() = 0;
  // The profile for the kind of render layer: 1 for this player's layers.
  virtual QLXRESULT GetProfileForRenderLayer(QLXRenderLayer2* layer, Ref<QLXMaterialEffectProfile>* out) = 0;
  virtual QLXRESULT GetProfile(uint32_t index, Ref<QLXMaterialEffectProfile>* out) = 0;
  // Places 0 to 2; the list grows with empty places up to the index.
  virtual QLXRESULT SetProfile(uint32_t index, QLXMaterialEffectProfile* profile) = 0;
  virtual QLXRESULT GetFallbackShader(Ref<QLXShader>* out) = 0;
  virtual QLXRESULT SetFallbackShader(QLXShader* shader) = 0;
  // kNotFound for a name never set; the data stays valid until the name is set again.
  virtual QLXRESULT GetProperty(std::string_view name, int32_t* type, const void** data) = 0;
  // Replaces any value of the name; a refused type answers kNotSupported and leaves the name without a value.
  virtual QLXRESULT SetProperty(std::string_view name, uint32_t key, int32_t type, const void* data) = 0;
  // At most *count names, in the order they were first set; *count becomes the number written.
  virtual QLXRESULT GetPropertyNames(std::string* names, uint32_t* count) = 0;
};

// The base of the concrete effects, which answer the technique and pass callbacks themselves.
class CQLXMaterialEffect : public QLXMaterialEffect, public CQLXMarker {
 public:
  uint32_t GetProfileCount() override { return static_cast<uint32_t>(profiles_.size()); }
  QLXRESULT GetProfileForRenderLayer(QLXRenderLayer2* layer, Ref<QLXMaterialEffectProfile>* out) override;
  QLXRESULT GetProfile(uint32_t index, Ref<QLXMaterialEffectProfile>* out) override;
  QLXRESULT SetProfile(uint32_t index, QLXMaterialEffectProfile* profile) override;
  QLXRESULT GetFallbackShader(Ref<QLXShader>* out) override;
  QLXRESULT SetFallbackShader(QLXShader* shader) override;
  QLXRESULT GetProperty(std::string_view name, int32_t* type, const void** data) override;
  QLXRESULT SetProperty(std::string_view name, uint32_t key, int32_t type, const void* data) override;
  QLXRESULT GetPropertyNames(std::string* names, uint32_t* count) override;

  // A float property, or the fallback when none is stored; an integer is converted.
  float floatProperty(std::string_view name, float fallback);
  bool hasProperty(std::string_view name);

 protected:
  CQLXMaterialEffect() = default;
  ~CQLXMaterialEffect() override;

  // Two profiles of one technique of one pass over the vertex and pixel programs, with this effect's callbacks.
  QLXRESULT buildSinglePassProfiles(QLXShaderProgramData* vertex, QLXShaderProgramData* pixel,
                                    QLXRenderTechniqueCallback* techniqueCallback, QLXRenderPassCallback* passCallback);

 private:
  std::vector<Ref<QLXMaterialEffectProfile>> profiles_;
  Ref<QLXShader> fallback_;
  QLXTypedStore properties_;
};

}  // namespace ruvi
