/*
 * Sorts the edges of each mesh into silhouette, crease and boundary sets again at every draw,
 * since silhouettes depend on where the viewer is. Render brings the viewer into the model's
 * space, sizes the per-mesh marks, has classify fill one set of lines per mesh, stores them in the
 * model data and then runs the rest of the chain. The marks hold the number of the draw that last
 * touched them, so raising that number makes them all stale at once. Change bits gather until a
 * Render completes and decide when the marks are rebuilt.
 */
#include "3d/geometry/modifiers/inker_modifier.h"

#include <cmath>

#include "3d/base/sg_matrix.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/models/model.h"
#include "3d/scene/views/view.h"

namespace ruvi {

namespace {
constexpr uint32_t kStructureChanged = 0x20;
constexpr uint32_t kOrthographic = 1;
}  // namespace

CQLXModifierInker::~CQLXModifierInker() {
  if (const Ref<QLXModelData> data = GetInput()) data->SetInkLines(nullptr);
}

// The test is negated so that NaN, which fails both comparisons, is refused too. The value is a
// cosine: with the default of 0.01, faces at a right angle (0) make a crease and faces whose
// normals are 45 degrees apart (about 0.71) do not.
QLXRESULT CQLXModifierInker::SetCreaseThreshold(float threshold) {
  if (!(threshold >= -1 && threshold <= 1)) return qlx::kOutOfRange;
  threshold_ = threshold;
  return qlx::kOk;
}

// Computes no lines, because the view they depend on is passed only to Render.
QLXRESULT CQLXModifierInker::Update(QLXModel* model, QLXModifierParam* params) {
  return passInputOn(model, params, accumulated_);
}

// Visits every edge of mesh m once and files it by its link to a neighboring face. The view is a
// direction when orthographic and a position otherwise, in the mesh's own space in both cases.
void CQLXModifierInker::classify(uint32_t m, QLXMesh& render, QLXNeighborMesh& neighbors, QLXInkLines& lines,
                                 const QLXVector3& view, bool orthographic) {
  // Faces beyond the shorter of the two lists are left out, so neither the mesh nor the adjacency
  // is read past its end.
  const uint32_t faceCount = std::min(render.GetNumFaces(), neighbors.GetNumFaces(m));
  std::vector<QLXMeshFace> faces(faceCount);
  QLXFaceIter it;
  render.GetFaceIter(it);
  for (uint32_t f = 0; f < faceCount; ++f) faces[f] = *it.Next();
  std::vector<QLXVector3> positions(render.GetNumVertices());
  QLXVector3Iter p;
  render.GetPositionIter(p);
  for (QLXVector3& position : positions) position = *p.Next();
  const auto vertexOf = [&](uint32_t face, uint32_t corner) -> const QLXVector3* {
    const uint16_t v = faces[face][corner];
    return v < positions.size() ? &positions[v] : nullptr;
  };
  auto& visited = edgeVisited_[m];
  auto& done = normalDone_[m];
  auto& normals = normals_[m];
  // Normals are computed on first use and kept for the rest of the draw, as a face can be asked
  // for once per edge. A face with a vertex index out of range gets a default vector instead of a
  // bad read.
  const auto normalOf = [&](uint32_t face) {
    if (done[face] != draw_) {
      const QLXVector3 *p0 = vertexOf(face, 0), *p1 = vertexOf(face, 1), *p2 = vertexOf(face, 2);
      normals[face] = p0 && p1 && p2 ? (*p0 - *p1).cross(*p0 - *p2).normalized() : QLXVector3{};
      done[face] = draw_;
    }
    return normals[face];
  };
  for (auto& set : lines.sets) set.clear();
  const QLXNeighborFace* links = neighbors.GetFaces(m);
  for (uint32_t f = 0; f < faceCount; ++f) {
    for (uint32_t k = 0; k < 3; ++k) {
      if (visited[f * 3 + k] == draw_) continue;
      visited[f * 3 + k] = draw_;
      // Edge k lies opposite corner k: edge 0 joins corners 1 and 2, edge 2 joins corners 0 and 1.
      const uint16_t a = faces[f][(k + 1) % 3], b = faces[f][(k + 2) % 3];
      const uint32_t otherMesh = links[f].mesh[k], g = links[f].face[k], kk = links[f].nextEdge(k);
      // A link to a face or edge the mesh lacks counts as no link.
      if (otherMesh != m || g == f || g >= faceCount || kk > 2) {
        lines.sets[inkline::kBoundaries].insert(lines.sets[inkline::kBoundaries].end(), {a, b});
        continue;
      }
      // The twin edge is stamped along with this one, so an edge shared by two faces is listed
      // once, by whichever face comes first. The link was checked above, which keeps this index in
      // range.
      if (visited[g * 3 + kk] == draw_) continue;
      visited[g * 3 + kk] = draw_;
      // An edge can be a crease and lie on the outline at once, and goes in both sets, so that an outline drawn
      // without creases stays closed where the faces meet sharply.
      const QLXVector3 nf = normalOf(f), ng = normalOf(g);
      if (nf.dot(ng) <= threshold_) {
        lines.sets[inkline::kCreases].insert(lines.sets[inkline::kCreases].end(), {a, b});
      }
      const QLXVector3* first = vertexOf(f, (k + 1) % 3);
      const QLXVector3 towards = (orthographic || !first ? view : *first - view).normalized();
      // The signs differ when one face is turned to the viewer and the other away: 0.5 and -0.2
      // give -0.1, an outline, while -0.5 and -0.5 give 0.25, none. A face seen exactly edge-on
      // gives 0 and counts as outline.
      if (towards.dot(nf) * towards.dot(ng) <= 0) {
        lines.sets[inkline::kSilhouettes].insert(lines.sets[inkline::kSilhouettes].end(), {a, b});
      }
    }
  }
}

QLXRESULT CQLXModifierInker::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                    uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  const Ref<QLXModelData> data = GetInput();
  if (!layer || !model || !view || !data) return qlx::kNullPointer;
  accumulated_ |= data->GetChangeMask();
  uint32_t projection = 0;
  view->GetProjectionMode(&projection);
  const bool orthographic = projection == kOrthographic;
  QLXSGMatrix viewWorld, modelWorld;
  if (QLXView* camera = view->AsView()) camera->GetWorldMatrix(&viewWorld);
  model->GetWorldMatrix(&modelWorld);
  // The w of 0 keeps the view's translation out of the direction.
  const QLXSGVector seen = orthographic ? viewWorld * QLXSGVector{0, 0, -1, 0} : QLXSGVector(viewWorld.column(3).xyz());
  // Moving the viewer into model space once spares transforming every vertex.
  const QLXVector3 local = (modelWorld.inverse() * seen).xyz();

