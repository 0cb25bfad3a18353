// Picking through a bounding-box tree against a pass over every face, and, where Irrlicht is installed, against its
// octree triangle selector; the tree's build, and the back-to-front face sort, over grids of triangles. The pick runs
// turn about with its peer on the same rays; the time shown is ours and `vs_every_face` or `vs_irrlicht` the ratio
// of the two. Build and sort run at two sizes, whose ratio shows how they grow. Also the texture coordinates that a
// shader gives a draw of a mesh of 65,536 vertices without texture layers, as every untextured mesh of a world file
// is, drawn from the wider copy its first draw leaves in its group: of a mesh that stays as it is, and of one whose
// vertices move between draws, as a skin or a deformation moves them.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/pick/bound_tree.h"
#include "3d/mesh/pick/triangle_intersection.h"
#include "3d/render/shaders/layer_coordinates.h"
#include "3d/scene/models/model_data.h"
#include "peer_timing.h"
#ifdef RUVI_BENCH_IRRLICHT
#include "irrlicht_peer.h"
#endif

namespace ruvi {
namespace {

// A square grid of `side` x `side` quads (two triangles each) facing +z, in the unit square around the origin, a
// little wavy so that the boxes are not flat.
std::unique_ptr<QLXMeshInterleaved> gridMesh(uint32_t side, float x0, float width) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  const uint32_t points = side + 1;
  if (qlxFailed(mesh->Allocate(vertex::kPositions | vertex::kNormals, points * points, 2 * side * side)))
    return nullptr;
  QLXVector3Iter positions;
  mesh->GetPositionIter(positions);
  for (uint32_t y = 0; y < points; ++y)
    for (uint32_t x = 0; x < points; ++x) {
      const float px = x0 + width * float(x) / float(side), py = float(y) / float(side) - 0.5f;
      *positions.Next() = {px, py, 0.01f * std::sin(40 * px) * std::cos(40 * py)};
    }
  QLXFaceIter faces;
  mesh->GetFaceIter(faces);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      const auto a = uint16_t(y * points + x), b = uint16_t(a + 1), c = uint16_t(a + points), d = uint16_t(c + 1);
      *faces.Next() = {{a, b, c}};
      *faces.Next() = {{b, d, c}};
    }
  return mesh;
}

// About `faces` triangles in grids of at most 50,000 each, side by side.
std::unique_ptr<QLXMeshGroup> gridGroup(uint32_t faces) {
  const uint32_t meshes = (faces + 49999) / 50000;
  auto group = std::make_unique<QLXMeshGroup>();
  group->Allocate(meshes);
  const auto side = uint32_t(std::sqrt(double(faces) / meshes / 2) + 0.5);
  for (uint32_t m = 0; m < meshes; ++m) group->SetMesh(m, gridMesh(side, float(m) - 0.5f * meshes, 1));
  return group;
}

struct Ray {
  QLXVector3 origin, direction;
};

std::vector<Ray> raysAt(uint32_t count, float width) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> across(-0.5f, 0.5f), tilt(-0.2f, 0.2f);
  std::vector<Ray> rays;
  for (uint32_t i = 0; i < count; ++i)
    rays.push_back(
        {{across(random) * width, across(random), 5}, QLXVector3{tilt(random), tilt(random), -1}.normalized()});
  return rays;
}

// The pass over every face that the tree saves: each triangle placed in the world and tested against the ray.
uint32_t everyFace(QLXMeshGroup& group, const QLXSGMatrix& world, const Ray& ray) {
  uint32_t hits = 0;
  for (uint32_t m = 0; m < group.GetNumMeshes(); ++m) {
    QLXMeshInterleaved& mesh = *group.GetInterleaved(m);
    QLXVector3Iter positions;
    mesh.GetPositionIter(positions);
    const QLXMeshFace* faces = mesh.GetFaceData();
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
      QLXVector3 v[3];
      for (int k = 0; k < 3; ++k) v[k] = (world * QLXSGVector(*positions.Index(faces[f][k]))).xyz();
      QLXRayHitParameters hit;
      hits += IntersectRayTriangle(ray.origin, ray.direction, v[0], v[1], v[2], hit);
    }
  }
  return hits;
}

void pickRay(benchmark::State& state) {
  auto group = gridGroup(uint32_t(state.range(0)));
  std::unique_ptr<QLXBoundTree> tree;
  QLXBoundTree::Build(&tree, 0, group.get());
  QLXSGMatrix world;
  world.postRotateZ(0.3f);
  tree->SetWorldTransform(0, &world);
  const std::vector<Ray> rays = raysAt(64, float(group->GetNumMeshes()));
  PeerTiming timing(state);
  size_t next = 0;
  for (auto _ : state) {
    const Ray& ray = rays[next++ % rays.size()];
    uint32_t found = 0, expected = 0;
    timing.time(
        [&] {
          QLXFaceHit* hits = nullptr;
          tree->PickRay(&ray.origin, &ray.direction, &hits);
          for (; hits; hits = hits->GetNext()) ++found;
        },
        [&] { expected = everyFace(*group, world, ray); });
    if (found != expected) state.SkipWithError("the tree and the pass over every face disagree");
  }
  timing.report("vs_every_face");
}
BENCHMARK(pickRay)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

