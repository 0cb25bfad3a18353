// A model's collision and player parameters in world files: a model with every kind saved, loaded and saved again
// to the same bytes with its play list in order, and blocks laid out by hand for the older player layouts, the
// places players take in the parameter chain and behind the resource, and counts the block cannot hold.
#include "3d/worldfile/blocks/modifier_param_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/blocks/block_types.h"
#include "3d/geometry/collision/collision_param.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/modifiers/lod_param.h"

#include "3d/worldfile/model_world.h"

namespace ruvi {
namespace {

using Mode = CQLXSkeletonModifier::Mode;

// Looks the name up in the node palette and asks the entry for its model interface. When Find
// fails, held stays empty, so callers test the result before using it.
Ref<QLXModel> modelNamed(World& world, const std::string& name) {
  uint32_t id = 0;
  Ref<QLXUnknown> held;
  if (qlxSucceeded(world.palette(QLXPaletteType::Nodes)->Find(name, &id))) {
    world.palette(QLXPaletteType::Nodes)->GetResourcePtr(id, &held);
  }
  return qlxQuery<QLXModel>(held.get());
}

// Appends a skeleton modifier behind the resource, with its mode already chosen. The order of
// calls decides the chain index: a bones modifier added first and a key-frame one second stand at
// 1 and 2. The modifier is returned because a parameter is tied to it through SetOwner.
Ref<CQLXSkeletonModifier> addPlayerModifier(World& world, QLXModifier& resource, Mode mode) {
  const auto skeleton = makeRef<CQLXSkeletonModifier>();
  skeleton->ChooseMode(mode);
  static_cast<QLXModifier*>(skeleton.get())->SetSceneGraph(world.graph.get());
  resource.AppendModifier(skeleton.get());
  return skeleton;
}

// The kinds of a parameter chain, head first.
std::vector<std::string> paramKinds(QLXModel& model) {
  std::vector<std::string> kinds;
  // GetNext hands back a counted reference, so p keeps the current parameter alive while the loop
  // looks at it.
  for (Ref<QLXModifierParam> p = model.GetModifierParams(); p; p = p->GetNext()) {
    const auto player = qlxQuery<CQLXSkeletonModifierParam>(p.get());
    // The order of these tests matters. player is null for anything but a skeleton parameter, so
    // the "other" arm has to come before the arms that call through player. A player with no
    // modifier set is counted as "bones".
    kinds.push_back(qlxQuery<QLXMRMGeneratorParam>(p.get())                              ? "lod"
                    : qlxQuery<CQLXPhysicsModifierParam>(p.get())                        ? "collision"
                    : !player                                                            ? "other"
                    : player->GetModifier() && player->GetModifier()->IsKeyFramePlayer() ? "keyframe"
                                                                                         : "bones");
  }
  return kinds;
}

// The chain behind a resource: skeleton modifiers by mode and chain index, others by kind.
std::vector<std::string> chainKinds(QLXModifier& resource) {
  std::vector<std::string> kinds;
  // The walk starts behind the resource, so the resource itself is not listed and the first name
  // normally carries index 1.
  for (Ref<QLXModifier> m = resource.GetNextModifier(); m; m = m->GetNextModifier()) {
    int32_t index = 0;
    m->GetChainIndex(&index);
    const auto skeleton = qlxQuery<CQLXSkeletonModifier>(m.get());
    // The conditional gives a plain character pointer, which is why the "@" is made a std::string
    // before joining. A physics modifier third behind the resource reads "physics@3".
    kinds.push_back((skeleton                                 ? (skeleton->IsKeyFramePlayer() ? "keyframe" : "bones")
                     : qlxQuery<CQLXPhysicsModifier>(m.get()) ? "physics"
                                                              : "other") +
                    std::string("@") + std::to_string(index));
  }
  return kinds;
}

// Entries are read from index 0 upwards, so a list that came back reversed would show as reversed
// names.
std::vector<std::string> playList(CQLXSkeletonModifierParam& player) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < player.GetPlayListCount(); ++i) names.push_back(player.GetPlayListEntry(i)->GetName());
  return names;
}

// Returns the first player whose modifier runs in the wanted mode, or null. A player without a
// modifier matches neither value of keyFrames, although paramKinds would list it as "bones".
Ref<CQLXSkeletonModifierParam> playerOf(QLXModel& model, bool keyFrames) {
  for (Ref<QLXModifierParam> p = model.GetModifierParams(); p; p = p->GetNext()) {
    const auto player = qlxQuery<CQLXSkeletonModifierParam>(p.get());
    if (player && player->GetModifier() && player->GetModifier()->IsKeyFramePlayer() == keyFrames) return player;
  }
  return nullptr;
}

