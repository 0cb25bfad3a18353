// Motion blocks: a block built byte by byte from the format gives its keys and a mixer of its name, damaged counts
// end the block, and motions saved at a quality load back as the quantised keys the writer left in memory.
#include "3d/worldfile/blocks/motion_blocks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/motion/motion.h"
#include "3d/base/blocks/block_types.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/worldfile/hand_coded_stream.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"
#include "support/core_world.h"

namespace ruvi {
namespace {

// A block's payload written field by field: little-endian numbers, strings as a 16-bit length and the bytes.
struct Payload {
  std::vector<uint8_t> bytes;
  Payload& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Payload& f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }
  Payload& text(const std::string& s) {
    bytes.push_back(uint8_t(s.size()));
    bytes.push_back(uint8_t(s.size() >> 8));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Ref<CQLXDataBlock> block(uint32_t type) const {
    auto made = makeRef<CQLXDataBlock>();
    made->SetBlockType(type);
    made->Write(bytes.data(), 0, uint32_t(bytes.size()));
    return made;
  }
};

struct World : testing_core::CoreWorld {
  using CoreWorld::load;
  // One motion block, through the motion loader alone.
  QLXRESULT load(const Ref<CQLXDataBlock>& block) {
    CQLXMotionLoader loader;
    EXPECT_EQ(loader.Initialize(services.get()), qlx::kOk);
    EXPECT_EQ(loader.QueueBlock(block.get()), qlx::kOk);
    return loader.Process();
  }
};

std::vector<QLXKeyFrame> keysOf(QLXMotionResource& motion, uint32_t track) {
  uint32_t count = 0;
  motion.GetKeyFrameCount(track, &count);
  std::vector<QLXKeyFrame> keys(count);
  if (count) motion.GetKeyFrames(track, 0, count, keys.data());
  return keys;
}

// One key, all in plain values: time, position deltas, the rotation as it stands, scale deltas from one.
Payload singleKeyMotion() {
  return Payload()
      .text("Walk")
      .u32(2)
      .f32(0.0030003001f)
      .f32(1.0f / 256)
      .text("hip")
      .u32(1)
      .f32(1.0f / 64)
      .f32(1.0f / 32)
      .f32(0.5f)
      .f32(1)
      .f32(2)
      .f32(3)
      .f32(0)
      .f32(1)
      .f32(0)
      .f32(0)
      .f32(0.5f)
      .f32(0)
      .f32(-0.25f)
      .text("knee")
      .u32(0)
      .f32(1)
      .f32(1.0f / 32)
      .u32(0);
}

TEST(MotionBlocks, APlainKeyLoadsWithAMixerOfTheMotionsName) {
  for (const uint32_t type : {block::kMotionMixer, block::kMotion}) {
    World world;
    ASSERT_EQ(world.load(singleKeyMotion().block(type)), qlx::kOk) << std::hex << type;
    const auto walk = world.entry<QLXMotionResource>(QLXPaletteType::Motions, "Walk");
    ASSERT_TRUE(walk);
    uint32_t tracks = 0, hip = 0, knee = 0;
    walk->GetTrackCount(&tracks);
    EXPECT_EQ(tracks, 2u);
    ASSERT_EQ(walk->FindTrack("hip", &hip), qlx::kOk);
    ASSERT_EQ(walk->FindTrack("knee", &knee), qlx::kOk);
    const auto keys = keysOf(*walk, hip);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].time, 0.5f);
    EXPECT_EQ(keys[0].location, (QLXVector3{1, 2, 3}));
    EXPECT_EQ(keys[0].rotation, (QLXQuaternion{0, 1, 0, 0}));
    EXPECT_EQ(keys[0].scale, (QLXVector3{1.5f, 1, 0.75f}));
    EXPECT_TRUE(keysOf(*walk, knee).empty());
    const auto mixer = world.entry<QLXMixerConstruct>(QLXPaletteType::Mixers, "Walk");
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->GetMotionResource().get(), walk.get());
  }
}

