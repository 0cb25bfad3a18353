/*
 * Computes texture coordinates for one layer of each mesh in a group, by projection, reflection or
 * lighting, or by putting back the authored ones. The modifier's setters only mark the settings
 * dirty; Render then runs Generate, which calls MapMesh for each mesh, which picks a mapper by
 * mode and calls its Map. Map adds missing layers by building a larger copy of the mesh, saves the
 * authored coordinates in the render record, and calls Apply if NeedsRemap says so. The authored
 * coordinates must be saved before Apply writes, since the mappers overwrite the mesh. The light
 * mappers share a process-wide cursor that has to be reset with qlxResetLightCursor.
 */
#include "3d/geometry/mapping/uv_generator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "3d/base/sg_matrix.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/nodes/node.h"

namespace ruvi {

namespace {

constexpr uint32_t kLastLayer = kQlxTextureLayers - 1;
// The literal is rounded to float before it widens to double, so the divisor lies slightly above
// two pi.
constexpr double kTwoPi = 6.2831855f;
// Projected coordinates run from 0.01 to 0.99, which keeps them off the edges of the texture.
constexpr float kSpan = 0.98f, kMargin = 0.01f;
// How far a determinant may lie from 1 before transformed normals are normalised again.
constexpr float kUnitDeterminant = 0.001f;
constexpr float kSingular = 1e-36f;
// Change bits of the model data that ask for the coordinates to be made again.
constexpr uint32_t kRemapBits = 0x01 | 0x20;

// Shared by all light mappers and kept between calls, with no lock around it.
uint32_t nextLight = 0;

QLXMatrix4x4 inverseOf(const QLXMatrix4x4& m) {
  QLXMatrix4x4 inverse;
  inverse.Invert3x4(m);
  return inverse;
}

// Treats the pair as a point with z 0 and w 1, so elements 12 and 13 shift it. With m[0] = 2, m[4]
// = 0 and m[12] = 0.5, a u of 0.25 becomes 1.
QLXVector2 applyTo(const QLXMatrix4x4& m, float u, float v) {
  return {m[12] + m[0] * u + m[4] * v, m[13] + m[1] * u + m[5] * v};
}

// Drops the translation only; any scale in the matrix stays, which is why the light mapper may
// have to normalise its normals again.
QLXMatrix4x4 rotationPart(const QLXMatrix4x4& m) {
  QLXMatrix4x4 r = m;
  r.setTranslationPart({});
  return r;
}

bool nearUnitDeterminant(const QLXMatrix4x4& m) { return std::fabs(m.Determinant3x3() - 1) <= kUnitDeterminant; }

uint32_t layersOf(QLXMesh& mesh) { return vertex::layerCount(mesh.GetAttributes()); }

// Reads or writes two floats a vertex of a record's coordinate arrays.
QLXVector2 at(const std::vector<float>& coordinates, uint32_t vertex) {
  // Both floats of the pair must exist. A vertex past the end of the array gets a default pair, so
  // a record shorter than the mesh is not read out of bounds.
  return size_t(vertex) * 2 + 1 < coordinates.size() ? QLXVector2{coordinates[vertex * 2], coordinates[vertex * 2 + 1]}
                                                     : QLXVector2{};
}

// Covers the mesh's full vertex capacity, not just the vertices in use. A layer that cannot be
// read comes back as zeros of the same length.
std::vector<float> layerOf(QLXMesh& mesh, uint32_t layer) {
  std::vector<float> coordinates(size_t(mesh.GetMaxNumVertices()) * 2, 0.0f);
  QLXVector2Iter it;
  if (qlxFailed(mesh.GetTexCoordIter(it, layer))) return coordinates;
  for (uint32_t i = 0; i < mesh.GetMaxNumVertices(); ++i) {
    if (const QLXVector2* t = it.Next()) coordinates[i * 2] = t->u, coordinates[i * 2 + 1] = t->v;
  }
  return coordinates;
}

// Projects the sources of every vertex with the inverse wrap transform, and finds their ranges.
QLXRESULT projected(QLXMesh& mesh, const QLXUVMapSettings& settings, std::vector<QLXVector3>& points, QLXVector3& low,
                    QLXVector3& high) {
  // Source 0 projects positions and source 1 projects normals.
  if (settings.source > 1) return qlx::kNotSupported;
  QLXVector3Iter it;
  const QLXRESULT got = settings.source == 0 ? mesh.GetPositionIter(it) : mesh.GetNormalIter(it);
  if (qlxFailed(got)) return got;
  const QLXMatrix4x4 wrap = inverseOf(settings.wrapTransform);
  // The range starts inside out so that the first point sets both ends. A mesh without vertices
  // leaves it that way, and factor then answers 0.
  const float big = std::numeric_limits<float>::max();
  low = {big, big, big}, high = {-big, -big, -big};
  for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) {
    const QLXVector3* p = it.Next();
    if (!p) return qlx::kNullPointer;
    const QLXVector3 q = wrap.transformPoint(*p);
    points.push_back(q);
    low = {std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z)};
    high = {std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z)};
  }
  return qlx::kOk;
}

