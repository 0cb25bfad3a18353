/*
 * Keeps one editable author mesh and compiles it into render meshes that it feeds to the model
 * data at the head of a modifier chain. SetSceneGraph must run before Allocate, and Allocate
 * before any face or value can be filled in. Build compiles into compiled_ and marks it dirty; the
 * next GetInput or Update publishes that group to the data, along with the shader lists. The Set
 * methods write a value to the author mesh and straight into the render vertices made from it,
 * found through vertexMap_, so single edits need no new Build.
 */
#include "3d/geometry/authoring/mesh_generator.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "3d/geometry/authoring/mesh_compiler.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/style.h"

namespace ruvi {

namespace {

namespace invalid {
// One bit for each kind of bad index, so that a face can report several at once and a caller can
// mask out those it does not mind.
inline constexpr uint32_t kPosition = 1, kNormal = 2, kColor = 4, kTexCoord = 8;
}

namespace changebit {
inline constexpr uint32_t kPositions = 1, kNormals = 2, kColors = 4, kTexCoords = 8, kEverything = 0xFFFFFFFF;
}

// Red goes in the lowest byte and alpha in the highest, with fractions cut off: (1, 0.5, 0, 1)
// gives the bytes 255, 127, 0, 255, which is 0xFF007FFF.
uint32_t packed(const QLXColor4& c) {
  // Channels are held to 0 to 1 before they become bytes, and NaN counts as 0.
  const auto byte = [](float channel) {
    // std::clamp hands NaN through, and converting NaN to an integer is undefined, so it is
    // answered before the clamp.
    if (!(channel == channel)) return 0u;
    return uint32_t(std::clamp(channel, 0.0f, 1.0f) * 255);
  };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// Compares bytes, not numbers: unlike ==, this tells 0 from -0 and lets a NaN match itself, so a
// stored normal is found again whatever it holds.
bool sameBits(const QLXVector3& a, const QLXVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

CQLXMeshGenerator::CQLXMeshGenerator() = default;
CQLXMeshGenerator::~CQLXMeshGenerator() = default;

// Makes the one-slot author group and the model data whose modifier chain starts here. The base
// class gets the graph first, even a null one, which is only then answered with an error.
QLXRESULT CQLXMeshGenerator::SetSceneGraph(QLXSceneGraph* graph) {
  if (const QLXRESULT attached = CQLXModifier::SetSceneGraph(graph); qlxFailed(attached)) return attached;
  if (!graph) return qlx::kNullPointer;
  group_ = makeRef<CQLXAuthorMeshGroup>();
  if (const QLXRESULT made = group_->Allocate(1); qlxFailed(made)) return made;
  const auto data = makeRef<CQLXModelData>();
  data->SetModifierChain(this);
  CQLXModifier::SetInput(data.get());
  return qlx::kOk;
}

// Replaces the author mesh with an empty one of the given shape, and may raise numNormals in the
// caller's description. Every corner starts at position 0, which validate counts as a bad face, so
// Build makes nothing until the faces are filled in.
QLXRESULT CQLXMeshGenerator::Allocate(QLXAuthorMeshDesc* desc) {
  if (!desc) return qlx::kNullPointer;
  if (!group_) return qlx::kNotInitialised;
  // CalcFaceNormals stores a normal at each face's number and CalcVertexNormals one at each
  // position's number, so there must be room for the larger count: 8 positions and 12 faces with
  // no normals asked for give 12.
  desc->numNormals = std::max({desc->numNormals, desc->numPositions, desc->numFaces});
  // Refused before the old mesh goes.
  if (!CQLXAuthorMesh::Fits(*desc)) return qlx::kOutOfRange;
  mesh_ = group_->GetMesh(0);
  if (mesh_) {
    mesh_->Deallocate();
  } else {
    mesh_ = makeRef<CQLXAuthorMesh>();
    group_->SetMesh(0, mesh_.get());
  }
  if (const QLXRESULT allocated = mesh_->Allocate(desc); qlxFailed(allocated)) return allocated;
  mesh_->GetDesc(&desc_);
  // The map and the group of the old mesh would be read with the new counts: they go with it.
  vertexMap_.reset();
  compiled_.reset();
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    if (qlxFailed(mesh_->GetFace(f, &face))) continue;
    face.material() = 0;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      // An absent part has offset 0 in the face layout, so writing it without these checks would
      // overwrite whatever part lies at the start of the record.
      if (desc_.numPositions) face.position(corner) = 0;
      if (desc_.numNormals) face.normal(corner) = 0;
      if (desc_.numColorSets) face.color(0, corner) = 0;
      for (uint32_t layer = 0; layer < desc_.numTexLayers; ++layer) face.texCoord(layer, corner) = 0;
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXMeshGenerator::GetFace(uint32_t face, QLXAuthorFace* out) {
  if (!mesh_ || face >= desc_.numFaces) return qlx::kOutOfRange;
  return mesh_->GetFace(face, out);
}

// The pointer leads into the author mesh itself. A write through it reaches no render vertex and
// reports no change until the next Build; SetPosition does both at once. The same holds for the
// three getters that follow.
QLXVector3* CQLXMeshGenerator::GetPosition(uint32_t i) {
  return mesh_ && i < desc_.numPositions ? mesh_->GetPosition(i) : nullptr;
}
QLXVector3* CQLXMeshGenerator::GetNormal(uint32_t i) {
  return mesh_ && i < desc_.numNormals ? mesh_->GetNormal(i) : nullptr;
}
QLXColor4* CQLXMeshGenerator::GetColor(uint32_t i) {
  return mesh_ && desc_.numColorSets && i < desc_.numColors[0] ? mesh_->GetColor(i, 0) : nullptr;
}
QLXTexCoord2* CQLXMeshGenerator::GetTexCoord(uint32_t i, uint32_t layer) {
  return mesh_ && layer < desc_.numTexLayers && i < desc_.numTexCoords[layer] ? mesh_->GetTexCoord(i, layer) : nullptr;
}

// Answers the bits of the first bad face, less those in `ignore`, or 0 when all faces pass. A
// missing mesh gives kPosition whatever is ignored, so callers may use mesh_ after a 0.
uint32_t CQLXMeshGenerator::validate(uint32_t ignore) {
  if (!mesh_) return invalid::kPosition;
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    if (qlxFailed(mesh_->GetFace(f, &face))) return invalid::kPosition;
    uint32_t bits = 0;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      const uint32_t p = face.position(corner);
      // Each corner is compared with the next one round, 0 with 1, 1 with 2 and 2 with 0, so a
      // face that names one position twice is refused as well.
      if (p >= desc_.numPositions || p == face.position((corner + 1) % 3)) bits |= invalid::kPosition;
      if (face.normal(corner) >= desc_.numNormals) bits |= invalid::kNormal;
      if (desc_.numColorSets && face.color(0, corner) >= desc_.numColors[0]) bits |= invalid::kColor;
      for (uint32_t layer = 0; layer < desc_.numTexLayers; ++layer) {
        if (face.texCoord(layer, corner) >= desc_.numTexCoords[layer]) bits |= invalid::kTexCoord;
      }
    }
    bits &= ~ignore;
    if (bits) return bits;
  }
  return 0;
}

QLXRESULT CQLXMeshGenerator::Build() {
  if (!published_) compiled_.reset();
  // Faces that name what is not there build nothing, and the last published geometry stays.
  if (validate() != 0) return qlx::kOk;
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  std::vector<uint32_t> original(desc_.numFaces);
  materials_.clear();
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    // The result needs no check here, since validate has just read every one of these faces.
    mesh_->GetFace(f, &face);
    original[f] = face.material();
    // The compiler makes a mesh for every number up to the highest material, so shader ids are
    // swapped for dense numbers in order of first use. Faces with ids 7, 3, 7 become 0, 1, 0, and
    // materials_ holds 7, 3: two meshes instead of eight.
    auto at = std::find(materials_.begin(), materials_.end(), original[f]);
    if (at == materials_.end()) at = materials_.insert(materials_.end(), original[f]);
    face.material() = uint32_t(at - materials_.begin());
  }
  const uint8_t requested =
      uint8_t((vertex::kPositions | vertex::kNormals) | (desc_.numColorSets ? vertex::kDiffuse : 0) |
              (desc_.numTexLayers << vertex::kLayerShift));
  CQLXMeshCompiler compiler;
  std::unique_ptr<QLXMeshGroup> group;
  std::unique_ptr<QLXVertexMapGroup> map;
  // The compiler fails when asked for no meshes at all, so a mesh without faces still asks for
  // one.
  QLXRESULT result = compiler.Compile(group_.get(), &QLXMeshInterleavedFactory::Shared(), &group,
                                      std::max<uint32_t>(1, uint32_t(materials_.size())), &requested, &map);
  // The shader ids go back before the result is looked at, so a failed compile does not leave the
  // faces with the dense numbers.
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    mesh_->GetFace(f, &face);
    face.material() = original[f];
  }
  published_ = false;
  if (qlxFailed(result)) return result;
  compiled_ = std::move(group);
  vertexMap_ = std::move(map);
  dirty_ = true;
  if (const Ref<QLXModelData> data = CQLXModifier::GetInput()) data->AddChangeBits(changebit::kEverything);
  // The group is already in compiled_ and marked dirty, so if linking neighbours fails, the error
  // is returned but the geometry can still be published, without a neighbour mesh.
  auto neighbors = std::make_unique<QLXNeighborMesh>();
  QLXRESULT linked = neighbors->Allocate(compiled_.get());
  if (qlxSucceeded(linked)) linked = QLXNeighborMeshBuilder().Build(neighbors.get(), compiled_.get(), vertexMap_.get());
  if (qlxSucceeded(linked)) compiled_->SetNeighborMesh(std::move(neighbors));
  return qlxFailed(linked) ? linked : result;
}

QLXRESULT CQLXMeshGenerator::publish() {
  if (!dirty_) return qlx::kOk;
  // The base class's GetInput is named on purpose: this class's own calls publish and would
  // recurse.
  const Ref<QLXModelData> data = CQLXModifier::GetInput();
  if (!data) return qlx::kNotInitialised;
  QLXMeshGroup* group = compiled_.get();
  // Once the group has been handed over, compiled_ is empty, and a later pass that still has lists
  // to set gets the group from the data.
  if (!group && published_) data->GetMeshGroup(&group);
  if (!group) return qlx::kOk;
  Ref<QLXPalette> styles;
  if (const QLXRESULT got = data->GetShaderListPalette(&styles); qlxFailed(got)) return got;
  uint32_t id = 0;
  QLXRESULT walk = styles->First(&id);
  const bool anyStyle = walk != qlx::kPaletteEnd;
  for (; walk != qlx::kPaletteEnd && qlxSucceeded(walk); walk = styles->Next(&id)) {
    Ref<QLXStyle> style;
    if (qlxFailed(styles->GetResourcePtr(id, &style)) || !style) continue;
    // Render mesh i was made from the faces whose shader id is materials_[i], so each list gets
    // one place a mesh and then the ids in that order.
    style->SetShaderCount(group->GetNumMeshes(), sceneGraph());
    for (uint32_t i = 0; i < materials_.size(); ++i) style->SetShaderId(i, materials_[i]);
  }
  // Until a model names a shader list, the lists are set again at every pass.
  if (anyStyle && walk == qlx::kPaletteEnd) dirty_ = false;
  if (compiled_) {
    data->SetMeshGroup(std::move(compiled_), sceneGraph());
    // The lists of models made later start from the faces' shaders too.
    data->SetMeshShaders(materials_);
    published_ = true;
    data->InvalidateBounds();
  }
  return walk == qlx::kPaletteEnd ? qlx::kOk : walk;
}

// As a pass that published the lists would leave them: set for good once a model names one.
void CQLXMeshGenerator::KeepShaderLists() {
  const Ref<QLXModelData> data = CQLXModifier::GetInput();
  Ref<QLXPalette> styles;
  // A group still waiting in compiled_ needs dirty_ to stay set, or publish would return early and
  // never hand it over.
  if (compiled_ || !data || qlxFailed(data->GetShaderListPalette(&styles))) return;
  uint32_t id = 0;
  if (styles->First(&id) != qlx::kPaletteEnd) dirty_ = false;
}

// A failed publish is not reported here. It leaves dirty_ set, so the next call tries again.
Ref<QLXModelData> CQLXMeshGenerator::GetInput() {
  publish();
  return CQLXModifier::GetInput();
}

QLXRESULT CQLXMeshGenerator::Update(QLXModel* model, QLXModifierParam* params) {
  publish();
  return updateNext(model, params);
}

QLXRESULT CQLXMeshGenerator::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                    uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  return renderNext(layer, model, params, lightCount, lights, view);
}

