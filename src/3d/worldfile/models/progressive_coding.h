// What the encoder and the decoder of a progressive mesh's resolution stream must compute alike, bit for bit: the
// contexts of every field, the quantisation steps a quality factor gives, and the values a quantised difference
// reconstructs. The encoder writes each reconstructed value back into its mesh, so both sides predict the next
// values from the same numbers.
#pragma once

#include <cmath>
#include <cstdint>

#include "3d/base/vector.h"

namespace ruvi::pmesh {

// Contexts of the resolution stream; a static context of R symbols is kStatic + R.
inline constexpr uint32_t kStatic = 1024;
inline constexpr uint32_t kNewVertices = 1, kNewFaces = 2, kFaceUpdates = 3, kTouched = 4;
inline constexpr uint32_t kPositionFace = 5, kPositionCorner = 6, kPositionSigns = 7, kPositionMagnitude = 8;
inline constexpr uint32_t kNormalFace = 9, kNormalCorner = 10, kNormalSigns = 11, kNormalPolar = 12;
inline constexpr uint32_t kTexCorner = 14, kTexFace = 15, kTexSigns = 16, kTexMagnitude = 17;
inline constexpr uint32_t kWeightCount = 18, kWeightBone = 19, kWeightValue = 20;
inline constexpr uint32_t kUpdateFace = 21, kUpdateCorner = 22, kUpdateVertex = 23, kUpdatePrevious = 24;
inline constexpr uint32_t kCornerKind = 25, kCornerNew = 26, kCornerFace = 27, kCornerOffset = 28;
// The adjacency of a new face, when the resource carries it: the face across a corner is reached by walking from
// a corner of a touched face (kinds 0 to 2), named absolutely (4), counted from this face (5) or from touched face
// k - 6 (k of 6 and more).
inline constexpr uint32_t kAdjacencyFlags = 29, kAdjacencyCorner = 30, kAdjacencyKind = 31, kAdjacencyMesh = 32,
                          kAdjacencyAhead = 33, kAdjacencyWalkFace = 34, kAdjacencyWalkSteps = 35,
                          kAdjacencyFromTouched = 36;
inline constexpr uint8_t kAdjacencyOwnFace = 5;
// Sync-table increments and the neighbour-link records share the first contexts of their own blocks.
inline constexpr uint32_t kSyncIncrement = 1;
inline constexpr uint32_t kLinkCount = 1, kLinkFirstMesh = 2, kLinkFirstCorner = 3, kLinkSecondMesh = 4,
                          kLinkSecondCorner = 5;

// A prediction from no face at all: the origin, (0, 0, 1) or the middle of the texture.
inline constexpr uint8_t kNoFace = 4;
// A face update's previous vertex that is none of the face's corners, and a corner written as a plain index.
inline constexpr uint8_t kPlainPrevious = 3;
inline constexpr uint8_t kCornerPlain = 0, kCornerNewVertex = 1, kCornerFromFace = 2;

// Stream blocks hold at most this many steps each, the last figure for every later block.
inline constexpr uint32_t kStepsPerBlock[] = {255, 255, 511, 1023, 2047};
// The decoder's share of a stream in one call, so that a large mesh does not stall a frame.
inline constexpr uint32_t kStepsPerDecode = 64;

struct Steps {
  float position = 1, texture = 1, normal = 1, angle = 1, weight = 1;
};

// Steps for a quality factor of 0 to 1000 and a bounding radius.
inline Steps stepsFor(uint32_t quality, float radius) {
  Steps steps;
  if (quality >= 1000) {
    steps.position = radius / 262144.0f;
    steps.texture = steps.normal = steps.weight = 1.0f / 16384.0f;
    steps.angle = 1.0f / 512.0f;
    return steps;
  }
  const auto a = static_cast<float>(std::pow(1.0041759124430045, double(quality) + 997.0));
  const auto b = static_cast<float>(std::pow(1.002229451489052, double(quality) + 1741.0));
  steps.position = radius / a;
  steps.texture = steps.normal = steps.weight = 1.0f / b;
  steps.angle = 1.0f / 48.34150314331055f;
  return steps;
}

// The magnitude of a difference in steps, rounded to the nearest. A difference that 32 bits cannot count, as an
// infinite one, takes the most steps; one that is no number takes none, and so the prediction.
inline uint32_t magnitude(float difference, float step) {
  constexpr double kPastMost = 4294967296.0;
  const double size = std::fabs(double(difference)) / double(step) + 0.5;
  if (size < kPastMost) return static_cast<uint32_t>(size);
  return size >= kPastMost ? UINT32_MAX : 0;
}

// `step`, or where 32 bits cannot count the steps of a difference up to `spread` at it, the smallest power of two
// that can with room to spare for the predictions' roundings: coordinates far apart are coded at a coarser step,
// which a reader takes from the declaration, rather than wrapped. Coordinates read back from that step give the same
// power again. A spread past every float leaves the step as it is.
inline float countableStep(float step, float spread) {
  constexpr float kMostSteps = 2147483648.0f;
  if (!std::isfinite(spread) || !(spread / step >= kMostSteps)) return step;
  const float least = spread / kMostSteps;
  const float power = std::ldexp(1.0f, std::ilogb(least));
  return power < least ? 2 * power : power;
}

// The number of whole steps in a weight, truncated. A weight below 0, or one that is no number, has no count of
// steps and takes none; one past what 32 bits count takes the most.
inline uint32_t wholeSteps(float weight, float step) {
  constexpr double kPastMost = 4294967296.0;
  const double size = double(weight) / double(step);
  if (!(size >= 0)) return 0;
  return size < kPastMost ? static_cast<uint32_t>(size) : UINT32_MAX;
}

inline float reconstruct(float prediction, uint32_t magnitude, float step, bool negative) {
  const float offset = static_cast<float>(magnitude) * step;
  return negative ? prediction - offset : prediction + offset;
}

// The normal's polar component as both sides see it: at most 1.
inline float polar(uint32_t qz, float normalStep) {
  const float z = static_cast<float>(qz) * normalStep;
  return z > 1.0f ? 1.0f : z;
}

// The number of azimuth symbols at polar component z: the arc's length in steps. Steps read from a damaged file
// may be 0, negative or not a number: an arc without a finite length takes the most symbols, and so a plain field;
// a negative one takes one symbol.
inline uint32_t azimuthSymbols(float z, float normalStep) {
  constexpr double kHalfPi = 1.5707963267948966;
  constexpr uint32_t kMost = UINT32_MAX - kStatic;
  const double ring = std::sqrt((1.0 - double(z)) * (1.0 + double(z)));
  const double length = (1.0 / double(normalStep)) * kHalfPi * ring + 0.5;
  if (!(length < double(kMost - 1))) return kMost;
  return length < 0 ? 1 : 1 + static_cast<uint32_t>(length);
}

// The unit normal that a polar magnitude, an azimuth and three sign bits give in the frame whose third axis is the
// prediction p.
inline QLXVector3 reconstructNormal(const QLXVector3& p, uint32_t qz, uint32_t azimuth, uint8_t signs,
                                    const Steps& steps) {
  const float z = polar(qz, steps.normal);
  float a = 0, b = 0;
  if (std::fabs(z) < 1.0f) {
    const float ring = std::sqrt((1.0f - z) * (1.0f + z));
    const float theta = static_cast<float>(azimuth) * steps.angle / ring;
    a = ring * std::cos(theta);
    b = ring * std::sin(theta);
  }
  if (signs & 1) a = -a;
  if (signs & 2) b = -b;
  const float zs = (signs & 4) ? -z : z;
  QLXVector3 n{a, b, zs};
  if (std::fabs(p.z) < 1.0f) {
    const float h = std::sqrt(1.0f - p.z * p.z);
    n = {a * (p.z * p.x / h) + b * (-p.y / h) + zs * p.x, a * (p.z * p.y / h) + b * (p.x / h) + zs * p.y,
         a * -h + zs * p.z};
  }
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length > 0) n = {n.x / length, n.y / length, n.z / length};
  return n;
}

}  // namespace ruvi::pmesh
