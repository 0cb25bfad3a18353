// The editable source form of a mesh: every attribute in its own indexed array, and faces that hold per corner an
// index into each (positions, normals, each colour set, each texture layer) and a material a face. Its shape is
// fixed by a description at allocation. The mesh compiler turns it into render meshes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/base/vector.h"

namespace ruvi {

inline constexpr uint32_t kQlxAuthorSets = 16;

struct QLXAuthorMeshDesc {
  uint8_t cornersPerFace = 3;
  uint32_t numPositions = 0, numFaces = 0, numNormals = 0;
  uint8_t numColorSets = 0;
  std::array<uint32_t, kQlxAuthorSets> numColors{};
  uint8_t numTexLayers = 0;
  std::array<uint32_t, kQlxAuthorSets> numTexCoords{};
  uint32_t numCornerAttribs = 0, cornerAttribSize = 0;
  uint32_t numFaceAttribs = 0, faceAttribSize = 0;
  uint8_t hasWeights = 0, hasPositionMarks = 0;
};

// Where each part of a face record lies, in bytes; an absent part has offset 0.
struct QLXAuthorFaceLayout {
  int32_t positions = 0, normals = 0;
  std::array<int32_t, kQlxAuthorSets> colors{}, texCoords{};
  int32_t material = 0, cornerAttribs = 0, faceAttrib = 0, size = 0;
};

struct QLXColor4 {
  float r = 0, g = 0, b = 0, a = 0;
};

struct QLXTexCoord2 {
  float u = 0, v = 0;
  friend bool operator==(const QLXTexCoord2&, const QLXTexCoord2&) = default;
};

// One face of an author mesh, read and written through its layout.
class QLXAuthorFace {
 public:
  QLXAuthorFace(uint32_t* words, const QLXAuthorFaceLayout* layout, const QLXAuthorMeshDesc* desc)
      : words_(words), layout_(layout), desc_(desc) {}
  uint32_t& position(uint32_t corner) { return at(layout_->positions, corner); }
  uint32_t& normal(uint32_t corner) { return at(layout_->normals, corner); }
  uint32_t& color(uint32_t set, uint32_t corner) { return at(layout_->colors[set], corner); }
  uint32_t& texCoord(uint32_t layer, uint32_t corner) { return at(layout_->texCoords[layer], corner); }
  uint32_t& material() { return at(layout_->material, 0); }
  const QLXAuthorFaceLayout& layout() const { return *layout_; }
  const QLXAuthorMeshDesc& desc() const { return *desc_; }

 private:
  uint32_t& at(int32_t offset, uint32_t corner) { return words_[offset / 4 + corner]; }
  uint32_t* words_;
  const QLXAuthorFaceLayout* layout_;
  const QLXAuthorMeshDesc* desc_;
};

struct QLXBoneWeight {
  int32_t bone = -1;
  float weight = 0;
};

class CQLXAuthorMesh final : public QLXUnknown {
 public:
  // No mesh takes more than this many bytes of lists: larger counts are refused, out of range, before anything is
  // allocated or let go, so that a refused allocation leaves the mesh as it was and the process as large.
  static constexpr uint64_t kMostBytes = uint64_t{1} << 30;
  static bool Fits(const QLXAuthorMeshDesc& desc);

  QLXRESULT Allocate(const QLXAuthorMeshDesc* desc);
  QLXRESULT Deallocate();
  void GetDesc(QLXAuthorMeshDesc* out) const { *out = desc_; }
  const QLXAuthorMeshDesc& desc() const { return desc_; }
  const QLXAuthorFaceLayout& layout() const { return layout_; }