float factor(float low, float high) { return high > low ? 1 / (high - low) : 0; }

// The texture transform is applied inverted: one that scales by 2 halves the coordinates. If the
// iterator runs out midway, the vertices before that point have already been overwritten.
template <class Write>
QLXRESULT writeLayer(QLXMesh& mesh, const QLXUVMapSettings& settings, Write write) {
  QLXVector2Iter it;
  if (const QLXRESULT got = mesh.GetTexCoordIter(it, settings.layer); qlxFailed(got)) return got;
  const QLXMatrix4x4 texture = inverseOf(settings.textureTransform);
  for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) {
    QLXVector2* t = it.Next();
    if (!t) return qlx::kNullPointer;
    const QLXVector2 uv = write(i);
    *t = applyTo(texture, uv.u, uv.v);
  }
  return qlx::kOk;
}

// The mappers that project positions or normals: each vertex's projected source, with the low corner and the
// reciprocal extent of all of them, gives its coordinates; they share their test for a remap.
class ProjectingMapper : public QLXUVMapper {
 public:
  explicit ProjectingMapper(uint32_t mode) : mode_(mode) {}
  // Reads the transforms and mode last noted in the record's state and asks for a remap when one
  // differs. A new mesh or a missing record settles the matter before any comparison.
  bool NeedsRemap(const QLXUVMapSettings& settings, bool newMesh) override {
    if (newMesh) return true;
    const QLXRenderRecord* r = settings.record;
    const uint32_t layer = settings.layer;
    if (!r) return true;
    if (!(settings.textureTransform == r->state.textureTransforms[layer]) ||
        !(settings.wrapTransform == r->state.wrapTransforms[layer]) || r->state.coordinateModes[layer] != mode_) {
      return true;
    }
    // Map stores the number of vertices it covered. If 10 were mapped and the mesh now has 12, the
    // last two have no coordinates yet; a mesh that shrank keeps what it has.
    return r->mesh && uint32_t(r->vertexCount) < r->mesh->GetNumVertices();
  }
  // Needs two passes, because the low corner and the extents are known only once all points have
  // been projected.
  QLXRESULT Apply(QLXMesh& mesh, QLXUVMapSettings& settings) final {
    std::vector<QLXVector3> points;
    QLXVector3 low, high;
    if (const QLXRESULT got = projected(mesh, settings, points, low, high); qlxFailed(got)) return got;
    const QLXVector3 f{factor(low.x, high.x), factor(low.y, high.y), factor(low.z, high.z)};
    return writeLayer(mesh, settings, [&](uint32_t i) { return mapPoint(points[i], low, f); });
  }

 protected:
  // Each component of (point - low) * f lies between 0 and 1 across the mesh, whatever its size.
  virtual QLXVector2 mapPoint(const QLXVector3& point, const QLXVector3& low, const QLXVector3& f) const = 0;

 private:
  uint32_t mode_;
};

class PlanarMapper final : public ProjectingMapper {
 public:
  PlanarMapper() : ProjectingMapper(kUVPlanar) {}

 protected:
  // Uses x and y alone. With x running from 0 to 4, a point at 2 gives 0.98 * 2 * 0.25 + 0.01 =
  // 0.5.
  QLXVector2 mapPoint(const QLXVector3& point, const QLXVector3& low, const QLXVector3& f) const override {
    return QLXVector2{kSpan * (point.x - low.x) * f.x + kMargin, kSpan * (point.y - low.y) * f.y + kMargin};
  }
};

class CylindricalMapper final : public ProjectingMapper {
 public:
  CylindricalMapper() : ProjectingMapper(kUVCylindrical) {}

