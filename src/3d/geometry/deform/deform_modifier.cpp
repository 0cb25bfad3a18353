/*
 * Gives callers addresses inside the input's mesh buffers and spreads word of what they changed.
 * The accessors fetch the input afresh, check the indexes and let a mesh iterator turn the index
 * into an address, so writes through that address go straight into the mesh. After such writes the
 * caller reports them with MarkDirty, which stores the bits here and on the model data; Update
 * acts on the stored bits and clears them. SetTexCoord takes another path and writes to the render
 * records instead of the mesh. Update and Render hand the input to the next modifier, or fall back
 * to the base class at the end of the chain.
 */
#include "3d/geometry/deform/deform_modifier.h"

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/models/model_data.h"

namespace ruvi {

namespace {

constexpr uint32_t kCorners = 3;

}  // namespace

// The head's GetInput is called for its side effect alone and its result is dropped. Callers ask
// for the mesh group afterwards, so they see what the head has just built. Without the test
// against this, a modifier at the head would call itself without end.
Ref<QLXModelData> CQLXDeformModifier::GetInput() {
  Ref<QLXModelData> input = CQLXModifier::GetInput();
  QLXModifier* head = nullptr;
  if (input && qlxSucceeded(input->GetModifierChain(&head)) && head && head != this) head->GetInput();
  return input;
}

// An empty slot inside the group gives kNotInitialised and leaves a null in out, while a number
// past the end gives kOutOfRange and leaves out untouched.
QLXRESULT CQLXDeformModifier::meshAt(uint32_t mesh, QLXMesh** out) {
  const Ref<QLXModelData> input = GetInput();
  QLXMeshGroup* group = nullptr;
  if (!input || qlxFailed(input->GetMeshGroup(&group)) || !group) return qlx::kNotInitialised;
  if (mesh >= group->GetNumMeshes()) return qlx::kOutOfRange;
  *out = group->GetMesh(mesh);
  return *out ? qlx::kOk : qlx::kNotInitialised;
}

// When only the vertex is out of range, out already holds the mesh, so callers must go by the
// result and not by the pointer.
QLXRESULT CQLXDeformModifier::vertexOf(uint32_t mesh, uint32_t vertex, QLXMesh** out) {
  if (const QLXRESULT found = meshAt(mesh, out); qlxFailed(found)) return found;
  return vertex < (*out)->GetNumVertices() ? qlx::kOk : qlx::kOutOfRange;
}

QLXRESULT CQLXDeformModifier::GetMeshCount(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  const Ref<QLXModelData> input = GetInput();
  QLXMeshGroup* group = nullptr;
  if (!input || qlxFailed(input->GetMeshGroup(&group)) || !group) return qlx::kNotInitialised;
  *out = group->GetNumMeshes();
  return qlx::kOk;
}

QLXRESULT CQLXDeformModifier::GetFaceCount(uint32_t mesh, uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  *out = found->GetNumFaces();
  return qlx::kOk;
}

QLXRESULT CQLXDeformModifier::GetTexLayerCount(uint32_t mesh, uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  *out = vertex::layerCount(found->GetAttributes());
  return qlx::kOk;
}

// Passes on the iterator's own success code instead of a plain kOk. A null from Index turns into
// kNotInitialised, and out is then null too.
QLXRESULT CQLXDeformModifier::GetFacePointer(uint32_t mesh, uint32_t face, QLXMeshFace** out) {
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  if (face >= found->GetNumFaces()) return qlx::kOutOfRange;
  QLXFaceIter faces;
  const QLXRESULT result = found->GetFaceIter(faces);
  if (qlxFailed(result)) return result;
  if (!(*out = faces.Index(face))) return qlx::kNotInitialised;
  return result;
}

// The null test on Index decides the result. The assignment inside the condition means out is
// overwritten with null on that failure, whereas a bad mesh or vertex number leaves it as it was.
QLXRESULT CQLXDeformModifier::GetPositionPointer(uint32_t mesh, uint32_t vertex, QLXVector3** out) {
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = vertexOf(mesh, vertex, &found); qlxFailed(result)) return result;
  QLXVector3Iter positions;
  found->GetPositionIter(positions);
  return (*out = positions.Index(vertex)) ? qlx::kOk : qlx::kNotInitialised;
}

QLXRESULT CQLXDeformModifier::GetNormalPointer(uint32_t mesh, uint32_t vertex, QLXVector3** out) {
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = vertexOf(mesh, vertex, &found); qlxFailed(result)) return result;
  QLXVector3Iter normals;
  found->GetNormalIter(normals);
  // A mesh without normals has none to hand out.
  return (*out = normals.Index(vertex)) ? qlx::kOk : qlx::kOutOfRange;
}

