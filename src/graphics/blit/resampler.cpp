/*
 * Maps a source rectangle onto a quadrilateral, one scanline at a time. rsm_Setup picks the
 * mapping and places two edge walkers at the top vertex, one going each way round, and
 * rsm_NextScanline moves both down a row. rsm_Span turns their crossings into a clipped span and a
 * list of runs, each a straight line through the source, and rsm_FetchSpan reads pixels along
 * those runs. Near-parallelograms use one fixed-point run per row, and other shapes a bilinear
 * mapping cut into short runs. Setup must have returned true before a span is asked for, and the
 * span must come before its fetch.
 */
#include "graphics/blit/resampler.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/pixel_formats.h"

namespace ruvi {
namespace {

constexpr int kVertexCount = 4;
constexpr double kCoordinateLimit = 32000;
// Applied to squared lengths, so a side of 100 matches an opposite side of about 97.5 to 102.5.
constexpr double kSideTolerance = 0.05;
constexpr int64_t kFixedOne = int64_t{1} << kFixedShift;
constexpr int64_t kFixedHalf = kFixedOne / 2;
// Beyond this width the rounding of a step would add up to something visible.
constexpr int kWidestSteppedSpan = 2999;
// The bilinear mapping is solved this often along a span, and interpolated in between.
constexpr int kChunkShift = 4;
constexpr int kChunkPixels = 1 << kChunkShift;
// Keeps a position off the source's exclusive end: with an end of 100 the limit is 99.9, which
// still falls in pixel 99.
constexpr double kSourceMargin = 0.1;

// std::clamp would let a NaN through, and converting that to an integer is undefined.
double limitCoordinate(double c) { return std::isnan(c) ? 0 : std::clamp(c, -kCoordinateLimit, kCoordinateLimit); }

int64_t fixedVertex(double c) { return static_cast<int64_t>((c + 0.5) * kFixedOne + 0.5); }
int64_t toFixed(double c) { return static_cast<int64_t>(c * kFixedOne); }

bool isNearlyParallelogram(const GfxQuad& q) {
  const auto squaredLength = [&q](int from) {
    const GfxPointD a = q[from];
    const GfxPointD b = q[(from + 1) % kVertexCount];
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
  };
  const auto alike = [](double a, double b) { return a >= b * (1 - kSideTolerance) && a <= b * (1 + kSideTolerance); };
  return alike(squaredLength(0), squaredLength(2)) && alike(squaredLength(1), squaredLength(3));
}

bool isRightCorner(int vertex) { return vertex == 1 || vertex == 2; }
bool isBottomCorner(int vertex) { return vertex == 2 || vertex == 3; }

// Ties the vertex order to the source: 0 is top left, 1 top right, 2 bottom right and 3 bottom
// left. Right and bottom are exclusive ends, so these corners lie just outside the last pixel.
GfxPoint sourceCorner(const ResampleContext& walk, int vertex) {
  const GfxRect& r = walk.sourceRect;
  return {isRightCorner(vertex) ? r.right : r.left, isBottomCorner(vertex) ? r.bottom : r.top};
}

// Rounds the height up, so 4.3 rows count as 5. The bilinear case drops a remainder below a
// hundredth of a row. An edge that is level or rises gives zero or less, which startEdge takes as
// a reason to skip it.
int rowsBetween(const ResampleContext& walk, int from, int to) {
  const double top = walk.quad[from].y;
  const double bottom = walk.quad[to].y;
  if (!walk.affine) return static_cast<int>(bottom - top + 0.99);
  return static_cast<int>((fixedVertex(bottom) - fixedVertex(top) + kFixedOne - 1) >> kFixedShift);
}

// Starts the first edge from `vertex` on that has any rows; false when the bottom comes first.
bool startEdge(const ResampleContext& walk, EdgeWalker& edge, int vertex) {
  for (; vertex != walk.bottomVertex; vertex = edge.targetVertex) {
    edge.startVertex = vertex;
    // Adding the vertex count keeps the remainder from going negative: backward from vertex 0
    // leads to 3.
    edge.targetVertex = (vertex + edge.direction + kVertexCount) % kVertexCount;
    edge.rows = rowsBetween(walk, vertex, edge.targetVertex);
    edge.row = 0;
    if (edge.rows > 0) return true;
  }
  // A completely flat shape ends up here at once, because its top and bottom are then the same
  // vertex.
  return false;
}

// When an edge runs out, the next one starts at the vertex where it ended. False means that the
// bottom vertex is reached.
bool stepEdge(const ResampleContext& walk, EdgeWalker& edge) {
  return ++edge.row < edge.rows || startEdge(walk, edge, edge.targetVertex);
}

// Divides a fixed-point distance into steps, so 64 source pixels over 128 steps give half of
// kFixedOne. A distance of zero gives exactly 0, which topOffset and centerOffset rely on to
// recognise a coordinate that stands still.
int64_t fixedStep(int64_t delta, int steps) {
  return static_cast<int64_t>((double(delta) + 0.5) / (double(steps) * kFixedOne + 0.5) * kFixedOne + 0.5);
}

// Where an edge of a parallelogram crosses the current scanline.
struct AffineCrossing {
  int x;
  int64_t u, v;
  int64_t stepU, stepV;  // From row to row.
  int64_t stepX;         // From row to row, in fixed point.
  int startVertex;
};

// Depends on edge.rows being above zero, which startEdge ensures. Position and source coordinates
// are worked out from the row number, not accumulated.
AffineCrossing affineCrossing(const ResampleContext& walk, const EdgeWalker& edge) {
  const int64_t x0 = fixedVertex(walk.quad[edge.startVertex].x) >> kFixedShift;
  const int64_t x1 = fixedVertex(walk.quad[edge.targetVertex].x) >> kFixedShift;
  const int64_t travel = (x1 - x0) * edge.row;
  // Rounds up for both signs, since integer division already cuts a negative quotient towards
  // zero. From 10 to 13 in 4 rows, row 1 is at 11; from 13 to 10 it is still at 13.
  const int64_t roundedUp = (travel > 0 ? travel + edge.rows - 1 : travel) / edge.rows;

  const GfxPoint from = sourceCorner(walk, edge.startVertex);
  const GfxPoint to = sourceCorner(walk, edge.targetVertex);
  const int64_t stepU = fixedStep((to.x - from.x) * kFixedOne, edge.rows);
  const int64_t stepV = fixedStep((to.y - from.y) * kFixedOne, edge.rows);
  return {static_cast<int>(x0 + roundedUp),
          from.x * kFixedOne + stepU * edge.row,
          from.y * kFixedOne + stepV * edge.row,
          stepU,
          stepV,
          (x1 - x0) * kFixedOne / edge.rows,
          edge.startVertex};
}

// From where an edge crosses the top of a row to where the row is first drawn, half a pixel along. A coordinate that
// stands still along the span, having started on the source's far side, must still come inside.
int64_t topOffset(int64_t spanStep, int64_t edgeStep, bool startedOnFarSide) {
  if (spanStep != 0 || !startedOnFarSide) return spanStep >> 1;
  // A far-side edge that moves can only move inwards, so half its step is enough. If it stands
  // still, half a pixel is taken off: 64 becomes 63.5, inside pixel 63.
  return edgeStep != 0 ? edgeStep >> 1 : -kFixedHalf;
}

// From there to the centre of the row's first pixel, half a pixel along and half a row down: the edge's own step, less
// what its sideways travel along the span accounts for. A coordinate that stands still both ways keeps the top's.
int64_t centerOffset(int64_t spanStep, const AffineCrossing& edge, int64_t edgeStep, bool startedOnFarSide) {
  if (spanStep == 0 && edgeStep == 0) return topOffset(spanStep, edgeStep, startedOnFarSide);
  // If the edge shifts one pixel right per row while u stays 0 along it, and u grows by one per
  // pixel, this gives (1 + 0 - 1) / 2 = 0: half a row down, the edge has itself reached the
  // pixel's centre.
  return (spanStep + edgeStep - (edge.stepX * spanStep >> kFixedShift)) >> 1;
}

// The span is half open. False means that no pixel of it lies in the clip.
bool cutSpan(ResampleContext& walk, int left, int right) {
  walk.spanStart = std::max(left, walk.clip.left);
  walk.spanEnd = std::min(right, walk.clip.right);
  return walk.spanStart < walk.spanEnd;
}

// Makes a single run for the row. False concerns this scanline alone, either because the clip
// leaves nothing or because the row's top falls outside the source; the walk can still go on to
// the next row.
bool affineSpan(ResampleContext& walk) {
  AffineCrossing left = affineCrossing(walk, walk.backwardEdge);
  AffineCrossing right = affineCrossing(walk, walk.forwardEdge);
  // Which walker is on the left depends on the quadrilateral's winding, and on mirroring, so the
  // crossings are put in order here. Source coordinates may then fall from left to right, giving
  // negative steps.
  if (right.x < left.x) std::swap(left, right);
  if (!cutSpan(walk, left.x, right.x)) return false;

  const int width = right.x - left.x;
  const auto clippedAway = [&, skipped = walk.spanStart - left.x](int64_t delta, int64_t step) {
    // Multiplying the rounded step by the skipped pixels also multiplies its error, so wide spans
    // take the exact share of the whole distance instead.
    return width > kWidestSteppedSpan ? delta * skipped / width : step * skipped;
  };
  SpanRun run{.count = walk.spanWidth()};
  run.stepU = fixedStep(right.u - left.u, width);
  run.stepV = fixedStep(right.v - left.v, width);
  // Whether the row is drawn is decided along its top.
  const bool farU = isRightCorner(left.startVertex);
  const bool farV = isBottomCorner(left.startVertex);
  // Moves the start to the clip's left edge before the half-pixel offsets are added, so clipping
  // does not shift the image.
  const int64_t u = left.u + clippedAway(right.u - left.u, run.stepU);
  const int64_t v = left.v + clippedAway(right.v - left.v, run.stepV);
  const int64_t topU = u + topOffset(run.stepU, left.stepU, farU);
  const int64_t topV = v + topOffset(run.stepV, left.stepV, farV);
  run.u = u + centerOffset(run.stepU, left, left.stepU, farU);
  run.v = v + centerOffset(run.stepV, left, left.stepV, farV);
  walk.runs.push_back(run);
  // Tests the first drawn pixel at the row's top, not at its centre. The run may still leave the
  // source further on, which fetchRuns handles by clamping.
  return topU >= 0 && topV >= 0 && topU < walk.sourceRect.right * kFixedOne &&
         topV < walk.sourceRect.bottom * kFixedOne;
}

// Where an edge of a general quadrilateral crosses the current scanline.
struct BilinearCrossing {
  double x;
  GfxPointD source;
};

// Unlike the affine crossing, x keeps its fraction, and bilinearSpan rounds it outwards.
BilinearCrossing bilinearCrossing(const ResampleContext& walk, const EdgeWalker& edge) {
  const auto along = [&edge](double from, double to) { return from + (to - from) * edge.row / edge.rows; };
  const GfxPoint from = sourceCorner(walk, edge.startVertex);
  const GfxPoint to = sourceCorner(walk, edge.targetVertex);
  return {along(walk.quad[edge.startVertex].x, walk.quad[edge.targetVertex].x),
          {along(from.x, to.x), along(from.y, to.y)}};
}

GfxPointD insideSource(const ResampleContext& walk, GfxPointD p, double lowest) {
  // A NaN fails the comparison and becomes the lowest value.
  const auto limit = [lowest](double c, int end) { return c > lowest ? std::min(c, end - kSourceMargin) : lowest; };
  return {limit(p.x, walk.sourceRect.right), limit(p.y, walk.sourceRect.bottom)};
}

// Solves the inverse mapping for one pixel of the scanline and scales the unit result to the
// source rectangle.
GfxPointD exactSource(const ResampleContext& walk, int x) {
  const GfxPointD unit = unitPointInQuad(walk.quad, {double(x), double(walk.scanline)});
  const GfxRect& r = walk.sourceRect;
  return insideSource(walk, {r.left + unit.x * r.width(), r.top + unit.y * r.height()}, kSourceMargin);
}

// The source position at the clip's left, as the chunks of the uncut span would have reached it.
GfxPointD clippedSource(const ResampleContext& walk, int spanLeft) {
  // With the span starting at 100 and the clip at 137, the pixel is 5 into the chunk from 132 to
  // 148, so the result lies 5/16 of the way between those two solutions.
  const int intoChunk = (walk.spanStart - spanLeft) % kChunkPixels;
  const GfxPointD from = exactSource(walk, walk.spanStart - intoChunk);
  const GfxPointD to = exactSource(walk, walk.spanStart - intoChunk + kChunkPixels);
  const double part = double(intoChunk) / kChunkPixels;
  return {std::lerp(from.x, to.x, part), std::lerp(from.y, to.y, part)};
}

// Splits the row into chunks of 16 pixels and a shorter remainder. Exact solutions are needed only
// at chunk ends, and the run counts add up to the span's width.
bool bilinearSpan(ResampleContext& walk) {
  BilinearCrossing left = bilinearCrossing(walk, walk.backwardEdge);
  BilinearCrossing right = bilinearCrossing(walk, walk.forwardEdge);
  if (right.x < left.x) std::swap(left, right);
  const auto spanLeft = static_cast<int>(left.x);
  const auto spanRight = static_cast<int>(std::ceil(right.x));
  if (!cutSpan(walk, spanLeft, spanRight)) return false;

  const GfxPointD start =
      spanLeft < walk.spanStart ? clippedSource(walk, spanLeft) : insideSource(walk, left.source, 0);
  int64_t u = toFixed(start.x);
  int64_t v = toFixed(start.y);
  int x = walk.spanStart;
  for (; walk.spanEnd - x >= kChunkPixels; x += kChunkPixels) {
    const GfxPointD end = exactSource(walk, x + kChunkPixels);
    // Measured from the u and v actually reached, not from the last exact solution, so runs join
    // without a jump and each chunk absorbs the rounding of the one before.
    const int64_t stepU = (toFixed(end.x) - u + kChunkPixels / 2) >> kChunkShift;
    const int64_t stepV = (toFixed(end.y) - v + kChunkPixels / 2) >> kChunkShift;
    walk.runs.push_back({kChunkPixels, u, v, stepU, stepV});
    u += stepU * kChunkPixels;
    v += stepV * kChunkPixels;
  }
  if (const int rest = walk.spanEnd - x; rest > 0) {
    // An unclipped span ends at the edge's own crossing, while a clipped one needs the mapping
    // solved at its last visible pixel.
    const GfxPointD end = spanRight == walk.spanEnd ? insideSource(walk, right.source, kSourceMargin)
                                                    : exactSource(walk, walk.spanEnd - 1);
    // The end belongs to the last pixel, so 5 pixels take 4 steps. A single pixel would otherwise
    // divide by zero.
    const int steps = std::max(rest - 1, 1);
    walk.runs.push_back({rest, u, v, (toFixed(end.x) - u) / steps, (toFixed(end.y) - v) / steps});
  }
  return true;
}

// Writes one Unit per span pixel. `origin` is the source coordinate of the pixmap's top left
// pixel, so the pixmap may hold just a part of the coordinate space.
template <int Depth, typename Unit>
void fetchRuns(const ResampleContext& walk, Unit* __restrict out, const PixmapInfo& pixels, GfxPoint origin) {
  const GfxRect& source = walk.sourceRect;
  const uint8_t* topRow = pixels.row(0);
  const ptrdiff_t stride = pixels.stride();
  const auto sample = [=](int64_t x, int64_t y) {
    const uint32_t pixel = loadRawPixel(topRow + (y - origin.y) * stride, static_cast<int>(x - origin.x), Depth);
    // The source has no alpha at this depth, so its pixels are made opaque.
    return static_cast<Unit>(Depth == 24 ? pixel | kAlphaBits : pixel);
  };
  const auto isInside = [&source](int64_t u, int64_t v) {
    const int64_t x = u >> kFixedShift;
    const int64_t y = v >> kFixedShift;
    return x >= source.left && x < source.right && y >= source.top && y < source.bottom;
  };
  const auto sampleClamped = [&](int64_t u, int64_t v) {
    return sample(std::clamp<int64_t>(u >> kFixedShift, source.left, source.right - 1),
                  std::clamp<int64_t>(v >> kFixedShift, source.top, source.bottom - 1));
  };

  // Each run is taken by value, so the trimming below leaves the walk unchanged.
  for (auto [count, u, v, stepU, stepV] : walk.runs) {
    // A run is straight, so once both of its ends are inside the source, all of it is.
    Unit* const next = out + count;
    // Trims the outside pixels at the front, giving them the nearest source pixel. A run that is
    // wholly outside is used up here.
    for (; count > 0 && !isInside(u, v); --count, u += stepU, v += stepV) *out++ = sampleClamped(u, v);
    // Trims from the back in the same way, while `out` stays at the first pixel still to be read.
    for (; count > 0 && !isInside(u + stepU * (count - 1), v + stepV * (count - 1)); --count) {
      out[count - 1] = sampleClamped(u + stepU * (count - 1), v + stepV * (count - 1));
    }
    // The remaining pixels need no bounds test.
    for (int i = 0; i < count; ++i, u += stepU, v += stepV) out[i] = sample(u >> kFixedShift, v >> kFixedShift);
    out = next;
  }
}

}  // namespace

// Puts the walk on the first scanline inside the clip. False means that there is nothing to draw,
// and the walk must not be used then.
bool rsm_Setup(ResampleContext& walk, const GfxQuad& quad, const GfxRect& clip, const GfxRect& sourceRect,
               bool forceAffine) {
  if (clip.empty() || sourceRect.empty()) return false;
  for (int i = 0; i < kVertexCount; ++i) walk.quad[i] = {limitCoordinate(quad[i].x), limitCoordinate(quad[i].y)};
  walk.affine = forceAffine || isNearlyParallelogram(walk.quad);
  walk.clip = clip;
  walk.sourceRect = sourceRect;

  const auto top = static_cast<int>(std::ranges::min_element(walk.quad, {}, &GfxPointD::y) - walk.quad.begin());
  walk.bottomVertex = static_cast<int>(std::ranges::max_element(walk.quad, {}, &GfxPointD::y) - walk.quad.begin());
  const double topY = walk.quad[top].y;
  // Each mapping rounds the top as its edges do: to the nearest row for the affine one, by
  // truncation for the bilinear one.
  walk.scanline = walk.affine ? static_cast<int>(fixedVertex(topY) >> kFixedShift) : static_cast<int>(topY);
  walk.backwardEdge.direction = -1;
  walk.forwardEdge.direction = 1;

  // Both walkers leave the same vertex in opposite directions. Rows above the clip are then
  // stepped through one by one, so each edge's row count stays in line with the scanline.
  bool more = startEdge(walk, walk.backwardEdge, top) && startEdge(walk, walk.forwardEdge, top);
  while (more && walk.scanline < clip.top) more = rsm_NextScanline(walk);
  return more && walk.scanline < clip.bottom;
}

// False ends the walk. The tests stop at the first failure, so the edges may no longer agree with
// the scanline, and a new walk needs rsm_Setup.
bool rsm_NextScanline(ResampleContext& walk) {
  return ++walk.scanline < walk.clip.bottom && stepEdge(walk, walk.backwardEdge) && stepEdge(walk, walk.forwardEdge);
}

// Reads the edges without moving them, so a repeated call gives the same span.
bool rsm_Span(ResampleContext& walk) {
  walk.runs.clear();
  return walk.affine ? affineSpan(walk) : bilinearSpan(walk);
}

// `out` must have room for spanEnd - spanStart units: bytes up to depth 8, with packed indices
// spread to one per byte, 16-bit units at depth 16 and 32-bit units above. The walk is not
// changed, so one span can be fetched from several pixmaps.
void rsm_FetchSpan(const ResampleContext& walk, void* out, const PixmapInfo& pixels, GfxPoint origin) {
  switch (pixels.depth) {
    case 1: return fetchRuns<1>(walk, static_cast<uint8_t*>(out), pixels, origin);
    case 2: return fetchRuns<2>(walk, static_cast<uint8_t*>(out), pixels, origin);
    case 4: return fetchRuns<4>(walk, static_cast<uint8_t*>(out), pixels, origin);
    case 8: return fetchRuns<8>(walk, static_cast<uint8_t*>(out), pixels, origin);
    case 16: return fetchRuns<16>(walk, static_cast<uint16_t*>(out), pixels, origin);
    case 24: return fetchRuns<24>(walk, static_cast<uint32_t*>(out), pixels, origin);
    default: return fetchRuns<32>(walk, static_cast<uint32_t*>(out), pixels, origin);
  }
}

}  // namespace ruvi