 protected:
  // The angle around the middle of the x and y ranges gives u, and the height along z gives v. At
  // the largest x and middle y, a is 0.5 and b is 0, so the angle is a quarter turn and u = 1 -
  // (0.25 + 0.5) = 0.25.
  QLXVector2 mapPoint(const QLXVector3& point, const QLXVector3& low, const QLXVector3& f) const override {
    const double a = (point.x - low.x) * f.x - 0.5, b = (point.y - low.y) * f.y - 0.5;
    return QLXVector2{float(1 - (std::atan2(a, b) / kTwoPi + 0.5)), kSpan * (point.z - low.z) * f.z + kMargin};
  }
};

class SphericalMapper final : public ProjectingMapper {
 public:
  SphericalMapper() : ProjectingMapper(kUVSpherical) {}

 protected:
  // Here u runs from about 0.5 to 1.5, so it can pass 1, and v runs from 0.25 at the lowest
  // latitude to 0.75 at the highest. The clamp keeps a quotient that rounding pushed past 1 from
  // making asin return NaN.
  QLXVector2 mapPoint(const QLXVector3& point, const QLXVector3& low, const QLXVector3& f) const override {
    const double a = (point.x - low.x) * f.x - 0.5, b = (point.y - low.y) * f.y - 0.5;
    const double c = (point.z - low.z) * f.z - 0.5;
    const double length = std::sqrt(a * a + b * b + c * c);
    // A vertex at the very centre has no direction: it takes the equator.
    const double latitude = length > 0 ? std::asin(std::clamp(c / length, -1.0, 1.0)) : 0;
    return QLXVector2{float(1 - std::atan2(a, b) / kTwoPi), float(latitude / kTwoPi + 0.5)};
  }
};

class NoneMapper final : public QLXUVMapper {
 public:
  // Without a record there is nothing to put back, so the answer is false, unlike in the
  // projecting mappers. The wrap transform is not compared because this mapper does not use it.
  bool NeedsRemap(const QLXUVMapSettings& settings, bool newMesh) override {
    if (newMesh) return true;
    const QLXRenderRecord* r = settings.record;
    if (!r) return false;
    const uint32_t layer = settings.layer;
    if (!(settings.textureTransform == r->state.textureTransforms[layer]) ||
        r->state.coordinateModes[layer] != kUVNone) {
      return true;
    }
    return r->mesh && uint32_t(r->vertexCount) < r->mesh->GetNumVertices();
  }
  // The mesh receives the authored pairs with the texture transform applied. If the record's layer
  // was marked changed, its stored pairs are replaced by the authored ones without that transform,
  // which discards values set through SetTexCoord.
  QLXRESULT Apply(QLXMesh& mesh, QLXUVMapSettings& settings) override {
    QLXRenderRecord* r = settings.record;
    if (!r || r->authoredCoordinates.empty()) return qlx::kNullPointer;
    const QLXRESULT written = writeLayer(mesh, settings, [&](uint32_t i) { return at(r->authoredCoordinates, i); });
    if (qlxSucceeded(written) && r->layerChanged[settings.layer]) {
      r->layerCoordinates[settings.layer] = r->authoredCoordinates;
    }
    return written;
  }
};

QLXRESULT worldMatrixOf(QLXNode* node, QLXMatrix4x4* out) {
  QLXSGMatrix world;
  if (const QLXRESULT got = node->GetWorldMatrix(&world); qlxFailed(got)) return got;
  *out = world.toMatrix4x4();
  return qlx::kOk;
}

