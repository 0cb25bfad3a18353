// A world made with the animation factory holds a motion resource and a mixer construct as its default entries.
#include <gtest/gtest.h>

#include "3d/animation/factory/animation_factory.h"
#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/motion/motion.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {
namespace {

TEST(AnimationFactory, GivesWorldsTheirDefaultMotionAndMixer) {
  qlxAddEngineFactory(&qlxAnimationFactory());
  auto graph = makeRef<CQLXSceneGraph>();
  ASSERT_EQ(graph->Initialize(nullptr), qlx::kOk);
  Ref<QLXPalette> palette;
  ASSERT_EQ(graph->GetPalette(QLXPaletteType::Motions, &palette), qlx::kOk);
  Ref<QLXMotionResource> motion;
  EXPECT_EQ(palette->GetResourcePtr(0, &motion), qlx::kOk);
  ASSERT_TRUE(motion);
  uint32_t tracks = 9;
  EXPECT_EQ(motion->GetTrackCount(&tracks), qlx::kOk);
  EXPECT_EQ(tracks, 0u);
  ASSERT_EQ(graph->GetPalette(QLXPaletteType::Mixers, &palette), qlx::kOk);
  Ref<QLXMixerConstruct> mixer;
  EXPECT_EQ(palette->GetResourcePtr(0, &mixer), qlx::kOk);
  ASSERT_TRUE(mixer);
  EXPECT_EQ(mixer->GetType(), QLXMixerConstruct::kNothing);
  qlxRemoveEngineFactory(&qlxAnimationFactory());
}

}  // namespace
}  // namespace ruvi
