// Progressive meshes through world files: a saved mesh reloads equal to the quantised mesh that the save leaves in
// memory, at every resolution, and within the quantisation step of the original; the stream arrives in slices that
// show a growing mesh; and counts and indices of a damaged file fail the load.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/block_types.h"
#include "3d/geometry/simplify/clod_generator.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/support/progressive_bridge.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/write_manager.h"
#include "3d/worldfile/models/model_blocks.h"
#include "3d/worldfile/models/texcoord_loader.h"
#include "3d/worldfile/second_decoder.h"
#include "support/core_world.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

using testing_pmesh::MeshPlan;

constexpr uint32_t kModelQuality = 2;

struct World : testing_core::CoreWorld {
  Ref<QLXModelResource> resource(const std::string& name) const {
    return entry<QLXModelResource>(QLXPaletteType::ModelResources, name);
  }
  std::vector<uint8_t> save(uint32_t quality = 100) const {
    graph->Mark();
    return CoreWorld::save([&](CQLXWriteManager& writer) { writer.SetQualityFactor(quality, kModelQuality); });
  }
};

QLXMeshGroup* groupOf(QLXModelResource& resource) {
  QLXMeshGroup* group = nullptr;
  static_cast<QLXModifier&>(resource).GetInput()->GetMeshGroup(&group);
  return group;
}

// Copies of a mesh's counts, faces in use and vertices in use, for comparing two stages.
struct Snapshot {
  uint32_t vertices = 0, faces = 0;
  std::vector<QLXMeshFace> corners;
  std::vector<QLXVector3> positions, normals;
  std::vector<QLXVector2> uvs;
};

Snapshot snapshot(QLXMesh& mesh) {
  Snapshot s;
  s.vertices = mesh.GetNumVertices();
  s.faces = mesh.GetNumFaces();
  QLXFaceIter faces;
  QLXVector3Iter positions, normals;
  QLXVector2Iter uvs;
  mesh.GetFaceIter(faces);
  mesh.GetPositionIter(positions);
  mesh.GetNormalIter(normals);
  mesh.GetTexCoordIter(uvs, 0);
  for (uint32_t f = 0; f < s.faces; ++f) s.corners.push_back(*faces.Index(f));
  for (uint32_t v = 0; v < s.vertices; ++v) {
    s.positions.push_back(*positions.Index(v));
    if (normals.Index(v)) s.normals.push_back(*normals.Index(v));
    if (uvs.Index(v)) s.uvs.push_back(*uvs.Index(v));
  }
  return s;
}

float resolutionStep(QLXModelResource& resource, uint32_t r) {
  QLXMultiResManager* manager = nullptr;
  EXPECT_EQ(resource.GetMultiResManager(&manager), qlx::kOk);
  return manager ? float(manager->SetResolution(r)) : -1.0f;
}

// Saves a world holding the parts as one resource, loads it into another and checks the two at every resolution:
// the loaded mesh equals, bit for bit, the quantised mesh the save leaves in memory, and that mesh lies within half
// a position step of the parts as they were, with their faces, updates and texture coordinates exact.
void expectRoundTrip(testing_pmesh::Parts parts, uint32_t quality, uint32_t expectedSteps) {
  const uint32_t meshes = parts.group->GetNumMeshes();
  std::vector<Snapshot> before;
  for (uint32_t i = 0; i < meshes; ++i) before.push_back(snapshot(*parts.group->GetMesh(i)));
  World saved;
  testing_pmesh::addResource(*saved.graph, "Strip", std::move(parts));
  const std::vector<uint8_t> file = saved.save(quality);

  World loaded;
  ASSERT_EQ(loaded.load(file), qlx::kOk);
  const Ref<QLXModelResource> from = saved.resource("Strip"), to = loaded.resource("Strip");
  ASSERT_TRUE(to);
  float level = 0;
  to->GetLODLevel(&level);
  EXPECT_EQ(level, 1.0f);  // a whole stream shows whole
  uint32_t maximum = 0;
  ASSERT_EQ(to->GetMaxResolution(&maximum), qlx::kOk);
  EXPECT_EQ(maximum, expectedSteps);
  ASSERT_EQ(groupOf(*to)->GetNumMeshes(), meshes);

  QLXSphere sphere;
  static_cast<QLXModifier&>(*from).GetInput()->GetBoundingSphere(&sphere);
  const pmesh::Steps steps = pmesh::stepsFor(quality, sphere.radius);
  const float positionStep = steps.position;
  // The polar part of a normal is off by at most a normal step (where the step does not divide 1 evenly), the
  // azimuth by half an angle step along its arc.
  const float normalCosine = 1.0f - steps.normal - steps.angle * steps.angle;
  for (uint32_t r = 0; r <= maximum; ++r) {
    EXPECT_EQ(resolutionStep(*from, r), float(r));
    EXPECT_EQ(resolutionStep(*to, r), float(r));
    for (uint32_t i = 0; i < meshes; ++i) {
      const Snapshot a = snapshot(*groupOf(*from)->GetMesh(i)), b = snapshot(*groupOf(*to)->GetMesh(i));
      ASSERT_EQ(a.vertices, b.vertices) << "mesh " << i << " at " << r;
      ASSERT_EQ(a.faces, b.faces) << "mesh " << i << " at " << r;
      EXPECT_EQ(a.corners, b.corners) << "mesh " << i << " at " << r;
      // Encoder and decoder reconstruct the same floats.
      EXPECT_EQ(a.positions, b.positions) << "mesh " << i << " at " << r;
      EXPECT_EQ(a.normals, b.normals) << "mesh " << i << " at " << r;
    }
  }
  for (uint32_t i = 0; i < meshes; ++i) {
    const Snapshot a = snapshot(*groupOf(*to)->GetMesh(i));
    const Snapshot& b = before[i];
    ASSERT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.corners, b.corners);
    // Texture coordinates also travel exactly.
    EXPECT_EQ(a.uvs, b.uvs);
    for (uint32_t v = 0; v < a.vertices; ++v) {
      EXPECT_NEAR(a.positions[v].x, b.positions[v].x, positionStep * 0.5001f) << v;
      EXPECT_NEAR(a.positions[v].y, b.positions[v].y, positionStep * 0.5001f) << v;
      EXPECT_NEAR(a.positions[v].z, b.positions[v].z, positionStep * 0.5001f) << v;
      if (v < b.normals.size()) {
        const QLXVector3 n = a.normals[v], m = b.normals[v];
        EXPECT_GE(n.x * m.x + n.y * m.y + n.z * m.z, normalCosine) << v;
      }
    }
  }
}