class ReflectionMapper final : public QLXUVMapper {
 public:
  // The result depends on the view and the model matrix, which the record comparison does not
  // cover, so each Map call computes it again.
  bool NeedsRemap(const QLXUVMapSettings&, bool) override { return true; }
  QLXRESULT Apply(QLXMesh& mesh, QLXUVMapSettings& settings) override {
    if (!settings.view || !settings.modelMatrix) return qlx::kNotSupported;
    QLXSGMatrix local;
    settings.view->GetLocalMatrix(&local);
    // Takes model space to the view's space, so the position of a transformed vertex is also the
    // direction from the eye to it.
    const QLXMatrix4x4 c = local.inverse().toMatrix4x4() * *settings.modelMatrix;
    const QLXMatrix4x4 turn = rotationPart(c);
    QLXVertexIter v;
    mesh.GetVertexIter(v);
    std::vector<QLXVector2> uv;
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i, v.Next()) {
      const QLXVector3 e = c.transformPoint(*v.GetPosition()).normalized();
      // A mesh without normals gets a zero vector here, and the reflection below then leaves the
      // eye direction as it is.
      const QLXVector3 m = v.GetNormal() ? turn.transformDirection(*v.GetNormal()) : QLXVector3{};
      // Mirrors the eye ray at the surface: e = (0, 0, -1) on a normal (0, 0, 1) has dot product
      // -1 and gives r = (0, 0, 1), which maps to the centre of the texture.
      const QLXVector3 r = e - m * (2 * e.dot(m));
      const float size = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + 1);
      uv.push_back({0.5f * r.x / size + 0.5f, 0.5f * r.y / size + 0.5f});
    }
    return writeLayer(mesh, settings, [&](uint32_t i) { return uv[i]; });
  }
};

// The next light of the settings, from the cursor on, that is not ambient.
QLXRESULT chooseLight(const QLXUVMapSettings& settings, QLXLight** out) {
  // Starts at the cursor and does not wrap around. With an ambient light followed by two others,
  // the first call takes index 1, the second takes index 2, and a third fails until the cursor is
  // reset.
  for (uint32_t i = nextLight; i < settings.lightCount; ++i) {
    QLXLight* light = settings.lights[i];
    Ref<QLXLightResource> resource;
    if (light && qlxSucceeded(light->GetLightResource(&resource)) && resource && resource->GetType() != 0) {
      nextLight = i + 1;
      *out = light;
      return qlx::kOk;
    }
  }
  return qlx::kFailed;
}