// Answers the group that vertexMap_ describes: the one waiting to be published, or else the one
// the data holds. Null until a Build has made a map, and again after Allocate.
QLXMeshGroup* CQLXMeshGenerator::copies() {
  if (!vertexMap_) return nullptr;
  QLXMeshGroup* group = compiled_.get();
  if (!group) {
    if (const Ref<QLXModelData> data = CQLXModifier::GetInput()) data->GetMeshGroup(&group);
  }
  return group;
}

template <class Visit>
void CQLXMeshGenerator::eachCopy(uint32_t position, Visit visit) {
  QLXMeshGroup* group = copies();
  if (!group) return;
  // The compiler reads only the first author mesh and makes a single map for it, so index 0 is the
  // whole of it.
  const QLXVertexMap* map = vertexMap_->GetMap(0);
  if (!map || position >= map->GetNumAuthorVertices()) return;
  const QLXVertexMapEntry* entries = map->GetEntries(position);
  for (uint32_t e = 0; e < map->GetNumEntries(position); ++e) {
    QLXMesh* mesh = group->GetMesh(entries[e].mesh);
    QLXVertexIter v;
    if (!mesh || qlxFailed(mesh->GetVertexIter(v)) || entries[e].vertex >= mesh->GetNumVertices()) continue;
    v.Skip(entries[e].vertex);
    visit(v);
  }
}

