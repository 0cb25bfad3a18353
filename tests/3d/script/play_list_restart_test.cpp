// A restart of a world's simulation: the clock goes back to its start and, when asked, every model's players take
// again the motions that the world file had queued on them.
#include <gtest/gtest.h>

#include <tuple>

#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/script/modifiers/attachment.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"
#include "support/core_world.h"
#include "support/progressive_mesh.h"
#include "support/script_cases.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

// The motions "walk" (2 seconds) and "turn" (half a second) of one track "key", "lift" (2 seconds) of the bone "arm"
// of the skinned model resource "body".
void writeMotions(const std::string& path) {
  const testing_core::CoreWorld world;
  for (const auto& [name, duration, track] :
       {std::tuple{"walk", 2.0f, "key"}, std::tuple{"turn", 0.5f, "key"}, std::tuple{"lift", 2.0f, "arm"}}) {
    world.addMotion(name, duration, {{track, {4, 0, 0}}});
  }
  const auto body = testing_pmesh::addResource(*world.graph, "body", testing_pmesh::makeParts({{20}}));
  ASSERT_TRUE(testing_pmesh::addSkeleton(*world.graph, *body));
  world.saveTo(path);
}

struct Queued {
  std::string name;
  float start, end, rate;
  bool loop;
  bool operator==(const Queued&) const = default;
  friend void PrintTo(const Queued& q, std::ostream* out) {
    *out << q.name << " " << q.start << "-" << q.end << " x" << q.rate << (q.loop ? " loop" : "");
  }
};
// A world file keeps each entry's start, end and rate; an entry without an end reads the motion's end once the player
// takes it.

std::vector<Queued> playList(CZun3dWorld& world, std::string_view model, std::string_view kind = "keyframePlayer") {
  Ref<QLXMarker> found;
  if (failed(world.byName(Family3d::Models, model, found))) return {};
  const Ref<QLXMarker> player = FindModifierObject(world, *qlxQuery<QLXModel>(found), sym_NameStoreFind(kind));
  const auto queue = qlxQuery<CQLXSkeletonModifierParam>(player.get());
  if (!queue) return {};
  std::vector<Queued> entries;
  for (uint32_t i = 0; i < queue->GetPlayListCount(); ++i) {
    CQLXSkeletonMixer* entry = queue->GetPlayListEntry(i);
    entries.push_back(
        {entry->GetName(), *entry->GetStartTime(), *entry->GetEndTime(), *entry->GetRate(), *entry->GetLoop()});
  }
  return entries;
}

uint32_t clock(CZun3dWorld& world) {
  uint32_t time = 0;
  EXPECT_EQ(world.simulationTime(time), kOk);
  return time;
}

// Member 2 loads a world file whose model "b" had "walk" and "turn" queued on its key-frame player with timings of
// their own, whose model "k" had "lift" twice on its bones player, and whose model "c" had "walk" alone; "c" is deleted
// after the load. The member's world is read by scripts (loadFile) or is the member's own, imported from the file.
class PlayListRestart : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    writeMotions(bundle / "motions.w3d");
    const std::string built = session.run(
        replacingAll("m = new(#quellarin3d);m.loadFile(kMotions);r = m.newModelResource(\"r\", #box);"
                     "b = m.newModel(\"b\", r);b.addModifier(#keyframePlayer);"
                     "b.keyframePlayer.queue(\"walk\", 0, 100, 1500, 2);b.keyframePlayer.queue(\"turn\", 1, 0, 400);"
                     "c = m.newModel(\"c\", r);c.addModifier(#keyframePlayer);c.keyframePlayer.queue(\"walk\");"
                     "k = m.newModel(\"k\", m.modelResource(\"body\"));k.addModifier(#bonesPlayer);"
                     "k.bonesPlayer.queue(\"lift\");k.bonesPlayer.queue(\"lift\", 1, 500, 0, 0.5);"
                     "m.savew3d(kFile);" +
                         std::string(GetParam()) +
                         ";n = member(2);n.deleteModel(\"c\");"
                         "put [n.modelCount(), n.model(\"b\").keyframePlayer.playList.count, "
                         "n.model(\"k\").bonesPlayer.playList.count]",
                     ";", "\n"),
        {{"kMotions", bundle / "motions.w3d"}, {"kFile", bundle / "queued.w3d"}});
    ASSERT_EQ(built, "[2, 2, 2]");
    CZun3dAsset* asset = testing_world::memberAsset(session, 2);
    ASSERT_TRUE(asset && asset->ScriptWorld());
    world = asset->ScriptWorld();
  }

  TestBundle bundle;
  AuthoringSession session;
  CZun3dWorld* world = nullptr;
  const std::vector<Queued> atLoad = {{"walk", 0.1f, 1.5f, 2, false}, {"turn", 0, 0.4f, 1, true}};
  const std::vector<Queued> bonesAtLoad = {{"lift", 0, 2, 1, false}, {"lift", 0.5f, 0, 0.5f, true}};
};