#ifdef RUVI_BENCH_IRRLICHT
// The same pick beside Irrlicht's octree triangle selector over the same triangles, placed where the world puts
// them, and the same rays as segments long enough to cross the grids: its collision manager answers the nearest hit.
void pickRayBesideIrrlicht(benchmark::State& state) {
  auto group = gridGroup(uint32_t(state.range(0)));
  std::unique_ptr<QLXBoundTree> tree;
  QLXBoundTree::Build(&tree, 0, group.get());
  QLXSGMatrix world;
  world.postRotateZ(0.3f);
  tree->SetWorldTransform(0, &world);
  std::vector<irrlicht_peer::Picker::Mesh> meshes;
  for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) {
    QLXMeshInterleaved& mesh = *group->GetInterleaved(m);
    irrlicht_peer::Picker::Mesh& placed = meshes.emplace_back();
    QLXVector3Iter positions;
    mesh.GetPositionIter(positions);
    for (uint32_t v = 0; v < mesh.GetNumVertices(); ++v) {
      const QLXVector3 p = (world * QLXSGVector(*positions.Index(v))).xyz();
      placed.positions.push_back({p.x, p.y, p.z});
    }
    const QLXMeshFace* faces = mesh.GetFaceData();
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
      placed.indices.insert(placed.indices.end(), std::begin(faces[f].v), std::end(faces[f].v));
    }
  }
  const auto peer = irrlicht_peer::Picker::make(meshes);
  if (!peer) return state.SkipWithError("Irrlicht makes no scene");
  const std::vector<Ray> rays = raysAt(64, float(group->GetNumMeshes()));
  constexpr float kLength = 10;  // from the rays' start, five units before the grids, well past them
  PeerTiming timing(state);
  size_t next = 0;
  for (auto _ : state) {
    const Ray& ray = rays[next++ % rays.size()];
    const QLXVector3 end = ray.origin + ray.direction * kLength;
    uint32_t found = 0;
    bool hit = false;
    timing.time(
        [&] {
          QLXFaceHit* hits = nullptr;
          tree->PickRay(&ray.origin, &ray.direction, &hits);
          for (; hits; hits = hits->GetNext()) ++found;
        },
        [&] {
          hit = peer->hits({ray.origin.x, ray.origin.y, ray.origin.z}, {end.x, end.y, end.z});
        });
    if ((found > 0) != hit) state.SkipWithError("the tree and Irrlicht's selector disagree");
  }
  timing.report("vs_irrlicht");
}
BENCHMARK(pickRayBesideIrrlicht)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
#endif

void treeBuild(benchmark::State& state) {
  auto group = gridGroup(uint32_t(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<QLXBoundTree> tree;
    QLXBoundTree::Build(&tree, 0, group.get());
    benchmark::DoNotOptimize(tree.get());
  }
}
BENCHMARK(treeBuild)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void faceSort(benchmark::State& state) {
  auto mesh = gridMesh(uint32_t(std::sqrt(double(state.range(0)) / 2)), -0.5f, 1);
  const QLXVector3 eyes[2] = {{0.3f, -2, 1}, {-1, 0.5f, 2}};
  size_t turn = 0;
  for (auto _ : state) mesh->SortFacesByDistance(eyes[turn++ & 1]);
}
BENCHMARK(faceSort)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The mesh's first draw puts its wider copy in the group's place, its layers filled; each draw timed finds them there
// and fills nothing again, whether or not a vertex moved, so it times what every draw after the first costs.
// Argument 1 moves a vertex of the mesh before each draw.
void untexturedDraw(benchmark::State& state) {
  constexpr uint32_t kSide = 255;
  QLXMeshGroup group;
  group.Allocate(1);
  group.SetMesh(0, gridMesh(kSide, -0.5f, 1));
  const QLXMeshPlace place{&group, 0};
  const bool moving = state.range(0) != 0;
  QLXLayerCoordinates coordinates;
  QLXRenderRecord record;
  QLXMeshInterleaved* const first = group.GetInterleaved(0);
  QLXMeshInterleaved* slot = first;
  if (!coordinates.Generate(0, &slot, &place, &record.state) || slot == first || slot != group.GetInterleaved(0)) {
    return state.SkipWithError("the mesh was not widened in its group");
  }
  float height = 0;
  for (auto _ : state) {
    if (moving) {
      QLXVector3Iter positions;
      slot->GetPositionIter(positions);
      positions.Index(0)->z = height += 0.001f;
    }
    QLXMeshInterleaved* drawn = slot;
    if (!coordinates.Generate(0, &drawn, &place, &record.state)) return state.SkipWithError("the draw failed");
    benchmark::DoNotOptimize(drawn);
  }
}
BENCHMARK(untexturedDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