TEST(ProgressiveMesh, SavesAndReloadsEqualAtEveryResolution) {
  // Two meshes that change at different steps, one without texture coordinates.
  expectRoundTrip(testing_pmesh::makeParts({{40, 1, 0}, {15, 2, 1, vertex::kPositions | vertex::kNormals}}), 500, 40);
  expectRoundTrip(testing_pmesh::makeParts({{30}}), 1000, 30);
}

// A bumpy height field of n x n positions in two materials, with one texture coordinate per position.
Ref<CIAuthorMesh> bumpyField(uint32_t n) {
  Ref<CIAuthorMesh> mesh(new CIAuthorMesh);
  IAuthorMeshDesc desc;
  desc.numFaces = 2 * (n - 1) * (n - 1);
  desc.numPositions = desc.numTexCoords = n * n;
  desc.numMaterials = 2;
  EXPECT_EQ(mesh->Allocate(&desc), qlx::kOk);
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      const QLXVector3 p{float(x), float(y), 0.3f * std::sin(float(x) * 0.9f) * std::cos(float(y) * 0.7f)};
      const QLXVec4 uv{float(x) / float(n), float(y) / float(n), 0, 0};
      mesh->SetPosition(y * n + x, &p);
      mesh->SetTexCoord(y * n + x, &uv);
    }
  }
  uint32_t f = 0;
  for (uint32_t y = 0; y + 1 < n; ++y) {
    for (uint32_t x = 0; x + 1 < n; ++x) {
      const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      for (const IAuthorFace face : {IAuthorFace{{a, b, d}}, IAuthorFace{{a, d, c}}}) {
        mesh->SetPositionFace(f, &face);
        mesh->SetTexFace(0, f, &face);
        mesh->SetFaceMaterial(f++, x >= n / 2 ? 1 : 0);
      }
    }
  }
  for (uint32_t m = 0; m < 2; ++m) {
    QLXAuthorMaterial material;
    material.numTexLayers = 1;
    material.texCoordDimensions[0] = 2;
    mesh->SetMaterial(m, &material);
  }
  return mesh;
}

// The field of that side simplified by the generator, its creases at 60 degrees; null when the generator fails.
Ref<CIAuthorMesh> simplifiedField(uint32_t side) {
  const Ref<CIAuthorMesh> source = bumpyField(side);
  CQLXAuthorCLODGen generator;
  QLXCLODParams params;
  params.creaseAngle = 60;
  Ref<CIAuthorMesh> simplified;
  Ref<CQLXAuthorMeshMap> map;
  EXPECT_EQ(generator.Generate(&params, nullptr, source.get(), &simplified, &map), qlx::kOk);
  return simplified;
}

TEST(ProgressiveMesh, SimplifiedMeshesSaveAndReloadEqualAtEveryResolution) {
  const Ref<CIAuthorMesh> simplified = simplifiedField(12);
  ASSERT_TRUE(simplified);
  const uint32_t steps = simplified->GetMaxResolution();
  testing_progressive::ProgressiveGroup progressive;
  ASSERT_EQ(testing_progressive::makeProgressiveGroup(*simplified, progressive, {true, true}), qlx::kOk);
  ASSERT_EQ(progressive.group->GetNumMeshes(), 2u);
  expectRoundTrip({std::move(progressive.group), std::move(progressive.updates)}, 100, steps);
}

