#include "3d/geometry/authoring/mesh_compiler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvi {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

struct Combination {
  uint32_t normal = kNone, color = kNone;
  std::array<uint32_t, kQlxAuthorSets> texCoords{};
  uint32_t layers = 0;
  bool operator==(const Combination& other) const {
    return normal == other.normal && color == other.color && layers == other.layers &&
           std::equal(texCoords.begin(), texCoords.begin() + layers, other.texCoords.begin());
  }
};

// Each channel is the low eight bits of the channel times 255, truncated. A float of 2^31 or more is a whole multiple
// of 256, so its low bits are none, and so are those of no number at all; neither may be converted to an int.
uint32_t packed(const QLXColor4& c) {
  const auto byte = [](float channel) {
    const float scaled = channel * 255;
    return std::fabs(scaled) < 2147483648.0f ? uint32_t(int32_t(scaled)) & 0xFF : 0u;
  };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

// The render vertices that an author mesh makes: per mesh and position, the combinations its corners use, newest
// first, and where in its mesh each position's vertices start.
struct VertexPlan {
  uint32_t meshes = 0, positions = 0, layers = 0;
  bool noNormals = false, noColors = false;
  std::vector<std::vector<std::vector<Combination>>> buckets;
  std::vector<std::vector<uint32_t>> prefix;
  std::vector<uint32_t> faces;

  Combination combinationOf(QLXAuthorFace& f, uint32_t corner) const {
    Combination c;
    c.normal = noNormals ? kNone : f.normal(corner);
    c.color = noColors ? kNone : f.color(0, corner);
    c.layers = layers;
    for (uint32_t layer = 0; layer < layers; ++layer) c.texCoords[layer] = f.texCoord(layer, corner);
    return c;
  }
  // The render vertex, within its mesh, of a corner of a face that the plan has seen.
  uint16_t vertexOf(QLXAuthorFace& f, uint32_t corner) const {
    const uint32_t m = f.material(), p = f.position(corner);
    const auto& bucket = buckets[m][p];
    const auto at = std::find(bucket.begin(), bucket.end(), combinationOf(f, corner));
    return uint16_t(prefix[m][p] + uint32_t(at - bucket.begin()));
  }
  uint32_t vertexCount(uint32_t m) const { return prefix[m][positions]; }
};

// Gathers every corner's combination, refusing a face whose material or position lies beyond the meshes.
QLXRESULT planVertices(CQLXAuthorMesh& author, VertexPlan& plan) {
  plan.buckets.assign(plan.meshes, std::vector<std::vector<Combination>>(plan.positions));
  plan.faces.assign(plan.meshes, 0);
  std::vector<uint32_t> vertices(plan.meshes, 0);
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < author.GetNumFaces(); ++f) {
    if (qlxFailed(author.GetFace(f, &face))) continue;
    const uint32_t m = face.material();
    if (m >= plan.meshes) return qlx::kMaterialBeyondMeshes;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      const uint32_t p = face.position(corner);
      if (p >= plan.positions) return qlx::kBadGeometry;
      const Combination c = plan.combinationOf(face, corner);
      auto& bucket = plan.buckets[m][p];
      if (std::find(bucket.begin(), bucket.end(), c) == bucket.end()) {
        bucket.insert(bucket.begin(), c);
        ++vertices[m];
      }
    }
    ++plan.faces[m];
  }
  // More render vertices in one material than a mesh addresses: no build can make it.
  for (const uint32_t count : vertices) {
    if (count > QLXMesh::kMaxVertices) return qlx::kOutOfRange;
  }
  plan.prefix.assign(plan.meshes, std::vector<uint32_t>(size_t(plan.positions) + 1, 0));
  for (uint32_t m = 0; m < plan.meshes; ++m) {
    for (uint32_t p = 0; p < plan.positions; ++p) {
      plan.prefix[m][p + 1] = plan.prefix[m][p] + uint32_t(plan.buckets[m][p].size());
    }
  }
  return qlx::kOk;
}

// Each author position's entries: the render vertices made from it, mesh by mesh.
QLXRESULT mapPositions(const VertexPlan& plan, QLXVertexMapGroup& map) {
  QLX_TRY(map.Allocate(1));
  QLXVertexMap& vertexMap = *map.GetMap(0);
  QLX_TRY(vertexMap.Allocate(plan.positions));
  for (uint32_t p = 0; p < plan.positions; ++p) {
    uint32_t total = 0;
    for (uint32_t m = 0; m < plan.meshes; ++m) total += uint32_t(plan.buckets[m][p].size());
    vertexMap.AllocateEntries(p, total);
    for (uint32_t m = 0; m < plan.meshes; ++m) {
      for (uint32_t k = 0; k < plan.buckets[m][p].size(); ++k) vertexMap.AddEntry(p, m, plan.prefix[m][p] + k);
    }
  }
  return qlx::kOk;
}