// Keys after the first, coded by hand from the format alone: the middle key's time, and every later key's position,
// rotation and scale, in steps from the key before under their sign bits. A rotation's three coded parts make up the
// fourth to unit length and turn the key before from its right side, so the second key, a turn of 181/256 about z
// followed by one about x with w negated, has y = z1 x1 where the other order gives -z1 x1.
TEST(MotionBlocks, LaterKeysStepFromTheKeyBeforeUnderTheirSigns) {
  HandCodedStream coded;
  coded.text("Turn").u32(1).f32(0.0030003001f).f32(1.0f / 256).text("hip").u32(3).f32(1.0f / 64).f32(1.0f / 32);
  coded.f32(0.5f).f32(1).f32(2).f32(3).f32(1).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0);
  // 100 time steps on; y back half a unit; a turn about z; z scaled down by a quarter
  coded.compressed8(1, 0).compressed(2, 100).compressed8(3, 0b010).compressed(4, 64).compressed(4, 32).compressed(4, 0);
  coded.compressed8(5, 0).compressed(6, 0).compressed(6, 0).compressed(6, 181);
  coded.compressed8(7, 0b100).compressed(8, 16).compressed(8, 0).compressed(8, 8);
  // the last key's time as it stands; x back two units; a turn about x with w negated; the same scale
  coded.f32(0.25f).compressed8(3, 0b001).compressed(4, 128).compressed(4, 0).compressed(4, 0);
  coded.compressed8(5, 0b0001).compressed(6, 181).compressed(6, 0).compressed(6, 0);
  coded.compressed8(7, 0).compressed(8, 0).compressed(8, 0).compressed(8, 0);
  Payload payload;
  const HandLaidPayload laid = coded.payload();
  payload.bytes.assign(laid.bytes.begin(), laid.bytes.end());

  World world;
  ASSERT_EQ(world.load(payload.block(block::kMotion)), qlx::kOk);
  const auto turn = world.entry<QLXMotionResource>(QLXPaletteType::Motions, "Turn");
  ASSERT_TRUE(turn);
  const auto keys = keysOf(*turn, 0);
  ASSERT_EQ(keys.size(), 3u);
  // z1 = 181/256 and w1 = sqrt(1 - z1^2) = 0.7071823
  const float z1 = 0.70703125f, w1 = 0.7071823f;
  EXPECT_NEAR(keys[1].time, 0.80003f, 1e-6);
  EXPECT_EQ(keys[1].location, (QLXVector3{2, 1.5f, 3}));
  EXPECT_NEAR(keys[1].rotation.w, w1, 1e-6);
  EXPECT_EQ(keys[1].rotation.x, 0);
  EXPECT_EQ(keys[1].rotation.y, 0);
  EXPECT_EQ(keys[1].rotation.z, z1);
  EXPECT_EQ(keys[1].scale, (QLXVector3{1.5f, 1, 0.75f}));
  EXPECT_NEAR(keys[2].time, 1.05003f, 1e-6);
  EXPECT_EQ(keys[2].location, (QLXVector3{0, 1.5f, 3}));
  EXPECT_NEAR(keys[2].rotation.w, -w1 * w1, 1e-6);
  EXPECT_NEAR(keys[2].rotation.x, w1 * z1, 1e-6);
  EXPECT_NEAR(keys[2].rotation.y, z1 * z1, 1e-6);
  EXPECT_NEAR(keys[2].rotation.z, -z1 * w1, 1e-6);
  EXPECT_EQ(keys[2].scale, (QLXVector3{1.5f, 1, 0.75f}));
}

TEST(MotionBlocks, CountsBeyondTheBlockEndIt) {
  const struct {
    const char* what;
    uint32_t keys;
    QLXRESULT result;
  } cases[] = {
      {"more keys than the block holds", 0x7FFFFF, qlx::kBadFileData},
      {"more keys than memory can hold", 97612894, qlx::kOutOfMemory},
  };
  for (const auto& c : cases) {
    World world;
    const auto block =
        Payload().text("M").u32(1).f32(0.003f).f32(0.004f).text("t").u32(c.keys).f32(1).f32(1).f32(0).block(
            block::kMotionMixer);
    EXPECT_EQ(world.load(block), c.result) << c.what;
  }
  // Tracks without keys still take their name and steps: a count of them beyond the block ends it at once.
  World tracks;
  EXPECT_EQ(tracks.load(Payload().text("M").u32(0xFFFFFFFF).f32(0.003f).f32(0.004f).block(block::kMotionMixer)),
            qlx::kBadFileData);
  World world;
  const auto wrongType = singleKeyMotion().block(block::kMaterial);
  EXPECT_EQ(world.load(wrongType), qlx::kNotSupported);
}

// Keys are kept in time order, where a time that is no number has no place: such a key is a damaged block.
TEST(MotionBlocks, AKeyWhoseTimeIsNoFiniteNumberDamagesItsBlock) {
  for (const float time : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()}) {
    World world;
    const auto block = Payload()
                           .text("M")
                           .u32(1)
                           .f32(0.003f)
                           .f32(0.004f)
                           .text("t")
                           .u32(1)
                           .f32(1)
                           .f32(1)
                           .f32(time)
                           .f32(0)
                           .f32(0)
                           .f32(0)
                           .f32(1)
                           .f32(0)
                           .f32(0)
                           .f32(0)
                           .f32(0)
                           .f32(0)
                           .f32(0)
                           .block(block::kMotionMixer);
    EXPECT_EQ(world.load(block), qlx::kBadFileData) << time;
  }
}

// The payload of the block that a motion is written as at the default quality.
std::vector<uint8_t> motionBlock(World& world, QLXMotionResource& motion) {
  CQLXWriterMotion writer;
  EXPECT_EQ(writer.Initialize(world.services.get()), qlx::kOk);
  EXPECT_EQ(writer.Encode(&motion, "Wave"), qlx::kOk);
  Ref<QLXDataBlock> block;
  EXPECT_EQ(writer.GetNextBlock(&block), qlx::kWriterComplete);
  if (!block) return {};
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  block->GetPointer(&bytes);
  block->GetSize(&size);
  return {bytes, bytes + size};
}