// Works in the light's space, where the z of a normal tells whether the vertex faces the light.
// The diffuse form maps the normal itself; the specular form maps how far the normal is from the
// halfway vector between light and eye.
class LightMapper final : public QLXUVMapper {
 public:
  explicit LightMapper(bool specular) : specular_(specular) {}
  bool NeedsRemap(const QLXUVMapSettings&, bool) override { return true; }
  QLXRESULT Apply(QLXMesh& mesh, QLXUVMapSettings& settings) override {
    if (!settings.view || !settings.modelMatrix || !settings.lights) return qlx::kNotSupported;
    QLXLight* light = nullptr;
    // Each Apply uses up one light, so a run over several meshes moves the cursor on with each
    // mesh.
    if (const QLXRESULT chosen = chooseLight(settings, &light); qlxFailed(chosen)) return chosen;
    QLXMatrix4x4 lightWorld, viewWorld;
    worldMatrixOf(light, &lightWorld);
    worldMatrixOf(settings.view, &viewWorld);
    QLXMatrix4x4 li;
    // A light matrix scaled to nothing cannot be inverted, so li then keeps its default value.
    if (std::fabs(lightWorld.Determinant3x3()) > kSingular) li.Invert3x4(lightWorld);
    const QLXMatrix4x4 c = li * *settings.modelMatrix;
    const QLXMatrix4x4 turn = rotationPart(c);
    const bool renormalise = !nearUnitDeterminant(c);
    QLXVector3 d = li.transformDirection(-viewWorld.column(2));
    if (!specular_) d = d.normalized();
    // The eye is brought into model space so that it can be compared directly with untransformed
    // vertex positions.
    QLXMatrix4x4 modelInverse = inverseOf(*settings.modelMatrix);
    const QLXVector3 eye = modelInverse.transformPoint(viewWorld.translationPart());
    // A higher shininess spreads the coordinates faster around the centre, which shrinks the
    // highlight: 0 gives 1 and 0.2 gives 2.
    const float steepness = 5 * settings.shininess + 1;
    QLXVertexIter v;
    mesh.GetVertexIter(v);
    std::vector<QLXVector2> uv;
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i, v.Next()) {
      QLXVector3 m = v.GetNormal() ? turn.transformDirection(*v.GetNormal()) : QLXVector3{};
      if (renormalise) m = m.normalized();
      const bool facing = m.z >= 0;
      if (specular_ && settings.shininess == 0) {
        uv.push_back({0, 0});
      } else if (!specular_ && facing) {
        // A normal pointing straight along z lands at (0.5, 0.5), and one with x = 1 lands on the
        // edge at u = 1.
        uv.push_back({0.5f * m.x + 0.5f, 0.5f * m.y + 0.5f});
      } else if (specular_ && facing) {
        QLXVector3 h = turn.transformDirection((eye - *v.GetPosition()).normalized());
        if (renormalise) h = h.normalized();
        // Scales h plus the light axis (0, 0, 1) to unit length, so k * h.x and k * h.y belong to
        // the halfway vector. Where it matches the normal, the result is (0.5, 0.5); with a
        // steepness of 2 and a difference of 0.3 in x, u is 0.2.
        const float k = 1 / std::sqrt((h.z + 1) * (h.z + 1) + h.y * h.y + h.x * h.x);
        uv.push_back({-0.5f * steepness * (k * h.x - m.x) + 0.5f, -0.5f * steepness * (k * h.y - m.y) + 0.5f});
      } else if (!specular_) {
        // Vertices facing away get coordinates of exactly 0 or 1. With d.z at or above 0 the
        // choice rests on d alone and is the same for all of them; otherwise each normal is
        // compared with d.
        uv.push_back(d.z >= 0 ? QLXVector2{d.x <= 0 ? 1.0f : 0.0f, d.y <= 0 ? 1.0f : 0.0f}
                              : QLXVector2{m.x >= d.x ? 1.0f : 0.0f, m.y >= d.y ? 1.0f : 0.0f});
      } else {
        uv.push_back(d.z <= 0 ? QLXVector2{m.x >= d.x ? 1.0f : 0.0f, m.y >= d.y ? 1.0f : 0.0f}
                              : QLXVector2{d.x <= 0 ? 1.0f : 0.0f, d.y > 0 ? 0.0f : 1.0f});
      }
    }
    // Back-facing vertices take their corner of the map as it is, without the texture transform.
    QLXVector2Iter it;
    // Does not go through writeLayer, because that would apply the texture transform to every
    // vertex.
    if (const QLXRESULT got = mesh.GetTexCoordIter(it, settings.layer); qlxFailed(got)) return got;
    const QLXMatrix4x4 texture = inverseOf(settings.textureTransform);
    mesh.GetVertexIter(v);
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i, v.Next()) {
      // Repeats the calculation of the first loop and has to stay identical to it, or a vertex
      // could be treated as facing in one loop and as turned away in the other.
      QLXVector3 m = v.GetNormal() ? turn.transformDirection(*v.GetNormal()) : QLXVector3{};
      if (renormalise) m = m.normalized();
      QLXVector2* t = it.Next();
      if (!t) return qlx::kNullPointer;
      const bool mapped = m.z >= 0 && !(specular_ && settings.shininess == 0);
      *t = mapped ? applyTo(texture, uv[i].u, uv[i].v) : uv[i];
    }
    return qlx::kOk;
  }

 private:
  bool specular_;
};

// A null result for an unknown mode reaches the caller of MapMesh as kNotSupported.
Ref<QLXUVMapper> makeMapper(uint32_t mode) {
  switch (mode) {
    case kUVPlanar: return makeRef<PlanarMapper>();
    case kUVSpherical: return makeRef<SphericalMapper>();
    case kUVCylindrical: return makeRef<CylindricalMapper>();
    case kUVReflection: return makeRef<ReflectionMapper>();
    case kUVDiffuse: return makeRef<LightMapper>(false);
    case kUVSpecular: return makeRef<LightMapper>(true);
    case kUVNone: return makeRef<NoneMapper>();
    default: return nullptr;
  }
}

}  // namespace

void qlxResetLightCursor() { nextLight = 0; }

