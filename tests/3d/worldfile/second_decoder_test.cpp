// The engine's world files read by the second reader of second_decoder.h: the bit stream value by value, and a
// progressive mesh field by field, stream included, against the scene that was saved.
#include "3d/worldfile/second_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "3d/base/blocks/bit_stream.h"
#include "3d/geometry/deform/deform_modifier.h"
#include "3d/geometry/modifiers/inker_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/worldfile/manager/write_manager.h"
#include "support/core_world.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

// One value written through the engine's bit stream: a plain field or a compressed one in a context.
struct Field {
  // The order of these names matters: the random part of the test casts 0 and 1 to U8 and U16, and
  // adds 0 to 2 to Compressed8 to reach the three compressed kinds. A kind put in between would
  // change what those casts produce.
  enum Kind { U8, U16, U32, F32, Text, Compressed8, Compressed16, Compressed32 } kind;
  // Read for the compressed kinds alone; a plain field leaves it at 0.
  uint32_t context = 0;
  // Holds raw bits whatever the kind: a float is stored through bit_cast, so it can be compared
  // without rounding. A narrower kind may hold more bits than its width, which are cut off when it
  // is written.
  uint32_t value = 0;
  std::string text;
};

// Encodes the fields in list order. Nothing about their kinds or contexts goes through this
// helper's result, so a reader needs the same list, and the same limit, to make sense of the
// bytes.
std::vector<uint8_t> write(const std::vector<Field>& fields, uint32_t limit) {
  CQLXBitStream out;
  out.SetCountLimit(limit);
  for (const Field& f : fields) {
    switch (f.kind) {
      case Field::U8: out.WriteU8(uint8_t(f.value)); break;
      case Field::U16: out.WriteU16(uint16_t(f.value)); break;
      case Field::U32: out.WriteU32(f.value); break;
      case Field::F32: out.WriteF32(std::bit_cast<float>(f.value)); break;
      case Field::Text: out.WriteString(f.text); break;
      case Field::Compressed8: out.WriteCompressedU8(f.context, uint8_t(f.value)); break;
      case Field::Compressed16: out.WriteCompressedU16(f.context, uint16_t(f.value)); break;
      case Field::Compressed32: out.WriteCompressedU32(f.context, f.value); break;
    }
  }
  // A zero word follows the last field. It belongs to no entry of the list, and expectReadBack
  // stops before it.
  out.WriteU32(0);
  Ref<QLXDataBlock> block;
  EXPECT_EQ(out.GetDataBlock(&block), qlx::kOk);
  const auto& bytes = static_cast<CQLXDataBlock&>(*block);
  // The bytes are copied out here because the block is held by a local reference that ends with
  // this function.
  return {bytes.data(), bytes.data() + bytes.size()};
}

// Writes the fields, then asks the second reader for the same kinds in the same contexts and
// order. The compressed contexts adapt to the values that went before, so one wrong value can
// spoil those behind it; the ASSERTs therefore stop at the first difference, which is the one
// worth looking at.
void expectReadBack(const std::vector<Field>& fields, uint32_t limit) {
  const std::vector<uint8_t> bytes = write(fields, limit);
  second::Reader in(bytes, limit);
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    uint32_t got = 0;
    switch (f.kind) {
      case Field::U8: got = in.u8(); break;
      case Field::U16: got = in.u16(); break;
      case Field::U32:
      case Field::F32: got = in.u32(); break;
      // Text is compared on the spot, and the continue goes on to the next field, past the numeric
      // comparison below.
      case Field::Text: ASSERT_EQ(in.text(), f.text) << i; continue;
      case Field::Compressed8: got = in.compressed(f.context, 8); break;
      case Field::Compressed16: got = in.compressed(f.context, 16); break;
      case Field::Compressed32: got = in.compressed(f.context, 32); break;
    }
    // The writer narrowed the value to the width of its kind, so the expectation is narrowed
    // alike. A U8 field holding 0x12345 was written as 0x45, and 0x12345 & 0xFF gives the same
    // 0x45.
    const uint32_t mask = f.kind == Field::U8 || f.kind == Field::Compressed8     ? 0xFF
                          : f.kind == Field::U16 || f.kind == Field::Compressed16 ? 0xFFFF
                                                                                  : 0xFFFFFFFF;
    ASSERT_EQ(got, f.value & mask) << "field " << i << " kind " << f.kind << " context " << f.context;
  }
}

