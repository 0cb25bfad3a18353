// The skeleton's debug display: bones, labels, joint rings, the ground grid, axes, skin weights and normals, as
// the bones manager's display switches choose, sent to a display sink of a few immediate drawing operations.
// QLXRenderLayerSkeletonDisplay is the sink over the abstract render layer: it draws the lines and keeps the point
// size; the layer has no points or text, so those are dropped there.
#pragma once

#include <array>
#include <cstdint>

#include "3d/base/vector.h"

namespace ruvi {

class QLXRenderLayer2;

class QLXSkeletonDisplay {
 public:
  enum LineMode : uint32_t { kStrip = 0, kPairs = 1 };
  using Color = std::array<float, 3>;

  virtual ~QLXSkeletonDisplay() = default;
  virtual void SetPointSize(float size) = 0;
  virtual void DrawPoints(const QLXVector3* positions, uint32_t count, const Color& color) = 0;
  virtual void DrawLines(const QLXVector3* positions, uint32_t count, LineMode mode, const Color& color) = 0;
  virtual void DrawShadedLines(const QLXVector3* positions, const QLXVector3* normals, uint32_t count, LineMode mode,
                               const Color& color) = 0;
  virtual void DrawText(const QLXVector3& position, const char* text, const Color& color) = 0;
};

class QLXRenderLayerSkeletonDisplay final : public QLXSkeletonDisplay {
 public:
  explicit QLXRenderLayerSkeletonDisplay(QLXRenderLayer2* layer) : layer_(layer) {}

  void SetPointSize(float size) override { pointSize_ = size; }
  void DrawPoints(const QLXVector3*, uint32_t, const Color&) override {}
  void DrawLines(const QLXVector3* positions, uint32_t count, LineMode mode, const Color& color) override;
  void DrawShadedLines(const QLXVector3* positions, const QLXVector3*, uint32_t count, LineMode mode,
                       const Color& color) override {
    DrawLines(positions, count, mode, color);
  }
  void DrawText(const QLXVector3&, const char*, const Color&) override {}
  float pointSize() const { return pointSize_; }

 private:
  QLXRenderLayer2* layer_;
  float pointSize_ = 1;
};

}  // namespace ruvi
