/*
 * Passes updates and draws down a modifier chain and holds meshes that the caller fills by hand.
 * CQLXPhysicsModifier takes its own parameters off the head of the parameter chain before handing
 * the rest on, and can ask for the input's bound tree before a draw. CQLXPhysicsMesh makes its own
 * input when it joins a scene graph; Allocate then declares the meshes, and the setters and
 * getters reach them through meshAt. The list of descriptions and the mesh group are replaced
 * together in Allocate, and the index checks rely on the two agreeing.
 */
#include "3d/geometry/physics/physics_modifier.h"

#include <memory>

#include "3d/geometry/collision/collision_param.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/models/model_data.h"

namespace ruvi {

namespace {

// Physics meshes are made by their source, never by a factory; the kind tells them apart.
class QLXPhysicsMeshFactory final : public QLXMeshFactory {
 public:
  QLXPhysicsMeshFactory() : QLXMeshFactory(kPhysics) {}
  std::unique_ptr<QLXMesh> CreateMesh() override { return nullptr; }
};

// One factory serves all physics meshes. Each mesh is given its address, so it is a static that
// outlives the call, made on first use.
QLXPhysicsMeshFactory& physicsMeshFactory() {
  static QLXPhysicsMeshFactory factory;
  return factory;
}

constexpr QLXVertexAttributes kWithNormals = vertex::kPositions | vertex::kNormals;

// The parameter chain without this modifier's own collision parameters at its head.
Ref<QLXModifierParam> withoutOwnParams(QLXModifierParam* params) {
  // Only the head is examined: own parameters further down the chain stay in it and travel on. A
  // null chain gives an empty reference.
  if (params && dynamic_cast<QLXPhysicsModifierParam*>(params)) return params->GetNext();
  return Ref<QLXModifierParam>(params);
}

}  // namespace

QLXRESULT CQLXPhysicsModifier::Update(QLXModel* model, QLXModifierParam* params) {
  // The reference is held in a local so that the rest of the chain stays alive while the next
  // modifier works with the bare pointer.
  const Ref<QLXModifierParam> rest = withoutOwnParams(params);
  // The next modifier takes over the whole call; the base class handles it only at the end of the
  // chain.
  if (const Ref<QLXModifier> next = GetNextModifier()) return next->Update(model, rest.get());
  return CQLXModifier::Update(model, rest.get());
}

QLXRESULT CQLXPhysicsModifier::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                      uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  const Ref<QLXModifierParam> rest = withoutOwnParams(params);
  // Done before drawing is handed on. The result is dropped, so a missing input or a failed tree
  // does not stop the draw here.
  if (treeUpdate_) UpdateBoundTree();
  if (const Ref<QLXModifier> next = GetNextModifier())
    return next->Render(layer, model, rest.get(), lightCount, lights, view);
  return CQLXModifier::Render(layer, model, rest.get(), lightCount, lights, view);
}

// Asks the input for its bound tree and reports only whether that worked; the tree pointer itself
// is not kept.
QLXRESULT CQLXPhysicsModifier::UpdateBoundTree() {
  const Ref<QLXModelData> input = GetInput();
  if (!input) return qlx::kNotInitialised;
  QLXBoundTree* tree = nullptr;
  return input->GetBoundTree(&tree);
}

