// Geometry: butterfly subdivision of a 1,000-face mesh to depth 3; the simplifier on 100,000 faces and on 50,000
// turn about, whose ratio shows n log n (n^2 would be 4), and beside meshoptimizer's simplifier on the same faces;
// a 65-glyph string tessellated and extruded with bevels.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cfloat>
#include <cmath>
#include <functional>

#include "3d/geometry/simplify/clod_generator.h"
#include "3d/geometry/subdivision/subdivision_manager.h"
#include "3d/geometry/text/glyph_generator.h"
#include "peer_timing.h"

namespace ruvi {
namespace {

// A rolling height field of `faces` triangles, two a cell, 250 cells wide (or 25 for a small one).
struct Field {
  uint32_t side = 0;
  std::vector<QLXVector3> positions;
  std::vector<uint32_t> corners;
};

Field field(uint32_t faces) {
  Field f;
  const uint32_t across = faces >= 5000 ? 250 : 25, cells = across, rows = faces / 2 / across;
  f.side = cells + 1;
  for (uint32_t y = 0; y <= rows; ++y) {
    for (uint32_t x = 0; x < f.side; ++x) {
      const float z =
          0.4f * std::sin(float(x) * 0.21f) * std::cos(float(y) * 0.17f) + 0.03f * float((x * 7 + y * 3) % 5);
      f.positions.push_back({float(x), float(y), z});
    }
  }
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < cells; ++x) {
      const uint32_t a = y * f.side + x, b = a + 1, c = a + f.side, d = c + 1;
      f.corners.insert(f.corners.end(), {a, b, d, a, d, c});
    }
  }
  return f;
}

void subdivide(benchmark::State& state) {
  const Field f = field(1000);
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  const uint32_t faces = uint32_t(f.corners.size() / 3);
  mesh->Allocate(vertex::kPositions | vertex::kNormals, uint32_t(f.positions.size()), faces);
  QLXVertexIter it;
  mesh->GetVertexIter(it);
  for (const QLXVector3& p : f.positions) {
    *it.GetPosition() = p;
    *it.GetNormal() = {0, 0, 1};
    it.Next();
  }
  for (uint32_t i = 0; i < faces; ++i) {
    for (uint32_t c = 0; c < 3; ++c) mesh->GetFaceData()[i][c] = uint16_t(f.corners[3 * i + c]);
  }
  QLXMeshGroup group;
  group.Allocate(1);
  group.SetMesh(0, std::move(mesh));
  uint32_t output = 0;
  for (auto _ : state) {
    QLXSubdivisionManager manager;
    manager.SetMeshFactory(&QLXMeshInterleavedFactory::Shared());
    manager.SetInteger(subdiv::kDepth, 3);
    manager.SetInteger(subdiv::kMaxDepth, 3);
    manager.InitMesh(&group);
    QLXMeshGroup* out = nullptr;
    bool changed = true;
    while (changed) manager.GetOutput(&out, &changed);
    output = out->GetMesh(0)->GetNumFaces();
  }
  state.counters["input_faces"] = double(faces);
  state.counters["output_faces"] = double(output);
}
BENCHMARK(subdivide)->Unit(benchmark::kMillisecond);

// An author mesh of the field's faces, as the simplifier takes it.
Ref<CIAuthorMesh> authorMesh(const Field& f) {
  Ref<CIAuthorMesh> mesh(new CIAuthorMesh);
  IAuthorMeshDesc desc;
  desc.numFaces = uint32_t(f.corners.size() / 3);
  desc.numPositions = uint32_t(f.positions.size());
  desc.numMaterials = 1;
  mesh->Allocate(&desc);
  for (uint32_t i = 0; i < desc.numPositions; ++i) mesh->SetPosition(i, &f.positions[i]);
  for (uint32_t i = 0; i < desc.numFaces; ++i) {
    const IAuthorFace face{{f.corners[3 * i], f.corners[3 * i + 1], f.corners[3 * i + 2]}};
    mesh->SetPositionFace(i, &face);
  }
  return mesh;
}

bool simplified(CIAuthorMesh* mesh) {
  CQLXAuthorCLODGen generator;
  QLXCLODParams params;
  Ref<CIAuthorMesh> out;
  Ref<CQLXAuthorMeshMap> map;
  return qlxSucceeded(generator.Generate(&params, nullptr, mesh, &out, &map)) && out;
}

