// The author mesh of the progressive-mesh tools: separately indexed arrays of positions, normals, diffuse and
// specular colours and texture coordinates, per-face index triples into each, a material a face, and one vertex
// update per position that brings the position in and undoes the contraction that removed it. Resolution r is the
// first r positions and whatever their updates bring in; the arrays always hold the allocated (maximum) sizes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/base/vector.h"

namespace ruvi {

inline constexpr uint32_t kQlxAuthorTexLayers = 8;

// How much of each array belongs to the mesh, in this order.
struct IAuthorMeshDesc {
  uint32_t numFaces = 0;
  uint32_t numPositions = 0;
  uint32_t numNormals = 0;
  uint32_t numDiffuseColors = 0;
  uint32_t numSpecularColors = 0;
  uint32_t numTexCoords = 0;
  uint32_t numMaterials = 0;
  uint32_t numBaseVertices = 0;
  friend bool operator==(const IAuthorMeshDesc&, const IAuthorMeshDesc&) = default;
};

// Three indices, one a corner; the same record serves position, normal, colour and texture faces.
struct IAuthorFace {
  uint32_t corner[3] = {0, 0, 0};
  uint32_t& operator[](uint32_t i) { return corner[i]; }
  uint32_t operator[](uint32_t i) const { return corner[i]; }
  friend bool operator==(const IAuthorFace&, const IAuthorFace&) = default;
};

// Colours (red, green, blue, alpha) and texture coordinates.
struct QLXVec4 {
  float x = 0, y = 0, z = 0, w = 0;
  float operator[](uint32_t i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  friend bool operator==(const QLXVec4&, const QLXVec4&) = default;
};

struct QLXAuthorMaterial {
  uint32_t numTexLayers = 0;
  // How many of a layer's four coordinates are significant.
  uint32_t texCoordDimensions[kQlxAuthorTexLayers] = {};
  uint32_t extra = 0;  // stored and copied only
  uint8_t diffuseColors = 0;
  uint8_t specularColors = 0;
  uint8_t flag = 1;
  uint8_t spare = 0;
  friend bool operator==(const QLXAuthorMaterial&, const QLXAuthorMaterial&) = default;
};

// The attribute a face update changes.
namespace author_attribute {
inline constexpr uint32_t kPosition = 1;
inline constexpr uint32_t kNormal = 2;
inline constexpr uint32_t kDiffuse = 3;
inline constexpr uint32_t kSpecular = 4;
inline constexpr uint32_t kTexLayer0 = 5;  // layer k is 5 + k, up to 12
}  // namespace author_attribute

struct IAuthorFaceUpdate {
  uint32_t face = 0;
  uint32_t corner = 0;
  uint32_t attribute = 0;
  uint32_t refine = 0xFFFFFFFF;  // the corner's value once refined
  uint32_t coarsen = 0;          // and once coarsened
  friend bool operator==(const IAuthorFaceUpdate&, const IAuthorFaceUpdate&) = default;
};

// What bringing one position in adds: the counts are 16-bit, as stored.
struct IAuthorVertexUpdate {
  uint16_t numNewFaces = 0;
  uint16_t numNewNormals = 0;
  uint16_t numNewDiffuseColors = 0;
  uint16_t numNewSpecularColors = 0;
  uint16_t numNewTexCoords = 0;
  std::vector<IAuthorFaceUpdate> faceUpdates;  // at most 65,535
  uint16_t numFaceUpdates() const { return uint16_t(faceUpdates.size()); }
  friend bool operator==(const IAuthorVertexUpdate&, const IAuthorVertexUpdate&) = default;
};

class CIAuthorMesh final : public QLXUnknown {
 public:
  static constexpr uint32_t kMaxFaceUpdates = 0xFFFF;

  QLXRESULT Allocate(const IAuthorMeshDesc* desc);
  QLXRESULT Reallocate(const IAuthorMeshDesc* desc);
  QLXRESULT Deallocate();
  // A copy with every array and update, unlocked.
  QLXRESULT Clone(Ref<CIAuthorMesh>* out) const;
  // 0 drops the normals, 1 gives one per face, 2 one per position averaged over its faces, 3 leaves them.
  QLXRESULT GenerateNormals(uint32_t mode);