// The mesh passed in is never enlarged in place. If it lacks the layer, the result lives in
// replacement, which the caller then owns; otherwise replacement stays untouched and out is the
// mesh itself.
QLXRESULT QLXUVMapper::Map(QLXMesh* mesh, QLXMesh** out, QLXUVMapSettings& settings,
                           std::unique_ptr<QLXMesh>* replacement) {
  const uint32_t layer = settings.layer;
  QLXMesh* current = mesh;
  bool newMesh = false;
  const uint32_t had = layersOf(*mesh);
  // Layers count from 0, so mapping layer 2 on a mesh with one layer asks for a copy with three.
  if (had < layer + 1) {
    if (!settings.meshFactory) settings.meshFactory = &QLXMeshInterleavedFactory::Shared();
    std::unique_ptr<QLXMesh> copy = settings.meshFactory->CreateMesh();
    if (!copy) return qlx::kOutOfMemory;
    QLXVertexAttributesEx layout = mesh->GetVertexAttributesEx();
    // Flags and declaration are both raised, since either of them may decide the allocation below.
    layout.flags = vertex::withLayers(layout.flags, layer + 1);
    QLXVertexElementDecl::SetNumTextureLayers(layout.declaration, layer + 1);
    const QLXRESULT allocated = layout.HasDeclaration()
                                    ? copy->AllocateEx(&layout, mesh->GetMaxNumVertices(), mesh->GetMaxNumFaces())
                                    : copy->Allocate(layout.flags, mesh->GetMaxNumVertices(), mesh->GetMaxNumFaces());
    if (qlxFailed(allocated)) return allocated;
    if (const QLXRESULT copied = copy->Copy(*mesh); qlxFailed(copied)) return copied;
    copy->SetNumVertices(mesh->GetNumVertices());
    copy->SetNumFaces(mesh->GetNumFaces());
    // Added layers start as a copy of layer 0, or as zeros if the mesh had no coordinates at all.
    const std::vector<float> first = had > 0 ? layerOf(*copy, 0) : std::vector<float>(copy->GetMaxNumVertices() * 2);
    for (uint32_t k = had > 0 ? had : 0; k <= layer; ++k) {
      QLXVector2Iter it;
      copy->GetTexCoordIter(it, k);
      for (uint32_t i = 0; i < copy->GetMaxNumVertices(); ++i) {
        if (QLXVector2* t = it.Next()) *t = at(first, i);
      }
    }
    if (QLXRenderRecord* r = settings.record) {
      // Begins at 1 even if the mesh had no layers, because the record's layer 0 is filled further
      // down together with the authored coordinates.
      for (uint32_t k = std::max(had, 1u); k <= layer; ++k) {
        r->layerCoordinates[k] = r->authoredCoordinates.empty() ? first : r->authoredCoordinates;
      }
    }
    // Taken before the move, which leaves copy empty.
    current = copy.get();
    *replacement = std::move(copy);
    newMesh = true;
  }
  QLXRenderRecord* r = settings.record;
  // A record is pointed at the current mesh if it has none or still refers to the mesh just
  // replaced; one that refers to some other mesh is left alone.
  if (r && (!r->mesh || (newMesh && static_cast<QLXMesh*>(r->mesh) == mesh))) {
    void* interleaved = nullptr;
    current->QueryImplementation(QLXMesh::kInterleavedId, &interleaved);
    r->mesh = static_cast<QLXMeshInterleaved*>(interleaved);
  }
  // A mesh without an interleaved implementation leaves the pointer null and ends here, as does a
  // call without a record.
  if (!r || !r->mesh) return qlx::kNullPointer;
  // Runs once for a record, before any mapper has written to the mesh. Later calls find the array
  // filled and leave it, so mapped values do not pass for authored ones.
  if (static_cast<QLXMesh*>(r->mesh) == current && r->authoredCoordinates.empty()) {
    r->authoredCoordinates = layerOf(*current, 0);
    if (r->layerCoordinates[0].empty()) r->layerCoordinates[0] = r->authoredCoordinates;
    for (uint32_t k = 1; k < std::min(layersOf(*current), uint32_t(kQlxTextureLayers)); ++k) {
      // Only empty arrays are filled, so coordinates already stored for a layer survive.
      if (r->layerCoordinates[k].empty()) r->layerCoordinates[k] = layerOf(*current, k);
    }
  }
  if (NeedsRemap(settings, newMesh)) {
    if (const QLXRESULT applied = Apply(*current, settings); qlxFailed(applied)) return applied;
    r->vertexCount = int32_t(current->GetNumVertices());
  }
  *out = current;
  return qlx::kOk;
}

// The mapper is kept between calls and rebuilt when the mode changes. After an unsupported mode it
// is null while mode_ keeps its old value, and the null test makes the next call build one again.
QLXRESULT CQLXUVGenerator::MapMesh(QLXMesh* mesh, std::unique_ptr<QLXMesh>* replacement, QLXUVMapSettings* settings) {
  if (!mesh || !replacement || !settings) return qlx::kNullPointer;
  // The record keeps eight layers.
  if (settings->layer > kLastLayer) return qlx::kOutOfRange;
  if (settings->mode != mode_ || !mapper_) {
    mapper_ = makeMapper(settings->mode);
    if (!mapper_) return qlx::kNotSupported;
    mode_ = settings->mode;
  }
  QLXMesh* out = nullptr;
  return mapper_->Map(mesh, &out, *settings, replacement);
}

