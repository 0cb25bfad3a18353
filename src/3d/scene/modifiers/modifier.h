// A model's geometry comes from a chain of modifiers. The head is the model resource, which owns the model data that
// travels down the chain; every further modifier works in place on that same data. Two passes run over a chain: the
// update lets each modifier change the data, and in the render pass every modifier but the last hands on and the
// last one draws the data with the model's shaders.
#pragma once

#include <cstdint>
#include <optional>

#include "3d/base/shader.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

class QLXModelData;
class QLXModel;
class QLXModifierParam;
class QLXRenderLayer2;
class QLXLight;
class QLXViewLink;
struct QLXParticleSet;

class QLXModifier : virtual public QLXMarker {
 public:
  virtual QLXRESULT AppendModifier(QLXModifier* modifier) = 0;
  virtual Ref<QLXModifier> GetNextModifier() = 0;
  // Hands the new next modifier this one's input; null cuts the chain here.
  virtual void SetNextModifier(QLXModifier* modifier) = 0;
  // The symbol of the modifier's script kind, which the file loaders set.
  virtual uint32_t GetKind() = 0;
  virtual QLXRESULT SetKind(uint32_t kind) = 0;
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  virtual Ref<QLXModelData> GetInput() = 0;
  virtual void SetInput(QLXModelData* data) = 0;
  virtual QLXRESULT Update(QLXModel* model, QLXModifierParam* params) = 0;
  virtual QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                           QLXLight** lights, QLXViewLink* view) = 0;
  virtual QLXRESULT GetChainIndex(int32_t* out) = 0;
  virtual QLXRESULT SetChainIndex(int32_t index) = 0;
  virtual uint8_t GetFlag() = 0;
};

// What every modifier shares: the chain links, the input, and the drawing at the end of the chain. A concrete
// modifier does its own work in Update and Render and then calls these, which hand on to the next modifier or, at
// the end of the chain, finish the pass.
class CQLXModifier : public CQLXMarker, virtual public QLXModifier {
 public:
  QLXRESULT Mark() override;
  // Marks the resource for one of its models: the shaders of that model's shader list, not of every model's.
  QLXRESULT MarkForShaderList(uint32_t list);
  QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  QLXRESULT AppendModifier(QLXModifier* modifier) override;
  Ref<QLXModifier> GetNextModifier() override { return next_; }
  void SetNextModifier(QLXModifier* modifier) override;
  uint32_t GetKind() override { return kind_; }
  QLXRESULT SetKind(uint32_t kind) override;
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;
  Ref<QLXModelData> GetInput() override;
  void SetInput(QLXModelData* data) override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;
  QLXRESULT GetChainIndex(int32_t* out) override;
  QLXRESULT SetChainIndex(int32_t index) override;
  uint8_t GetFlag() override { return flag_; }
  // Gives the chain's geometry the shape in which it draws `model`, where the chain shares its geometry among models
  // that each change it as they are drawn, so that a ray meets that model as it shows, not as the last one drawn
  // left it. An update runs first; this hands on to the next modifier.
  virtual void ShapeFor(QLXModel* model, QLXModifierParam* params);

 protected:
  CQLXModifier();
  ~CQLXModifier() override;

  void setFlag(uint8_t flag) { flag_ = flag; }
  // Hand the modifier's own input on to the next modifier's update or draw or, at the end of the chain, finish
  // the pass here.
  QLXRESULT updateNext(QLXModel* model, QLXModifierParam* params);
  QLXRESULT renderNext(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                       QLXLight** lights, QLXViewLink* view);
  // The update of a modifier that does its work as it draws: adds to `changes` what its input says changed, and
  // hands the input on unchanged.
  QLXRESULT passInputOn(QLXModel* model, QLXModifierParam* params, uint32_t& changes);
  uint32_t& changeBits() { return changeBits_; }

 private:
  // The draws at the end of the chain.
  QLXRESULT drawParticles(QLXRenderLayer2* layer, QLXModel* model, const QLXParticleSet* particles, uint32_t lightCount,
                          QLXLight** lights, QLXViewLink* view);
  QLXRESULT drawMeshes(QLXRenderLayer2* layer, QLXModel* model, uint32_t lightCount, QLXLight** lights,
                       QLXViewLink* view, uint32_t winding, bool sortBlended);
  // Every shader that the input's shader lists name, or the one list `only`, as a marker.
  template <class Visit>
  QLXRESULT eachNamedShader(Visit&& visit, std::optional<uint32_t> only = std::nullopt);

  Ref<QLXModelData> input_;
  Ref<QLXModifier> next_;
  int32_t chainIndex_ = -1;
  Ref<QLXShaderData> shaderData_;
  uint32_t changeBits_ = 0;
  uint8_t flag_ = 0;
  uint32_t kind_ = 0;
  uint32_t wholeMark_ = 0;  // the mark with which every shader of every list was marked last
  // During a draw, what the shader data points at: the mesh being drawn, the slot it is named through and its place
  // in the group, its texture state and ink lines, and the model's world matrices.
  QLXMeshInterleaved* currentMesh_ = nullptr;
  QLXMeshInterleaved** currentMeshSlot_ = &currentMesh_;
  QLXMeshPlace currentPlace_;
  const QLXMeshPlace* currentPlacePtr_ = &currentPlace_;
  QLXTextureState* currentState_ = nullptr;
  const QLXInkLines* currentLines_ = nullptr;
  QLXMatrix4x4 world_;
  QLXMatrix4x4 previousWorld_;
  const QLXMatrix4x4* worldPtr_ = &world_;
  const QLXMatrix4x4* previousWorldPtr_ = &previousWorld_;
  const QLXParticleData* currentParticles_ = nullptr;
};

// Front-face windings of the render layer.
inline constexpr uint32_t kQlxClockwise = 0x900;
inline constexpr uint32_t kQlxCounterClockwise = 0x901;

}  // namespace ruvi