  const IAuthorMeshDesc* GetMeshDesc() const { return &current_; }
  QLXRESULT SetMeshDesc(const IAuthorMeshDesc* desc);
  const IAuthorMeshDesc* GetMaxMeshDesc() const { return &max_; }
  QLXRESULT GetNumTexFaceLayers(uint32_t* out) const;
  bool HasTexFaces(uint32_t layer) const { return layer < kQlxAuthorTexLayers && hasTexFaces_[layer]; }

  QLXRESULT Lock();
  QLXRESULT Unlock();
  bool IsLocked() const { return locked_; }
  // Whether every array holds at least what the maximum description counts; the arrays adopted whole and
  // SetMaxNumFaces can leave one short.
  bool ArraysCoverDescription() const;

  // The arrays themselves, only while locked.
  QLXRESULT GetMaterials(QLXAuthorMaterial** out);
  QLXRESULT GetPositionFaces(IAuthorFace** out);
  QLXRESULT GetNormalFaces(IAuthorFace** out);
  QLXRESULT GetDiffuseFaces(IAuthorFace** out);
  QLXRESULT GetSpecularFaces(IAuthorFace** out);
  QLXRESULT GetTexFaces(uint32_t layer, IAuthorFace** out);
  QLXRESULT GetFaceMaterials(uint32_t** out);
  QLXRESULT GetBaseVertices(uint32_t** out);
  QLXRESULT GetPositions(QLXVector3** out);
  QLXRESULT GetNormals(QLXVector3** out);
  QLXRESULT GetDiffuseColors(QLXVec4** out);
  QLXRESULT GetSpecularColors(QLXVec4** out);
  QLXRESULT GetTexCoords(QLXVec4** out);
  QLXRESULT GetVertexUpdates(IAuthorVertexUpdate** out);

  // One element at a time, bounded by the maximum counts.
  QLXRESULT GetMaterial(uint32_t i, QLXAuthorMaterial* out) const;
  QLXRESULT SetMaterial(uint32_t i, const QLXAuthorMaterial* material);
  QLXRESULT GetPositionFace(uint32_t face, IAuthorFace* out) const;
  QLXRESULT SetPositionFace(uint32_t face, const IAuthorFace* value);
  QLXRESULT GetNormalFace(uint32_t face, IAuthorFace* out) const;
  QLXRESULT SetNormalFace(uint32_t face, const IAuthorFace* value);
  QLXRESULT GetDiffuseFace(uint32_t face, IAuthorFace* out) const;
  QLXRESULT SetDiffuseFace(uint32_t face, const IAuthorFace* value);
  QLXRESULT GetSpecularFace(uint32_t face, IAuthorFace* out) const;
  QLXRESULT SetSpecularFace(uint32_t face, const IAuthorFace* value);
  QLXRESULT GetTexFace(uint32_t layer, uint32_t face, IAuthorFace* out);
  QLXRESULT SetTexFace(uint32_t layer, uint32_t face, const IAuthorFace* value);
  QLXRESULT GetFaceMaterial(uint32_t face, uint32_t* out) const;
  QLXRESULT SetFaceMaterial(uint32_t face, uint32_t material);
  QLXRESULT GetBaseVertex(uint32_t i, uint32_t* out) const;
  QLXRESULT SetBaseVertex(uint32_t i, uint32_t position);
  QLXRESULT GetPosition(uint32_t i, QLXVector3* out) const;
  QLXRESULT SetPosition(uint32_t i, const QLXVector3* value);
  QLXRESULT GetNormal(uint32_t i, QLXVector3* out) const;
  // Grows the normals as needed: to (i + 1) rounded down to a multiple of 1024, plus 1024.
  QLXRESULT SetNormal(uint32_t i, const QLXVector3* value);
  QLXRESULT GetDiffuseColor(uint32_t i, QLXVec4* out) const;
  QLXRESULT SetDiffuseColor(uint32_t i, const QLXVec4* value);
  QLXRESULT GetSpecularColor(uint32_t i, QLXVec4* out) const;
  QLXRESULT SetSpecularColor(uint32_t i, const QLXVec4* value);
  QLXRESULT GetTexCoord(uint32_t i, QLXVec4* out) const;
  QLXRESULT SetTexCoord(uint32_t i, const QLXVec4* value);