QLXRESULT allocateMeshes(const VertexPlan& plan, QLXMeshFactory& factory, const uint8_t* requestedAttributes,
                         QLXMeshGroup& group) {
  QLX_TRY(group.Allocate(plan.meshes));
  for (uint32_t m = 0; m < plan.meshes; ++m) {
    QLXVertexAttributes flags = vertex::kPositions | vertex::kNormals;
    uint32_t meshLayers = plan.layers;
    if (requestedAttributes) {
      meshLayers = std::max<uint32_t>(*requestedAttributes >> 4, plan.layers);
      flags |= *requestedAttributes & (vertex::kDiffuse | vertex::kSpecular);
    }
    flags = vertex::withLayers(flags, meshLayers);
    std::unique_ptr<QLXMesh> mesh = factory.CreateMesh();
    if (!mesh) return qlx::kOutOfMemory;
    // A material that no face uses makes a mesh without buffers.
    mesh->Allocate(flags, plan.vertexCount(m), plan.faces[m]);
    mesh->SetNumVertices(0);
    mesh->SetNumFaces(0);
    group.SetValue(m, m);
    group.SetMesh(m, std::move(mesh));
  }
  return qlx::kOk;
}

// Answers the faces written into each mesh.
std::vector<uint32_t> writeFaces(CQLXAuthorMesh& author, const VertexPlan& plan, QLXMeshGroup& group) {
  std::vector<QLXFaceIter> faceIters(plan.meshes);
  for (uint32_t m = 0; m < plan.meshes; ++m) group.GetMesh(m)->GetFaceIter(faceIters[m]);
  std::vector<uint32_t> written(plan.meshes, 0);
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < author.GetNumFaces(); ++f) {
    if (qlxFailed(author.GetFace(f, &face))) continue;
    const uint32_t m = face.material();
    QLXMeshFace out;
    for (uint32_t corner = 0; corner < 3; ++corner) out[corner] = plan.vertexOf(face, corner);
    if (QLXMeshFace* target = faceIters[m].Next()) *target = out;
    ++written[m];
  }
  return written;
}

// Fills one mesh's vertices from the author mesh; kCornerWithoutTexCoord when a corner lacked a coordinate.
QLXRESULT writeVertices(CQLXAuthorMesh& author, const VertexPlan& plan, uint32_t m, QLXMesh& mesh) {
  QLXVertexIter v;
  if (qlxFailed(mesh.GetVertexIter(v))) return qlx::kOk;
  QLXRESULT result = qlx::kOk;
  uint32_t count = 0;
  for (uint32_t p = 0; p < plan.positions; ++p) {
    for (const Combination& c : plan.buckets[m][p]) {
      if (!v.Current()) break;
      *v.GetPosition() = *author.GetPosition(p);
      if (!plan.noNormals && v.GetNormal()) {
        if (const QLXVector3* n = author.GetNormal(c.normal)) *v.GetNormal() = *n;
      }
      for (uint32_t layer = 0; layer < plan.layers; ++layer) {
        QLXVector2* t = v.GetTexCoord(layer);
        const QLXTexCoord2* source = author.GetTexCoord(c.texCoords[layer], layer);
        if (c.texCoords[layer] == kNone || !source) {
          result = qlx::kCornerWithoutTexCoord;
        } else if (t) {
          *t = {source->u, source->v};
        }
      }
      if (!plan.noColors && v.GetDiffuseColor()) {
        if (const QLXColor4* colour = author.GetColor(c.color, 0)) *v.GetDiffuseColor() = packed(*colour);
      }
      v.Next();
      ++count;
    }
  }
  mesh.SetNumVertices(count);
  return result;
}

}  // namespace

QLXRESULT CQLXMeshCompiler::Compile(CQLXAuthorMeshGroup* source, QLXMeshFactory* factory,
                                    std::unique_ptr<QLXMeshGroup>* outGroup, uint32_t minMeshCount,
                                    const uint8_t* requestedAttributes, std::unique_ptr<QLXVertexMapGroup>* outMap) {
  if (minMeshCount == 0) return qlx::kFailed;
  if (!source || !factory || !outGroup || !outMap) return qlx::kNullPointer;
  const Ref<CQLXAuthorMesh> author = source->GetMesh(0);
  if (!author) return qlx::kNullPointer;
  VertexPlan plan;
  plan.positions = author->GetNumPositions();
  plan.noNormals = author->GetNumNormals() == 0;
  plan.noColors = author->GetNumColorSets() == 0;
  plan.layers = author->GetNumTexLayers();
  plan.meshes = minMeshCount;
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < author->GetNumFaces(); ++f) {
    if (qlxSucceeded(author->GetFace(f, &face))) plan.meshes = std::max(plan.meshes, face.material() + 1);
  }
  if (plan.meshes > QLXMesh::kMaxVertices) return qlx::kOutOfMemory;
  *outGroup = std::make_unique<QLXMeshGroup>();
  QLX_TRY(planVertices(*author, plan));
  auto map = std::make_unique<QLXVertexMapGroup>();
  QLX_TRY(mapPositions(plan, *map));
  QLXMeshGroup& group = **outGroup;
  QLX_TRY(allocateMeshes(plan, *factory, requestedAttributes, group));
  const std::vector<uint32_t> written = writeFaces(*author, plan, group);
  QLXRESULT result = qlx::kOk;
  for (uint32_t m = 0; m < plan.meshes; ++m) {
    QLXMesh& mesh = *group.GetMesh(m);
    mesh.SetNumFaces(written[m]);
    if (plan.vertexCount(m) == 0) continue;
    if (const QLXRESULT filled = writeVertices(*author, plan, m, mesh); filled != qlx::kOk) result = filled;
  }
  *outMap = std::move(map);
  return result;
}

}  // namespace ruvi