// The fixed list repeats values within a context (9 in context 3, 65535 in 7, 255 in 8), so that
// the repeat meets a context which has already seen the value. Contexts above 1024 are taken as
// 1024 plus a number of symbols: 1030 means 6, tried with its last two values 4 and 5, and 17406
// means 16382, tried with 16380 and 16381.
TEST(SecondDecoder, ReadsTheBitStreamValueByValue) {
  // The edge cases of the coder, then long random mixes of every kind of field.
  expectReadBack({{Field::Compressed32, 0, 5},
                  {Field::Compressed32, 17407, 6},
                  {Field::Compressed32, 3, 9},
                  {Field::Compressed32, 3, 9},
                  {Field::Compressed32, 1030, 4},
                  {Field::Compressed32, 1030, 5},
                  {Field::Compressed32, 1025, 0},
                  {Field::Compressed16, 7, 65535},
                  {Field::Compressed16, 7, 65535},
                  {Field::Compressed8, 8, 255},
                  {Field::Compressed8, 8, 255},
                  {Field::U8, 0, 0},
                  {Field::Compressed32, 1024, 77},
                  {Field::Text, 0, 0, "name"},
                  {Field::Compressed32, 1024, 77},
                  {Field::Compressed32, 17406, 16380},
                  {Field::Compressed32, 17406, 16381}},
                 8191);
  // The seed is fixed so that the same build draws the same fields again and a failing index can
  // be reproduced. The sequence may differ between standard libraries, because
  // std::geometric_distribution is not specified down to its results.
  std::mt19937 engine(7);
  const auto random = [&engine]() { return uint32_t(engine()); };
  // A small limit halves the tables every few values, which the second reader pays for dearly.
  for (const auto& [limit, count] : {std::pair{8191u, 20000}, std::pair{256u, 20000}, std::pair{16u, 2000}}) {
    // The limit is handed to the writer and the reader alike through expectReadBack. The smallest
    // limit gets 2000 fields instead of 20000 to keep the running time down.
    std::vector<Field> fields;
    for (int i = 0; i < count; ++i) {
      // Sixteen equal chances: 0 to 4 give the plain kinds, 5 to 10 the adaptive contexts, 11 to
      // 14 the contexts above 1024, and 15 the contexts at the two ends of the range.
      const uint32_t pick = random() % 16;
      // Averages 0.7 / 0.3, a little over 2, so the adaptive contexts meet the same few values
      // again and again. It is drawn on each pass, whether or not the kind picked needs it.
      const uint32_t small = uint32_t(std::geometric_distribution<int>(0.3)(engine));
      if (pick < 2) {
        // The value keeps its full 32 bits although the kind is 8 or 16 bits wide; the mask in
        // expectReadBack accounts for that.
        fields.push_back({Field::Kind(pick), 0, uint32_t(random())});
      } else if (pick == 2) {
        fields.push_back({Field::U32, 0, uint32_t(random())});
      } else if (pick == 3) {
        // Dividing by 7 gives mostly fractions with no short binary form, so the low bits of the
        // float are exercised too.
        fields.push_back({Field::F32, 0, std::bit_cast<uint32_t>(float(random() % 1000) / 7.0f)});
      } else if (pick == 4) {
        // The length runs from 0 to 4, so empty strings occur as well.
        fields.push_back({Field::Text, 0, 0, std::string(random() % 5, char('a' + random() % 26))});
      } else if (pick < 11) {
        // Adaptive contexts, mostly small values, now and then one beyond the tables.
        const uint32_t value = random() % 50 == 0 ? uint32_t(random()) : small;
        // Contexts 1 to 40 are shared by the three widths, so one context may be met with 8, 16
        // and 32 bits in the same stream.
        fields.push_back({Field::Kind(Field::Compressed8 + random() % 3), 1 + random() % 40, value});
      } else if (pick < 15) {
        const uint32_t symbols = 1 + random() % 300;
        // Goes two values past the symbols 0 to symbols - 1. With 6 symbols the context is 1030
        // and the value lies between 0 and 7, where 6 and 7 are outside the count and must still
        // come back unchanged.
        fields.push_back({Field::Compressed32, 1024 + symbols, random() % (symbols + 2)});
      } else {
        // Context 0 and those from 17407 on lie outside the ranges used above. They get full
        // 32-bit values, which have to survive whole.
        fields.push_back({Field::Compressed32, random() % 2 ? 0u : 17407u + random() % 100, uint32_t(random())});
      }
    }
    expectReadBack(fields, limit);
  }
}

