// `CQLXShaderInker` draws ink over a model: the silhouette, crease and boundary lines that the inker modifier
// finds at every draw and hands over in the shader data's ink lines. It normally follows the shader that paints
// the surfaces, and can push its lines towards the viewer so that the surface they lie on does not hide them.
#pragma once

#include <array>
#include <cstdint>

#include "3d/render/shaders/shader_base.h"

namespace ruvi {

class QLXSceneGraph;

class QLXShaderInker : public virtual QLXShader {
 public:
  virtual QLXRESULT SetAntiAlias(bool on) = 0;
  virtual QLXRESULT SetSilhouettes(bool on) = 0;
  virtual QLXRESULT SetCreases(bool on) = 0;
  virtual QLXRESULT SetBoundary(bool on) = 0;
  virtual QLXRESULT SetUseLineOffset(bool on) = 0;
  // Red, green, blue and alpha.
  virtual QLXRESULT SetLineColor(const std::array<float, 4>* color) = 0;
  // -100 to 100, kept as a hundred-thousandth of that.
  virtual QLXRESULT SetLineOffset(float offset) = 0;
  // -1000 to 1000, kept for files and scripts; the draw does not read it.
  virtual QLXRESULT SetOffsetValue(float value) = 0;
  // More than 0 and at most 12.
  virtual QLXRESULT SetLineSize(float size) = 0;
  virtual QLXRESULT GetAntiAlias(bool* out) = 0;
  virtual QLXRESULT GetSilhouettes(bool* out) = 0;
  virtual QLXRESULT GetCreases(bool* out) = 0;
  virtual QLXRESULT GetBoundary(bool* out) = 0;
  virtual QLXRESULT GetUseLineOffset(bool* out) = 0;
  virtual QLXRESULT GetLineColor(std::array<float, 4>* out) = 0;
  virtual QLXRESULT GetLineOffset(float* out) = 0;
  virtual QLXRESULT GetOffsetValue(float* out) = 0;
  virtual QLXRESULT GetLineSize(float* out) = 0;
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
};

class CQLXShaderInker final : public QLXShaderInker, public CQLXShader {
 public:
  // The line set of each kind in a draw's ink lines.
  static constexpr uint32_t kSilhouetteSet = 0, kCreaseSet = 1, kBoundarySet = 2;

  CQLXShaderInker() : CQLXShader(false) {}

  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) override;

  QLXRESULT SetAntiAlias(bool on) override { return set(antiAlias_, on); }
  QLXRESULT SetSilhouettes(bool on) override { return set(silhouettes_, on); }
  QLXRESULT SetCreases(bool on) override { return set(creases_, on); }
  QLXRESULT SetBoundary(bool on) override { return set(boundary_, on); }
  QLXRESULT SetUseLineOffset(bool on) override { return set(useLineOffset_, on); }
  QLXRESULT SetLineColor(const std::array<float, 4>* color) override;
  QLXRESULT SetLineOffset(float offset) override;
  QLXRESULT SetOffsetValue(float value) override;
  QLXRESULT SetLineSize(float size) override;
  QLXRESULT GetAntiAlias(bool* out) override { return get(antiAlias_, out); }
  QLXRESULT GetSilhouettes(bool* out) override { return get(silhouettes_, out); }
  QLXRESULT GetCreases(bool* out) override { return get(creases_, out); }
  QLXRESULT GetBoundary(bool* out) override { return get(boundary_, out); }
  QLXRESULT GetUseLineOffset(bool* out) override { return get(useLineOffset_, out); }
  QLXRESULT GetLineColor(std::array<float, 4>* out) override { return get(lineColor_, out); }
  QLXRESULT GetLineOffset(float* out) override;
  QLXRESULT GetOffsetValue(float* out) override { return get(offsetValue_, out); }
  QLXRESULT GetLineSize(float* out) override { return get(lineSize_, out); }
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;

  // Moves a copy's vertices to where the layer projects them, pushed in depth by the line offset, and has the
  // layer draw what it is given next as it stands.
  QLXRESULT PushTowardViewer(QLXRenderLayer2* layer, QLXMeshInterleaved& copy);

 private:
  template <class T>
  static QLXRESULT set(T& field, T value) {
    field = value;
    return qlx::kOk;
  }
  template <class T>
  static QLXRESULT get(const T& field, T* out) {
    if (!out) return qlx::kNullPointer;
    *out = field;
    return qlx::kOk;
  }
  // Draws the enabled line sets of one draw; the running result after it.
  QLXRESULT drawLines(QLXRenderLayer2* layer, QLXMeshInterleaved* mesh, const QLXInkLines* lines, QLXRESULT running);

  bool antiAlias_ = true;
  bool silhouettes_ = true;
  bool creases_ = true;
  bool boundary_ = true;
  bool useLineOffset_ = false;
  float lineOffset_ = -0.00002f;
  float offsetValue_ = 0.0f;
  float lineSize_ = 1.0f;
  std::array<float, 4> lineColor_{0, 0, 0, 1};
};

}  // namespace ruvi