// A mesh without the diffuse attribute is turned away before its colours are touched. The swizzle
// flag is written last, so it is set only together with a valid address.
QLXRESULT CQLXDeformModifier::GetDiffuseColorPointer(uint32_t mesh, uint32_t vertex, uint8_t* outSwizzled,
                                                     uint32_t** out) {
  if (!out || !outSwizzled) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  if (!(found->GetAttributes() & vertex::kDiffuse)) return qlx::kOutOfRange;
  if (vertex >= found->GetNumVertices()) return qlx::kOutOfRange;
  QLXU32Iter colours;
  found->GetDiffuseColorIter(colours);
  if (!(*out = colours.Index(vertex))) return qlx::kOutOfRange;
  *outSwizzled = found->IsDiffuseSwizzled();
  return qlx::kOk;
}

// The layer is checked against what this mesh carries, not against the engine's maximum: a mesh
// with two layers accepts 0 and 1 and answers kOutOfRange for 2.
QLXRESULT CQLXDeformModifier::GetTexCoordPointer(uint32_t mesh, uint32_t vertex, uint32_t layer, QLXVector2** out) {
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  if (layer >= vertex::layerCount(found->GetAttributes())) return qlx::kOutOfRange;
  if (vertex >= found->GetNumVertices()) return qlx::kOutOfRange;
  QLXVector2Iter coordinates;
  found->GetTexCoordIter(coordinates, layer);
  return (*out = coordinates.Index(vertex)) ? qlx::kOk : qlx::kOutOfRange;
}

// All three indexes are checked before the cursor is touched, so on failure it keeps its earlier
// state. The neighbour mesh is requested only for a face that exists.
QLXRESULT CQLXDeformModifier::GetAdjacency(uint32_t mesh, uint32_t face, uint32_t corner, QLXAdjacencyCursor* cursor) {
  if (!cursor) return qlx::kNullPointer;
  if (corner >= kCorners) return qlx::kOutOfRange;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  if (face >= found->GetNumFaces()) return qlx::kOutOfRange;
  const Ref<QLXModelData> input = GetInput();
  QLXNeighborMesh* neighbors = nullptr;
  if (!input || qlxFailed(input->GetNeighborMesh(&neighbors)) || !neighbors) return qlx::kNotInitialised;
  cursor->Initialize(neighbors, mesh, face, corner);
  return qlx::kOk;
}

// Bits add up in changeBits until the next Update, so several calls between two updates are
// handled together. Without an input nothing is recorded, not even the edited mark.
QLXRESULT CQLXDeformModifier::MarkDirty(uint32_t flags) {
  const Ref<QLXModelData> input = GetInput();
  if (!input) return qlx::kNotInitialised;
  changeBits() |= flags;
  edited_ = true;
  input->AddChangeBits(flags);
  if (flags == deform::kGeometryChanged) {
    input->SetTreeDirty(true);
    input->InvalidateBounds();
  }
  return qlx::kOk;
}

// The render records are requested first, but their result is judged after the mesh number, so a
// number beyond the group gives kFailed even when the records are missing too.
QLXRESULT CQLXDeformModifier::SetTexCoord(uint32_t mesh, uint32_t vertex, uint32_t layer, float u, float v) {
  const Ref<QLXModelData> input = GetInput();
  QLXMeshGroup* group = nullptr;
  if (!input || qlxFailed(input->GetMeshGroup(&group)) || !group) return qlx::kNotInitialised;
  std::vector<QLXRenderRecord>* records = nullptr;
  const QLXRESULT result = input->GetRenderRecords(&records);
  if (mesh >= group->GetNumMeshes()) return qlx::kFailed;
  if (qlxFailed(result) || !records || mesh >= records->size()) return qlx::kNotInitialised;
  if (layer >= uint32_t(kQlxTextureLayers)) return qlx::kOutOfRange;
  QLXRenderRecord& record = (*records)[mesh];
  std::vector<float>& pairs = record.layerCoordinates[layer];
  if (pairs.empty()) return qlx::kNotInitialised;
  // Coordinates lie as u, v pairs: eight floats serve vertices 0 to 3, and vertex 3 writes
  // elements 6 and 7.
  if (vertex >= pairs.size() / 2) return qlx::kOutOfRange;
  pairs[2 * size_t(vertex)] = u;
  pairs[2 * size_t(vertex) + 1] = v;
  record.layerChanged[layer] = 1;
  edited_ = true;
  return result;
}

// Bounds are dropped before the rest of the chain runs, so later modifiers do not work with bounds
// from before the move.
QLXRESULT CQLXDeformModifier::Update(QLXModel* model, QLXModifierParam* params) {
  const Ref<QLXModelData> input = GetInput();
  if (input && (changeBits() & deform::kGeometryChanged)) input->InvalidateBounds();
  QLXRESULT result;
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(input.get());
    result = next->Update(model, params);
  } else {
    result = CQLXModifier::Update(model, params);
  }
  // Cleared after the chain has run, so GetPendingChanges still reports the bits meanwhile. This
  // happens on failure as well.
  changeBits() = 0;
  return result;
}

QLXRESULT CQLXDeformModifier::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                     uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(GetInput().get());
    return next->Render(layer, model, params, lightCount, lights, view);
  }
  return CQLXModifier::Render(layer, model, params, lightCount, lights, view);
}

}  // namespace ruvi