// The blocks the encoder writes for the resource, in order.
std::vector<Ref<QLXDataBlock>> encode(QLXModelResource& resource) {
  CQLXModifierEncoder encoder;
  EXPECT_EQ(encoder.SetObject(&resource, "S"), qlx::kOk);
  std::vector<Ref<QLXDataBlock>> blocks;
  for (QLXRESULT r = qlx::kOk; r != qlx::kLastBlock;) {
    Ref<QLXDataBlock> block;
    r = encoder.GetNextBlock(&block);
    EXPECT_TRUE(qlxSucceeded(r));
    if (qlxFailed(r)) break;
    blocks.push_back(block);
  }
  return blocks;
}

uint32_t typeOf(QLXDataBlock& block) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  return type;
}

TEST(ProgressiveMesh, AStreamArrivesInSlicesThatShowAGrowingMesh) {
  World saved;
  const auto resource = testing_pmesh::addResource(*saved.graph, "S", testing_pmesh::makeParts({{200}}));
  const auto blocks = encode(*resource);
  std::vector<uint32_t> types;
  for (const auto& block : blocks) types.push_back(typeOf(*block));
  EXPECT_EQ(types, (std::vector<uint32_t>{block::kModelDeclaration, block::kSyncTables, block::kTexCoords,
                                          block::kTexCoordsSecond, block::kResolutionStream}));

  World loaded;
  CQLXModelLoader loader;
  ASSERT_EQ(loader.Initialize(loaded.services.get()), qlx::kOk);
  for (const auto& block : blocks) {
    if (typeOf(*block) != block::kTexCoords && typeOf(*block) != block::kTexCoordsSecond) {
      ASSERT_EQ(loader.QueueBlock(block.get()), qlx::kOk);
    }
  }
  // 64 steps a call: 64, 128, 192 and then the last 8.
  uint32_t previousFaces = 0;
  for (const uint32_t steps : {64u, 128u, 192u, 200u}) {
    EXPECT_EQ(loader.Process(), steps < 200 ? qlx::kMoreWork : qlx::kOk) << steps;
    const Ref<QLXModelResource> shown = loaded.resource("S");
    ASSERT_TRUE(shown);
    float level = 0;
    shown->GetLODLevel(&level);
    EXPECT_EQ(level, float(steps) / 200.0f);
    const uint32_t faces = groupOf(*shown)->GetMesh(0)->GetNumFaces();
    EXPECT_GT(faces, previousFaces) << steps;
    previousFaces = faces;
  }
  EXPECT_EQ(previousFaces, groupOf(*resource)->GetMesh(0)->GetMaxNumFaces());
}

// A copy of the block with the u32 at `offset` replaced.
Ref<QLXDataBlock> patched(QLXDataBlock& block, uint32_t offset, uint32_t value) {
  const auto copy = makeRef<CQLXDataBlock>();
  const auto& source = static_cast<CQLXDataBlock&>(block);
  copy->Write(source.data(), 0, source.size());
  for (uint32_t i = 0; i < 4; ++i) copy->data()[offset + i] = uint8_t(value >> (8 * i));
  copy->SetBlockType(typeOf(block));
  return copy;
}

TEST(ProgressiveMesh, CountsAndIndicesBeyondTheDeclarationFailTheLoad) {
  World saved;
  const auto resource = testing_pmesh::addResource(*saved.graph, "S", testing_pmesh::makeParts({{12}}));
  const auto blocks = encode(*resource);
  // After the name "S": attributes, mesh count, then the mesh's vertices, faces, face updates, changes, volume and
  // layout; the stream's step count follows its name.
  constexpr uint32_t kVertices = 11, kFaces = 15, kFaceUpdates = 19, kChanges = 23, kLayout = 31, kSteps = 3;
  const uint32_t layout = groupOf(*resource)->GetMesh(0)->GetAttributes();
  struct Case {
    const char* what;
    size_t block;
    uint32_t offset, value;
    QLXRESULT result;
  } const cases[] = {
      {"more vertices than a mesh holds", 0, kVertices, QLXMesh::kMaxVertices + 1, qlx::kBadGeometry},
      {"fewer vertices than the stream adds", 0, kVertices, 10, qlx::kBadGeometry},
      {"fewer faces than the stream adds", 0, kFaces, 3, qlx::kBadGeometry},
      {"fewer face updates than the stream has", 0, kFaceUpdates, 1, qlx::kBadGeometry},
      {"more changes than steps", 0, kChanges, 13, qlx::kBadGeometry},
      {"nine texture layers", 0, kLayout, vertex::withLayers(layout, 9), qlx::kBadGeometry},
      {"a stream longer than the resource", 4, kSteps, 13, qlx::kBadGeometry},
      {"a sync table of another resource", 1, 0, 0x00540001, qlx::kFailed},
      // Steps at which no mesh changes are no damage, however many.
      {"more steps than the meshes could change in", 0, uint32_t(static_cast<CQLXDataBlock&>(*blocks[0]).size() - 4),
       0x10000000, qlx::kOk},
  };
  for (const Case& c : cases) {
    World loaded;
    CQLXModelLoader loader;
    ASSERT_EQ(loader.Initialize(loaded.services.get()), qlx::kOk);
    for (size_t i = 0; i < blocks.size(); ++i) {
      if (i == 2 || i == 3) continue;
      ASSERT_EQ(loader.QueueBlock(i == c.block ? patched(*blocks[i], c.offset, c.value).get() : blocks[i].get()),
                qlx::kOk);
    }
    QLXRESULT result = qlx::kMoreWork;
    for (int calls = 0; result == qlx::kMoreWork && calls < 10; ++calls) result = loader.Process();
    EXPECT_EQ(result, c.result) << c.what;
  }
}