  QLXMeshGroup* group = nullptr;
  QLXNeighborMesh* neighbors = nullptr;
  data->GetMeshGroup(&group);
  data->GetNeighborMesh(&neighbors);
  if (group && neighbors) {
    ++draw_;
    if (draw_ == 0) ++draw_;  // a stamp of 0 would match the cleared marks
    const uint32_t meshes = group->GetNumMeshes();
    auto lines = std::make_unique<QLXInkLineLists>(meshes);
    // Dropping the marks leaves them empty, so the loop below sizes them again for the new
    // structure.
    if ((accumulated_ & kStructureChanged) || edgeVisited_.size() != meshes) {
      edgeVisited_.assign(meshes, {}), normalDone_.assign(meshes, {}), normals_.assign(meshes, {});
    }
    for (uint32_t m = 0; m < meshes; ++m) {
      QLXMesh* render = group->GetMesh(m);
      (*lines)[m].sets.resize(inkline::kSets);
      // A missing mesh keeps its empty sets, so that line lists and meshes share the same index.
      if (!render) continue;
      const size_t faces = render->GetMaxNumFaces();
      // Three edge marks per face: 12 faces need 36. New marks are 0, which no draw number equals,
      // so they read as unvisited.
      if (edgeVisited_[m].size() < faces * 3) {
        edgeVisited_[m].assign(faces * 3, 0), normalDone_[m].assign(faces, 0), normals_[m].assign(faces, {});
      }
      classify(m, *render, *neighbors, (*lines)[m], local, orthographic);
    }
    // Stored before the next modifier renders, so that whatever draws further down the chain finds
    // this draw's lines.
    data->SetInkLines(std::move(lines));
  }
  QLXRESULT result;
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(data.get());
    result = next->Render(layer, model, params, lightCount, lights, view);
  } else {
    result = CQLXModifier::Render(layer, model, params, lightCount, lights, view);
  }
  accumulated_ = 0;
  return result;
}

}  // namespace ruvi
