// The modifier behind a model resource of extruded text: it takes a glyph string command by command, keeps the
// extrusion parameters, and builds the glyph meshes again whenever something changed, publishing them as its
// model data at the head of the chain.
#pragma once

#include <cstdint>

#include "3d/geometry/text/glyph_generator.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

namespace qlx {
inline constexpr QLXRESULT kStringUnderWay = kDefaultEntry;  // the curve resolution waits for the string's end
}

class CQLXModifier3DGlyphGen final : public CQLXModifier {
 public:
  CQLXModifier3DGlyphGen();

  Ref<QLXModelData> GetInput() override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  // Each setter stores its value and marks the modifier for a rebuild.
  void SetTessellatorState(bool on) { set(params_.tessellatorState, on); }
  bool GetTessellatorState() const { return params_.tessellatorState; }
  void SetTessellatorNormalGeneration(bool on) { set(params_.capParams.normalGeneration, on); }
  bool GetTessellatorNormalGeneration() const { return params_.capParams.normalGeneration; }
  void SetExtruderState(bool on) { set(params_.extruderState, on); }
  bool GetExtruderState() const { return params_.extruderState; }
  void SetTunnelDepth(float depth) { set(params_.extrudeParams.tunnelDepth, depth); }
  float GetTunnelDepth() const { return params_.extrudeParams.tunnelDepth; }
  void SetTunnelSteps(uint32_t steps) { set(params_.extrudeParams.tunnelSteps, steps); }
  uint32_t GetTunnelSteps() const { return params_.extrudeParams.tunnelSteps; }
  void SetExtruderNormalGeneration(bool on) { set(params_.extrudeParams.normalGeneration, on); }
  bool GetExtruderNormalGeneration() const { return params_.extrudeParams.normalGeneration; }
  void SetBevelDepth(float depth) { set(params_.extrudeParams.bevelDepth, depth); }
  float GetBevelDepth() const { return params_.extrudeParams.bevelDepth; }
  void SetBevelState(bool on) { set(params_.extrudeParams.bevel, on); }
  bool GetBevelState() const { return params_.extrudeParams.bevel; }
  void SetBevelType(uint32_t type) { set(params_.extrudeParams.bevelType, type); }
  uint32_t GetBevelType() const { return params_.extrudeParams.bevelType; }
  void SetCombinerState(bool on) { set(params_.combinerState, on); }
  bool GetCombinerState() const { return params_.combinerState; }
  void SetFrontFaceShowing(bool on) { set(params_.frontFaceShowing, on); }
  bool GetFrontFaceShowing() const { return params_.frontFaceShowing; }
  void SetFrontFaceDirection(uint32_t direction) { set(params_.frontFaceDirection, direction); }
  uint32_t GetFrontFaceDirection() const { return params_.frontFaceDirection; }
  void SetBackFaceShowing(bool on) { set(params_.backFaceShowing, on); }
  bool GetBackFaceShowing() const { return params_.backFaceShowing; }
  void SetBackFaceDirection(uint32_t direction) { set(params_.backFaceDirection, direction); }
  uint32_t GetBackFaceDirection() const { return params_.backFaceDirection; }
  void SetBevelFace(uint32_t faces) { set(params_.extrudeParams.bevelFace, faces); }
  uint32_t GetBevelFace() const { return params_.extrudeParams.bevelFace; }
  // Clamped to 1 to 10; the string is flattened again at once. Refused while a string is being given.
  QLXRESULT SetSmoothness(uint32_t steps);
  uint32_t GetSmoothness() const { return params_.smoothness; }

  // Pen and string commands, forwarded to the glyph generator; a curve takes the modifier's smoothness.
  QLXRESULT StartPath();
  QLXRESULT LineTo(double x, double y);
  QLXRESULT MoveTo(double x, double y, bool flag);
  QLXRESULT CurveTo(const QLXCurve& curve);
  QLXRESULT EndPath();
  QLXRESULT StartGlyphString();
  QLXRESULT StartGlyph();
  QLXRESULT EndGlyph(double advanceX, double advanceY);
  QLXRESULT EndGlyphString();
  // The open glyph's bounds in x and y, and 0 to the tunnel depth in z.
  QLXRESULT GetBounds(QLXPoint3d* low, QLXPoint3d* high) const;
  QLXRESULT GetMeshGlyph(uint32_t slot, int32_t* out) const { return generator_->GetMeshGlyph(slot, out); }
  QLXRESULT GetCommandList(Ref<CQLXGlyphCommandList>* out) const;
  QLXRESULT SetCommandList(CQLXGlyphCommandList* list);

  bool dirty() const { return dirty_; }

 private:
  template <class T, class U>
  void set(T& field, U value) {
    field = T(value);
    dirty_ = true;
  }
  void ensureInput();
  QLXRESULT rebuild();
  QLXRESULT command(QLXRESULT result) {
    dirty_ = true;
    return result;
  }

  Ref<CQLX3DGlyphGenerator> generator_;
  SQLXGlyphGenParams params_;
  bool dirty_ = true;
  bool buildingString_ = false;
};

}  // namespace ruvi