TEST(ProgressiveMesh, AWorldFedAByteAStepLoadsTheSameMeshAsOneFedWhole) {
  World saved;
  testing_pmesh::addResource(*saved.graph, "S", testing_pmesh::makeParts({{90, 1, 0}, {20, 3, 5}}));
  const std::vector<uint8_t> file = saved.save();
  World whole;
  ASSERT_EQ(whole.load(file), qlx::kOk);
  // A byte a step, and pieces of random sizes.
  for (const uint32_t seed : {0u, 1u, 2u, 3u}) {
    World trickled;
    ASSERT_EQ(trickled.trickle(file, seed), qlx::kOk) << seed;
    for (uint32_t i = 0; i < 2; ++i) {
      const Snapshot a = snapshot(*groupOf(*whole.resource("S"))->GetMesh(i));
      const Snapshot b = snapshot(*groupOf(*trickled.resource("S"))->GetMesh(i));
      EXPECT_EQ(a.corners, b.corners) << seed << " " << i;
      EXPECT_EQ(a.positions, b.positions) << seed << " " << i;
      EXPECT_EQ(a.normals, b.normals) << seed << " " << i;
      // The exact coordinates wait until the mesh has arrived, or the stream's own would cover them.
      EXPECT_EQ(a.uvs, b.uvs) << seed << " " << i;
    }
  }
}

TEST(ProgressiveMesh, BonesAndVertexWeightsTravelWithTheMesh) {
  World saved;
  const auto resource = testing_pmesh::addResource(*saved.graph, "S", testing_pmesh::makeParts({{20}}));
  ASSERT_TRUE(testing_pmesh::addSkeleton(*saved.graph, *resource));
  const QLXBoneInfo root = testing_pmesh::rootBone(), arm = testing_pmesh::armBone();
  const uint32_t vertices = groupOf(*resource)->GetMesh(0)->GetMaxNumVertices();
  const std::vector<uint8_t> file = saved.save(100);

  World loaded;
  ASSERT_EQ(loaded.load(file), qlx::kOk);
  const Ref<QLXModifier> head = qlxQuery<QLXModifier>(loaded.resource("S").get());
  const auto read = qlxQuery<CQLXSkeletonModifier>(head->GetNextModifier().get());
  ASSERT_TRUE(read);
  QLXSkeletonDescription& got = read->description();
  QLXBoneInfo first, second;
  ASSERT_EQ(got.GetBoneInfo(0, &first), qlx::kOk);
  ASSERT_EQ(got.GetBoneInfo(1, &second), qlx::kOk);
  EXPECT_EQ(first.name, "root");
  EXPECT_EQ(first.displacement, root.displacement);
  EXPECT_EQ(first.flags, root.flags);
  EXPECT_EQ(first.maximum[0], 40.0f);
  EXPECT_EQ(first.minimum[0], -30.0f);
  EXPECT_EQ(std::vector<float>(first.joints, first.joints + 8), std::vector<float>(root.joints, root.joints + 8));
  EXPECT_EQ(second.name, "arm");
  EXPECT_EQ(second.parent, 0);
  EXPECT_EQ(second.length, 2.5f);
  EXPECT_EQ(second.flags, arm.flags);
  const float step = 1 / float(std::pow(1.002229451489052, 100 + 1741));
  for (uint32_t v = 0; v < vertices; ++v) {
    uint32_t count = 0;
    ASSERT_EQ(got.GetVertexWeightCount(v, 0, &count), qlx::kOk);
    ASSERT_EQ(count, v % 2 ? 1u : 2u) << v;
    uint32_t ids[2] = {};
    float weights[2] = {};
    ASSERT_EQ(got.GetVertexWeights(v, 0, count, ids, weights), qlx::kOk);
    if (count == 1) {
      EXPECT_EQ(ids[0], 1u);
      EXPECT_EQ(weights[0], 1.0f);
    } else {
      EXPECT_EQ(ids[1], 1u);
      // Weights after the first are truncated to their step; the first takes what they leave.
      EXPECT_LE(weights[1], float(v) / 64);
      EXPECT_GT(weights[1], float(v) / 64 - step);
      EXPECT_FLOAT_EQ(weights[0] + weights[1], 1.0f);
    }
  }
}