// Visits the position of each corner whose chosen index equals `value`. A position shared by
// several faces is visited once for each, so the visitor must bear repeats; SetNormal does,
// because a vertex already changed no longer matches the old normal.
template <class Visit>
void CQLXMeshGenerator::eachCornerUsing(uint32_t& (QLXAuthorFace::*index)(uint32_t), uint32_t value, Visit visit) {
  if (!copies()) return;
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    if (qlxFailed(mesh_->GetFace(f, &face))) continue;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      if ((face.*index)(corner) == value) visit(face.position(corner));
    }
  }
}

// Gathers change bits while edits are open and passes them on in one go when none are. The tree is
// marked dirty only if some call brought exactly kPositions, which is remembered apart from the
// bits.
void CQLXMeshGenerator::changed(uint32_t bits) {
  pendingBits_ |= bits;
  pendingTree_ = pendingTree_ || bits == changebit::kPositions;
  if (editDepth_ > 0) return;
  const uint32_t gathered = std::exchange(pendingBits_, 0);
  const bool tree = std::exchange(pendingTree_, false);
  if (const Ref<QLXModelData> data = CQLXModifier::GetInput()) {
    data->AddChangeBits(gathered);
    if (tree) data->SetTreeDirty(true);
    data->InvalidateBounds();
  }
}