// Builds one resource with three modifiers behind it and a model whose four parameters follow the
// order lod, bones, keyframe, collision. The saved bytes are loaded into a second world, checked
// field by field there, and compared with what that world saves in turn.
TEST(ModifierParamBlocks, EveryParameterKindSavesLoadsAndSavesAgainToTheSameBytes) {
  World source;
  const auto body = source.add<CQLXSphereGenerator>("Body");
  uint32_t bodyId = 0;
  source.palette(QLXPaletteType::ModelResources)->Find("Body", &bodyId);
  const auto bones = addPlayerModifier(source, *body, Mode::kBones);
  const auto keys = addPlayerModifier(source, *body, Mode::kKeyFrame);
  const auto physics = makeRef<CQLXPhysicsModifier>();
  static_cast<QLXModifier*>(physics.get())->SetSceneGraph(source.graph.get());
  static_cast<QLXModifier*>(body.get())->AppendModifier(physics.get());
  const auto hero = source.addModel("Hero", bodyId);

  const auto lod = makeRef<CQLXMRMGeneratorParam>();
  static_cast<QLXMRMGeneratorParam*>(lod.get())->SetSceneGraph(source.graph.get());
  hero->AppendModifierParam(lod.get());
  const auto walker = makeRef<CQLXSkeletonModifierParam>();
  walker->SetSceneGraph(source.graph.get());
  // The owner is what makes this a bones player: paramKinds and playerOf read the mode from the
  // owning modifier, not from the parameter.
  walker->SetOwner(static_cast<QLXModifier*>(bones.get()));
  // 1.5 and 0.25 have exact binary forms, so the checks after loading can compare them with plain
  // equality.
  walker->playRate = 1.5f;
  walker->rootLock = true;
  walker->blendFactor = 0.25f;
  walker->keepFlags = 0x51;
  // The first tuple fixes the element type for the braced rows after it. The options take the
  // addresses of loop and rate, which live for one pass, so Queue is called within that same pass.
  for (const auto& [name, loop, rate] : {std::tuple{"Walk", true, 1.0f}, {"Run", false, 2.0f}, {"Jump", true, 0.5f}}) {
    QLXPlayOptions options;
    options.loop = &loop;
    options.rate = &rate;
    // The test adds no motions called Walk, Run or Jump, so the entries are queued by name with
    // their mapping deferred.
    options.deferMapping = true;
    ASSERT_EQ(walker->Queue(name, options), qlx::kOk);
  }
  hero->AppendModifierParam(walker.get());
  const auto mover = makeRef<CQLXSkeletonModifierParam>();
  mover->SetSceneGraph(source.graph.get());
  mover->SetOwner(static_cast<QLXModifier*>(keys.get()));
  mover->playing = false;
  hero->AppendModifierParam(mover.get());
  const auto collision = makeRef<CQLXPhysicsModifierParam>();
  static_cast<QLXModifierParam*>(collision.get())->SetSceneGraph(source.graph.get());
  // Immovable and resolve get opposite values, so a save or load that swapped the two would fail
  // the checks below.
  collision->SetImmovable(true);
  collision->SetResolve(false);
  collision->SetMode(collision::kMesh);
  QLXSGMatrix placed;
  placed.setTranslation(4, 5, 6);
  collision->SetCommittedMatrix(&placed);
  static_cast<QLXModifierParam*>(collision.get())->SetOwner(static_cast<QLXModifier*>(physics.get()));
  hero->AppendModifierParam(collision.get());
  // A model without a resource keeps its level of detail alone: a reader has no resource for the players to steer.
  const auto loose = source.addModel("Loose", 0xFFFFFFFF);
  const auto looseLevel = makeRef<CQLXMRMGeneratorParam>();
  static_cast<QLXMRMGeneratorParam*>(looseLevel.get())->SetSceneGraph(source.graph.get());
  loose->AppendModifierParam(looseLevel.get());
  // This player gets no owner and its model names no resource. It is expected to be absent after
  // loading, while the level of detail beside it remains.
  const auto stray = makeRef<CQLXSkeletonModifierParam>();
  stray->SetSceneGraph(source.graph.get());
  loose->AppendModifierParam(stray.get());

  const std::vector<uint8_t> file = source.save();
  // Both worlds are alive at once, and each puts back the kind symbol source it found. target is
  // destroyed first and restores the test's source, then source restores the one from before the
  // test. Destroying them the other way round would leave the test's source installed.
  World target;
  ASSERT_EQ(target.load(file), qlx::kOk);
  Ref<QLXModel> loaded = modelNamed(target, "Hero");
  // Either spelling is accepted, so the test does not depend on whether loading keeps the case of
  // a node's name.
  if (!loaded) loaded = modelNamed(target, "hero");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(paramKinds(*loaded), (std::vector<std::string>{"lod", "bones", "keyframe", "collision"}));
  const Ref<QLXModifier> resource = target.resource("Body");
  ASSERT_TRUE(resource);
  EXPECT_EQ(chainKinds(*resource), (std::vector<std::string>{"bones@1", "keyframe@2", "physics@3"}));
  const auto loadedWalker = playerOf(*loaded, false);
  ASSERT_TRUE(loadedWalker);
  EXPECT_EQ(playList(*loadedWalker), (std::vector<std::string>{"Walk", "Run", "Jump"}));
  // Entry 1 is "Run", the one queued with loop off and rate 2, so its values cannot be mistaken
  // for those of its neighbours.
  EXPECT_EQ(*loadedWalker->GetPlayListEntry(1)->GetRate(), 2.0f);
  EXPECT_FALSE(*loadedWalker->GetPlayListEntry(1)->GetLoop());
  EXPECT_EQ(loadedWalker->playRate, 1.5f);
  EXPECT_TRUE(loadedWalker->rootLock);
  EXPECT_EQ(loadedWalker->blendFactor, 0.25f);
  EXPECT_EQ(loadedWalker->keepFlags, 0x51u);
  EXPECT_FALSE(playerOf(*loaded, true)->playing);
  // Three steps from the head pass lod, bones and keyframe and reach the collision parameter in
  // fourth place.
  const auto loadedCollision =
      qlxQuery<CQLXPhysicsModifierParam>(loaded->GetModifierParams()->GetNext()->GetNext()->GetNext().get());
  ASSERT_TRUE(loadedCollision);
  EXPECT_TRUE(loadedCollision->GetImmovable());
  EXPECT_FALSE(loadedCollision->GetResolve());
  EXPECT_EQ(loadedCollision->GetMode(), uint32_t(collision::kMesh));
  QLXSGMatrix committed;
  loadedCollision->GetCommittedMatrix(&committed);
  // Row 1, column 3 holds the y part of the translation (4, 5, 6).
  EXPECT_EQ(committed.at(1, 3), 5);
  // The loaded parameter must be tied to a physics modifier again, not merely carry the saved
  // values.
  EXPECT_TRUE(qlxQuery<CQLXPhysicsModifier>(static_cast<QLXModifierParam*>(loadedCollision.get())->GetOwner()));
  Ref<QLXModel> loadedLoose = modelNamed(target, "Loose");
  if (!loadedLoose) loadedLoose = modelNamed(target, "loose");
  ASSERT_TRUE(loadedLoose);
  EXPECT_EQ(paramKinds(*loadedLoose), (std::vector<std::string>{"lod"}));

  // Saving again keeps the bytes: the play list is not turned round.
  EXPECT_EQ(target.save(), file);
}