TEST(ProgressiveMesh, DamagedStreamsEndTheLoadWithoutHarm) {
  World saved;
  testing_pmesh::addResource(*saved.graph, "S",
                             testing_pmesh::makeParts({{60, 1, 0}, {20, 2, 3, vertex::kPositions | vertex::kNormals}}));
  const std::vector<uint8_t> file = saved.save();
  std::mt19937 random(5);
  // Bytes changed anywhere past the header, and files cut short: every load ends, and nothing reads, writes or
  // loops past what the blocks hold (the checked containers of this build stop at the first stray index).
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = file;
    if (round % 3 == 2) {
      damaged.resize(16 + random() % (file.size() - 16));
    } else {
      for (uint32_t n = 1 + random() % 4; n > 0; --n)
        damaged[16 + random() % (file.size() - 16)] ^= uint8_t(1 + random() % 255);
    }
    World target;
    target.load(damaged);
  }
}

// A one-triangle resource that carries adjacency, written field by field: each corner of its face names the face
// itself in `mesh` by the kind `kind`, and its neighbour-link block names `linkMesh`. It declares `steps` steps.
std::vector<Ref<QLXDataBlock>> adjacentTriangle(uint8_t kind, uint32_t mesh, uint32_t linkMesh, uint32_t steps = 1) {
  const auto finish = [](CQLXBitStream& out, uint32_t type) {
    Ref<QLXDataBlock> block;
    out.GetDataBlock(&block);
    block->SetBlockType(type);
    return block;
  };
  CQLXBitStream declaration;
  declaration.WriteString("N");
  for (const uint32_t value : {2u, 1u, 3u, 1u, 0u, 1u}) declaration.WriteU32(value);  // neighbour flag, 1 mesh ...
  declaration.WriteF32(0);
  declaration.WriteU32(vertex::kPositions);
  declaration.WriteU32(0);  // no shader lists
  for (const float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}) declaration.WriteF32(value);
  declaration.WriteU32(steps);
  CQLXBitStream sync;
  sync.WriteString("N");
  sync.WriteCompressedU32(1, 0);
  sync.WriteU32(0);
  CQLXBitStream stream;
  stream.WriteString("N");
  stream.WriteU32(1);
  stream.WriteCompressedU32(1, 3);  // new vertices
  stream.WriteCompressedU32(3, 0);  // face updates
  stream.WriteCompressedU32(2, 1);  // new faces
  stream.WriteCompressedU32(4, 0);  // touched faces
  testing_pmesh::writeTriangleVertices(stream);
  stream.WriteCompressedU8(29, 0);
  for (uint32_t c = 0; c < 3; ++c) stream.WriteCompressedU8(30, uint8_t(c));
  for (uint32_t c = 0; c < 3; ++c) {
    stream.WriteCompressedU8(31, kind);
    stream.WriteCompressedU32(32, mesh);
    stream.WriteCompressedU32(33, 0);
  }
  stream.WriteU32(0);
  CQLXBitStream links;
  links.WriteString("N");
  links.WriteU32(1);
  links.WriteCompressedU32(1, 1);
  links.WriteCompressedU32(2, 0);
  links.WriteU32(0);
  links.WriteCompressedU32(3, 1);
  links.WriteCompressedU32(4, linkMesh);
  links.WriteU32(0);
  links.WriteCompressedU32(5, 2);
  links.WriteU32(0);
  return {finish(declaration, block::kModelDeclaration), finish(sync, block::kSyncTables),
          finish(links, block::kNeighborLinks), finish(stream, block::kResolutionStream)};
}

TEST(ProgressiveMesh, AdjacencyAndNeighbourLinksAreReadAndChecked) {
  struct Case {
    const char* what;
    uint8_t kind;
    uint32_t mesh, linkMesh;
    QLXRESULT result;
    uint32_t steps = 1;
  } const cases[] = {
      {"every reference inside", 5, 0, 0, qlx::kOk},
      {"a link to a mesh beyond the count", 5, 0, 1, qlx::kBadGeometry},
      {"a neighbour in a mesh beyond the count", 5, 1, 0, qlx::kBadGeometry},
      {"a neighbour kind that names nothing", 3, 0, 0, qlx::kBadGeometry},
      // Adjacency lists splices step by step: steps that change nothing are allowed up to those that its three
      // vertices, one face and one change could take.
      {"steps that change nothing", 5, 0, 0, qlx::kOk, 5},
      {"more steps than an adjacent mesh could change in", 5, 0, 0, qlx::kBadGeometry, 6},
  };
  for (const Case& c : cases) {
    World loaded;
    CQLXModelLoader loader;
    ASSERT_EQ(loader.Initialize(loaded.services.get()), qlx::kOk);
    for (const auto& block : adjacentTriangle(c.kind, c.mesh, c.linkMesh, c.steps))
      ASSERT_EQ(loader.QueueBlock(block.get()), qlx::kOk);
    EXPECT_EQ(loader.Process(), c.result) << c.what;
    if (c.result != qlx::kOk) continue;
    // The geometry arrives, whatever becomes of the adjacency.
    QLXMesh& mesh = *groupOf(*loaded.resource("N"))->GetMesh(0);
    ASSERT_EQ(mesh.GetNumFaces(), 1u);
    QLXFaceIter faces;
    QLXVector3Iter positions;
    mesh.GetFaceIter(faces);
    mesh.GetPositionIter(positions);
    EXPECT_EQ(*faces.Index(0), (QLXMeshFace{{0, 1, 2}}));
    EXPECT_EQ(*positions.Index(2), (QLXVector3{2, 1, 0}));
  }
}