// Only the outermost end reports: from a depth of 2 the first call just lowers it to 1, and the
// second sends what was gathered. The 0 adds no bits, and with nothing pending the bounds are left
// alone.
void CQLXMeshGenerator::EndEdits() {
  if (editDepth_ > 0 && --editDepth_ == 0 && pendingBits_ != 0) changed(0);
}

QLXRESULT CQLXMeshGenerator::SetPosition(uint32_t i, const QLXVector3& position) {
  QLXVector3* stored = GetPosition(i);
  if (!stored) return qlx::kOutOfRange;
  *stored = position;
  eachCopy(i, [&](QLXVertexIter& v) { *v.GetPosition() = position; });
  changed(changebit::kPositions);
  return qlx::kOk;
}

QLXRESULT CQLXMeshGenerator::SetNormal(uint32_t i, const QLXVector3& normal) {
  QLXVector3* stored = GetNormal(i);
  if (!stored) return qlx::kOutOfRange;
  const QLXVector3 old = *stored;
  *stored = normal;
  // The map tells which vertices a position became but not which normal each one took, so among
  // those copies the old value picks out the ones to change.
  eachCornerUsing(&QLXAuthorFace::normal, i, [&](uint32_t position) {
    eachCopy(position, [&](QLXVertexIter& v) {
      if (QLXVector3* n = v.GetNormal(); n && sameBits(*n, old)) *n = normal;
    });
  });
  changed(changebit::kNormals);
  return qlx::kOk;
}