// A player block: model name, flags, play rate and the named entries, then what the layout adds.
Payload playerBlock(const std::string& model, uint8_t flags, const std::vector<std::string>& motions) {
  // Returned by value without a block type, so a caller can chain on the fields its layout adds
  // and then pick the type with block().
  Payload p;
  p.text(model).u8(flags).f32(1);
  // The count stands before the entries and here matches them. The case with an overstated count
  // lays out its payload by itself.
  p.u32(uint32_t(motions.size()));
  for (const std::string& motion : motions) p.text(motion).u8(0).f32(0).f32(1);
  return p;
}

// A world with a plane resource "Flat" and a model "M" that uses it, ready for parameter blocks
// that name "M".
struct ParamWorld : World {
  Ref<CQLXModel> model;
  ParamWorld() { model = addModel("M", addResource()); }
  // add does not hand out the palette id it was given, so the id is looked up again by name. The
  // model needs it as its resource id.
  uint32_t addResource() {
    add<CQLXPlaneGenerator>("Flat");
    uint32_t id = 0;
    palette(QLXPaletteType::ModelResources)->Find("Flat", &id);
    return id;
  }
  // Runs the blocks through a new loader, so what one call leaves for the next is held in the
  // world alone. The result may come from queueing or from processing: a block refused by
  // QueueBlock ends the call before Process runs. Initialize is checked with EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  QLXRESULT loadParams(const std::vector<Ref<CQLXDataBlock>>& blocks) {
    CQLXModifierParamLoader loader;
    EXPECT_EQ(loader.Initialize(services.get()), qlx::kOk);
    for (const auto& block : blocks) {
      if (const QLXRESULT queued = loader.QueueBlock(block.get()); qlxFailed(queued)) return queued;
    }
    return loader.Process();
  }
};