// Three faces over one triangle's vertices in one change, the first touched. The first face's corner byte sends a
// ring across its edge 0 to edge `firstEdge` of itself; the other two name themselves; the third face's corner 0
// walks `steps` steps around the ring from corner 0 of the touched face.
Ref<QLXDataBlock> walkedFacesStream(uint8_t firstEdge, uint32_t steps) {
  CQLXBitStream stream;
  stream.WriteString("N");
  stream.WriteU32(1);
  stream.WriteCompressedU32(pmesh::kNewVertices, 3);
  stream.WriteCompressedU32(pmesh::kFaceUpdates, 0);
  stream.WriteCompressedU32(pmesh::kNewFaces, 3);
  stream.WriteCompressedU32(pmesh::kTouched, 1);
  stream.WriteCompressedU32(pmesh::kStatic, 0);  // face 0
  for (uint32_t v = 0; v < 3; ++v) {
    stream.WriteCompressedU8(pmesh::kPositionCorner, pmesh::kNoFace);
    stream.WriteCompressedU8(pmesh::kPositionSigns, 0);
    for (const uint32_t d : {v, 1u, 0u}) stream.WriteCompressedU32(pmesh::kPositionMagnitude, d);
    stream.WriteCompressedU32(pmesh::kWeightCount, 0);
  }
  for (uint32_t f = 0; f < 3; ++f) {
    for (uint32_t c = 0; c < 3; ++c) {
      stream.WriteCompressedU8(pmesh::kCornerKind, pmesh::kCornerNewVertex);
      stream.WriteCompressedU32(pmesh::kCornerNew, c);
    }
    stream.WriteCompressedU8(pmesh::kAdjacencyFlags, 0);
    for (uint32_t c = 0; c < 3; ++c)
      stream.WriteCompressedU8(pmesh::kAdjacencyCorner, f == 0 && c == 0 ? firstEdge : 0);
    for (uint32_t c = 0; c < 3; ++c) {
      if (f == 2 && c == 0) {
        stream.WriteCompressedU8(pmesh::kAdjacencyKind, 0);
        stream.WriteCompressedU32(pmesh::kAdjacencyWalkFace, 0);
        stream.WriteCompressedU32(pmesh::kAdjacencyWalkSteps, steps);
        continue;
      }
      stream.WriteCompressedU8(pmesh::kAdjacencyKind, pmesh::kAdjacencyOwnFace);
      stream.WriteCompressedU32(pmesh::kAdjacencyMesh, 0);
      stream.WriteCompressedU32(pmesh::kAdjacencyAhead, 0);
    }
  }
  stream.WriteU32(0);
  Ref<QLXDataBlock> block;
  stream.GetDataBlock(&block);
  block->SetBlockType(block::kResolutionStream);
  return block;
}

TEST(ProgressiveMesh, AWalkStopsAtAnEdgePastAFacesThird) {
  struct Case {
    const char* what;
    uint8_t firstEdge;
    uint32_t steps;
    QLXRESULT result;
  } const cases[] = {
      {"a walk around the ring as recorded", 0, 2, qlx::kOk},
      {"a walk that ends on the edge past the third", 3, 1, qlx::kOk},
      {"a walk on from the edge past the third", 3, 2, qlx::kBadGeometry},
  };
  for (const Case& c : cases) {
    World loaded;
    CQLXModelLoader loader;
    ASSERT_EQ(loader.Initialize(loaded.services.get()), qlx::kOk);
    std::vector<Ref<QLXDataBlock>> blocks = adjacentTriangle(pmesh::kAdjacencyOwnFace, 0, 0);
    // Room for four faces in the declaration, and the stream of three.
    CQLXBitStream declaration;
    declaration.WriteString("N");
    for (const uint32_t value : {2u, 1u, 3u, 4u, 0u, 1u}) declaration.WriteU32(value);
    declaration.WriteF32(0);
    declaration.WriteU32(vertex::kPositions);
    declaration.WriteU32(0);
    for (const float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}) declaration.WriteF32(value);
    declaration.WriteU32(1);
    declaration.GetDataBlock(&blocks[0]);
    blocks[0]->SetBlockType(block::kModelDeclaration);
    blocks[3] = walkedFacesStream(c.firstEdge, c.steps);
    for (const auto& block : blocks) ASSERT_EQ(loader.QueueBlock(block.get()), qlx::kOk);
    EXPECT_EQ(loader.Process(), c.result) << c.what;
  }
}

