/*
 * Plans the passes in two main walks over the units. The first goes down from unit 7 and stops at
 * a replacing unit, which keeps the lower ones out; the second goes up and fills rows, closing a
 * pass when it is full or when the next unit cannot join it. Rows, counts and flags all end up in
 * the returned plan, and nothing is kept between calls.
 */
#include "3d/render/layer/texture_passes.h"

#include <algorithm>

namespace ruvi {
namespace {

constexpr int32_t kReplace = 0;
constexpr int32_t kAdd = 1;
constexpr int32_t kModulate = 2;
constexpr int32_t kDecal = 3;
constexpr int32_t kUseConstant = 1;

}  // namespace

TexturePassPlan PlanTexturePasses(const std::array<const IRLTextureUnit*, 8>& units, uint32_t hardwareUnits) {
  TexturePassPlan plan;
  const uint32_t width = std::max<uint32_t>(1, std::min<uint32_t>(hardwareUnits, 8));
  std::array<bool, 8> planned{};
  for (int unit = 7; unit >= 0; --unit) {
    if (!units[unit] || !units[unit]->enabled) continue;
    planned[unit] = true;
    if (units[unit]->function == kReplace) {
      plan.replaces = true;
      break;
    }
  }
  if (!plan.replaces) {
    for (uint32_t unit = 0; unit < 8; ++unit) {
      if (!planned[unit]) continue;
      const IRLTextureUnit& lowest = *units[unit];
      plan.basePass = lowest.function == kAdd || (lowest.function == kDecal && lowest.blendSource == kUseConstant);
      break;
    }
  }

  bool open = false;
  uint32_t filled = 0;
  // Runs only on a pass holding at least one unit, so eight units can fill no more than the eight
  // rows.
  const auto close = [&] {
    ++plan.passCount;
    open = false;
    filled = 0;
  };
  const auto add = [&](uint32_t unit) {
    plan.rows[plan.passCount][filled++] = unit;
    open = true;
    if (filled == width) close();
  };
  int32_t previous = 4;
  for (uint32_t unit = 0; unit < 8; ++unit) {
    if (!planned[unit]) continue;
    const IRLTextureUnit& state = *units[unit];
    if (!open) {
      add(unit);
    } else if (!plan.basePass && plan.passCount == 0) {
      if (state.function == kDecal && state.blendSource == kUseConstant) close();
      add(unit);
    } else if (state.function == kModulate && previous == kModulate) {
      add(unit);
    } else {
      close();
      add(unit);
    }
    previous = state.function;
  }
  if (open) close();
  if (plan.passCount == 0) plan.basePass = true;
  // Modulate, modulate and add on two hardware units make rows {0, 1} and {2}: two passes without
  // a base pass, so the highlight gets its own.
  plan.specularPass = (plan.basePass ? 1 : 0) + plan.passCount > 1 && !plan.replaces;
  return plan;
}

}  // namespace ruvi