// One world takes four loads in turn, and each step builds on the chains left by the one before,
// so the steps cannot be reordered.
TEST(ModifierParamBlocks, PlayersTakeTheirPlacesAndReadTheirLayout) {
  ParamWorld world;
  // The oldest layout stops after the entries: the rest keep the parameter's defaults.
  ASSERT_EQ(world.loadParams({playerBlock("M", 0x09, {"Idle"}).block(block::kPlayerParamFirst)}), qlx::kOk);
  // A newly made parameter supplies the expected defaults, so the checks follow its constructor
  // instead of repeating numbers.
  const CQLXSkeletonModifierParam defaults;
  // This reference is kept past the later loads, so that the replaced player can still be examined
  // near the end.
  auto bonesPlayer = playerOf(*world.model, false);
  ASSERT_TRUE(bonesPlayer);
  EXPECT_EQ(bonesPlayer->autoBlend, defaults.autoBlend);
  EXPECT_EQ(bonesPlayer->blendTime, defaults.blendTime);
  EXPECT_EQ(playList(*bonesPlayer), (std::vector<std::string>{"Idle"}));
  // The motion is waited for in the mixer palette.
  uint32_t idle = 0;
  EXPECT_EQ(world.palette(QLXPaletteType::Mixers)->Find("Idle", &idle), qlx::kOk);

  // A key-frame player goes behind the bones player, in both chains; the middle layout reads up to the resets.
  const auto keyFrames = playerBlock("M", 0x04, {}).f32(2).u32(5).u32(0x10);
  // Flags 0x04 give a key-frame player here, while 0x09 and 0x01 give bones players. The three
  // values after the entries land in blendTime (2), lockTranslation (5) and keepFlags (0x10).
  // blendFactor is not part of this layout and keeps its default.
  ASSERT_EQ(world.loadParams({keyFrames.block(block::kPlayerParamSecond)}), qlx::kOk);
  EXPECT_EQ(paramKinds(*world.model), (std::vector<std::string>{"bones", "keyframe"}));
  EXPECT_EQ(chainKinds(*world.resource("Flat")), (std::vector<std::string>{"bones@1", "keyframe@2"}));
  const auto keyPlayer = playerOf(*world.model, true);
  EXPECT_EQ(keyPlayer->blendTime, 2);
  EXPECT_EQ(keyPlayer->lockTranslation, 5u);
  EXPECT_EQ(keyPlayer->keepFlags, 0x10u);
  EXPECT_EQ(keyPlayer->autoBlend, false);
  EXPECT_EQ(keyPlayer->blendFactor, defaults.blendFactor);

  // A second bones player replaces the first; the resource keeps one bones modifier. A level of detail goes first.
  const auto lod = Payload().text("M").u32(1).f32(1).f32(0.5f);
  // The level of detail is queued last but must end up at the head, so a parameter's place follows
  // its kind and not its arrival.
  ASSERT_EQ(
      world.loadParams({playerBlock("M", 0x01, {"A", "B"}).f32(0).u32(0).u32(0).f32(0.5f).block(block::kPlayerParam),
                        lod.block(block::kLevelOfDetailParam)}),
      qlx::kOk);
  EXPECT_EQ(paramKinds(*world.model), (std::vector<std::string>{"lod", "bones", "keyframe"}));
  EXPECT_EQ(chainKinds(*world.resource("Flat")), (std::vector<std::string>{"bones@1", "keyframe@2"}));
  EXPECT_EQ(playList(*playerOf(*world.model, false)), (std::vector<std::string>{"A", "B"}));
  // The replaced player is still alive through the test's own reference, but it must have let go
  // of its modifier.
  EXPECT_EQ(bonesPlayer->GetOwner(), nullptr);

  // A second level of detail takes the place of the first, so that the chain written and read back is the same.
  ASSERT_EQ(world.loadParams({Payload().text("M").u32(0).f32(2).f32(0.25f).block(block::kLevelOfDetailParam)}),
            qlx::kOk);
  EXPECT_EQ(paramKinds(*world.model), (std::vector<std::string>{"lod", "bones", "keyframe"}));
  const auto level = qlxQuery<QLXMRMGeneratorParam>(world.model->GetModifierParams().get());
  ASSERT_TRUE(level);
  // The earlier block carried a bias of 1 and the later one 2, so reading 2 shows that the newer
  // parameter is the one in the chain. Starting from 0 exposes a GetBias that writes nothing.
  float bias = 0;
  level->GetBias(&bias);
  EXPECT_EQ(bias, 2.0f);
}

