#include "3d/geometry/authoring/mesh_compiler.h"

#include <algorithm>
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

uint32_t packed(const QLXColor4& c) {
  const auto byte = [](float channel) { return uint32_t(int32_t(channel * 255)) & 0xFF; };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

}  // namespace

QLXRESULT CQLXMeshCompiler::Compile(CQLXAuthorMeshGroup* source, QLXMeshFactory* factory,
                                    std::unique_ptr<QLXMeshGroup>* outGroup, uint32_t minMeshCount,
                                    const uint8_t* requestedAttributes, std::unique_ptr<QLXVertexMapGroup>* outMap) {
  if (minMeshCount == 0) return qlx::kFailed;
  if (!source || !factory || !outGroup || !outMap) return qlx::kNullPointer;
  const Ref<CQLXAuthorMesh> author = source->GetMesh(0);
  if (!author) return qlx::kNullPointer;
  const uint32_t faceCount = author->GetNumFaces(), positions = author->GetNumPositions();
  const bool noNormals = author->GetNumNormals() == 0, noColors = author->GetNumColorSets() == 0;
  const uint32_t layers = author->GetNumTexLayers();
  uint32_t meshes = minMeshCount;
  QLXAuthorFace face(nullptr, nullptr, nullptr);
  for (uint32_t f = 0; f < faceCount; ++f) {
    if (qlxSucceeded(author->GetFace(f, &face))) meshes = std::max(meshes, face.material() + 1);
  }
  if (meshes > QLXMesh::kMaxVertices) return qlx::kOutOfMemory;
  *outGroup = std::make_unique<QLXMeshGroup>();

  // Per mesh and position, the render vertices made from it, newest first.
  std::vector<std::vector<std::vector<Combination>>> buckets(meshes, std::vector<std::vector<Combination>>(positions));
  std::vector<uint32_t> faces(meshes, 0), vertices(meshes, 0);
  const auto combinationOf = [&](QLXAuthorFace& f, uint32_t corner) {
    Combination c;
    c.normal = noNormals ? kNone : f.normal(corner);
    c.color = noColors ? kNone : f.color(0, corner);
    c.layers = layers;
    for (uint32_t layer = 0; layer < layers; ++layer) c.texCoords[layer] = f.texCoord(layer, corner);
    return c;
  };
  for (uint32_t f = 0; f < faceCount; ++f) {
    if (qlxFailed(author->GetFace(f, &face))) continue;
    const uint32_t m = face.material();
    if (m >= meshes) return qlx::kMaterialBeyondMeshes;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      const uint32_t p = face.position(corner);
      if (p >= positions) return qlx::kBadGeometry;
      const Combination c = combinationOf(face, corner);
      auto& bucket = buckets[m][p];
      if (std::find(bucket.begin(), bucket.end(), c) == bucket.end()) {
        bucket.insert(bucket.begin(), c);
        ++vertices[m];
      }
    }
    ++faces[m];
  }
  for (const uint32_t count : vertices) {
    if (count > QLXMesh::kMaxVertices) return qlx::kOutOfMemory;
  }
  std::vector<std::vector<uint32_t>> prefix(meshes, std::vector<uint32_t>(size_t(positions) + 1, 0));
  for (uint32_t m = 0; m < meshes; ++m) {
    for (uint32_t p = 0; p < positions; ++p) prefix[m][p + 1] = prefix[m][p] + uint32_t(buckets[m][p].size());
  }

  auto map = std::make_unique<QLXVertexMapGroup>();
  if (const QLXRESULT made = map->Allocate(1); qlxFailed(made)) return made;
  QLXVertexMap& vertexMap = *map->GetMap(0);
  if (const QLXRESULT made = vertexMap.Allocate(positions); qlxFailed(made)) return made;
  for (uint32_t p = 0; p < positions; ++p) {
    uint32_t total = 0;
    for (uint32_t m = 0; m < meshes; ++m) total += uint32_t(buckets[m][p].size());
    vertexMap.AllocateEntries(p, total);
    for (uint32_t m = 0; m < meshes; ++m) {
      for (uint32_t k = 0; k < buckets[m][p].size(); ++k) vertexMap.AddEntry(p, m, prefix[m][p] + k);
    }
  }

  QLXMeshGroup& group = **outGroup;
  if (const QLXRESULT made = group.Allocate(meshes); qlxFailed(made)) return made;
  for (uint32_t m = 0; m < meshes; ++m) {
    QLXVertexAttributes flags = vertex::kPositions | vertex::kNormals;
    uint32_t meshLayers = layers;
    if (requestedAttributes) {
      meshLayers = std::max<uint32_t>(*requestedAttributes >> 4, layers);
      flags |= *requestedAttributes & (vertex::kDiffuse | vertex::kSpecular);
    }
    flags = vertex::withLayers(flags, meshLayers);
    std::unique_ptr<QLXMesh> mesh = factory->CreateMesh();
    if (!mesh) return qlx::kOutOfMemory;
    // A material that no face uses makes a mesh without buffers.
    mesh->Allocate(flags, prefix[m][positions], faces[m]);
    mesh->SetNumVertices(0);
    mesh->SetNumFaces(0);
    group.SetValue(m, m);
    group.SetMesh(m, std::move(mesh));
  }

  std::vector<QLXFaceIter> faceIters(meshes);
  for (uint32_t m = 0; m < meshes; ++m) group.GetMesh(m)->GetFaceIter(faceIters[m]);
  std::vector<uint32_t> written(meshes, 0);
  for (uint32_t f = 0; f < faceCount; ++f) {
    if (qlxFailed(author->GetFace(f, &face))) continue;
    const uint32_t m = face.material();
    QLXMeshFace out;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      const uint32_t p = face.position(corner);
      const auto& bucket = buckets[m][p];
      const auto at = std::find(bucket.begin(), bucket.end(), combinationOf(face, corner));
      out[corner] = uint16_t(prefix[m][p] + uint32_t(at - bucket.begin()));
    }
    if (QLXMeshFace* target = faceIters[m].Next()) *target = out;
    ++written[m];
  }
  QLXRESULT result = qlx::kOk;
  for (uint32_t m = 0; m < meshes; ++m) {
    QLXMesh& mesh = *group.GetMesh(m);
    mesh.SetNumFaces(written[m]);
    if (prefix[m][positions] == 0) continue;
    QLXVertexIter v;
    if (qlxFailed(mesh.GetVertexIter(v))) continue;
    uint32_t count = 0;
    for (uint32_t p = 0; p < positions; ++p) {
      for (const Combination& c : buckets[m][p]) {
        if (!v.Current()) break;
        *v.GetPosition() = *author->GetPosition(p);
        if (!noNormals && v.GetNormal()) {
          if (const QLXVector3* n = author->GetNormal(c.normal)) *v.GetNormal() = *n;
        }
        for (uint32_t layer = 0; layer < layers; ++layer) {
          QLXVector2* t = v.GetTexCoord(layer);
          const QLXTexCoord2* source = author->GetTexCoord(c.texCoords[layer], layer);
          if (c.texCoords[layer] == kNone || !source) {
            result = qlx::kCornerWithoutTexCoord;
          } else if (t) {
            *t = {source->u, source->v};
          }
        }
        if (!noColors && v.GetDiffuseColor()) {
          if (const QLXColor4* colour = author->GetColor(c.color, 0)) *v.GetDiffuseColor() = packed(*colour);
        }
        v.Next();
        ++count;
      }
    }
    mesh.SetNumVertices(count);
  }
  *outMap = std::move(map);
  return result;
}

}  // namespace ruvi
