// Scan-converts a quadrilateral that a source rectangle is mapped onto. Each scanline gives a span of destination
// pixels and the source position of every one of them; sampling takes the nearest pixel.
//
//   for (bool more = rsm_Setup(walk, ...); more; more = rsm_NextScanline(walk))
//     if (rsm_Span(walk)) rsm_FetchSpan(walk, row, source);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/geometry/quad.h"
#include "graphics/pixmap/pixmap.h"

namespace ruvi {

// Source positions and steps are 16.16 fixed point.
inline constexpr int kFixedShift = 16;

// A stretch of a span along which the source position moves evenly.
struct SpanRun {
  int count = 0;
  int64_t u = 0, v = 0;
  int64_t stepU = 0, stepV = 0;
};

// Walks down one side of the quadrilateral, from vertex to vertex.
struct EdgeWalker {
  int direction = 1;
  int startVertex = 0;
  int targetVertex = 0;
  int rows = 0;
  int row = 0;  // How many of them lie behind.
};

struct ResampleContext {
  bool affine = false;  // A parallelogram, mapped in fixed point; otherwise the mapping is bilinear.
  GfxQuad quad{};
  GfxRect clip{};
  GfxRect sourceRect{};
  int bottomVertex = 0;
  EdgeWalker backwardEdge, forwardEdge;

  int scanline = 0;
  int spanStart = 0;
  int spanEnd = 0;
  std::vector<SpanRun> runs;

  int spanWidth() const { return spanEnd - spanStart; }
};

// Moves to the first scanline inside the clip; false when there is none.
bool rsm_Setup(ResampleContext& walk, const GfxQuad& quad, const GfxRect& clip, const GfxRect& sourceRect,
               bool forceAffine);
bool rsm_NextScanline(ResampleContext& walk);
// Works out the current span; false when it has no pixel.
bool rsm_Span(ResampleContext& walk);
// Reads the span's pixels as an unpacked row, from a pixmap whose top left lies at `origin` in the source. No sample
// leaves the source rectangle.
void rsm_FetchSpan(const ResampleContext& walk, void* out, const PixmapInfo& pixels, GfxPoint origin = {});

}  // namespace ruvi
