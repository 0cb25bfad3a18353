// A world made with the animation factory holds a motion resource and a mixer construct as its default entries.
#include <gtest/gtest.h>

#include "3d/animation/factory/animation_factory.h"
#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/motion/motion.h"
#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"

namespace ruvi {
namespace {

// Checks what the engine hands out while the animation factory is registered: default palette
// entries for a new scene graph, and skeleton modifiers with their bounds. The factory has to be
// added before the graph is initialised, because initialising fills entry 0 of the motion and
// mixer palettes. The list of factories outlives a single test, so the first test takes its
// factory out again at the end.
TEST(AnimationFactory, GivesWorldsTheirDefaultMotionAndMixer) {
  qlxAddEngineFactory(&qlxAnimationFactory());
  auto graph = makeRef<CQLXSceneGraph>();
  ASSERT_EQ(graph->Initialize(nullptr), qlx::kOk);
  Ref<QLXPalette> palette;
  ASSERT_EQ(graph->GetPalette(QLXPaletteType::Motions, &palette), qlx::kOk);
  Ref<QLXMotionResource> motion;
  EXPECT_EQ(palette->GetResourcePtr(0, &motion), qlx::kOk);
  ASSERT_TRUE(motion);
  // Starts at 9 so that the 0 read below must have been written by the call.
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

TEST(AnimationFactory, MakesSkeletonModifiersAndGivesTheBoundsOfABonesPlayer) {
  QLXScopedEngineFactory added(&qlxAnimationFactory());
  Ref<QLXModifier> made;
  // The flag chooses the kind: true gives a key frame player with a single bone, false a player
  // for a skeleton.
  ASSERT_EQ(qlxEngineFactory().MakeSkeletonModifier(nullptr, true, &made), qlx::kOk);
  auto* keyFrame = dynamic_cast<CQLXSkeletonModifier*>(made.get());
  ASSERT_TRUE(keyFrame);
  EXPECT_TRUE(keyFrame->IsKeyFramePlayer());
  EXPECT_EQ(keyFrame->GetBoneCount(), 1u);
  float radius = -1;
  QLXVector3 displacement;
  EXPECT_FALSE(qlxEngineFactory().GetSkeletonBounds(keyFrame, &radius, &displacement));

  // Reuses made, so keyFrame, a bare pointer to what it held, must not be used from here on.
  ASSERT_EQ(qlxEngineFactory().MakeSkeletonModifier(nullptr, false, &made), qlx::kOk);
  auto* bones = dynamic_cast<CQLXSkeletonModifier*>(made.get());
  ASSERT_TRUE(bones && !bones->IsKeyFramePlayer());
  EXPECT_FALSE(qlxEngineFactory().GetSkeletonBounds(bones, &radius, &displacement));  // no bones yet
  QLXBoneInfo root;
  root.name = "Root";
  root.displacement = {0, 2, 0};
  // Bounds need a bone; once slot 0 is filled, its displacement is what the query returns.
  ASSERT_EQ(bones->description().SetBoneInfo(0, root), qlx::kOk);
  EXPECT_TRUE(qlxEngineFactory().GetSkeletonBounds(bones, &radius, &displacement));
  EXPECT_EQ(displacement.y, 2);
  EXPECT_GE(radius, 0);
}

}  // namespace
}  // namespace ruvi