QLXRESULT CQLXPhysicsModifier::GetCoefficient1(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = coefficient1_;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifier::GetCoefficient2(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = coefficient2_;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::SetSceneGraph(QLXSceneGraph* graph) {
  // The base class must accept the graph first; if it fails, the present input stays. A null graph
  // ends after this step and makes no new input.
  if (const QLXRESULT attached = CQLXModifier::SetSceneGraph(graph); qlxFailed(attached)) return attached;
  if (!graph) return qlx::kOk;
  const auto data = makeRef<CQLXModelData>();
  // The new model data has this object as its modifier chain and becomes its input, so the two
  // refer to each other. Joining a graph again replaces the input, and meshes declared earlier are
  // not carried over by this code.
  data->SetModifierChain(this);
  CQLXModifier::SetInput(data.get());
  return qlx::kOk;
}

// Parameters go on whole here and in Render; nothing is taken off the head as in
// CQLXPhysicsModifier.
QLXRESULT CQLXPhysicsMesh::Update(QLXModel* model, QLXModifierParam* params) { return updateNext(model, params); }

QLXRESULT CQLXPhysicsMesh::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                  uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  return renderNext(layer, model, params, lightCount, lights, view);
}

// Finds a mesh for the other methods, which return its failure unchanged. `beyond` is the result
// for an index past the end, so that the block calls can answer kNotInitialised there. The mesh
// still belongs to the group, so the pointer must not be kept across an Allocate.
QLXRESULT CQLXPhysicsMesh::meshAt(uint32_t mesh, QLXMesh** out, QLXRESULT beyond) {
  const Ref<QLXModelData> input = GetInput();
  QLXMeshGroup* group = nullptr;
  if (!input || qlxFailed(input->GetMeshGroup(&group)) || !group) return qlx::kNotInitialised;
  // Both lists are checked because callers index descriptions_ with the same number straight after
  // success.
  if (mesh >= descriptions_.size() || mesh >= group->GetNumMeshes()) return beyond;
  *out = group->GetMesh(mesh);
  return *out ? qlx::kOk : qlx::kNotInitialised;
}

QLXRESULT CQLXPhysicsMesh::GetMeshCount(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = uint32_t(descriptions_.size());
  return qlx::kOk;
}

// Builds a complete new group first and swaps it in at the end, so each early return leaves the
// old meshes, descriptions and built_ as they were. A count of 0 needs no descriptions and leaves
// an empty group.
QLXRESULT CQLXPhysicsMesh::Allocate(uint32_t count, const QLXPhysicsMeshDesc* descriptions) {
  if (count > kMaxMeshes) return qlx::kOutOfMemory;
  if (count && !descriptions) return qlx::kNullPointer;
  // Checked before any mesh is built, because the finished group is stored in the input.
  if (!GetInput()) return qlx::kNotInitialised;
  auto group = std::make_unique<QLXMeshGroup>();
  if (const QLXRESULT made = group->Allocate(count); qlxFailed(made)) return made;
  for (uint32_t i = 0; i < count; ++i) {
    const QLXPhysicsMeshDesc& d = descriptions[i];
    auto mesh = std::make_unique<QLXMeshInterleaved>();
    mesh->SetFactory(&physicsMeshFactory());
    const QLXRESULT made = mesh->Allocate(d.hasNormals ? kWithNormals : vertex::kPositions, d.vertexCount, d.faceCount);
    // A failed declaration keeps the meshes of before.
    if (qlxFailed(made)) return made;
    // The declared sizes become the used sizes at once. SetFace and SetPosition check against
    // these numbers, so elements can then be written in any order.
    mesh->SetNumVertices(d.vertexCount);
    mesh->SetNumFaces(d.faceCount);
    group->SetMesh(i, std::move(mesh));
  }
  // The descriptions are copied, so the caller's array is not needed after the call.
  descriptions_.assign(descriptions, descriptions + count);
  GetInput()->SetMeshGroup(std::move(group), sceneGraph());
  // Bounds worked out from the previous meshes no longer apply to the new group.
  GetInput()->InvalidateBounds();
  built_ = true;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::SetFace(uint32_t mesh, uint32_t face, const uint32_t indices[3]) {
  if (!indices) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  if (face >= found->GetNumFaces()) return qlx::kOutOfRange;
  // A corner beyond the mesh's vertices would be read by every draw and every picking tree.
  for (int corner = 0; corner < 3; ++corner)
    if (indices[corner] >= descriptions_[mesh].vertexCount) return qlx::kOutOfRange;
  QLXFaceIter faces;
  found->GetFaceIter(faces);
  QLXMeshFace* target = faces.Index(face);
  if (!target) return qlx::kOutOfRange;
  // All three corners have passed by now, so a refused face keeps its old indices instead of being
  // half written. Indices are stored in 16 bits.
  for (int corner = 0; corner < 3; ++corner) (*target)[corner] = uint16_t(indices[corner]);
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::SetPosition(uint32_t mesh, uint32_t vertex, const float position[3]) {
  if (!position) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  if (vertex >= found->GetNumVertices()) return qlx::kOutOfRange;
  QLXVector3Iter positions;
  found->GetPositionIter(positions);
  QLXVector3* target = positions.Index(vertex);
  if (!target) return qlx::kOutOfRange;
  *target = {position[0], position[1], position[2]};
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::SetNormal(uint32_t mesh, uint32_t vertex, const float normal[3]) {
  if (!normal) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  if (vertex >= found->GetNumVertices()) return qlx::kOutOfRange;
  // Comes after the vertex check, so a bad vertex number gives kOutOfRange even on a mesh declared
  // without normals.
  if (!descriptions_[mesh].hasNormals) return qlx::kNotInitialised;
  QLXVector3Iter normals;
  found->GetNormalIter(normals);
  QLXVector3* target = normals.Index(vertex);
  if (!target) return qlx::kNotInitialised;
  *target = {normal[0], normal[1], normal[2]};
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::SetPositionsAndNormals(uint32_t mesh, const float* positions, const float* normals) {
  if (!built_) return qlx::kNotInitialised;
  QLXMesh* found = nullptr;
  // An index past the end counts as not initialised here, as in the other calls that copy a whole
  // mesh, where SetPosition uses the default of meshAt.
  if (const QLXRESULT result = meshAt(mesh, &found, qlx::kNotInitialised); qlxFailed(result)) return result;
  if (!positions) return qlx::kNullPointer;
  const QLXPhysicsMeshDesc& d = descriptions_[mesh];
  // Positions are written alone into a mesh declared without normals, and never as a block into one with them.
  if (d.hasNormals && !normals) return qlx::kNullPointer;
  // The cast holds because Allocate puts only QLXMeshInterleaved into the group; another mesh type
  // there would break it. Normals given for a mesh declared without them are ignored. Both arrays
  // must cover vertexCount vertices.
  return static_cast<QLXMeshInterleaved*>(found)->SetPositionsAndNormals(positions, d.hasNormals ? normals : nullptr,
                                                                         d.vertexCount);
}

QLXRESULT CQLXPhysicsMesh::SetFaces(uint32_t mesh, const uint16_t* indices) {
  // Before the first Allocate this succeeds and does nothing, where the other block calls give
  // kNotInitialised.
  if (!built_) return qlx::kOk;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found, qlx::kNotInitialised); qlxFailed(result)) return result;
  if (!indices) return qlx::kNullPointer;
  const QLXPhysicsMeshDesc& d = descriptions_[mesh];
  // Every index is checked before the first is written, so one bad corner leaves all faces
  // unchanged. The caller must supply three indices for each declared face: 2 faces read 6.
  for (size_t i = 0; i < size_t(d.faceCount) * 3; ++i)
    if (indices[i] >= d.vertexCount) return qlx::kOutOfRange;
  return static_cast<QLXMeshInterleaved*>(found)->SetFaceIndices(indices, 3 * d.faceCount);
}

// Copies the positions into a packed array, which must have room for 3 * vertexCount floats.
QLXRESULT CQLXPhysicsMesh::GetPositions(uint32_t mesh, float* out) {
  if (!built_) return qlx::kNotInitialised;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found, qlx::kNotInitialised); qlxFailed(result)) return result;
  if (!out) return qlx::kNullPointer;
  QLXVector3Iter positions;
  found->GetPositionIter(positions);
  for (uint32_t v = 0; v < descriptions_[mesh].vertexCount; ++v) {
    const QLXVector3* p = positions.Index(v);
    if (!p) return qlx::kNotInitialised;
    // Vertex 2 lands in out[6] to out[8], whatever the spacing inside the mesh. A null element
    // ends the copy early, with the vertices before it already written.
    out[3 * v] = p->x, out[3 * v + 1] = p->y, out[3 * v + 2] = p->z;
  }
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::GetNormals(uint32_t mesh, float* out) {
  if (!built_) return qlx::kNotInitialised;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found, qlx::kNotInitialised); qlxFailed(result)) return result;
  // Tested before `out`, so a mesh without normals gives kNotInitialised even when `out` is null.
  if (!descriptions_[mesh].hasNormals) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  QLXVector3Iter normals;
  found->GetNormalIter(normals);
  for (uint32_t v = 0; v < descriptions_[mesh].vertexCount; ++v) {
    const QLXVector3* n = normals.Index(v);
    if (!n) return qlx::kNotInitialised;
    out[3 * v] = n->x, out[3 * v + 1] = n->y, out[3 * v + 2] = n->z;
  }
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::GetFaces(uint32_t mesh, uint32_t* out) {
  if (!built_) return qlx::kNotInitialised;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found, qlx::kNotInitialised); qlxFailed(result)) return result;
  if (!out) return qlx::kNullPointer;
  QLXFaceIter faces;
  found->GetFaceIter(faces);
  for (uint32_t f = 0; f < descriptions_[mesh].faceCount; ++f) {
    const QLXMeshFace* face = faces.Index(f);
    if (!face) return qlx::kNotInitialised;
    // Indices are widened to 32 bits on the way out, while SetFaces takes 16-bit ones, so the
    // result cannot be passed straight back to it.
    for (int corner = 0; corner < 3; ++corner) out[3 * f + corner] = (*face)[corner];
  }
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsMesh::GetPositionIter(uint32_t mesh, QLXVector3Iter* out) {
  if (!built_) return qlx::kNotInitialised;
  // The pointer is tested before the mesh is looked up, the reverse of GetPositions, so a null
  // `out` wins over a bad index.
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  return found->GetPositionIter(*out);
}

QLXRESULT CQLXPhysicsMesh::GetNormalIter(uint32_t mesh, QLXVector3Iter* out) {
  if (!built_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  // Asked of the description, as in SetNormal, so the mesh is never asked for normals it was
  // declared without.
  if (!descriptions_[mesh].hasNormals) return qlx::kNotInitialised;
  return found->GetNormalIter(*out);
}

QLXRESULT CQLXPhysicsMesh::GetFaceIter(uint32_t mesh, QLXFaceIter* out) {
  if (!built_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  QLXMesh* found = nullptr;
  if (const QLXRESULT result = meshAt(mesh, &found); qlxFailed(result)) return result;
  // Faces changed through this iterator bypass the corner check that SetFace and SetFaces make, so
  // the caller must keep indices below vertexCount.
  return found->GetFaceIter(*out);
}

QLXRESULT CQLXPhysicsMesh::GetMeshDesc(uint32_t mesh, QLXPhysicsMeshDesc* out) {
  if (!built_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  // Answered from the descriptions alone, without meshAt, so it needs neither an input nor a mesh
  // group.
  if (mesh >= descriptions_.size()) return qlx::kOutOfRange;
  *out = descriptions_[mesh];
  return qlx::kOk;
}

}  // namespace ruvi
