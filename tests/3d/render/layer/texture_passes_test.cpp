/*
 * Checks how enabled texture layers are divided into drawing passes for a given number of hardware
 * units. Each case sets up eight units from a short list, plans the passes and compares the unit
 * numbers in each pass and the two extra pass flags.
 */
#include "3d/render/layer/texture_passes.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruvi {
namespace {

struct Layer {
  uint32_t unit;
  int32_t function;
  int32_t blendSource = 0;
};

// Inner lists of passes hold logical unit numbers in drawing order; base and specular are flags of
// the plan and add no list.
struct Case {
  const char* name;
  uint32_t hardwareUnits;
  std::vector<Layer> layers;
  std::vector<std::vector<uint32_t>> passes;
  bool base, specular;
};

TEST(TexturePasses, PlansLayersIntoAsFewPassesAsTheUnitsAllow) {
  // Only enabled units count, so modulating layers on 0, 3 and 5 with two hardware units give {0,
  // 3} and then {5}. In these cases a base pass appears when nothing is enabled or the lowest
  // layer adds, and a specular pass when there is more than one texture pass.
  const Case cases[] = {
      {"two modulating on two units", 2, {{0, 2}, {1, 2}}, {{0, 1}}, false, false},
      {"two modulating on one unit", 1, {{0, 2}, {1, 2}}, {{0}, {1}}, false, true},
      {"add then modulate", 2, {{0, 1}, {1, 2}}, {{0}, {1}}, true, true},
      {"a replacing layer shuts out those below", 2, {{0, 2}, {1, 2}, {2, 0}}, {{2}}, false, false},
      {"nothing enabled", 2, {}, {}, true, false},
      {"decal with its constant opens a second pass", 2, {{0, 2}, {1, 3, 1}}, {{0}, {1}}, false, true},
      {"three modulating on two units", 2, {{0, 2}, {3, 2}, {5, 2}}, {{0, 3}, {5}}, false, true},
      {"eight modulating on two units",
       2,
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}},
       {{0, 1}, {2, 3}, {4, 5}, {6, 7}},
       false,
       true},
      {"eight modulating on eight units",
       8,
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}},
       {{0, 1, 2, 3, 4, 5, 6, 7}},
       false,
       false},
      {"add over a modulating pair on one unit", 1, {{0, 2}, {1, 2}, {2, 1}}, {{0}, {1}, {2}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<Ref<IRLTextureUnit>, 8> units;
    // The planner sees plain pointers; units owns the objects and must live until the plan is
    // made.
    std::array<const IRLTextureUnit*, 8> view{};
    for (uint32_t i = 0; i < 8; ++i) {
      units[i] = makeRef<IRLTextureUnit>();
      view[i] = units[i].get();
    }
    for (const Layer& layer : c.layers) {
      units[layer.unit]->enabled = true;
      units[layer.unit]->function = layer.function;
      units[layer.unit]->blendSource = layer.blendSource;
    }
    const TexturePassPlan plan = PlanTexturePasses(view, c.hardwareUnits);
    std::vector<std::vector<uint32_t>> passes(plan.passCount);
    for (uint32_t p = 0; p < plan.passCount; ++p) {
      for (uint32_t unit : plan.rows[p]) {
        // Rows have fixed slots, and the unused ones hold kNone, which would otherwise appear as a
        // unit.
        if (unit != TexturePassPlan::kNone) passes[p].push_back(unit);
      }
    }
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(plan.basePass, c.base);
    EXPECT_EQ(plan.specularPass, c.specular);
  }
}

}  // namespace
}  // namespace ruvi