TEST(ProgressiveMesh, AzimuthFieldsOfAnyNormalStepStayWithinTheContexts) {
  // The arc at the equator is half pi long: a quarter step gives 6.28 rounded, one more for the zero azimuth.
  struct Case {
    float z, step;
    uint32_t symbols;
  } const cases[] = {
      {0.0f, 0.25f, 7},
      {1.0f, 0.25f, 1},
      {0.0f, 0.0f, UINT32_MAX - pmesh::kStatic},
      {0.0f, 1e-30f, UINT32_MAX - pmesh::kStatic},
      {0.0f, std::nanf(""), UINT32_MAX - pmesh::kStatic},
      {2.0f, 0.25f, UINT32_MAX - pmesh::kStatic},  // no ring: not a number
      {0.0f, -0.25f, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pmesh::azimuthSymbols(c.z, c.step), c.symbols) << c.z << " " << c.step;
}

// The rings of the faces in use of every mesh, with the bits of each record that a file carries.
std::vector<QLXNeighborFace> ringsOf(QLXModelResource& resource) {
  QLXNeighborResController* controller = nullptr;
  EXPECT_EQ(resource.GetNeighborResController(&controller), qlx::kOk);
  QLXMeshGroup* group = groupOf(resource);
  QLXNeighborMesh* neighbors = group->GetNeighborMesh();
  std::vector<QLXNeighborFace> rings;
  if (!controller || !neighbors) {
    ADD_FAILURE() << "no adjacency";
    return rings;
  }
  for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) {
    for (uint32_t f = 0; f < group->GetMesh(m)->GetNumFaces(); ++f) {
      QLXNeighborFace record = *neighbors->GetFace(m, f);
      for (uint8_t& corner : record.edgeFlags) corner &= QLXNeighborFace::kEdgeMask | QLXNeighborFace::kDescending;
      record.faceFlags &= QLXNeighborResController::kCollapseMask | QLXNeighborResController::kPinned;
      rings.push_back(record);
    }
  }
  return rings;
}

void standAt(QLXModelResource& resource, uint32_t r) {
  QLXNeighborResController* controller = nullptr;
  ASSERT_EQ(resolutionStep(resource, r), float(r));
  ASSERT_EQ(resource.GetNeighborResController(&controller), qlx::kOk);
  controller->SetResolution(r);
}

TEST(ProgressiveMesh, AdjacencyTravelsWithTheMeshAndFollowsItsResolution) {
  World saved;
  {
    const Ref<CIAuthorMesh> simplified = simplifiedField(9);
    ASSERT_TRUE(simplified);
    testing_progressive::ProgressiveGroup progressive;
    ASSERT_EQ(testing_progressive::makeProgressiveGroup(*simplified, progressive, {true, true}), qlx::kOk);
    const auto resource = testing_pmesh::addResource(*saved.graph, "Field",
                                                     {std::move(progressive.group), std::move(progressive.updates)});
    ASSERT_EQ(testing_pmesh::addAdjacency(*resource), qlx::kOk);
    // The simplifier's collapses need no splices here, so the last step gets one of its own: two rings join on
    // the way up and part on the way down.
    QLXNeighborResController* controller = nullptr;
    ASSERT_EQ(resource->GetNeighborResController(&controller), qlx::kOk);
    const uint32_t last = controller->GetMaxResolution() - 1;
    ASSERT_EQ(controller->GetCrackList(last), nullptr);
    QLXCrackRecord* splice = controller->NewCrackRecord();
    splice->first = {0, 0, 0};
    splice->second = {1, 0, 1};
    controller->SetCrackList(last, splice);
    standAt(*resource, last);
    ASSERT_GT(groupOf(*resource)->GetMesh(1)->GetNumFaces(), 0u);
  }
  const std::vector<uint8_t> file = saved.save();
  World whole;
  ASSERT_EQ(whole.load(file), qlx::kOk);
  const Ref<QLXModelResource> from = saved.resource("Field"), to = whole.resource("Field");
  uint32_t maximum = 0;
  ASSERT_EQ(to->GetMaxResolution(&maximum), qlx::kOk);
  ASSERT_GT(maximum, 10u);
  // At every resolution the reloaded rings are the saved ones, and every link names a face in use.
  for (uint32_t r : {maximum, 0u, maximum / 3, maximum / 2, maximum - 1, maximum}) {
    standAt(*from, r);
    standAt(*to, r);
    const std::vector<QLXNeighborFace> a = ringsOf(*from), b = ringsOf(*to);
    if (r == maximum) {
      ASSERT_FALSE(b.empty());
    }
    EXPECT_TRUE(a == b) << "at " << r;
    QLXMeshGroup* group = groupOf(*to);
    for (const QLXNeighborFace& record : b) {
      for (uint32_t c = 0; c < 3; ++c) {
        ASSERT_LT(record.mesh[c], group->GetNumMeshes());
        EXPECT_LT(record.face[c], group->GetMesh(record.mesh[c])->GetNumFaces()) << "at " << r;
      }
    }
  }
  // Saved again, the reloaded world carries the same adjacency and links, as the second reader sees them.
  {
    const second::ProgressiveMesh first = second::ProgressiveMesh::read(second::splitFile(file), "Field");
    const second::ProgressiveMesh again = second::ProgressiveMesh::read(second::splitFile(whole.save()), "Field");
    ASSERT_EQ(first.meshes.size(), again.meshes.size());
    for (size_t m = 0; m < first.meshes.size(); ++m) {
      const auto& x = first.meshes[m].adjacency;
      const auto& y = again.meshes[m].adjacency;
      ASSERT_EQ(x.size(), y.size()) << m;
      for (size_t f = 0; f < x.size(); ++f) {
        EXPECT_TRUE(x[f].flags == y[f].flags && x[f].corner == y[f].corner && x[f].mesh == y[f].mesh &&
                    x[f].face == y[f].face)
            << m << " " << f;
      }
    }
    EXPECT_EQ(first.links, again.links);
  }
  // Scripts move the level; the rings go with it.
  ASSERT_EQ(to->SetLODLevel(0), qlx::kOk);
  ASSERT_EQ(to->SetLODLevel(1), qlx::kOk);
  standAt(*from, maximum);
  EXPECT_TRUE(ringsOf(*from) == ringsOf(*to));

  // A world that arrives a byte at a time hands the adjacency over in pieces and ends with the same rings.
  World trickled;
  ASSERT_EQ(trickled.trickle(file), qlx::kOk);
  const Ref<QLXModelResource> late = trickled.resource("Field");
  standAt(*late, maximum);
  EXPECT_TRUE(ringsOf(*late) == ringsOf(*from));
}

