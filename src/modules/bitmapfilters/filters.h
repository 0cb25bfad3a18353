// The nine filter classes, their ids, which movies store, and what loading their stored parameters keeps in range.
#pragma once

#include <algorithm>
#include <cmath>

#include "modules/bitmapfilters/filter_base.h"
#include "modules/bitmapfilters/shadow_kit.h"
#include "registry/module.h"

namespace ruvi::filters {

inline constexpr ZunID kBlurFilterClassId = ZunID("5A9448C0-5145-4BD6-BB04-D72EC380EA6B");
inline constexpr ZunID kDropShadowFilterClassId = ZunID("7527DA8B-FF18-4F1D-9249-110832C7343E");
inline constexpr ZunID kGlowFilterClassId = ZunID("A81A41D4-BECA-44C8-B7FB-ACAD67D5DEE8");
inline constexpr ZunID kBevelFilterClassId = ZunID("41F70231-EF01-48A9-BD2E-A4A06725F01C");
inline constexpr ZunID kGradientGlowFilterClassId = ZunID("476AA5E6-AB5E-412C-AB50-A26A7DFA300A");
inline constexpr ZunID kGradientBevelFilterClassId = ZunID("B6BD9509-9C9B-4818-8D3A-7307AA8F58B9");
inline constexpr ZunID kAdjustColorFilterClassId = ZunID("AD5A31D6-5532-424C-B210-AA0695FD3315");
inline constexpr ZunID kConvolutionFilterClassId = ZunID("74B6EBA8-F15E-4BED-A34F-ABEB080D3F9E");
inline constexpr ZunID kDisplacementMapFilterClassId = ZunID("1E22B33F-98D0-4F8D-BE41-E12BAA536C5E");

extern const ClassRow kBlurFilterRow;
extern const ClassRow kDropShadowFilterRow;
extern const ClassRow kGlowFilterRow;
extern const ClassRow kBevelFilterRow;
extern const ClassRow kGradientGlowFilterRow;
extern const ClassRow kGradientBevelFilterRow;
extern const ClassRow kAdjustColorFilterRow;
extern const ClassRow kConvolutionFilterRow;
extern const ClassRow kDisplacementMapFilterRow;

// A stored blur size, quality or distance drives loops and allocations, so it is held to the range that scripts are
// held to; other stored values load as they are.
inline int32_t clampedBlur(uint32_t word) { return std::clamp(static_cast<int32_t>(word), 0, kLargestBlurSize); }
inline int32_t clampedQuality(uint32_t word) { return std::clamp(static_cast<int32_t>(word), 0, kHighestQuality); }
inline int32_t clampedDistance(uint32_t word, int32_t longest) {
  return std::clamp(static_cast<int32_t>(word), -longest, longest);
}
inline double storedStrength(uint32_t word) { return static_cast<int32_t>(word) / kStrengthRecordFactor; }
inline int32_t strengthWord(double strength) { return recordWord(strength, kStrengthRecordFactor); }

}  // namespace ruvi::filters