constexpr uint32_t kModelQuality = 2;

// Builds a three-mesh resource with a skeleton, saves it, decodes the file with the second reader
// and compares the result with the live resource. The save changes the vertex data in the mesh, so
// what must be known from before it is copied first, while the rest is compared with the mesh as
// the save leaves it.
TEST(SecondDecoder, AgreesOnEveryFieldOfAProgressiveMesh) {
  constexpr uint32_t kQuality = 500;
  const testing_core::CoreWorld world;
  const Ref<QLXSceneGraph>& graph = world.graph;
  auto parts =
      testing_pmesh::makeParts({{70, 1, 0}, {300, 1, 2, vertex::withLayers(vertex::kPositions, 2)}, {5, 3, 100}});
  // One entry for each texture layer, mesh by mesh and layer by layer within a mesh. A mesh
  // without layers adds none, so an entry is found by a running count and not by the mesh's
  // number.
  std::vector<std::vector<QLXVector2>> exact;
  for (uint32_t m = 0; m < 3; ++m) {
    QLXMesh& mesh = *parts.group->GetMesh(m);
    for (uint32_t layer = 0; layer < vertex::layerCount(mesh.GetAttributes()); ++layer) {
      QLXVector2Iter uvs;
      mesh.GetTexCoordIter(uvs, layer);
      exact.emplace_back();
      // The coordinates are copied by value. The parts are moved into the resource next, and the
      // save later replaces the coordinates in the mesh.
      for (uint32_t v = 0; v < mesh.GetMaxNumVertices(); ++v) exact.back().push_back(*uvs.Index(v));
    }
  }
  const auto resource = testing_pmesh::addResource(*graph, "Mesh", std::move(parts));
  ASSERT_TRUE(testing_pmesh::addSkeleton(*graph, static_cast<QLXModifier&>(*resource)));
  graph->Mark();
  const std::vector<uint8_t> file =
      world.save([](CQLXWriteManager& writer) { writer.SetQualityFactor(kQuality, kModelQuality); });

  const std::vector<second::Block> blocks = second::splitFile(file);
  const second::ProgressiveMesh read = second::ProgressiveMesh::read(blocks, "Mesh");

  // From here on the meshes are reached through the resource, since the local parts were moved
  // from. The group and the updates come back as plain pointers, which the test does not release.
  const Ref<QLXModelData> data = static_cast<QLXModifier&>(*resource).GetInput();
  QLXMeshGroup* group = nullptr;
  QLXUpdatesGroup* updates = nullptr;
  data->GetMeshGroup(&group);
  data->GetUpdatesGroup(&updates);
  QLXSphere sphere;
  data->GetBoundingSphere(&sphere);
  EXPECT_EQ(read.sphere[3], sphere.radius);
  // At quality 500 the exponent is 1497 and the power comes to about 512, so positions are stored
  // in steps of about a 512th of the radius. The power is taken in double and narrowed to float
  // before the division; EXPECT_EQ allows no rounding difference, so that order has to stay.
  EXPECT_EQ(read.positionStep, sphere.radius / float(std::pow(1.0041759124430045, kQuality + 997)));
  // The same scheme with other constants: an exponent of 2241 gives about 147, so a step is about
  // 1/147.
  EXPECT_EQ(read.textureStep, 1.0f / float(std::pow(1.002229451489052, kQuality + 1741)));
  EXPECT_EQ(read.normalStep, read.textureStep);
  // Unlike the steps above, this one does not depend on the quality factor.
  EXPECT_EQ(read.angleStep, 1.0f / 48.34150314331055f);
  EXPECT_EQ(read.bias, 1.0f);
  EXPECT_EQ(read.finalSteps, updates->finalResolution);
  // Shows that the stream was decoded to its last step, without which the full-resolution
  // comparisons below would mean nothing.
  EXPECT_EQ(read.stepsRead, read.finalSteps);
  // Stream blocks of 255 and 255 steps follow everything else, at rising priorities.
  ASSERT_EQ(read.streamPriorities.size(), 2u);
  EXPECT_GT(read.streamPriorities[0], 0u);
  EXPECT_EQ(read.streamPriorities[1], 2 * read.streamPriorities[0]);

  ASSERT_EQ(read.meshes.size(), 3u);
  // Runs on across the meshes and so matches the order in which exact was filled.
  size_t layerIndex = 0;
  for (uint32_t m = 0; m < 3; ++m) {
    const second::ProgressiveMesh::Mesh& got = read.meshes[m];
    QLXMesh& mesh = *group->GetMesh(m);
    const QLXUpdates& steps = updates->meshes[m];
    EXPECT_EQ(got.maxVertices, mesh.GetMaxNumVertices());
    EXPECT_EQ(got.maxFaces, mesh.GetMaxNumFaces());
    EXPECT_EQ(got.layout, mesh.GetAttributes());
    EXPECT_EQ(got.sync, updates->sync[m]);
    // The sizes are asserted before the loop because it indexes both lists by the same k.
    ASSERT_EQ(got.changes.size(), steps.changes.size());
    for (size_t k = 0; k < steps.changes.size(); ++k) {
      const QLXResolutionChange& c = steps.changes[k];
      EXPECT_EQ(got.changes[k], (std::array<uint32_t, 3>{c.numVertices, c.numFaces, c.numFaceUpdates})) << k;
    }
    ASSERT_EQ(got.faceUpdates.size(), steps.faceUpdates.size());
    for (size_t k = 0; k < steps.faceUpdates.size(); ++k) {
      const QLXFaceUpdate& u = steps.faceUpdates[k];
      EXPECT_EQ(got.faceUpdates[k], (std::array<uint32_t, 4>{u.face, u.corner, u.newVertex, u.oldVertex})) << k;
    }
    // Every face as the stream made it, moved by every update, is the mesh's face at full resolution.
    std::vector<std::array<uint32_t, 3>> faces = got.faces;
    // An update holds face, corner, new vertex and old vertex, so {4, 1, 9, 3} puts vertex 9 in
    // corner 1 of face 4, where 3 was. The updates are applied in stream order, because a corner
    // may be moved more than once and the last move counts. A face number beyond the list makes
    // at() throw.
    for (const auto& u : got.faceUpdates) faces.at(u[0])[u[1]] = u[2];
    ASSERT_EQ(faces.size(), mesh.GetMaxNumFaces());
    QLXFaceIter meshFaces;
    QLXVector3Iter positions, normals;
    mesh.GetFaceIter(meshFaces);
    mesh.GetPositionIter(positions);
    mesh.GetNormalIter(normals);
    for (uint32_t f = 0; f < faces.size(); ++f) {
      const QLXMeshFace& face = *meshFaces.Index(f);
      EXPECT_EQ(faces[f], (std::array<uint32_t, 3>{face[0], face[1], face[2]})) << f;
    }
    // The values the stream reconstructs are those the save left in the mesh, bit for bit.
    ASSERT_EQ(got.positions.size(), mesh.GetMaxNumVertices());
    for (uint32_t v = 0; v < got.positions.size(); ++v) {
      const QLXVector3& p = *positions.Index(v);
      EXPECT_EQ(std::make_tuple(got.positions[v].x, got.positions[v].y, got.positions[v].z),
                std::make_tuple(p.x, p.y, p.z))
          << "mesh " << m << " vertex " << v;
      // Index gives null for a mesh that has no normals, and the comparison is then left out.
      if (normals.Index(v)) {
        const QLXVector3& n = *normals.Index(v);
        EXPECT_EQ(std::make_tuple(got.normals.at(v).x, got.normals[v].y, got.normals[v].z),
                  std::make_tuple(n.x, n.y, n.z))
            << "mesh " << m << " vertex " << v;
      }
    }
    ASSERT_EQ(got.layers.size(), vertex::layerCount(mesh.GetAttributes()));
    ASSERT_EQ(got.exactLayers.size(), got.layers.size());
    for (uint32_t layer = 0; layer < got.layers.size(); ++layer, ++layerIndex) {
      QLXVector2Iter uvs;
      mesh.GetTexCoordIter(uvs, layer);
      // Two versions of the coordinates are checked: layers holds the reconstructed ones, which
      // match the mesh after the save, and exactLayers the original ones. The latter is a flat
      // list of u and v in turn, so vertex 3 sits at 6 and 7.
      for (uint32_t v = 0; v < got.layers[layer].size(); ++v) {
        EXPECT_EQ(got.layers[layer][v].u, uvs.Index(v)->u) << v;
        EXPECT_EQ(got.layers[layer][v].v, uvs.Index(v)->v) << v;
        // The exact block carries the coordinates from before the save.
        EXPECT_EQ(got.exactLayers[layer][2 * v], exact[layerIndex][v].u) << v;
        EXPECT_EQ(got.exactLayers[layer][2 * v + 1], exact[layerIndex][v].v) << v;
      }
    }
    EXPECT_TRUE(got.saved.empty());
    // The first mesh carries the skeleton's weights: the first of a vertex what the others leave, the others
    // truncated to the weight step.
    ASSERT_EQ(got.weights.size(), got.positions.size());
    // The outer list has an entry for each vertex even in the meshes without weights; there the
    // inner lists are empty.
    for (uint32_t v = 0; v < got.weights.size(); ++v) {
      std::vector<std::pair<uint32_t, float>> expected;
      if (m == 0) {
        // An odd vertex hangs on bone 1 alone. An even one is shared: vertex 16 has 0.75 on bone 0
        // and 0.25 on bone 1, and vertex 0 still has two entries, the second of weight 0. Both
        // branches name the vector type so that the conditional has a single type.
        expected =
            v % 2 ? decltype(expected){{1, 1.0f}} : decltype(expected){{0, 1 - float(v) / 64}, {1, float(v) / 64}};
      }
      ASSERT_EQ(got.weights[v].size(), expected.size()) << "mesh " << m << " vertex " << v;
      for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(got.weights[v][k].first, expected[k].first) << v;
        // Truncation can move a weight by up to one step, so the step itself is the tolerance.
        EXPECT_NEAR(got.weights[v][k].second, expected[k].second, read.weightStep) << v;
      }
    }
  }
  // The bones block follows the stream, with each bone's pose and what its flags bring, and the weight count the
  // skeleton keeps for each mesh.
  ASSERT_EQ(read.bones.size(), 2u);
  const QLXBoneInfo root = testing_pmesh::rootBone(), arm = testing_pmesh::armBone();
  EXPECT_EQ(read.bones[0].name, "root");
  EXPECT_EQ(read.bones[0].parent, -1);
  EXPECT_EQ(read.bones[0].pose[1], 1.0f);
  EXPECT_EQ(read.bones[0].pose[3], 3.0f);
  EXPECT_EQ(read.bones[0].flags, root.flags);
  // The root's extra values are ten floats in file order: the eight of joints, then 40 and -30.
  std::vector<float> rootExtra(root.joints, root.joints + 8);
  rootExtra.insert(rootExtra.end(), {40.0f, -30.0f});
  EXPECT_EQ(read.bones[0].extra, rootExtra);
  EXPECT_EQ(read.bones[1].name, "arm");
  // The parent is an index into the list of bones, so 0 means the root; the root itself has -1.
  EXPECT_EQ(read.bones[1].parent, 0);
  EXPECT_EQ(read.bones[1].pose[0], 2.5f);
  EXPECT_EQ(read.bones[1].pose[4], 0.5f);
  EXPECT_EQ(read.bones[1].flags, arm.flags);
  EXPECT_EQ(read.bones[1].extra, std::vector<float>{1.0f});
  const uint32_t vertices = group->GetMesh(0)->GetMaxNumVertices();
  // The count is two for each vertex of the first mesh, although the odd vertices have a single
  // weight. Ten vertices would carry 15 weights and still count as 20.
  EXPECT_EQ(read.boneWeights, (std::vector<uint32_t>{2 * vertices, 0, 0}));
}

