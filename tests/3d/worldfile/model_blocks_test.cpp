// Model resources in world files: generator and inker blocks built byte by byte from the format and loaded into
// chains, the refusals that leave a chain as it was, the writer's turns between resources, and primitives with
// their modifiers saved and loaded whole.
#include "3d/worldfile/models/model_blocks.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/base/blocks/block_types.h"
#include "3d/geometry/deform/deform_modifier.h"
#include "3d/geometry/modifiers/inker_modifier.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"

#include "3d/worldfile/model_world.h"

namespace ruvi {
namespace {

// A world file of a header and these blocks, each framed and padded as the format lays them out.
std::vector<uint8_t> fileOf(const std::vector<Ref<CQLXDataBlock>>& blocks) {
  Payload file;
  // The 16-byte header: the block type, a payload size of 8 for the two words that follow, the
  // version, and a zero that holds the place of the file's length until every block has been
  // appended.
  file.u32(block::kFileHeader).u32(8).u32(block::kFormatVersion).u32(0);
  for (const auto& each : blocks) {
    uint32_t type = 0;
    each->GetBlockType(&type);
    // The size recorded is the payload's own, taken before padding, so a reader has to round it up
    // itself to find the next block.
    file.u32(type).u32(each->size());
    file.bytes.insert(file.bytes.end(), each->data(), each->data() + each->size());
    // Rounds the file up to a multiple of four, 41 bytes becoming 44, and resize fills the gap
    // with zeros. The header is 16 bytes, so every block starts on a multiple of four and rounding
    // the whole file pads the payload correctly.
    file.bytes.resize((file.bytes.size() + 3) & ~size_t(3));
  }
  // The length counts the header and all padding, so it can be taken only after the last block. It
  // goes in lowest byte first: a length of 308, 0x134, is stored from offset 12 as 34 01 00 00.
  const auto length = uint32_t(file.bytes.size());
  for (int i = 0; i < 4; ++i) file.bytes[12 + i] = uint8_t(length >> (8 * i));
  return file.bytes;
}

TEST(ModelBlocks, ASphereAndItsInkerLoadAsAChain) {
  World world;
  // The number after the name is the place in the chain: 0 for the generator that heads it, 1 for
  // the inker behind it. The facing 0xFE ends in the bits 10, so the sphere must report 2, and the
  // higher bits must be dropped without the block being refused.
  const auto sphere = Payload()
                          .head("Ball", 0)
                          .u32(0xFE)  // only the low two bits are the facing
                          .f32(5)
                          .f32(10)
                          .f32(180)
                          .u32(12)
                          .u32(1)
                          .u32(1)
                          .text("BallLook")
                          .text("Chrome")
                          .block(block::kSphereGenerator);
  // This layout has a kind word after the crease threshold. 77 is an arbitrary number that must
  // not reach the loaded inker.
  const auto inker = Payload().head("Ball", 1).f32(0.5f).u32(77).block(block::kInkerModifier);
  ASSERT_EQ(world.loadBlocks({sphere, inker}), qlx::kOk);
  const Ref<CQLXSphereGenerator> ball = qlxQuery<CQLXSphereGenerator>(world.resource("Ball").get());
  ASSERT_TRUE(ball);
  EXPECT_EQ(ball->GetRadius(), 5);
  EXPECT_NEAR(ball->GetStartAngle(), 10, 1e-4);
  EXPECT_NEAR(ball->GetEndAngle(), 180, 1e-4);
  EXPECT_EQ(ball->GetResolution(), 12u);
  uint32_t facing = 0;
  ball->GetFacing(&facing);
  EXPECT_EQ(facing, 2u);
  EXPECT_EQ(static_cast<QLXModifier*>(ball.get())->GetKind(), testKindSymbol("sphere"));
  // The shader named by the list is there, as a placeholder, for a later block to fill.
  uint32_t chrome = 0;
  EXPECT_EQ(world.palette(QLXPaletteType::Shaders)->Find("Chrome", &chrome), qlx::kOk);
  const Ref<CQLXModifierInker> ink =
      qlxQuery<CQLXModifierInker>(static_cast<QLXModifier*>(ball.get())->GetNextModifier().get());
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->GetCreaseThreshold(), 0.5f);
  // The stored kind is another program's symbol number: the inker's own is used.
  EXPECT_EQ(static_cast<QLXModifier*>(ink.get())->GetKind(), testKindSymbol("inker"));
}

TEST(ModelBlocks, FieldsOfEachLayoutReachTheirSettings) {
  World world;
  // The flags alternate and the sizes and vertex counts all differ, so a field read one place too
  // early or too late shows up as a wrong value in one of the lists below.
  const auto box = Payload()
                       .head("Crate", 0)
                       .u32(1)
                       .u8(1)
                       .u8(0)
                       .u8(1)
                       .u8(0)
                       .u8(1)
                       .u8(0)
                       .f32(2)
                       .f32(3)
                       .f32(4)
                       .u32(5)
                       .u32(6)
                       .u32(7)
                       .noShading()
                       .block(block::kBoxGenerator);
  // The payload is kept open here and made into a block only in the load call below. Length comes
  // before width, both for the sizes, 8 and 9, and for the vertex counts, 3 and 4.
  const auto plane = Payload().head("Floor", 0).u32(0).f32(8).f32(9).u32(3).u32(4).noShading();
  // The older cylinder has no resolution: the tail follows the segments.
  const auto oldCylinder =
      Payload().head("Tube", 0).u32(0).u8(0).u8(1).f32(1).f32(2).f32(3).f32(0).f32(90).u32(6).noShading().block(
          block::kCylinderFirst);
  ASSERT_EQ(world.loadBlocks({box, plane.block(block::kPlaneGenerator), oldCylinder}), qlx::kOk);
  const auto crate = qlxQuery<CQLXBoxGenerator>(world.resource("Crate").get());
  ASSERT_TRUE(crate);
  EXPECT_EQ((std::vector<bool>{crate->GetTop(), crate->GetBottom(), crate->GetFront(), crate->GetBack(),
                               crate->GetLeft(), crate->GetRight()}),
            (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_EQ((std::vector<float>{crate->GetWidth(), crate->GetHeight(), crate->GetLength()}),
            (std::vector<float>{2, 3, 4}));
  // The vertex counts are stored height first, then width, then length, while the sizes above are
  // stored width, height, length. Reading both groups in the same order would swap the 5 and the
  // 6.
  EXPECT_EQ((std::vector<uint32_t>{crate->GetHeightVertices(), crate->GetWidthVertices(), crate->GetLengthVertices()}),
            (std::vector<uint32_t>{5, 6, 7}));
  const auto floor = qlxQuery<CQLXPlaneGenerator>(world.resource("Floor").get());
  ASSERT_TRUE(floor);
  EXPECT_EQ(floor->GetLength(), 8);
  EXPECT_EQ(floor->GetWidth(), 9);
  EXPECT_EQ(floor->GetLengthVertices(), 3u);
  EXPECT_EQ(floor->GetWidthVertices(), 4u);
  const auto tube = qlxQuery<CQLXCylinderGenerator>(world.resource("Tube").get());
  ASSERT_TRUE(tube);
  // Only the top cap is off, so caps read in the wrong order would fail both checks. The height is
  // the third float, after 1 and 2.
  EXPECT_FALSE(tube->GetTopCap());
  EXPECT_TRUE(tube->GetBottomCap());
  EXPECT_EQ(tube->GetHeight(), 3);
  EXPECT_NEAR(tube->GetEndAngle(), 90, 1e-4);
  // The 6 is the last number before the shading tail. A decoder that expected a resolution here,
  // as the later layout has, would take the tail's first word for it.
  EXPECT_EQ(tube->GetNumSegments(), 6u);
}

TEST(ModelBlocks, RefusedBlocksLeaveNoChain) {
  // One set of blocks and the result that loading them must give. The text is printed when a check
  // fails, as all cases run through the same lines.
  struct Case {
    const char* what;
    std::vector<Ref<CQLXDataBlock>> blocks;
    QLXRESULT result;
  };
  // Each case breaks one thing in a block for the resource R. The plane asks for 100000 by 100000
  // vertices, and that product, 10000000000, does not fit in 32 bits, so a limit tested on a
  // 32-bit product would see a smaller number than the file asks for.
  const Case cases[] = {
      {"sphere starting past its end",
       {Payload().head("R", 0).u32(0).f32(1).f32(200).f32(100).u32(4).noShading().block(block::kSphereGenerator)},
       qlx::kOutOfRange},
      {"a second generator for one resource",
       {Payload().head("R", 0).u32(0).f32(1).f32(1).u32(2).u32(2).noShading().block(block::kPlaneGenerator),
        Payload().head("R", 0).u32(0).f32(1).f32(1).u32(2).u32(2).noShading().block(block::kPlaneGenerator)},
       qlx::kWrongState},
      {"a block cut inside its tail",
       {Payload().head("R", 0).u32(0).f32(1).f32(1).u32(2).u32(2).u32(0xFFFFFFFF).u32(1).block(block::kPlaneGenerator)},
       qlx::kBadFileData},
      {"a plane of more vertices than a file may ask for",
       {Payload().head("R", 0).u32(0).f32(1).f32(1).u32(100000).u32(100000).noShading().block(block::kPlaneGenerator)},
       qlx::kBadGeometry},
      {"a cylinder of a billion segments",
       {Payload()
            .head("R", 0)
            .u32(0)
            .u8(1)
            .u8(1)
            .f32(1)
            .f32(1)
            .f32(1)
            .f32(0)
            .f32(360)
            .u32(1000000000)
            .u32(8)
            .noShading()
            .block(block::kCylinderGenerator)},
       qlx::kBadGeometry},
      {"a progressive mesh cut after its name",
       {Payload().text("R").block(block::kModelDeclaration)},
       qlx::kBadFileData},
  };
  for (const Case& c : cases) {
    // A fresh world for each case, since all of them use the name R and a resource left by one
    // would change the outcome of the next.
    World world;
    EXPECT_EQ(world.loadBlocks(c.blocks), c.result) << c.what;
    // The case of the second generator is left out because its first block is a valid plane, so a
    // resource named R may rightly be there after the refusal.
    if (c.result != qlx::kWrongState) {
      EXPECT_FALSE(world.resource("R")) << c.what;
    }
  }
}

TEST(ModelBlocks, ARefusedBlockComesOffItsQueueAndTheResourcesBehindItDecodeNext) {
  World world;
  // The loader is driven directly, without the file layer, so that the outcome of each Process
  // call can be seen by itself.
  CQLXModelLoader loader;
  ASSERT_EQ(loader.Initialize(world.services.get()), qlx::kOk);
  // This payload stops inside its shading tail, so it fails only after its name and sizes have
  // been read.
  const auto cut = Payload().head("A", 0).u32(0).f32(1).f32(1).u32(2).u32(2).u32(0xFFFFFFFF).u32(1);
  const auto plane = Payload().head("B", 0).u32(0).f32(4).f32(1).u32(2).u32(2).noShading();
  ASSERT_EQ(loader.QueueBlock(cut.block(block::kPlaneGenerator).get()), qlx::kOk);
  ASSERT_EQ(loader.QueueBlock(plane.block(block::kPlaneGenerator).get()), qlx::kOk);
  // The error ends the pass at once: B is already queued behind A but is not decoded in this call.
  EXPECT_EQ(loader.Process(), qlx::kBadFileData);
  EXPECT_FALSE(world.resource("B"));
  // The next pass does not meet the refused block again.
  EXPECT_EQ(loader.Process(), qlx::kOk);
  // A must not turn up half built from the fields that were readable before the cut.
  EXPECT_FALSE(world.resource("A"));
  ASSERT_TRUE(world.resource("B"));
  EXPECT_EQ(qlxQuery<CQLXPlaneGenerator>(world.resource("B").get())->GetLength(), 4);
}

TEST(ModelBlocks, AStreamedLoadThatARefusedBlockFailedStaysFailedWhenTheRestOfTheFileArrives) {
  // A failed load neither reads nor decodes again, so the rest of the file finds no decoder to go on with.
  World world;
  const auto cut = Payload().head("A", 0).u32(0).f32(1).f32(1).u32(2).u32(2).u32(0xFFFFFFFF).u32(1);
  const auto plane = Payload().head("B", 0).u32(0).f32(4).f32(1).u32(2).u32(2).noShading();
  // The result is the general failure, not the bad-data code that the loader itself returns for
  // such a block, so callers of a streamed load cannot rely on it for the reason.
  EXPECT_EQ(world.trickle(fileOf({cut.block(block::kPlaneGenerator), plane.block(block::kPlaneGenerator)})),
            qlx::kFailed);
  EXPECT_FALSE(world.resource("B"));
}

TEST(ModelBlocks, AnInkerKeepsItsCreaseWhenTheBlockRefusesOne) {
  World world;
  const auto plane =
      Payload().head("P", 0).u32(0).f32(1).f32(1).u32(2).u32(2).noShading().block(block::kPlaneGenerator);
  // A crease of 2.0 is refused, yet the load as a whole succeeds and the inker still joins the
  // chain. This layout ends after the threshold, without a kind word.
  ASSERT_EQ(world.loadBlocks({plane, Payload().head("P", 1).f32(2.0f).block(block::kInkerModifierFirst)}), qlx::kOk);
  const auto ink = qlxQuery<CQLXModifierInker>(world.resource("P")->GetNextModifier().get());
  ASSERT_TRUE(ink);
  // Compared with a newly made inker, so the test stays right if the default threshold changes.
  EXPECT_EQ(ink->GetCreaseThreshold(), CQLXModifierInker().GetCreaseThreshold());
}

TEST(ModelBlocks, AChainHoldsOneModifierOfEachKindAndPhysicsMovesToItsLatestPlace) {
  World world;
  const auto plane =
      Payload().head("P", 0).u32(0).f32(1).f32(1).u32(2).u32(2).noShading().block(block::kPlaneGenerator);
  // A block of just the name and the chain index, which is enough for the physics and deform
  // modifiers to load.
  const auto headOnly = [](uint32_t index, uint32_t type) { return Payload().head("P", index).block(type); };
  // After the first four blocks the chain is plane, physics, deform, inker. The physics block with
  // index 4 takes physics from second place to the end, and the last block, although its index is
  // 1, leaves deform where it stands.
  ASSERT_EQ(world.loadBlocks({plane, headOnly(1, block::kPhysicsModifier), headOnly(2, block::kDeformModifier),
                              Payload().head("P", 3).f32(0.5f).block(block::kInkerModifierFirst),
                              headOnly(4, block::kPhysicsModifier), headOnly(1, block::kDeformModifier)}),
            qlx::kOk);
  std::vector<std::string> kinds;
  // Walks the chain from its head until there is no next modifier, naming each member by the first
  // class that it answers to.
  for (Ref<QLXModifier> member = world.resource("P"); member; member = member->GetNextModifier()) {
    kinds.push_back(qlxQuery<CQLXPlaneGenerator>(member.get())    ? "plane"
                    : qlxQuery<CQLXPhysicsModifier>(member.get()) ? "physics"
                    : qlxQuery<CQLXDeformModifier>(member.get())  ? "deform"
                    : qlxQuery<CQLXModifierInker>(member.get())   ? "inker"
                                                                  : "other");
  }
  // The second deform block updates the first, which keeps its place; the second physics block moves it.
  EXPECT_EQ(kinds, (std::vector<std::string>{"plane", "deform", "inker", "physics"}));
  // Three steps from the plane reach the fourth member, which is physics after its move. Its kind
  // symbol is "collision", not "physics".
  const Ref<QLXModifier> physics = world.resource("P")->GetNextModifier()->GetNextModifier()->GetNextModifier();
  EXPECT_EQ(physics->GetKind(), testKindSymbol("collision"));
}

TEST(ModelBlocks, PlayersOfModelsFollowTheSkeletonOfTheirChangedResource) {
  World world;
  // This skeleton is put in no resource's chain. It serves only as an owner that both players
  // share at the start, so that a change of owner can be noticed.
  const auto skeleton = makeRef<CQLXSkeletonModifier>();
  static_cast<QLXModifier*>(skeleton.get())->SetSceneGraph(world.graph.get());
  uint32_t ballId = 0, otherId = 0;
  // The names are entered before any resource is loaded, because the models need the ids. Loading
  // the sphere later fills the entry for Ball, and Other stays without a resource.
  world.palette(QLXPaletteType::ModelResources)->Add("Ball", &ballId);
  world.palette(QLXPaletteType::ModelResources)->Add("Other", &otherId);
  // Makes a model that uses the given resource and gives it a player owned by the skeleton. The
  // player is returned so that its owner can be read again after the load.
  const auto playerOf = [&](const std::string& name, uint32_t resource) {
    const auto model = world.addModel(name, resource);
    const auto player = makeRef<CQLXSkeletonModifierParam>();
    player->SetOwner(static_cast<QLXModifier*>(skeleton.get()));
    model->AppendModifierParam(player.get());
    return player;
  };
  const auto ballPlayer = playerOf("UsesBall", ballId), otherPlayer = playerOf("UsesOther", otherId);
  const auto sphere = Payload().head("Ball", 0).u32(0).f32(1).f32(0).f32(360).u32(8).noShading();
  ASSERT_EQ(world.loadBlocks({sphere.block(block::kSphereGenerator)}), qlx::kOk);
  // The new sphere has no skeleton: its model's player is bound to none; the other model's is untouched.
  EXPECT_EQ(ballPlayer->GetOwner(), nullptr);
  // The cast goes through QLXModifier so that the pointer compared is the same base of the
  // skeleton that was passed to SetOwner.
  EXPECT_EQ(otherPlayer->GetOwner(), static_cast<QLXUnknown*>(static_cast<QLXModifier*>(skeleton.get())));
}

TEST(ModelBlocks, InterleavedResourcesReachTheirOwnDecoders) {
  World world;
  const auto plane = [](const std::string& name, float length) {
    return Payload().head(name, 0).u32(0).f32(length).f32(1).u32(2).u32(2).noShading().block(block::kPlaneGenerator);
  };
  const auto inker = [](const std::string& name, float crease) {
    return Payload().head(name, 1).f32(crease).block(block::kInkerModifierFirst);
  };
  // Each inker arrives after a block of the other resource, so the loader has to find the chain by
  // name. Adding to the chain touched last would put A's inker behind B.
  ASSERT_EQ(world.loadBlocks({plane("A", 3), plane("B", 4), inker("A", 0.25f), inker("B", -0.5f)}), qlx::kOk);
  for (const auto& [name, length, crease] : {std::tuple{"A", 3.0f, 0.25f}, std::tuple{"B", 4.0f, -0.5f}}) {
    const Ref<QLXModifier> head = world.resource(name);
    ASSERT_TRUE(head) << name;
    EXPECT_EQ(qlxQuery<CQLXPlaneGenerator>(head.get())->GetLength(), length) << name;
    const auto ink = qlxQuery<CQLXModifierInker>(head->GetNextModifier().get());
    ASSERT_TRUE(ink) << name;
    EXPECT_EQ(ink->GetCreaseThreshold(), crease) << name;
    // The chain must end after the inker, which also catches both inkers landing on one resource.
    EXPECT_FALSE(head->GetNextModifier()->GetNextModifier()) << name;
  }
}

TEST(ModelBlocks, APlaneIsWrittenAsTheFormatLaysItOut) {
  World world;
  const auto plane = world.add<CQLXPlaneGenerator>("Floor");
  plane->SetFacing(1);
  plane->SetLength(8);
  plane->SetWidth(9);
  plane->SetLengthVertices(3);
  plane->SetWidthVertices(4);
  CQLXModifierEncoder encoder;
  ASSERT_EQ(encoder.SetObject(plane.get(), "Floor"), qlx::kOk);
  Ref<QLXDataBlock> written;
  // A chain of one member is finished by its first block, so the very first call already returns
  // the code for the last block.
  ASSERT_EQ(encoder.GetNextBlock(&written), qlx::kLastBlock);
  uint32_t type = 0;
  written->GetBlockType(&type);
  EXPECT_EQ(type, block::kPlaneGenerator);
  // The built plane is one mesh; its model data holds no shader list yet.
  const auto expected = Payload().head("Floor", 0).u32(1).f32(8).f32(9).u32(3).u32(4).u32(0).u32(1);
  // The concrete class is needed for data() and size(). The comparison below covers every byte, so
  // a change to the order or width of any field fails here.
  auto* bytes = dynamic_cast<CQLXDataBlock*>(written.get());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes->data(), bytes->data() + bytes->size()), expected.bytes);
}

TEST(ModelBlocks, TheWriterTakesResourcesInTurns) {
  World world;
  const auto a = world.add<CQLXSphereGenerator>("A");
  // A gets two inkers, B none and C one, so the resources run out in different rounds: B after the
  // first, C after the second and A after the third.
  world.inkerBehind(*a);
  world.inkerBehind(*a);
  world.add<CQLXBoxGenerator>("B");
  const auto c = world.add<CQLXPlaneGenerator>("C");
  world.inkerBehind(*c);
  CQLXWriterModel writer;
  ASSERT_EQ(writer.Initialize(world.services.get()), qlx::kOk);
  for (const char* name : {"A", "B", "C"}) {
    ASSERT_EQ(writer.Encode(static_cast<QLXMarker*>(world.resource(name).get()), name), qlx::kOk);
  }
  std::vector<std::pair<uint32_t, uint32_t>> handedOut;  // type and chain index
  // Six blocks and the completion code take seven calls. The bound of ten keeps a writer that
  // never reports completion from hanging the test.
  for (int guard = 0; guard < 10; ++guard) {
    Ref<QLXDataBlock> block;
    const QLXRESULT taken = writer.GetNextBlock(&block);
    ASSERT_FALSE(qlxFailed(taken));
    // Completion is a success code, so it passes the check above and must be tested before the
    // block is used.
    if (taken == qlx::kWriterComplete) break;
    uint32_t type = 0;
    block->GetBlockType(&type);
    CQLXBitStream in;
    in.SetDataBlock(block.get());
    std::string name;
    uint32_t index = 0;
    // The name is read only to move the stream on to the chain index behind it. The list therefore
    // tells blocks apart by type and index, not by resource.
    in.ReadString(&name);
    in.ReadU32(&index);
    handedOut.emplace_back(type, index);
  }
  // One block of each resource per round: the generators of A, B and C, then the first inkers of A
  // and C, then A's second inker.
  EXPECT_EQ(handedOut, (std::vector<std::pair<uint32_t, uint32_t>>{{block::kSphereGenerator, 0},
                                                                   {block::kBoxGenerator, 0},
                                                                   {block::kPlaneGenerator, 0},
                                                                   {block::kInkerModifier, 1},
                                                                   {block::kInkerModifier, 1},
                                                                   {block::kInkerModifier, 2}}));
}

TEST(ModelBlocks, PrimitivesWithModifiersSaveAndLoadWhole) {
  World source;
  const auto ball = source.add<CQLXSphereGenerator>("Ball");
  ball->SetRadius(2.5f);
  ball->SetEndAngle(270);
  ball->SetResolution(9);
  ball->SetFacing(2);
  source.inkerBehind(*ball)->SetCreaseThreshold(-0.25f);
  const auto tube = source.add<CQLXCylinderGenerator>("Tube");
  tube->SetTopRadius(0.5f);
  tube->SetHeight(7);
  tube->SetTopCap(false);
  tube->SetResolution(3);
  const auto deform = makeRef<CQLXDeformModifier>();
  const auto physics = makeRef<CQLXPhysicsModifier>();
  // The order of this array is the order in the chain, deform before physics, and the checks on
  // the loaded tube depend on it.
  for (QLXModifier* member : {static_cast<QLXModifier*>(deform.get()), static_cast<QLXModifier*>(physics.get())}) {
    member->SetSceneGraph(source.graph.get());
    tube->AppendModifier(member);
  }
  const std::vector<uint8_t> file = source.save();
  // A separate world, so whatever is found in it can have come only from the saved bytes.
  World target;
  ASSERT_EQ(target.load(file), qlx::kOk);
  const auto loadedBall = qlxQuery<CQLXSphereGenerator>(target.resource("Ball").get());
  ASSERT_TRUE(loadedBall);
  EXPECT_EQ(loadedBall->GetRadius(), 2.5f);
  // Angles are compared with a small tolerance, while the radius and the crease must come back
  // exactly.
  EXPECT_NEAR(loadedBall->GetEndAngle(), 270, 1e-4);
  EXPECT_EQ(loadedBall->GetResolution(), 9u);
  uint32_t facing = 0;
  loadedBall->GetFacing(&facing);
  EXPECT_EQ(facing, 2u);
  const auto ink = qlxQuery<CQLXModifierInker>(static_cast<QLXModifier*>(loadedBall.get())->GetNextModifier().get());
  ASSERT_TRUE(ink);
  EXPECT_EQ(ink->GetCreaseThreshold(), -0.25f);
  const auto loadedTube = qlxQuery<CQLXCylinderGenerator>(target.resource("Tube").get());
  ASSERT_TRUE(loadedTube);
  EXPECT_EQ(loadedTube->GetTopRadius(), 0.5f);
  EXPECT_EQ(loadedTube->GetHeight(), 7);
  EXPECT_FALSE(loadedTube->GetTopCap());
  EXPECT_EQ(loadedTube->GetResolution(), 3u);
  const Ref<QLXModifier> second = static_cast<QLXModifier*>(loadedTube.get())->GetNextModifier();
  ASSERT_TRUE(second);
  EXPECT_TRUE(qlxQuery<CQLXDeformModifier>(second.get()));
  EXPECT_TRUE(qlxQuery<CQLXPhysicsModifier>(second->GetNextModifier().get()));
  // The world saved again gives the same bytes.
  EXPECT_EQ(target.save(), file);
}

}  // namespace
}  // namespace ruvi