// 100,000 faces and 50,000 simplified turn about, each from a mesh made afresh outside the timing; `vs_half` is
// the median of the rounds' ratios.
void simplify(benchmark::State& state) {
  const Field large = field(100000), small = field(50000);
  AlternateTiming timing(state);
  for (auto _ : state) {
    const Ref<CIAuthorMesh> a = authorMesh(large), b = authorMesh(small);
    bool done = false, halfDone = false;
    timing.time([&] { done = simplified(a.get()); }, [&] { halfDone = simplified(b.get()); });
    if (!done || !halfDone) state.SkipWithError("generate");
  }
  timing.report("vs_half");
  state.counters["faces"] = double(large.corners.size() / 3);
}
BENCHMARK(simplify)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// meshoptimizer's simplifier run `steps` times, each call to half the faces of the last, from the field's faces. No
// error bound stops it short: the face count alone decides, as ours runs to the end.
size_t peerChain(const Field& f, uint32_t steps, std::vector<uint32_t>& scratch, std::vector<uint32_t>& out) {
  out = f.corners;
  size_t count = out.size();
  for (uint32_t i = 0; i < steps; ++i) {
    scratch.resize(count);
    const size_t target = count / 6 * 3;
    count = meshopt_simplify(scratch.data(), out.data(), count, &f.positions[0].x, f.positions.size(),
                             sizeof(QLXVector3), target, FLT_MAX, 0, nullptr);
    out.swap(scratch);
  }
  return count / 3;
}

// Making the levels of 100,000 faces, turn about with a chain of nine meshoptimizer calls each to half the last and
// with one call to 50,000 faces, the first of the three changing from round to round: `vs_chain` and `vs_one_call`
// are the medians of the rounds' ratios, `median` and `other_median` our time and the chain's.
void simplifyBesidePeer(benchmark::State& state) {
  const Field large = field(100000);
  std::vector<double> ours, chain, ratios, oneCall;
  std::vector<uint32_t> scratch, out;
  size_t chainFaces = 0;
  for (auto _ : state) {
    const Ref<CIAuthorMesh> mesh = authorMesh(large);
    bool done = false;
    double times[3] = {};
    const std::function<void()> work[3] = {[&] { done = simplified(mesh.get()); },
                                           [&] { chainFaces = peerChain(large, 9, scratch, out); },
                                           [&] { peerChain(large, 1, scratch, out); }};
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t which = (k + uint32_t(ours.size())) % 3;
      times[which] = secondsFor(work[which]);
    }
    if (!done) state.SkipWithError("generate");
    ours.push_back(times[0]);
    chain.push_back(times[1]);
    ratios.push_back(times[0] / times[1]);
    oneCall.push_back(times[0] / times[2]);
    state.SetIterationTime(times[0]);
  }
  const auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
  };
  state.counters["vs_chain"] = median(ratios);
  state.counters["vs_one_call"] = median(oneCall);
  state.counters["median"] = median(ours);
  state.counters["other_median"] = median(chain);
  state.counters["peer_faces_left"] = double(chainFaces);
}
BENCHMARK(simplifyBesidePeer)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// A ring-shaped glyph: an outer contour of four curves and a square hole.
void ringGlyph(CQLX3DGlyphGenerator& generator) {
  generator.StartGlyph();
  generator.StartPath();
  generator.MoveTo(0, 5, true);
  generator.CurveTo({0, 8, 2, 10, 5, 10, 6});
  generator.CurveTo({8, 10, 10, 8, 10, 5, 6});
  generator.CurveTo({10, 2, 8, 0, 5, 0, 6});
  generator.CurveTo({2, 0, 0, 2, 0, 5, 6});
  generator.EndPath();
  generator.StartPath();
  generator.MoveTo(3, 3, true);
  generator.LineTo(3, 7);
  generator.LineTo(7, 7);
  generator.LineTo(7, 3);
  generator.EndPath();
  generator.EndGlyph(12, 0);
}

void glyphString(benchmark::State& state) {
  uint32_t meshes = 0;
  for (auto _ : state) {
    CQLX3DGlyphGenerator generator;
    generator.StartGlyphString();
    for (uint32_t g = 0; g < kQlxMaxGlyphs; ++g) ringGlyph(generator);
    generator.EndGlyphString();
    SQLXGlyphGenParams params;
    params.extrudeParams.tunnelDepth = 2;
    params.extrudeParams.bevel = true;
    params.extrudeParams.bevelDepth = 0.5f;
    if (qlxFailed(generator.BuildMeshes(params))) state.SkipWithError("build");
    meshes = params.result ? params.result->GetNumMeshes() : 0;
  }
  state.counters["glyphs"] = double(meshes);
}
BENCHMARK(glyphString)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