// Checks the parts of a progressive mesh that describe how its faces meet: the neighbour record of
// each face, and the lists of links kept for each resolution step.
TEST(SecondDecoder, AgreesOnTheAdjacencyAndNeighbourLinksOfAProgressiveMesh) {
  const testing_core::CoreWorld world;
  const Ref<QLXSceneGraph>& graph = world.graph;
  const auto resource = testing_pmesh::addResource(
      *graph, "Rings", testing_pmesh::makeParts({{40, 1, 0}, {15, 2, 1, vertex::kPositions | vertex::kNormals}}));
  ASSERT_EQ(testing_pmesh::addAdjacency(*resource), qlx::kOk);
  QLXNeighborResController* controller = nullptr;
  ASSERT_EQ(resource->GetNeighborResController(&controller), qlx::kOk);
  // A splice at the last step of the resource's own, so that the links carry more than empty lists.
  const uint32_t last = controller->GetMaxResolution() - 1;
  // The record comes from the controller, which is given it back in a list below; the test does
  // not free it.
  QLXCrackRecord* splice = controller->NewCrackRecord();
  // Ties corner 2 of face 0 in mesh 0 to corner 1 of face 0 in mesh 1. Flattened as below, the
  // link reads {0, 0, 2, 1, 0, 1}.
  splice->first = {0, 0, 2};
  splice->second = {1, 0, 1};
  controller->SetCrackList(last, splice);
  graph->Mark();
  const std::vector<uint8_t> file = world.save();
  const second::ProgressiveMesh read = second::ProgressiveMesh::read(second::splitFile(file), "Rings");
  // Looks at a single bit and leaves the others open.
  EXPECT_EQ(read.attributes & 2, 2u);

  // Every face carries its record as the resource holds it at its base resolution, where a reader starts.
  ASSERT_EQ(resource->SetLODLevel(0), qlx::kOk);
  QLXMeshGroup* group = nullptr;
  static_cast<QLXModifier&>(*resource).GetInput()->GetMeshGroup(&group);
  // Read after the resource was moved to level 0. That move comes after the save, so it affects
  // the live records and not the file.
  const QLXNeighborMesh& neighbors = *group->GetNeighborMesh();
  ASSERT_EQ(read.meshes.size(), 2u);
  for (uint32_t m = 0; m < 2; ++m) {
    const auto& records = read.meshes[m].adjacency;
    ASSERT_EQ(records.size(), group->GetMesh(m)->GetMaxNumFaces()) << m;
    for (uint32_t f = 0; f < records.size(); ++f) {
      const QLXNeighborFace& own = *neighbors.GetFace(m, f);
      // The low three bits are compared; the live record may have higher bits set that the decoded
      // one does not repeat.
      EXPECT_EQ(records[f].flags, own.faceFlags & 0x07u) << m << " " << f;
      for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(records[f].mesh[c], own.mesh[c]) << m << " " << f << " " << c;
        EXPECT_EQ(records[f].face[c], own.face[c]) << m << " " << f << " " << c;
        EXPECT_EQ(records[f].corner[c], own.edgeFlags[c] & 0x07u) << m << " " << f << " " << c;
      }
    }
  }
  // The links of every step, in the order the controller splices them.
  ASSERT_EQ(read.links.size(), controller->GetMaxResolution());
  for (uint32_t r = 0; r < read.links.size(); ++r) {
    std::vector<std::array<uint32_t, 6>> own;
    // Walks the linked list of step r to its null end. A step without links gives null at once and
    // so an empty list, and since vectors are compared, the order of the links counts too.
    for (const QLXCrackRecord* k = controller->GetCrackList(r); k; k = k->next)
      own.push_back({k->first.mesh, k->first.face, k->first.corner, k->second.mesh, k->second.face, k->second.corner});
    EXPECT_EQ(read.links[r], own) << r;
  }
  // Without this the comparison above would also hold if the splice had been lost on both sides.
  EXPECT_EQ(read.links[last].size(), 1u);
}

