/*
 * Holds a model's geometry and the data derived from it, and keeps the two in step. Replacing or
 * detaching the mesh group raises a generation counter, marks the face tree stale and drops the
 * volumes, ink lines and per-mesh shader ids; a new group also marks the sphere stale. The getters
 * then do the work on request: sphere, volumes, tree, adjacency and shader list palette are made
 * when asked for and kept until a setter marks or drops them. Particles, once set, take the place
 * of the meshes in the sphere.
 */
#include "3d/scene/models/model_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/mesh/pick/bound_tree.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/nodes/node.h"

namespace ruvi {

namespace {
constexpr uint32_t kShaderListPaletteSize = 10;
// Half the diagonal of a unit square: a square of side 2 reaches 2 * 0.7071 = 1.414 from its
// centre to a corner.
constexpr float kHalfDiagonal = 0.70710677f;

// The positions of a mesh's vertices in use.
template <class Visit>
void eachPosition(QLXMesh& mesh, Visit&& visit) {
  QLXVector3Iter positions;
  if (qlxFailed(mesh.GetPositionIter(positions))) return;
  // The mesh's own count and the iterator's may differ; the smaller one keeps every index within
  // both.
  const uint32_t count = std::min(mesh.GetNumVertices(), positions.Count());
  for (uint32_t at = 0; at < count; ++at) visit(*positions.Index(at));
}

// Visits every shader list of a palette.
template <class Visit>
QLXRESULT eachStyle(QLXPalette& palette, Visit&& visit) {
  uint32_t id = 0;
  for (QLXRESULT step = palette.First(&id); step != qlx::kPaletteEnd; step = palette.Next(&id)) {
    if (qlxFailed(step)) return step;
    Ref<QLXStyle> style;
    // An id that yields no shader list is passed over, whereas a failing visit ends the walk and
    // hands its result to the caller.
    if (qlxFailed(palette.GetResourcePtr(id, &style))) continue;
    if (const QLXRESULT result = visit(*style); qlxFailed(result)) return result;
  }
  return qlx::kOk;
}
}  // namespace

CQLXModelData::CQLXModelData() = default;
CQLXModelData::~CQLXModelData() = default;

QLXRESULT CQLXModelData::GetMeshGroup(QLXMeshGroup** out) {
  if (!out) return qlx::kNullPointer;
  *out = meshGroup_.get();
  return qlx::kOk;
}

QLXRESULT CQLXModelData::SetMeshGroup(std::unique_ptr<QLXMeshGroup> group, QLXSceneGraph* graph) {
  // All of this comes before the null test, so that taking the group away makes the derived data
  // stale just as a new group does.
  ++generation_;
  treeDirty_ = true;
  inkLines_.reset();
  meshShaders_.clear();
  // A null graph is reported but does not stop the exchange: the group is still taken in, and just
  // the resizing of the shader lists is left out.
  QLXRESULT result = graph ? qlx::kOk : qlx::kNullPointer;
  if (!group) {
    forgetMeshes();
    meshGroup_.reset();
    return result;
  }
  const uint32_t count = group->GetNumMeshes();
  const uint32_t held = meshGroup_ ? meshGroup_->GetNumMeshes() : 0;
  if (count != held) {
    // Only the mesh count changed: the shader lists follow it, and that is no failure.
    if (graph && shaderLists_) {
      const QLXRESULT resized =
          eachStyle(*shaderLists_, [&](QLXStyle& style) { return style.SetShaderCount(count, graph); });
      if (qlxFailed(resized)) result = resized;
    }
  }
  volumes_.clear();
  volumesComputed_ = false;
  try {
    // A fresh vector rather than a resize, so that no texture state or coordinates of the old
    // meshes pass to the new ones, even when the count is the same.
    records_ = std::vector<QLXRenderRecord>(count);
  } catch (const std::bad_alloc&) {
    records_.clear();
    return qlx::kOutOfMemory;
  }
  // The pointers are taken while the local still holds the group; moving the unique_ptr afterwards
  // leaves the group where it is, so they stay good.
  for (uint32_t at = 0; at < count; ++at) records_[at].mesh = group->GetInterleaved(at);
  meshGroup_ = std::move(group);
  boundsDirty_ = true;
  return result;
}

std::unique_ptr<QLXMeshGroup> CQLXModelData::DetachMeshGroup() {
  ++generation_;
  treeDirty_ = true;
  inkLines_.reset();
  meshShaders_.clear();
  // The records point at meshes of the group, which now belongs to the caller and may go at any
  // time, so the pointers are cleared before it is handed over.
  forgetMeshes();
  return std::move(meshGroup_);
}

void CQLXModelData::forgetMeshes() {
  for (QLXRenderRecord& record : records_) record.mesh = nullptr;
  volumes_.clear();
  volumesComputed_ = false;
}

QLXRESULT CQLXModelData::GetUpdatesGroup(QLXUpdatesGroup** out) {
  if (!out) return qlx::kNullPointer;
  *out = updates_.get();
  return qlx::kOk;
}

QLXRESULT CQLXModelData::SetUpdatesGroup(std::unique_ptr<QLXUpdatesGroup> updates) {
  treeDirty_ = true;
  // Null is refused, so the held steps can be replaced here but not removed.
  if (!updates) return qlx::kNullPointer;
  ++generation_;
  updates_ = std::move(updates);
  return qlx::kOk;
}

QLXRESULT CQLXModelData::GetRenderRecords(std::vector<QLXRenderRecord>** out) {
  if (!out) return qlx::kNullPointer;
  *out = &records_;
  return qlx::kOk;
}

QLXRESULT CQLXModelData::GetNeighborMesh(QLXNeighborMesh** out) {
  if (!out || !meshGroup_) return qlx::kNullPointer;
  if (!meshGroup_->GetNeighborMesh()) {
    // Progressive geometry gets its adjacency from its file, step by step.
    if (updates_) {
      *out = nullptr;
      // Success with a null result: callers have to test the pointer as well as the return value.
      return qlx::kOk;
    }
    auto neighbors = std::make_unique<QLXNeighborMesh>();
    QLXRESULT result = neighbors->Allocate(meshGroup_.get());
    if (qlxSucceeded(result)) result = QLXNeighborMeshBuilder().Build(neighbors.get(), meshGroup_.get(), nullptr);
    if (qlxFailed(result)) return result;
    // Attached only after both steps succeeded; a failed build leaves the group without adjacency,
    // and the next call tries again.
    meshGroup_->SetNeighborMesh(std::move(neighbors));
  } else if (updates_) {
    // The adjacency follows the resolution the geometry stands at.
    QLXMultiResManager* manager = nullptr;
    QLXNeighborResController* controller = nullptr;
    // When the chain head is no model resource, or either helper can't be had, the adjacency is
    // returned at the resolution it already has.
    if (auto* resource = dynamic_cast<QLXModelResource*>(chainHead_);
        resource && qlxSucceeded(resource->GetMultiResManager(&manager)) &&
        qlxSucceeded(resource->GetNeighborResController(&controller))) {
      controller->SetResolution(manager->GetResolution());
    }
  }
  *out = meshGroup_->GetNeighborMesh();
  return qlx::kOk;
}

QLXRESULT CQLXModelData::SetModifierChain(QLXModifier* head) {
  if (!head) return qlx::kNullPointer;
  chainHead_ = head;
  return qlx::kOk;
}

QLXRESULT CQLXModelData::GetModifierChain(QLXModifier** out) {
  if (!out) return qlx::kNullPointer;
  *out = chainHead_;
  return qlx::kOk;
}

QLXRESULT CQLXModelData::GetShaderList(uint32_t id, Ref<QLXStyle>* out) {
  if (!out) return qlx::kNullPointer;
  // Unlike GetShaderListPalette, this does not make the palette, so it fails until one has been
  // made or set.
  if (!shaderLists_) return qlx::kNotInitialised;
  return shaderLists_->GetResourcePtr(id, out);
}

QLXRESULT CQLXModelData::GetShaderListPalette(Ref<QLXPalette>* out) {
  if (!out) return qlx::kNullPointer;
  if (!shaderLists_) {
    auto palette = makeRef<CQLXPalette>();
    if (const QLXRESULT result = palette->Initialize(kShaderListPaletteSize, 0); qlxFailed(result)) return result;
    // Kept only once it is initialised, so a failure leaves the member null and a later call
    // starts over.
    shaderLists_ = Ref<QLXPalette>(palette.get());
  }
  *out = shaderLists_;
  return qlx::kOk;
}

QLXRESULT CQLXModelData::SetShaderListPalette(QLXPalette* palette) {
  if (!palette) return qlx::kNullPointer;
  shaderLists_ = palette;
  return qlx::kOk;
}

// Takes the middle of the box around the vertices as centre and the farthest vertex as radius. For
// (0,0,0), (4,0,0) and (2,1,0) the centre is (2, 0.5, 0) and the radius sqrt(4.25), about 2.06.
QLXRESULT CQLXModelData::computeSphere() {
  QLXVector3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
  QLXVector3 high = -low;
  // Without a single point the box stays inside out, its low corner above its high one, so
  // emptiness needs its own flag and gives a zero sphere.
  bool any = false;
  const auto take = [&](const QLXVector3& p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    any = true;
  };
  if (particles_) {
    for (uint32_t at = 0; particles_->points && at < particles_->count; ++at) {
      const float* point = particles_->points + size_t{at} * QLXParticleSet::kStride;
      take({point[0], point[1], point[2]});
    }
    if (!any) {
      sphere_ = {0, 0, 0, 0};
      return qlx::kOk;
    }
    const QLXVector3 centre = (low + high) * 0.5f;
    const float size = std::max(particles_->sizes[0], particles_->sizes[1]);
    // Half the box diagonal plus the reach of the larger sprite size. Points (0,0,0) and (6,8,0)
    // with sizes 2 and 1 give 5 + 2 * 0.7071, about 6.41.
    sphere_ = {centre.x, centre.y, centre.z, (centre - low).length() + size * kHalfDiagonal};
    return qlx::kOk;
  }
  if (!meshGroup_) return qlx::kNotInitialised;
  for (uint32_t mesh = 0; mesh < meshGroup_->GetNumMeshes(); ++mesh) {
    if (QLXMesh* m = meshGroup_->GetMesh(mesh)) eachPosition(*m, take);
  }
  if (!any) {
    sphere_ = {0, 0, 0, 0};
    return qlx::kOk;
  }
  QLXVector3 centre = (low + high) * 0.5f;
  float farthest = 0;
  for (uint32_t mesh = 0; mesh < meshGroup_->GetNumMeshes(); ++mesh) {
    if (QLXMesh* m = meshGroup_->GetMesh(mesh)) {
      eachPosition(*m, [&](const QLXVector3& p) { farthest = std::max(farthest, (p - centre).lengthSquared()); });
    }
  }
  sphere_ = {centre.x, centre.y, centre.z, std::sqrt(farthest)};
  if (qlxFiniteSphere(sphere_)) return qlx::kOk;
  // Positions so far apart that their squared distances pass single precision (a primitive sized beyond 1.8e19):
  // the sphere is measured again in double precision, and holds what the mesh holds as long as its radius is a float.
  centre = low * 0.5f + high * 0.5f;
  double reach = 0;
  for (uint32_t mesh = 0; mesh < meshGroup_->GetNumMeshes(); ++mesh) {
    if (QLXMesh* m = meshGroup_->GetMesh(mesh)) {
      eachPosition(*m, [&](const QLXVector3& p) {
        // Widened before squaring: an offset of 1e20 squares to 1e40, past the float limit of
        // about 3.4e38 but well within a double.
        const double x = double(p.x) - centre.x, y = double(p.y) - centre.y, z = double(p.z) - centre.z;
        reach = std::max(reach, x * x + y * y + z * z);
      });
    }
  }
  sphere_ = {centre.x, centre.y, centre.z, static_cast<float>(std::sqrt(reach))};
  return qlx::kOk;
}

// A skinned model's sphere also holds the skeleton's reach around the origin.
void CQLXModelData::coverSkeleton() {
  if (!chainHead_) return;
  QLXEngineFactory& factory = qlxEngineFactory();
  // The first modifier that reports skeleton bounds decides; later ones in the chain are not
  // asked.
  for (Ref<QLXModifier> modifier(chainHead_); modifier; modifier = modifier->GetNextModifier()) {
    float radius = 0;
    QLXVector3 displacement;
    if (!factory.GetSkeletonBounds(modifier.get(), &radius, &displacement)) continue;
    // The shift has to come before the merge, because the skeleton's sphere is centred on the
    // origin and must not be moved along.
    sphere_.x -= displacement.x, sphere_.y -= displacement.y, sphere_.z -= displacement.z;
    sphere_ = qlxMergedSphere(sphere_, {0, 0, 0, radius});
    return;
  }
}

QLXRESULT CQLXModelData::GetBoundingSphere(QLXSphere* out) {
  if (!out) return qlx::kNullPointer;
  // With automatic bounds off, the last sphere is returned as it is and the dirty flag waits until
  // they are turned on again.
  if (boundsDirty_ && autoBounds_) {
    if (qlxFailed(computeSphere())) return qlx::kNullPointer;
    boundsDirty_ = false;
    // Runs only on a newly computed sphere; on a kept one it would subtract the displacement once
    // more at each call.
    coverSkeleton();
  }
  *out = sphere_;
  return qlx::kOk;
}

void CQLXModelData::SetBoundingSphere(float x, float y, float z, float radius) {
  sphere_ = {x, y, z, radius};
  // Clearing the flag lets the given sphere stand even with automatic bounds, until
  // InvalidateBounds, a new mesh group or a particle set marks it stale.
  boundsDirty_ = false;
}

void CQLXModelData::SetDeclaredSphere(const QLXSphere& sphere) {
  declaredSphere_ = sphere;
  declaredGeneration_ = generation_;
}

bool CQLXModelData::GetDeclaredSphere(QLXSphere* out) {
  // A sphere declared at generation 3 is no longer given out once a new mesh or updates group has
  // raised the counter to 4.
  if (!out || !declaredSphere_ || declaredGeneration_ != generation_) return false;
  *out = *declaredSphere_;
  return true;
}

// Adds up the tetrahedra that the faces form with the model's origin. The results are gathered in
// a local vector, so a failure halfway leaves the members untouched.
QLXRESULT CQLXModelData::ComputeMeshVolumes() {
  if (!meshGroup_) return qlx::kNotInitialised;
  std::vector<float> volumes(meshGroup_->GetNumMeshes(), 0);
  for (uint32_t mesh = 0; mesh < volumes.size(); ++mesh) {
    QLXMesh* m = meshGroup_->GetMesh(mesh);
    // The entry stays 0, which keeps the volumes lined up with the mesh indices.
    if (!m) continue;
    QLXFaceIter faces;
    QLXVector3Iter positions;
    if (const QLXRESULT result = m->GetFaceIter(faces); qlxFailed(result)) return result;
    if (const QLXRESULT result = m->GetPositionIter(positions); qlxFailed(result)) return result;
    const uint32_t faceCount = std::min(m->GetNumFaces(), faces.Count());
    const uint32_t vertexCount = std::min(m->GetNumVertices(), positions.Count());
    double sum = 0;
    for (uint32_t face = 0; face < faceCount; ++face) {
      const QLXMeshFace& f = *faces.Index(face);
      if (f[0] >= vertexCount || f[1] >= vertexCount || f[2] >= vertexCount) continue;
      const QLXVector3 p0 = *positions.Index(f[0]), p1 = *positions.Index(f[1]), p2 = *positions.Index(f[2]);
      const QLXVector3 n = (p1 - p0).cross(p2 - p0).normalized();
      // Twice the face's area times the distance of its plane from the origin, six times the
      // tetrahedron's volume. For (1,0,0), (0,1,0), (0,0,1) that is 1.732 * 0.577 = 1, hence 1/6
      // after the division below. The absolute values make the winding irrelevant.
      sum += std::fabs(n.dot(p0.cross(p1) + p1.cross(p2) + p2.cross(p0))) * std::fabs(p0.dot(n));
    }
    volumes[mesh] = static_cast<float>(sum / 6);
  }
  volumes_ = std::move(volumes);
  volumesComputed_ = true;
  return qlx::kOk;
}

QLXRESULT CQLXModelData::GetMeshVolumes(const std::vector<float>** out) {
  if (!out) return qlx::kNullPointer;
  if (!volumesComputed_) ComputeMeshVolumes();
  // The flag tells the outcome, so whatever made the computation fail reaches the caller as
  // kFailed.
  if (!volumesComputed_) return qlx::kFailed;
  *out = &volumes_;
  return qlx::kOk;
}

QLXRESULT CQLXModelData::GetBoundTree(QLXBoundTree** out) {
  QLXRESULT result = qlx::kOk;
  if (treeDirty_) {
    tree_.reset();
    if (meshGroup_) result = QLXBoundTree::Build(&tree_, 0, meshGroup_.get());
    treeDirty_ = false;
  }
  // Tested after the rebuild, so a call with null still brings the tree up to date. Without a mesh
  // group the result is kOk and the tree null.
  if (!out) return qlx::kNullPointer;
  *out = tree_.get();
  return result;
}

QLXRESULT CQLXModelData::SetBoundTree(std::unique_ptr<QLXBoundTree> tree) {
  if (!tree) return qlx::kNullPointer;
  // The dirty flag is left alone: unless it is cleared with SetTreeDirty(false), the next
  // GetBoundTree discards this tree and builds its own.
  tree_ = std::move(tree);
  return qlx::kOk;
}

QLXRESULT CQLXModelData::GetParticleSet(const QLXParticleSet** out) {
  if (!out) return qlx::kNullPointer;
  *out = particles_;
  return qlx::kOk;
}

QLXRESULT CQLXModelData::SetParticleSet(const QLXParticleSet* particles) {
  if (!particles) return qlx::kNullPointer;
  // Held without ownership, so the set must outlive its use here. Points changed in place go
  // unnoticed until InvalidateBounds is called or the set is given again.
  particles_ = particles;
  boundsDirty_ = true;
  return qlx::kOk;
}

bool CQLXModelData::UsesTextureLayer(uint32_t mesh, uint32_t layer) {
  if (!shaderLists_ || !sceneGraph_) return false;
  Ref<QLXPalette> shaders;
  if (qlxFailed(sceneGraph_->GetPalette(QLXPaletteType::Shaders, &shaders))) return false;
  bool uses = false;
  // The walk's result is dropped on purpose, since a failure here may just mean that the layer was
  // found.
  eachStyle(*shaderLists_, [&](QLXStyle& style) {
    uint32_t id = 0;
    Ref<QLXShader> shader;
    // A list without a shader for this mesh, or with an id the scene's palette can't resolve,
    // counts as not using the layer.
    if (qlxSucceeded(style.GetShaderId(mesh, &id)) && qlxSucceeded(shaders->GetResourcePtr(id, &shader)) &&
        qlxEngineFactory().ShaderUsesTextureLayer(shader.get(), layer)) {
      uses = true;
      return qlx::kFailed;  // found: no need to look further
    }
    return qlx::kOk;
  });
  return uses;
}

}  // namespace ruvi