// One settings object serves all meshes, so its record is set anew for each and stays pointing at
// the last one. The first failure stops the run, and meshes already mapped keep their new
// coordinates.
QLXRESULT CQLXUVGenerator::Generate(QLXMeshGroup* group, QLXUVMapSettings* settings,
                                    std::vector<QLXRenderRecord>* records) {
  if (!group || !settings) return qlx::kNullPointer;
  for (uint32_t i = 0; i < group->GetNumMeshes(); ++i) {
    QLXMesh* mesh = group->GetMesh(i);
    if (!mesh) continue;
    settings->record = records && i < records->size() ? &(*records)[i] : nullptr;
    std::unique_ptr<QLXMesh> replacement;
    if (const QLXRESULT mapped = MapMesh(mesh, &replacement, settings); qlxFailed(mapped)) return mapped;
    if (replacement) group->SetMesh(i, std::move(replacement));
  }
  return qlx::kOk;
}

// Creates the generator, so Render answers kNotInitialised until this has succeeded.
QLXRESULT CQLXModifierUVGenerator::SetSceneGraph(QLXSceneGraph* graph) {
  if (const QLXRESULT attached = CQLXModifier::SetSceneGraph(graph); qlxFailed(attached)) return attached;
  settings_.meshFactory = &QLXMeshInterleavedFactory::Shared();
  generator_ = makeRef<CQLXUVGenerator>();
  return qlx::kOk;
}

void CQLXModifierUVGenerator::SetProjectionSource(uint32_t source) {
  settings_.source = source;
  dirty_ = true;
}

// The mode is not checked here; an unsupported one shows up as a failed Render.
void CQLXModifierUVGenerator::SetMappingMode(uint32_t mode) {
  settings_.mode = mode;
  dirty_ = true;
}

// Setting the same layer again costs no remap. A layer past the last one is accepted here and
// refused by MapMesh.
void CQLXModifierUVGenerator::SetTextureLayer(uint32_t layer) {
  if (layer == settings_.layer) return;
  settings_.layer = layer;
  dirty_ = true;
}

// Element r * 4 + c holds row r, column c, so index 3 is the last column of the first row.
// GetTextureTransform reads in the same order, and the two must stay matched.
void CQLXModifierUVGenerator::SetTextureTransform(const std::array<float, 16>& rowsFirst) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) settings_.textureTransform.at(r, c) = rowsFirst[r * 4 + c];
  }
  dirty_ = true;
}

std::array<float, 16> CQLXModifierUVGenerator::GetTextureTransform() const {
  std::array<float, 16> rowsFirst;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) rowsFirst[r * 4 + c] = settings_.textureTransform.at(r, c);
  }
  return rowsFirst;
}

// Does no mapping: changed settings wait for Render.
QLXRESULT CQLXModifierUVGenerator::Update(QLXModel* model, QLXModifierParam* params) {
  return updateNext(model, params);
}

QLXRESULT CQLXModifierUVGenerator::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                          uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (!generator_) return qlx::kNotInitialised;
  const Ref<QLXModelData> data = GetInput();
  if (!layer || !data) return qlx::kNullPointer;
  // Changes to the model data count like changed settings, so new geometry is mapped before it is
  // drawn.
  if (data->GetChangeMask() & kRemapBits) dirty_ = true;
  if (dirty_) {
    QLXMeshGroup* group = nullptr;
    std::vector<QLXRenderRecord>* records = nullptr;
    if (const QLXRESULT got = data->GetMeshGroup(&group); qlxFailed(got)) return got;
    if (const QLXRESULT got = data->GetRenderRecords(&records); qlxFailed(got)) return got;
    if (group) {
      if (const QLXRESULT made = generator_->Generate(group, &settings_, records); qlxFailed(made)) return made;
    }
    // Reached only when the mapping succeeded or there was no group, so a failed attempt is made
    // again at the next Render.
    dirty_ = false;
  }
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(data.get());
    return next->Render(layer, model, params, lightCount, lights, view);
  }
  return CQLXModifier::Render(layer, model, params, lightCount, lights, view);
}

}  // namespace ruvi