// Sets up a light, four primitives and two modifiers and compares their decoded values with the
// settings. Neighbouring settings mostly get different numbers, such as 2, 3 and 4 for the sides
// of the box, so that two swapped fields would show.
TEST(SecondDecoder, AgreesOnEveryFieldOfLightsPrimitivesAndTheirModifiers) {
  const testing_core::CoreWorld world;
  const Ref<QLXSceneGraph>& graph = world.graph;
  Ref<QLXPalette> resources;
  graph->GetPalette(uint32_t(QLXPaletteType::ModelResources), &resources);
  // Puts a primitive into the model palette under its name, which is the name its block carries.
  // The light is entered by hand below because it goes into a palette of its own.
  const auto store = [&](const std::string& name, QLXModifier& head) {
    head.SetSceneGraph(graph.get());
    uint32_t id = 0;
    resources->Add(name, &id);
    resources->SetResourcePtr(id, static_cast<QLXMarker*>(&head));
  };
  auto light = makeRef<CQLXLightResource>();
  light->SetSceneGraph(graph.get());
  light->SetType(2);
  light->SetAttributes(5);
  light->SetColor(0.25f, 0.5f, 0.75f);
  const QLXAttenuation attenuation{1, 0.125f, 0.0625f};
  light->SetAttenuation(&attenuation);
  light->SetSpotAngle(35);
  Ref<QLXPalette> lights;
  graph->GetPalette(uint32_t(QLXPaletteType::LightResources), &lights);
  uint32_t lightId = 0;
  lights->Add("Lamp", &lightId);
  lights->SetResourcePtr(lightId, static_cast<QLXMarker*>(light.get()));
  auto plane = makeRef<CQLXPlaneGenerator>();
  store("Plane", *plane);
  plane->SetFacing(2);
  plane->SetLength(3.5f);
  plane->SetWidth(1.25f);
  plane->SetLengthVertices(4);
  plane->SetWidthVertices(6);
  auto box = makeRef<CQLXBoxGenerator>();
  store("Box", *box);
  box->SetFront(false);
  box->SetWidth(2);
  box->SetHeight(3);
  box->SetLength(4);
  box->SetHeightVertices(5);
  auto sphere = makeRef<CQLXSphereGenerator>();
  store("Ball", *sphere);
  sphere->SetRadius(7);
  sphere->SetEndAngle(270);
  sphere->SetResolution(9);
  auto inker = makeRef<CQLXModifierInker>();
  static_cast<QLXModifier&>(*inker).SetSceneGraph(graph.get());
  // The inker gets no palette entry. It hangs in the sphere's chain, and its block is expected
  // under the name "Ball" with place 1.
  static_cast<QLXModifier&>(*sphere).AppendModifier(inker.get());
  inker->SetCreaseThreshold(33);
  auto cylinder = makeRef<CQLXCylinderGenerator>();
  store("Can", *cylinder);
  cylinder->SetTopCap(false);
  cylinder->SetTopRadius(0.5f);
  cylinder->SetNumSegments(3);
  // Left at its initial settings, since name and place are what its block is checked for.
  auto deform = makeRef<CQLXDeformModifier>();
  static_cast<QLXModifier&>(*deform).SetSceneGraph(graph.get());
  static_cast<QLXModifier&>(*cylinder).AppendModifier(deform.get());

  graph->Mark();
  const std::vector<uint8_t> file = world.save();
  // Keyed by block type, so a second block of one type would take the place of the first. The
  // scene therefore holds one object of each kind examined here.
  std::map<uint32_t, std::vector<second::PlainValue>> read;
  for (const second::Block& block : second::splitFile(file)) {
    for (const second::PlainLayout& layout : second::kPlainLayouts) {
      if (layout.type == block.type) read[block.type] = second::readPlain(block);
    }
  }
  // Each field against the getter of the setting it carries.
  const auto fields = [&](uint32_t type, size_t count) {
    EXPECT_EQ(read.count(type), 1u) << std::hex << type;
    EXPECT_GE(read[type].size(), count) << std::hex << type;
    return read[type];
  };
  const auto l = fields(0xFFFFFF50, 11);
  EXPECT_EQ(l[0].s, "Lamp");
  EXPECT_EQ(l[1].u, 2u);
  EXPECT_EQ(l[2].u, 5u);
  EXPECT_EQ(std::vector<float>({l[3].f, l[4].f, l[5].f}), std::vector<float>({0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(std::vector<float>({l[6].f, l[7].f, l[8].f}), std::vector<float>({1, 0.125f, 0.0625f}));
  EXPECT_EQ(l[9].f, light->GetSpotAngle());
  // Nothing above sets a value for this field, and it is expected to be zero.
  EXPECT_EQ(l[10].f, 0.0f);
  const auto p = fields(0xFFFFFF81, 7);
  EXPECT_EQ(p[0].s, "Plane");
  // The place in the modifier chain: 0 for the primitive at its head, against 1 for the modifiers
  // below.
  EXPECT_EQ(p[1].u, 0u);
  // The facing is compared in the two lowest bits; whatever else the word carries is ignored.
  EXPECT_EQ(p[2].u & 3, 2u);
  EXPECT_EQ(p[3].f, 3.5f);
  EXPECT_EQ(p[4].f, 1.25f);
  EXPECT_EQ(p[5].u, 4u);
  EXPECT_EQ(p[6].u, 6u);
  const auto b = fields(0xFFFFFF82, 15);
  EXPECT_EQ(b[0].s, "Box");
  // The sides come as top, bottom, front, back, left and right. The front was switched off above,
  // hence the literal 0, while the others are compared with their getters.
  const std::vector<uint32_t> sides{b[3].u, b[4].u, b[5].u, b[6].u, b[7].u, b[8].u};
  EXPECT_EQ(sides, (std::vector<uint32_t>{box->GetTop(), box->GetBottom(), 0, box->GetBack(), box->GetLeft(),
                                          box->GetRight()}));
  EXPECT_EQ(std::vector<float>({b[9].f, b[10].f, b[11].f}), std::vector<float>({2, 3, 4}));
  EXPECT_EQ(b[12].u, 5u);
  EXPECT_EQ(b[13].u, box->GetWidthVertices());
  EXPECT_EQ(b[14].u, box->GetLengthVertices());
  const auto s = fields(0xFFFFFF83, 7);
  EXPECT_EQ(s[0].s, "Ball");
  EXPECT_EQ(s[3].f, 7.0f);
  EXPECT_EQ(s[4].f, sphere->GetStartAngle());
  EXPECT_FLOAT_EQ(s[5].f, 270.0f);
  EXPECT_EQ(s[6].u, 9u);
  const auto k = fields(0xFFFFFFA6, 4);
  EXPECT_EQ(k[0].s, "Ball");
  EXPECT_EQ(k[1].u, 1u);  // second in its chain
  EXPECT_FLOAT_EQ(k[2].f, inker->GetCreaseThreshold());
  const auto c = fields(0xFFFFFF88, 12);
  EXPECT_EQ(c[0].s, "Can");
  EXPECT_EQ(c[3].u, 0u);
  EXPECT_EQ(c[4].u, cylinder->GetBottomCap() ? 1u : 0u);
  EXPECT_EQ(c[5].f, 0.5f);
  EXPECT_EQ(c[6].f, cylinder->GetBottomRadius());
  EXPECT_EQ(c[7].f, cylinder->GetHeight());
  EXPECT_EQ(c[10].u, 3u);
  EXPECT_EQ(c[11].u, cylinder->GetResolution());
  const auto d = fields(0xFFFFFFA5, 2);
  EXPECT_EQ(d[0].s, "Can");
  EXPECT_EQ(d[1].u, 1u);
}

}  // namespace
}  // namespace ruvi
