// Antialiased drawing into a surface, in pixels from its top left. Shapes become coverage, and coverage is composited
// here, so that every surface format draws alike.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/drawing/surface.h"

namespace ruvi {

// A solid colour or a cell that repeats from the surface's origin, as premultiplied 0xAARRGGBB.
struct Paint {
  static constexpr int kCellSize = 8;
  static constexpr uint32_t kOpaqueBlack = 0xFF000000;

  uint32_t color = kOpaqueBlack;
  std::shared_ptr<const std::vector<uint32_t>> cell;  // Row after row; replaces the colour.
  int cellWidth = kCellSize;
  int cellHeight = kCellSize;

  static Paint solid(uint32_t rgb) { return {kOpaqueBlack | rgb, nullptr}; }
};

enum class BlendMode { Normal, Difference };

enum class ShapeKind : int32_t { Rectangle = 0, RoundedRectangle = 1, Oval = 2, Line = 3 };

struct Shape {
  ShapeKind kind = ShapeKind::Rectangle;
  double left = 0, top = 0, right = 0, bottom = 0;  // A line runs from (left, top) to (right, bottom).
  double cornerRadius = 0;
};

struct DrawState {
  GfxRect clip;
  Paint fill;
  Paint stroke;
  double lineWidth = 1;
  double alpha = 1;
  BlendMode blendMode = BlendMode::Normal;
  // The pixel from which the cells of a paint repeat: a picture drawn apart at an offset keeps its cells where they
  // would lie in the picture it is laid on.
  GfxPoint cellOrigin;
};

class DrawContext {
 public:
  DrawContext() = default;
  explicit DrawContext(const Surface& surface);

  const Surface& surface() const { return surface_; }
  void setPalette(const SurfacePalette* palette) { surface_.palette = palette; }
  DrawState& state() { return state_; }
  const DrawState& state() const { return state_; }

  void saveState() { saved_.push_back(state_); }
  // False when no state was saved.
  bool restoreState();
  // False when nothing is left.
  bool clipToRect(const GfxRect& rect);

  void fillShape(const Shape& shape);
  // The line is centred on the shape's outline.
  void strokeShape(const Shape& shape);
  // Paints the fill through coverage whose top left lies at `origin`: how text is drawn.
  void fillCoverage(const CoverageView& coverage, GfxPoint origin);
  // Composites a part of an image over `target`, taking the nearest pixels.
  void drawImage(const Surface& image, const GfxRect& part, const GfxRect& target);

 private:
  void paintShape(const Shape& shape, const Paint& paint, double lineWidth);
  void paintCoverage(const CoverageView& coverage, GfxPoint origin, const Paint& paint);

  Surface surface_;
  DrawState state_;
  std::vector<DrawState> saved_;
};

}  // namespace ruvi
