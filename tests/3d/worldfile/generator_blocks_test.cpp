// Explicit meshes, particle emitters, extruded text, collision meshes and texture-coordinate mappers in world
// files: each saved, loaded and saved again to the same bytes, the layouts that differ by block type read from
// bytes laid out by hand, and counts that the block cannot hold refused before anything is sized by them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "3d/base/blocks/block_types.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/geometry/mapping/uv_generator.h"
#include "3d/geometry/particles/particle_generator.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/geometry/subdivision/subdiv_modifier.h"
#include "3d/geometry/text/text_modifier.h"
#include "3d/worldfile/models/generator_bodies.h"

#include "3d/worldfile/model_world.h"

namespace ruvi {
namespace {

// A textured, coloured quad of two faces.
void fillQuad(CQLXMeshGenerator& mesh) {
  QLXAuthorMeshDesc desc;
  desc.numFaces = 2;
  desc.numPositions = 4;
  desc.numNormals = 1;
  desc.numColorSets = 1;
  desc.numColors[0] = 2;
  desc.numTexLayers = 1;
  desc.numTexCoords[0] = 4;
  ASSERT_EQ(mesh.Allocate(&desc), qlx::kOk);
  const uint32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (uint32_t f = 0; f < 2; ++f) {
    QLXAuthorFace face(nullptr, nullptr, nullptr);
    ASSERT_EQ(mesh.GetFace(f, &face), qlx::kOk);
    for (uint32_t k = 0; k < 3; ++k) {
      face.position(k) = corners[f][k];
      face.normal(k) = 0;
      face.color(0, k) = f;
      face.texCoord(0, k) = corners[f][k];
    }
    face.material() = 7 + f;
  }
  const QLXVector3 points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (uint32_t i = 0; i < 4; ++i) {
    mesh.SetPosition(i, points[i]);
    mesh.SetTexCoord(i, 0, {points[i].x, points[i].y});
  }
  mesh.SetNormal(0, {0, 0, 1});
  mesh.SetColor(0, {1, 0, 0, 1});
  mesh.SetColor(1, {0, 0.5f, 1, 1});
  ASSERT_EQ(mesh.Build(), qlx::kOk);
}

// The letter L as one glyph, with a curved corner.
void writeL(CQLXModifier3DGlyphGen& text) {
  text.SetTunnelDepth(12);
  text.SetBevelState(true);
  text.SetBevelType(1);
  text.SetFrontFaceShowing(false);
  ASSERT_EQ(text.SetSmoothness(3), qlx::kOk);
  ASSERT_EQ(text.StartGlyphString(), qlx::kOk);
  ASSERT_EQ(text.StartGlyph(), qlx::kOk);
  ASSERT_EQ(text.StartPath(), qlx::kOk);
  ASSERT_EQ(text.MoveTo(0, 0, true), qlx::kOk);
  ASSERT_EQ(text.LineTo(4, 0), qlx::kOk);
  ASSERT_EQ(text.LineTo(4, 1), qlx::kOk);
  QLXCurve corner;
  corner.control1X = 2, corner.control1Y = 1, corner.control2X = 1, corner.control2Y = 2, corner.endX = 1;
  corner.endY = 3.5;
  ASSERT_EQ(text.CurveTo(corner), qlx::kOk);
  ASSERT_EQ(text.LineTo(0, 6), qlx::kOk);
  ASSERT_EQ(text.EndPath(), qlx::kOk);
  ASSERT_EQ(text.EndGlyph(5, 0), qlx::kOk);
  ASSERT_EQ(text.EndGlyphString(), qlx::kOk);
}

template <class Generator>
Ref<Generator> loadedAs(World& world, const std::string& name) {
  return qlxQuery<Generator>(world.resource(name).get());
}

TEST(GeneratorBlocks, EveryGeneratorKindSavesLoadsAndSavesAgainToTheSameBytes) {
  World source;
  fillQuad(*source.add<CQLXMeshGenerator>("Quad"));
  const auto mapper = makeRef<CQLXModifierUVGenerator>();
  static_cast<QLXModifier*>(mapper.get())->SetSceneGraph(source.graph.get());
  mapper->SetMappingMode(kUVCylindrical);
  mapper->SetProjectionSource(1);
  mapper->SetTextureLayer(2);
  std::array<float, 16> transform{};
  for (size_t k = 0; k < transform.size(); ++k) transform[k] = float(k) / 4;
  mapper->SetTextureTransform(transform);
  source.resource("Quad")->AppendModifier(mapper.get());

  const auto sparks = source.add<CQLXParticleGenerator>("Sparks");
  // A lifetime whose seconds do not give back the same milliseconds.
  ASSERT_EQ(sparks->SetLifetime(1000.1f), qlx::kOk);
  ASSERT_EQ(sparks->SetRegionMode(1), qlx::kOk);
  const QLXVector3 line[2] = {{-1, 0, 0}, {1, 0, 2}};
  ASSERT_EQ(sparks->SetRegion(2, line), qlx::kOk);
  const QLXVector3 path[3] = {{0, 0, 0}, {0, 3, 0}, {2, 5, 1}};
  ASSERT_EQ(sparks->SetPath(3, path), qlx::kOk);
  ASSERT_EQ(sparks->SetNumParticles(40), qlx::kOk);
  sparks->SetColorEnd({0.25f, 0.5f, 0.75f, 0.1f});
  sparks->SetUpVector({0, 0, 1});
  sparks->SetPaused(1);

  writeL(*source.add<CQLXModifier3DGlyphGen>("Letter"));

  const auto hull = source.add<CQLXPhysicsMesh>("Hull");
  const QLXPhysicsMeshDesc parts[2] = {{1, 3, 1}, {2, 4, 0}};
  ASSERT_EQ(hull->Allocate(2, parts), qlx::kOk);
  const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0}, up[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const float square[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const uint16_t one[3] = {0, 1, 2}, two[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(hull->SetPositionsAndNormals(0, triangle, up), qlx::kOk);
  ASSERT_EQ(hull->SetPositionsAndNormals(1, square, nullptr), qlx::kOk);
  ASSERT_EQ(hull->SetFaces(0, one), qlx::kOk);
  ASSERT_EQ(hull->SetFaces(1, two), qlx::kOk);
  hull->SetMeshValue(1);

  const std::vector<uint8_t> file = source.save();
  World target;
  ASSERT_EQ(target.load(file), qlx::kOk);

  const auto quad = loadedAs<CQLXMeshGenerator>(target, "Quad");
  ASSERT_TRUE(quad);
  EXPECT_TRUE(quad->built());
  EXPECT_EQ(quad->materialIds(), (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(quad->GetColor(1)->b, 1);
  EXPECT_EQ(*quad->GetTexCoord(2, 0), (QLXTexCoord2{1, 1}));
  EXPECT_EQ(static_cast<QLXModifier*>(quad.get())->GetKind(), testKindSymbol("mesh"));
  const auto loadedMapper =
      qlxQuery<CQLXModifierUVGenerator>(static_cast<QLXModifier*>(quad.get())->GetNextModifier().get());
  ASSERT_TRUE(loadedMapper);
  EXPECT_EQ(loadedMapper->GetMappingMode(), uint32_t(kUVCylindrical));
  EXPECT_EQ(loadedMapper->GetProjectionSource(), 1u);
  EXPECT_EQ(loadedMapper->GetTextureLayer(), 2u);
  EXPECT_EQ(loadedMapper->GetTextureTransform(), transform);

  const auto loadedSparks = loadedAs<CQLXParticleGenerator>(target, "Sparks");
  ASSERT_TRUE(loadedSparks);
  EXPECT_EQ(loadedSparks->GetLifetime(), 1000.1f);
  EXPECT_EQ(loadedSparks->GetNumParticles(), 40u);
  uint32_t points = 0;
  loadedSparks->GetPath(&points, nullptr);
  EXPECT_EQ(points, 3u);
  QLXVector3 region[2];
  ASSERT_EQ(loadedSparks->GetRegion(2, region), qlx::kOk);
  EXPECT_EQ(region[1], line[1]);
  EXPECT_EQ(loadedSparks->GetColorEnd()[3], 0.1f);
  EXPECT_EQ(loadedSparks->GetUpVector(), (QLXVector3{0, 0, 1}));
  EXPECT_EQ(loadedSparks->GetPaused(), 1);

  const auto letter = loadedAs<CQLXModifier3DGlyphGen>(target, "Letter");
  ASSERT_TRUE(letter);
  EXPECT_EQ(letter->GetTunnelDepth(), 12);
  EXPECT_TRUE(letter->GetBevelState());
  EXPECT_FALSE(letter->GetFrontFaceShowing());
  EXPECT_EQ(letter->GetSmoothness(), 3u);
  Ref<CQLXGlyphCommandList> commands;
  letter->GetCommandList(&commands);
  ASSERT_TRUE(commands);
  // The string's commands as they were given, with the path ended once.
  std::vector<uint32_t> types;
  for (const auto& command : commands->commands) {
    uint32_t type = 0;
    command->GetType(&type);
    types.push_back(type);
  }
  EXPECT_EQ(types, (std::vector<uint32_t>{0, 1, 2, 3, 4, 4, 5, 4, 6, 7, 8}));

  const auto loadedHull = loadedAs<CQLXPhysicsMesh>(target, "Hull");
  ASSERT_TRUE(loadedHull);
  QLXPhysicsMeshDesc second;
  ASSERT_EQ(loadedHull->GetMeshDesc(1, &second), qlx::kOk);
  EXPECT_EQ(second.faceCount, 2u);
  EXPECT_EQ(second.hasNormals, 0u);
  uint32_t faces[6] = {};
  ASSERT_EQ(loadedHull->GetFaces(1, faces), qlx::kOk);
  EXPECT_EQ(faces[5], 3u);
  EXPECT_EQ(loadedHull->GetMeshValue(), 1u);

  EXPECT_EQ(target.save(), file);
}

// The body of an emitter block as far as the particle count, with the given gravity.
// The body of an emitter block as far as its path, which the count given begins.
Payload emitterUpToPath(const QLXVector3& gravity, uint32_t pathCount) {
  Payload p;
  p.head("E", 0).f32(0).f32(0).f32(0).f32(1);                    // emission point, gravity strength
  p.f32(gravity.x).f32(gravity.y).f32(gravity.z);                // gravity
  p.f32(1000).f32(30).f32(0).f32(1).f32(0);                      // lifetime, angle, direction
  p.f32(1).f32(2).u32(1).u32(0).f32(0).f32(0);                   // speeds, mode, region kind, wind strength, drag
  return p.f32(0).f32(0).f32(0).u8(1).f32(0.5f).u32(pathCount);  // wind, loop, path strength, path count
}

// The body of an emitter block without a path, as far as the particle count, with the given gravity.
Payload emitterUpToCount(const QLXVector3& gravity) {
  Payload p = emitterUpToPath(gravity, 0);
  p.f32(3).f32(4).f32(5);                   // the one region point
  p.f32(1).f32(2);                          // sizes
  for (int i = 0; i < 8; ++i) p.f32(0.5f);  // colours and blends
  return p.u32(0).u32(0);                   // tween, distribution
}

TEST(GeneratorBlocks, LayoutsThatDifferByTypeReadTheirOwnFields) {
  World world;
  // The older emitter ends at its texture; the shading tail follows at once.
  const auto emitter = emitterUpToCount({0, -1, 0}).u32(25).u32(6).u32(1).u32(1).text("E").text("Glow");
  ASSERT_EQ(world.loadBlocks({emitter.block(block::kParticleFirst)}), qlx::kOk);
  const auto particles = loadedAs<CQLXParticleGenerator>(world, "E");
  ASSERT_TRUE(particles);
  EXPECT_EQ(particles->GetNumParticles(), 25u);
  EXPECT_EQ(particles->GetTexture(), 6);
  QLXVector3 start;
  ASSERT_EQ(particles->GetRegion(1, &start), qlx::kOk);
  EXPECT_EQ(start, (QLXVector3{3, 4, 5}));
  uint32_t glow = 0;
  EXPECT_EQ(world.palette(QLXPaletteType::Shaders)->Find("Glow", &glow), qlx::kOk);

  // A triangle whose mesh block says how many texture layers its faces carry and which corners they join. A count of
  // layers past what a file may carry is not taken, and the new mesh reads no layer's fields; layers whose coordinates
  // are not in the block, or a corner past the positions, is a damaged block, refused before its faces are read out
  // of line or its mesh is built from nothing.
  struct MeshCase {
    uint8_t layers;
    uint32_t lastCorner;
    bool loads;
  };
  for (const MeshCase c : {MeshCase{17, 2, true}, MeshCase{9, 2, false}, MeshCase{0, 3, false}, MeshCase{0, 2, true}}) {
    World meshes;
    Payload mesh;
    mesh.head("M", 0).u32(1).u32(3).u32(1).u32(0).u32(5).u8(c.layers);
    mesh.u32(0).u32(1).u32(c.lastCorner).u32(0).u32(0).u32(0).u32(4);  // corners, normals, material
    mesh.f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).u8(1).noShading();
    const QLXRESULT loaded = meshes.loadBlocks({mesh.block(block::kMeshGenerator)});
    EXPECT_EQ(loaded, c.loads ? qlx::kOk : qlx::kBadGeometry) << int(c.layers) << " " << c.lastCorner;
    if (!c.loads) continue;
    const auto triangle = loadedAs<CQLXMeshGenerator>(meshes, "M");
    ASSERT_TRUE(triangle);
    EXPECT_EQ(triangle->GetMeshDesc()->numTexLayers, 0);
    EXPECT_TRUE(triangle->built());
    EXPECT_EQ(triangle->materialIds(), (std::vector<uint32_t>{4}));
  }
}

TEST(GeneratorBlocks, ASecondSubdivisionBlockUpdatesTheFirstAndTheErrorIsAPercentage) {
  World world;
  const auto plane = Payload().head("S", 0).u32(0).f32(1).f32(1).u32(2).u32(2).noShading();
  const auto subdivision = [](uint8_t enabled, uint32_t depth, float tension, float error, uint8_t adaptive) {
    return Payload().head("S", 1).u8(enabled).u32(depth).f32(tension).f32(error).u8(adaptive).block(
        block::kSubdivModifier);
  };
  ASSERT_EQ(world.loadBlocks(
                {plane.block(block::kPlaneGenerator), subdivision(1, 3, 40, 20, 0), subdivision(0, 2, 60, 150, 1)}),
            qlx::kOk);
  const Ref<QLXModifier> head = world.resource("S");
  ASSERT_TRUE(head);
  const auto sds = qlxQuery<CQLXSubdivModifier>(head->GetNextModifier().get());
  ASSERT_TRUE(sds);
  EXPECT_FALSE(head->GetNextModifier()->GetNextModifier());
  bool enabled = true, adaptive = false;
  uint32_t depth = 0;
  float tension = 0, error = 0;
  sds->GetEnabled(&enabled);
  sds->GetDepth(&depth);
  sds->GetTension(&tension);
  sds->GetError(&error);
  sds->GetAdaptive(&adaptive);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(depth, 2u);
  EXPECT_EQ(tension, 60);
  EXPECT_EQ(error, 100);
  EXPECT_TRUE(adaptive);
  EXPECT_EQ(static_cast<QLXModifier*>(sds.get())->GetKind(), testKindSymbol("sds"));
}

// A text whose commands end a letter before any letter begins, as a world saved after an outline was left unfinished
// holds them, is read with the letters that follow: the square drawn after the stray end makes one mesh of faces.
// Before, the stray end failed the block and the text and its models were left out of the world without a word.
TEST(GeneratorBlocks, ALetterEndBeforeAnyLetterEndsNothing) {
  World world;
  Payload text;
  text.head("E", 0).u32(0xFF).f32(5).u32(1).f32(1).u32(0).u32(1).u32(1).u32(2).u32(11);
  text.u32(0).u32(7).f32(0).f32(0).u32(1).u32(2).u32(3).f32(0).f32(0).u32(1);  // the string, the stray end, the square
  text.u32(4).f32(20).f32(0).u32(4).f32(20).f32(20).u32(4).f32(0).f32(20).u32(6).u32(7).f32(0).f32(0).u32(8);
  ASSERT_EQ(world.loadBlocks({text.noShading().block(block::kGlyphGenerator)}), qlx::kOk);
  const auto glyphs = loadedAs<CQLXModifier3DGlyphGen>(world, "E");
  ASSERT_TRUE(glyphs);
  const Ref<QLXModelData> data = glyphs->GetInput();
  QLXMeshGroup* group = nullptr;
  ASSERT_TRUE(data && qlxSucceeded(data->GetMeshGroup(&group)) && group);
  ASSERT_EQ(group->GetNumMeshes(), 1u);
  EXPECT_GT(group->GetMesh(0)->GetNumFaces(), 0u);
}

// A bevelled letter of one outline of `curves` curves at the finest smoothness, ten points each: every point of it
// may build fourteen vertices (one in each cap and twelve in its bevelled wall), whatever the tunnel steps say.
// `switches` may leave the caps out, which are slow to fill for one long outline, but they count all the same.
Payload bevelledCurves(uint32_t curves, uint32_t switches = 0xFF) {
  Payload p;
  p.head("E", 0).u32(switches).f32(1).u32(0xFFFFFFF0).f32(1).u32(0).u32(0).u32(0).u32(10).u32(curves + 7);
  p.u32(0).u32(1).u32(2).u32(3).f32(0).f32(0).u32(0);
  for (uint32_t i = 0; i < curves; ++i) p.u32(5).f32(float(i)).f32(1).f32(float(i)).f32(2).f32(float(i + 1)).f32(0);
  p.u32(6).u32(7).f32(1).f32(0).u32(8);
  return p;
}

// A text block is refused only for what its outline may build: 7,489 bevelled curves at the finest smoothness count
// 1,048,558 vertices, within the million a file may ask for, whatever its tunnel steps. Before, every command counted
// as a ten-point curve repeated at each tunnel step, so a world that a script made of 16,000 small squares was
// refused on saving as a file that would not load back.
TEST(GeneratorBlocks, ATextBlockIsMeasuredByThePointsItsOutlineBuilds) {
  constexpr uint32_t kNoCaps = 0xFE;
  World world;
  EXPECT_EQ(world.loadBlocks({bevelledCurves(7489, kNoCaps).block(block::kGlyphGenerator)}), qlx::kOk);
  EXPECT_TRUE(world.resource("E"));
}

TEST(GeneratorBlocks, RefusedFieldsAndUnheldCountsEndTheBlock) {
  struct Case {
    const char* what;
    Payload payload;
    uint32_t type;
    QLXRESULT result;
  };
  const Case cases[] = {
      {"an emitter whose gravity is the zero vector", emitterUpToCount({0, 0, 0}).u32(1).u32(0), block::kParticleFirst,
       qlx::kOutOfRange},
      {"an emitter asking for more particles than a file may",
       emitterUpToCount({0, 1, 0}).u32(particle::kMaxLoadedParticles + 1).u32(0), block::kParticleFirst,
       qlx::kBadGeometry},
      {"a path count beyond what 32 bits can size", emitterUpToPath({0, 1, 0}, 357913942), block::kParticleFirst,
       qlx::kOutOfMemory},
      {"a path count the block cannot hold", emitterUpToPath({0, 1, 0}, 1000000), block::kParticleFirst,
       qlx::kBadGeometry},
      {"a mesh announcing a million faces", Payload().head("E", 0).u32(1000000).u32(3).u32(1).u32(0).u32(0).u8(0),
       block::kMeshGenerator, qlx::kBadGeometry},
      {"a text command that does not exist",
       Payload().head("E", 0).u32(0xFF).f32(1).u32(1).f32(1).u32(0).u32(0).u32(0).u32(2).u32(1).u32(9),
       block::kGlyphGenerator, qlx::kFailed},
      {"bevelled text whose curves would build more vertices than a file may ask for", bevelledCurves(7490),
       block::kGlyphGenerator, qlx::kBadGeometry},
      {"more text commands than the block holds",
       Payload().head("E", 0).u32(0xFF).f32(1).u32(1).f32(1).u32(0).u32(0).u32(0).u32(2).u32(0xFFFFFFFF),
       block::kGlyphGenerator, qlx::kBadGeometry},
      {"more collision meshes than 32 bits can size", Payload().head("E", 0).u32(357913942), block::kPhysicsMesh,
       qlx::kOutOfMemory},
      {"a collision mesh whose vertices the block cannot hold", Payload().head("E", 0).u32(1).u32(60000).u32(0).u32(1),
       block::kPhysicsMesh, qlx::kBadGeometry},
      {"a collision mesh with fewer normals than vertices",
       Payload()
           .head("E", 0)
           .u32(1)
           .u32(3)
           .u32(2)
           .u32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(0),
       block::kPhysicsMesh, qlx::kBadGeometry},
      {"a collision face naming a vertex beyond the mesh",
       Payload()
           .head("E", 0)
           .u32(1)
           .u32(3)
           .u32(0)
           .u32(1)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(1)
           .f32(0)
           .f32(0)
           .f32(0)
           .f32(1)
           .f32(0)
           .u32(0)
           .u32(1)
           .u32(3)
           .u8(0),
       block::kPhysicsMesh, qlx::kBadGeometry},
  };
  for (const Case& c : cases) {
    World world;
    EXPECT_EQ(world.loadBlocks({c.payload.block(c.type)}), c.result) << c.what;
    EXPECT_FALSE(world.resource("E")) << c.what;
  }
}

}  // namespace
}  // namespace ruvi