TEST(MotionBlocks, MotionsSaveAsTheQuantisedKeysTheyThenHold) {
  World source;
  const auto motion = makeRef<CQLXMotionResource>();
  motion->SetSceneGraph(source.graph.get());
  uint32_t id = 0, track = 0;
  source.palette(QLXPaletteType::Motions)->Add("Wave", &id);
  source.palette(QLXPaletteType::Motions)->SetResourcePtr(id, static_cast<QLXMotionResource*>(motion.get()));
  motion->AddTrack("arm", &track);
  std::vector<QLXKeyFrame> keys(5);
  for (uint32_t k = 0; k < keys.size(); ++k) {
    keys[k].time = 0.25f * float(k) + 0.01f;
    keys[k].location = {0.3f * float(k), -0.2f * float(k * k), 0.05f};
    keys[k].rotation = QLXQuaternion::axisAngle({0, 0, 1}, 0.4f * float(k));
    keys[k].scale = {1 + 0.1f * float(k), 1, 1 - 0.05f * float(k)};
  }
  motion->InsertKeyFrames(track, uint32_t(keys.size()), keys.data());
  const std::vector<uint8_t> first = motionBlock(source, *motion);
  source.graph->Mark();
  const std::vector<uint8_t> file = source.save();

  // At the default quality every key stays within a step of what it was: about 1/337 for rotations, 1/38 for
  // scales, and a position step coarsened by how far this motion travels.
  const auto saved = keysOf(*motion, track);
  ASSERT_EQ(saved.size(), keys.size());
  for (uint32_t k = 0; k < keys.size(); ++k) {
    EXPECT_NEAR(saved[k].time, keys[k].time, 0.0016f) << k;
    EXPECT_NEAR(saved[k].location.x, keys[k].location.x, 0.05f) << k;
    EXPECT_NEAR(saved[k].location.y, keys[k].location.y, 0.05f) << k;
    EXPECT_NEAR(saved[k].rotation.z, keys[k].rotation.z, 0.01f) << k;
    EXPECT_NEAR(saved[k].scale.x, keys[k].scale.x, 0.02f) << k;
  }

  World target;
  ASSERT_EQ(target.load(file), qlx::kOk);
  const auto loaded = target.entry<QLXMotionResource>(QLXPaletteType::Motions, "Wave");
  ASSERT_TRUE(loaded);
  uint32_t arm = 0;
  ASSERT_EQ(loaded->FindTrack("arm", &arm), qlx::kOk);
  const auto read = keysOf(*loaded, arm);
  ASSERT_EQ(read.size(), saved.size());
  for (uint32_t k = 0; k < read.size(); ++k) {
    EXPECT_EQ(read[k].time, saved[k].time) << k;
    EXPECT_EQ(read[k].location, saved[k].location) << k;
    EXPECT_EQ(read[k].rotation, saved[k].rotation) << k;
    EXPECT_EQ(read[k].scale, saved[k].scale) << k;
  }
  EXPECT_TRUE(target.entry<QLXMixerConstruct>(QLXPaletteType::Mixers, "Wave"));

  // This motion travels more than a unit between keys; saving it again, as it was left or as it was read, gives
  // the bytes of its first save.
  EXPECT_EQ(motionBlock(source, *motion), first);
  EXPECT_EQ(motionBlock(target, *loaded), first);
}

TEST(MotionBlocks, TheRotationStepFollowsTheQualityHeldTo1000) {
  World world;
  const auto motion = makeRef<CQLXMotionResource>();
  motion->SetSceneGraph(world.graph.get());
  uint32_t track = 0;
  motion->AddTrack("a", &track);
  const std::vector<float> steps = [&] {
    std::vector<float> out;
    for (const uint32_t quality : {1000u, 5000u, 1u, 999u}) {
      CQLXWriterMotion writer;
      writer.Initialize(world.services.get());
      writer.SetQualityFactor(quality);
      EXPECT_EQ(writer.Encode(static_cast<QLXMotionResource*>(motion.get()), "m"), qlx::kOk);
      Ref<QLXDataBlock> block;
      EXPECT_EQ(writer.GetNextBlock(&block), qlx::kWriterComplete);
      CQLXBitStream in;
      in.SetDataBlock(block.get());
      std::string name;
      uint32_t tracks = 0;
      float time = 0, rotation = 0;
      in.ReadString(&name);
      in.ReadU32(&tracks);
      in.ReadF32(&time);
      in.ReadF32(&rotation);
      out.push_back(rotation);
    }
    return out;
  }();
  EXPECT_EQ(steps[0], 1.0f / 65536);
  EXPECT_EQ(steps[1], 1.0f / 65536);
  EXPECT_NEAR(1 / steps[2], 256, 0.01);
  EXPECT_NEAR(1 / steps[3], 4096, 0.5);
}

}  // namespace
}  // namespace ruvi