  // The centre of the box of the current positions and the largest distance from it; zero without faces.
  std::array<float, 4> CalcBoundingSphere() const;

  QLXRESULT SetVertexUpdates(std::vector<IAuthorVertexUpdate> updates);
  QLXRESULT GetVertexUpdate(uint32_t i, IAuthorVertexUpdate** out);
  QLXRESULT SetVertexUpdate(uint32_t i, const IAuthorVertexUpdate* update);

  void SetMaxResolution(uint32_t r) { maxResolution_ = r; }
  uint32_t GetMaxResolution() const { return maxResolution_; }
  // Values below 3 become 0; the result is at most the maximum resolution.
  uint32_t SetMinResolution(uint32_t r);
  uint32_t GetMinResolution() const { return minResolution_; }
  void SetFinalMaxResolution(uint32_t r) { finalMaxResolution_ = r; }
  uint32_t GetFinalMaxResolution() const { return finalMaxResolution_; }
  // Applies or undoes vertex updates until r (within the minimum and maximum) positions are in; answers the
  // resolution reached. Locked, or without updates, nothing moves.
  uint32_t SetResolution(uint32_t r);
  uint32_t GetResolution() const { return current_.numPositions; }

  // Adopt whole arrays; the count given becomes the maximum of its kind.
  QLXRESULT SetPositionArray(std::vector<QLXVector3> positions);
  QLXRESULT SetNormalArray(std::vector<QLXVector3> normals);
  QLXRESULT SetDiffuseColorArray(std::vector<QLXVec4> colors);
  QLXRESULT SetSpecularColorArray(std::vector<QLXVec4> colors);
  QLXRESULT SetTexCoordArray(std::vector<QLXVec4> coords);
  QLXRESULT SetPositionFaces(std::vector<IAuthorFace> faces);
  QLXRESULT SetNormalFaces(std::vector<IAuthorFace> faces);
  QLXRESULT SetDiffuseFaces(std::vector<IAuthorFace> faces);
  QLXRESULT SetSpecularFaces(std::vector<IAuthorFace> faces);
  QLXRESULT SetTexFaces(uint32_t layer, std::vector<IAuthorFace> faces);
  QLXRESULT SetFaceMaterials(std::vector<uint32_t> materials);
  QLXRESULT SetMaxNumFaces(uint32_t count);

 private:
  QLXRESULT faceRecord(const std::vector<IAuthorFace>& faces, uint32_t face, IAuthorFace* out) const;
  QLXRESULT setFaceRecord(std::vector<IAuthorFace>& faces, uint32_t face, const IAuthorFace* value);
  QLXRESULT texLayer(uint32_t layer, std::vector<IAuthorFace>** out);
  QLXRESULT allocateArrays();
  QLXRESULT resizeArrays(const IAuthorMeshDesc& desc);
  // The face array an update's attribute names, null for none.
  std::vector<IAuthorFace>* faceArrayOf(uint32_t attribute);
  void applyUpdate(const IAuthorVertexUpdate& update, bool refine);

  IAuthorMeshDesc current_, max_;
  uint32_t normalCapacity_ = 0;
  bool locked_ = false;
  std::vector<IAuthorFace> positionFaces_, normalFaces_, diffuseFaces_, specularFaces_;
  std::array<std::vector<IAuthorFace>, kQlxAuthorTexLayers> texFaces_;
  std::array<bool, kQlxAuthorTexLayers> hasTexFaces_{};
  std::vector<uint32_t> faceMaterials_, baseVertices_;
  std::vector<QLXVector3> positions_, normals_;
  std::vector<QLXVec4> diffuse_, specular_, texCoords_;
  std::vector<IAuthorVertexUpdate> updates_;
  std::vector<QLXAuthorMaterial> materials_;
  uint32_t minResolution_ = 0, finalMaxResolution_ = 0, maxResolution_ = 0;
};

// The author face normal of three positions: (b - a) x (c - a) made unit, or (0, 0, 1) when it is zero.
QLXVector3 qlxAuthorFaceNormal(const QLXVector3& a, const QLXVector3& b, const QLXVector3& c);

}  // namespace ruvi