  uint32_t GetNumFaces() const { return numFaces_; }
  void SetNumFaces(uint32_t count) { numFaces_ = count; }
  QLXRESULT GetFace(uint32_t i, QLXAuthorFace* out);
  uint32_t CountUsedMaterials();
  uint32_t GetNumPositions() const { return numPositions_; }
  void SetNumPositions(uint32_t count) { numPositions_ = count; }
  QLXVector3* GetPosition(uint32_t i) { return i < positions_.size() ? &positions_[i] : nullptr; }
  uint32_t GetNumNormals() const { return numNormals_; }
  void SetNumNormals(uint32_t count) { numNormals_ = count; }
  QLXVector3* GetNormal(uint32_t i) { return i < normals_.size() ? &normals_[i] : nullptr; }
  uint8_t GetNumColorSets() const { return desc_.numColorSets; }
  uint32_t GetNumColors(uint32_t set) const { return set < kQlxAuthorSets ? numColors_[set] : 0; }
  void SetNumColors(uint32_t count, uint32_t set) {
    if (set < kQlxAuthorSets) numColors_[set] = count;
  }
  QLXColor4* GetColor(uint32_t i, uint32_t set);
  uint8_t GetNumTexLayers() const { return desc_.numTexLayers; }
  uint32_t GetNumTexCoords(uint32_t layer) const { return layer < kQlxAuthorSets ? numTexCoords_[layer] : 0; }
  void SetNumTexCoords(uint32_t count, uint32_t layer) {
    if (layer < kQlxAuthorSets) numTexCoords_[layer] = count;
  }
  QLXTexCoord2* GetTexCoord(uint32_t i, uint32_t layer);
  uint32_t GetNumCornerAttribs() const { return numCornerAttribs_; }
  void SetNumCornerAttribs(uint32_t count) { numCornerAttribs_ = count; }
  uint8_t* GetCornerAttrib(uint32_t i);
  uint32_t GetNumFaceAttribs() const { return numFaceAttribs_; }
  void SetNumFaceAttribs(uint32_t count) { numFaceAttribs_ = count; }
  uint8_t* GetFaceAttrib(uint32_t i);

  QLXRESULT SetPositionMark(uint32_t position, uint8_t value);
  bool GetPositionMark(uint32_t position) const;
  uint32_t SumPositionMarks() const;
  QLXRESULT AllocateWeights(uint32_t position, uint32_t count);
  QLXRESULT SetWeight(uint32_t position, uint32_t entry, int32_t bone, float weight);
  uint32_t GetNumWeights(uint32_t position) const;
  QLXRESULT GetWeights(uint32_t position, uint32_t capacity, int32_t* bones, float* weights) const;

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetSecondName() const { return secondName_; }
  void SetSecondName(const std::string& name) { secondName_ = name; }

 private:
  QLXAuthorMeshDesc desc_;
  QLXAuthorFaceLayout layout_;
  uint32_t numFaces_ = 0, numPositions_ = 0, numNormals_ = 0, numCornerAttribs_ = 0, numFaceAttribs_ = 0;
  std::array<uint32_t, kQlxAuthorSets> numColors_{}, numTexCoords_{};
  std::vector<uint32_t> faces_;
  std::vector<QLXVector3> positions_, normals_;
  std::array<std::vector<QLXColor4>, kQlxAuthorSets> colors_;
  std::array<std::vector<QLXTexCoord2>, kQlxAuthorSets> texCoords_;
  std::vector<uint8_t> cornerAttribs_, faceAttribs_;
  std::vector<std::vector<QLXBoneWeight>> weights_;
  bool hasWeights_ = false;
  std::vector<uint8_t> marks_;
  std::string name_, secondName_;
};

class CQLXAuthorMeshGroup final : public QLXUnknown {
 public:
  QLXRESULT Allocate(uint32_t count);
  QLXRESULT Deallocate();
  uint32_t GetCount() const { return uint32_t(meshes_.size()); }
  Ref<CQLXAuthorMesh> GetMesh(uint32_t index) const { return index < meshes_.size() ? meshes_[index] : nullptr; }
  void SetMesh(uint32_t index, CQLXAuthorMesh* mesh) {
    if (index < meshes_.size()) meshes_[index] = mesh;
  }

 private:
  std::vector<Ref<CQLXAuthorMesh>> meshes_;
};

}  // namespace ruvi