// Uses a plain World, because ParamWorld would already give the model a filled resource slot.
TEST(ModifierParamBlocks, CollisionMakesWhatTheModelLacksAndUnheldCountsEndTheBlock) {
  // A model whose resource slot is empty gets an empty resource there, with a physics modifier behind it.
  World world;
  uint32_t slot = 0;
  // Add without SetResourcePtr leaves an entry that has a name and an id but no object, which is
  // the empty slot the loader has to fill.
  world.palette(QLXPaletteType::ModelResources)->Add("Nothing", &slot);
  const auto model = world.addModel("M", slot);
  Payload collision;
  // 0x0F sets four flag bits, matched below by enabled, resolve, immovable and sphere valid all
  // being true. The 1 after it is the mode.
  collision.text("M").u32(0x0F).u32(1);
  // k % 5 is 0 for k = 0, 5, 10 and 15, the diagonal of a 4 by 4 matrix, so these sixteen floats
  // are the identity.
  for (int k = 0; k < 16; ++k) collision.f32(k % 5 == 0 ? 1.0f : 0.0f);
  CQLXModifierParamLoader loader;
  ASSERT_EQ(loader.Initialize(world.services.get()), qlx::kOk);
  ASSERT_EQ(loader.QueueBlock(collision.block(block::kCollisionParam).get()), qlx::kOk);
  ASSERT_EQ(loader.Process(), qlx::kOk);
  const Ref<QLXModifier> made = world.resource("Nothing");
  ASSERT_TRUE(qlxQuery<CQLXModelResource>(made.get()));
  EXPECT_TRUE(qlxQuery<CQLXPhysicsModifier>(made->GetNextModifier().get()));
  const auto param = qlxQuery<CQLXPhysicsModifierParam>(model->GetModifierParams().get());
  ASSERT_TRUE(param);
  EXPECT_TRUE(param->GetEnabled() && param->GetResolve() && param->GetImmovable() && param->GetSphereValid());
  EXPECT_EQ(param->GetMode(), 1u);
  // The resource's own block, arriving later as in a file still coming in, heads the chain before the physics.
  const auto plane = Payload().head("Nothing", 0).u32(0).f32(1).f32(1).u32(2).u32(2).noShading();
  ASSERT_EQ(world.loadBlocks({plane.block(block::kPlaneGenerator)}), qlx::kOk);
  // The resource is fetched anew because the palette entry now holds the plane, while made still
  // refers to the empty resource it replaced.
  const Ref<QLXModifier> head = world.resource("Nothing");
  ASSERT_TRUE(qlxQuery<CQLXPlaneGenerator>(head.get()));
  EXPECT_TRUE(qlxQuery<CQLXPhysicsModifier>(head->GetNextModifier().get()));

  // In the first case the payload ends right after a count of 0x10000000, or 268,435,456 entries,
  // so none of them can be read.
  const struct {
    const char* what;
    Ref<CQLXDataBlock> block;
    QLXRESULT result;
  } cases[] = {
      {"more queued motions than the block holds",
       Payload().text("M").u8(0).f32(1).u32(0x10000000).block(block::kPlayerParam), qlx::kBadGeometry},
      {"a player for a node that is not there", playerBlock("Nobody", 0, {}).block(block::kPlayerParam),
       qlx::kNotFound},
      {"a kind of parameter block that is refused", Payload().text("M").block(0xFFFFFF93), qlx::kNotSupported},
  };
  for (const auto& c : cases) {
    // A new world for each case keeps one failure from affecting the next. The model's parameter
    // chain must still be empty afterwards, so a failed block leaves no half-read parameter on it.
    ParamWorld fresh;
    EXPECT_EQ(fresh.loadParams({c.block}), c.result) << c.what;
    EXPECT_FALSE(fresh.model->GetModifierParams()) << c.what;
  }
}

}  // namespace
}  // namespace ruvi