QLXRESULT CQLXMeshGenerator::SetColor(uint32_t i, const QLXColor4& color) {
  QLXColor4* stored = GetColor(i);
  if (!stored) return qlx::kOutOfRange;
  // Render vertices hold packed colours, so the old colour is packed to be compared with them, and
  // must be read before *stored is overwritten.
  const uint32_t old = packed(*stored), now = packed(color);
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0, faces = copies() ? desc_.numFaces : 0; f < faces; ++f) {
    if (qlxFailed(mesh_->GetFace(f, &face))) continue;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      if (face.color(0, corner) != i) continue;
      eachCopy(face.position(corner), [&](QLXVertexIter& v) {
        if (uint32_t* c = v.GetDiffuseColor(); c && *c == old) *c = now;
      });
    }
  }
  *stored = color;
  changed(changebit::kColors);
  return qlx::kOk;
}

QLXRESULT CQLXMeshGenerator::SetTexCoord(uint32_t i, uint32_t layer, const QLXTexCoord2& coordinate) {
  QLXTexCoord2* stored = GetTexCoord(i, layer);
  if (!stored) return qlx::kOutOfRange;
  const QLXTexCoord2 old = *stored;
  *stored = coordinate;
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0, faces = copies() ? desc_.numFaces : 0; f < faces; ++f) {
    if (qlxFailed(mesh_->GetFace(f, &face))) continue;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      if (face.texCoord(layer, corner) != i) continue;
      eachCopy(face.position(corner), [&](QLXVertexIter& v) {
        if (QLXVector2* t = v.GetTexCoord(layer); t && t->u == old.u && t->v == old.v)
          *t = {coordinate.u, coordinate.v};
      });
    }
  }
  changed(changebit::kTexCoords);
  return qlx::kOk;
}

QLXRESULT CQLXMeshGenerator::CalcFaceNormals() {
  // Bad normal indices are let through because every corner's index is rewritten below. Only the
  // author mesh changes, so render vertices show the new normals after the next Build.
  if (validate(invalid::kNormal) != 0) return qlx::kNotInitialised;
  if (desc_.numFaces == 0 || desc_.numNormals < desc_.numFaces) return qlx::kOk;
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    mesh_->GetFace(f, &face);
    const QLXVector3 p0 = *mesh_->GetPosition(face.position(0)), p1 = *mesh_->GetPosition(face.position(1)),
                     p2 = *mesh_->GetPosition(face.position(2));
    // The cross product follows the corner order: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). Corners
    // in one line give a zero vector, which cannot be normalised, hence the fixed fallback.
    const QLXVector3 n = (p1 - p0).cross(p2 - p0);
    *mesh_->GetNormal(f) = n.lengthSquared() > 0 ? n.normalized() : QLXVector3{0, 0, 1};
    for (uint32_t corner = 0; corner < 3; ++corner) face.normal(corner) = f;
  }
  return qlx::kOk;
}

QLXRESULT CQLXMeshGenerator::CalcVertexNormals() {
  if (const QLXRESULT faces = CalcFaceNormals(); qlxFailed(faces)) return faces;
  std::vector<QLXVector3> sums(desc_.numPositions);
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  // The sums must be complete before anything below is rewritten, since the corners still point at
  // face normals, held in the same array that the vertex normals will replace. Unit normals are
  // added, so a small face counts as much as a large one: (0,0,1) and (1,0,0) average to about
  // (0.71, 0, 0.71).
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    mesh_->GetFace(f, &face);
    for (uint32_t corner = 0; corner < 3; ++corner) {
      const uint32_t p = face.position(corner);
      if (p < sums.size()) sums[p] = sums[p] + *mesh_->GetNormal(face.normal(corner));
    }
  }
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    mesh_->GetFace(f, &face);
    for (uint32_t corner = 0; corner < 3; ++corner) face.normal(corner) = face.position(corner);
  }
  // A position that no face uses, or whose face normals cancel out, gets a zero normal.
  for (uint32_t p = 0; p < desc_.numPositions && p < desc_.numNormals; ++p) {
    *mesh_->GetNormal(p) = sums[p].lengthSquared() > 0 ? sums[p].normalized() : QLXVector3{};
  }
  return qlx::kOk;
}

}  // namespace ruvi
