// Integer points and rectangles. A rectangle holds its left and top edges but not its right and bottom ones.
// Coordinates often come from scripts and files, so sums and differences wrap instead of overflowing.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ruvi {

constexpr int32_t wrappingAdd(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t{a} + b); }
constexpr int32_t wrappingSub(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t{a} - b); }

struct GfxPoint {
  int32_t x = 0;
  int32_t y = 0;

  bool operator==(const GfxPoint&) const = default;
  constexpr GfxPoint operator+(GfxPoint other) const { return {wrappingAdd(x, other.x), wrappingAdd(y, other.y)}; }
  constexpr GfxPoint operator-(GfxPoint other) const { return {wrappingSub(x, other.x), wrappingSub(y, other.y)}; }
  constexpr GfxPoint operator-() const { return GfxPoint{} - *this; }
};

struct GfxRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const GfxRect&) const = default;
  constexpr int32_t width() const { return wrappingSub(right, left); }
  constexpr int32_t height() const { return wrappingSub(bottom, top); }
  constexpr bool empty() const { return left >= right || top >= bottom; }
  constexpr GfxPoint topLeft() const { return {left, top}; }

  constexpr bool contains(GfxPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  constexpr bool contains(const GfxRect& r) const {
    return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
  }
  constexpr bool intersects(const GfxRect& other) const { return !intersection(other).empty(); }

  constexpr GfxRect offset(int32_t dx, int32_t dy) const {
    return {wrappingAdd(left, dx), wrappingAdd(top, dy), wrappingAdd(right, dx), wrappingAdd(bottom, dy)};
  }
  constexpr GfxRect offset(GfxPoint by) const { return offset(by.x, by.y); }
  constexpr GfxRect inset(int32_t dx, int32_t dy) const {
    return {wrappingAdd(left, dx), wrappingAdd(top, dy), wrappingSub(right, dx), wrappingSub(bottom, dy)};
  }
  // All zeros when the two do not meet.
  constexpr GfxRect intersection(const GfxRect& r) const {
    const GfxRect common{std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                         std::min(bottom, r.bottom)};
    return common.empty() ? GfxRect{} : common;
  }
  // The bounds of both; an empty one is ignored.
  constexpr GfxRect united(const GfxRect& r) const {
    if (empty()) return r;
    if (r.empty()) return *this;
    return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom)};
  }
};

}  // namespace ruvi