TEST(ProgressiveMesh, AFailedSaveLeavesTheLevelOfDetailAsItWas) {
  World world;
  auto parts = testing_pmesh::makeParts({{10}, {10}});
  // Updates for fewer meshes than the group holds.
  parts.updates->meshes.pop_back();
  parts.updates->sync.pop_back();
  const auto resource = testing_pmesh::addResource(*world.graph, "S", std::move(parts));
  CQLXModifierEncoder encoder;
  ASSERT_EQ(encoder.SetObject(resource.get(), "S"), qlx::kOk);
  ASSERT_EQ(static_cast<QLXModelResource&>(*resource).SetLODLevel(1), qlx::kOk);
  Ref<QLXDataBlock> block;
  EXPECT_EQ(encoder.GetNextBlock(&block), qlx::kFailed);
  float level = 0;
  static_cast<QLXModelResource&>(*resource).GetLODLevel(&level);
  EXPECT_EQ(level, 1.0f);
}

TEST(ProgressiveMesh, ExactCoordinatesFillTheirRecordsOnceAndNeedTheirResource) {
  World saved;
  const auto resource = testing_pmesh::addResource(
      *saved.graph, "S", testing_pmesh::makeParts({{6, 1, 0, vertex::withLayers(vertex::kPositions, 2)}}));
  const auto blocks = encode(*resource);
  const Ref<QLXDataBlock> layers = blocks[3];
  ASSERT_EQ(typeOf(*layers), block::kTexCoordsSecond);

  World loaded;
  CQLXModelTexCoordLoader coordinates;
  ASSERT_EQ(coordinates.Initialize(loaded.services.get()), qlx::kOk);
  ASSERT_EQ(coordinates.QueueBlock(layers.get()), qlx::kOk);
  // Before its resource exists the block fails the pass.
  EXPECT_EQ(coordinates.Process(), qlx::kFailed);
  CQLXModelLoader models;
  ASSERT_EQ(models.Initialize(loaded.services.get()), qlx::kOk);
  for (const size_t i : {0, 1, 4}) ASSERT_EQ(models.QueueBlock(blocks[i].get()), qlx::kOk);
  ASSERT_EQ(models.Process(), qlx::kOk);
  // Both layers' arrays and the mesh's second layer take the exact values.
  const Ref<QLXModelResource> shown = loaded.resource("S");
  ASSERT_TRUE(shown);
  QLXMesh& mesh = *groupOf(*shown)->GetMesh(0);
  QLXVector2Iter second;
  mesh.GetTexCoordIter(second, 1);
  second.Index(2)->u = 9;  // a value the block puts right
  ASSERT_EQ(coordinates.Process(), qlx::kOk);
  std::vector<QLXRenderRecord>* records = nullptr;
  static_cast<QLXModifier&>(*shown).GetInput()->GetRenderRecords(&records);
  ASSERT_EQ(records->size(), 1u);
  const auto expected = testing_pmesh::makeParts({{6, 1, 0, vertex::withLayers(vertex::kPositions, 2)}});
  QLXVector2Iter original;
  expected.group->GetMesh(0)->GetTexCoordIter(original, 1);
  EXPECT_EQ(second.Index(2)->u, original.Index(2)->u);
  EXPECT_EQ((*records)[0].layerCoordinates[0].size(), 2 * mesh.GetMaxNumVertices());
  EXPECT_EQ((*records)[0].layerCoordinates[1][4], original.Index(2)->u);
  // A second pass changes no array that is filled.
  second.Index(2)->u = 9;
  ASSERT_EQ(coordinates.Process(), qlx::kOk);
  EXPECT_EQ(second.Index(2)->u, 9.0f);
}

}  // namespace
}  // namespace ruvi