TEST_P(PlayListRestart, PlayersPlayedThroughGetTheirMotionsBack) {
  ASSERT_EQ(playList(*world, "b"), atLoad);
  ASSERT_EQ(playList(*world, "k", "bonesPlayer"), bonesAtLoad);
  ASSERT_EQ(world->setSimulationRunning(true), kOk);
  ASSERT_EQ(world->advanceSimulationTo(3000), kOk);
  // The looping "turn" stays at the head once "walk" has played through.
  ASSERT_EQ(playList(*world, "b"), std::vector<Queued>(atLoad.begin() + 1, atLoad.end()));
  // The looping "lift" that now plays ends where it starts, as its end lies before its start.
  ASSERT_EQ(playList(*world, "k", "bonesPlayer"), (std::vector<Queued>{{"lift", 0.5f, 0.5f, 0.5f, true}}));
  ASSERT_GT(clock(*world), 0u);

  // A model cloned in from another member merges into the world and leaves what it remembers alone.
  ASSERT_EQ(session.run("put member(2).cloneModelFromCastmember(\"b2\", \"b\", member(1))"), "model(\"b2\")");

  EXPECT_EQ(world->restartSimulation(true), kOk);
  EXPECT_EQ(clock(*world), 0u);
  EXPECT_EQ(playList(*world, "b"), atLoad);
  EXPECT_EQ(playList(*world, "k", "bonesPlayer"), bonesAtLoad);
  // A second restart finds the same, not twice as many.
  EXPECT_EQ(world->restartSimulation(true), kOk);
  EXPECT_EQ(playList(*world, "b"), atLoad);
}

TEST_P(PlayListRestart, WithoutTheFlagOnlyTheClockGoesBack) {
  ASSERT_EQ(world->setSimulationRunning(true), kOk);
  ASSERT_EQ(world->advanceSimulationTo(3000), kOk);
  const std::vector<Queued> played = playList(*world, "b");
  ASSERT_NE(played, atLoad);
  EXPECT_EQ(world->restartSimulation(false), kOk);
  EXPECT_EQ(clock(*world), 0u);
  EXPECT_EQ(playList(*world, "b"), played);
}

// A later load remembers what its own file had queued, in place of what the earlier one had.
TEST_P(PlayListRestart, ALaterLoadTakesThePlaceOfWhatWasRemembered) {
  ASSERT_EQ(session.run(replacingAll("n = member(2);n.model(\"b\").keyframePlayer.removeLast();n.savew3d(kLater);"
                                     "n.loadFile(kLater);put n.modelCount()",
                                     ";", "\n"),
                        {{"kLater", bundle / "later.w3d"}}),
            "2");
  ASSERT_EQ(world->setSimulationRunning(true), kOk);
  ASSERT_EQ(world->advanceSimulationTo(3000), kOk);
  EXPECT_EQ(world->restartSimulation(true), kOk);
  EXPECT_EQ(playList(*world, "b"), std::vector<Queued>(atLoad.begin(), atLoad.begin() + 1));
  EXPECT_EQ(playList(*world, "k", "bonesPlayer"), bonesAtLoad);
}

// A model whose key-frame player cannot be read when the load completes is remembered with no motions for its bones
// player either; the other models keep theirs.
TEST_P(PlayListRestart, AKeyFramePlayerThatCannotBeReadLeavesTheBonesUncaptured) {
  Ref<QLXMarker> found;
  ASSERT_EQ(world->byName(Family3d::Models, "k", found), kOk);
  const auto notAPlayer = makeRef<CQLXModifierParam>();
  notAPlayer->SetKind(static_cast<uint32_t>(sym_NameStoreFind("keyframePlayer")));
  ASSERT_EQ(qlxQuery<QLXModel>(found)->AppendModifierParam(notAPlayer.get()), qlx::kOk);
  world->capturePlayLists();

  ASSERT_EQ(world->setSimulationRunning(true), kOk);
  ASSERT_EQ(world->advanceSimulationTo(3000), kOk);
  const std::vector<Queued> played = playList(*world, "k", "bonesPlayer");
  ASSERT_NE(played, bonesAtLoad);
  EXPECT_EQ(world->restartSimulation(true), kOk);
  EXPECT_EQ(playList(*world, "k", "bonesPlayer"), played);
  EXPECT_EQ(playList(*world, "b"), atLoad);
}

// A reset leaves the remembered lists alone: with no models there is nothing to restore, and a world that has ended
// answers that it is gone.
TEST_P(PlayListRestart, AnEmptiedOrEndedWorldRestartsWithNothingToRestore) {
  ASSERT_EQ(world->reset(), kOk);
  EXPECT_EQ(world->restartSimulation(true), kOk);
  EXPECT_EQ(world->count(Family3d::Models), 0);
  world->end();
  EXPECT_EQ(world->restartSimulation(true), kErr3dGone);
}

INSTANTIATE_TEST_SUITE_P(Loads, PlayListRestart,
                         ::testing::Values("n = new(#quellarin3d);n.loadFile(kFile)",
                                           "importFileInto member(2), kFile"));

}  // namespace
}  // namespace ruvi
