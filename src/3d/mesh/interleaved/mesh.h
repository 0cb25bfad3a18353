// The render mesh that every 3D model draws from: one buffer of interleaved vertices and one of triangles, plus a
// copy of the triangles sorted back to front for blended drawing. `QLXMesh` is the interface that producers and the
// renderer use; `QLXMeshInterleaved` is its one implementation. Meshes are made by a factory and owned by their mesh
// group.
#pragma once

#include <cstdint>
#include <memory>

#include "3d/base/result.h"
#include "3d/base/vector.h"
#include "3d/mesh/interleaved/mesh_iterators.h"
#include "3d/mesh/layout/vertex_layout.h"

namespace ruvi {

class QLXMesh;

// Makes empty meshes that remember their factory. Kind 0 serves the geometry code; kind 1 the physics mesh and the
// renderer's own screen quads.
class QLXMeshFactory {
 public:
  static constexpr uint32_t kGeometry = 0;
  static constexpr uint32_t kPhysics = 1;

  explicit QLXMeshFactory(uint32_t kind = kGeometry) : kind_(kind) {}
  virtual ~QLXMeshFactory() = default;

  virtual std::unique_ptr<QLXMesh> CreateMesh() = 0;
  uint32_t GetKind() const { return kind_; }

 private:
  uint32_t kind_;
};

class QLXMeshInterleavedFactory : public QLXMeshFactory {
 public:
  using QLXMeshFactory::QLXMeshFactory;
  std::unique_ptr<QLXMesh> CreateMesh() override;

  // The factory for code that is given none; it lives as long as the process, so the meshes it makes may keep it.
  static QLXMeshInterleavedFactory& Shared();
};

// The renderer's drawing path for a mesh, from its layout word: 0 unless positions are present; with normals, 1
// without texture layers and 3 with; without normals, 2 for exactly one layer, else 0.
uint32_t qlxRenderFormatOf(QLXVertexAttributes flags);

class QLXMesh {
 public:
  // The interleaved form's id for `QueryImplementation`.
  static constexpr uint32_t kInterleavedId = 7001;
  // Faces are 16-bit, so no mesh holds more vertices than this.
  static constexpr uint32_t kMaxVertices = 65536;
  static constexpr uint32_t kMaxFaces = 0x2AAAAAAA;

  virtual ~QLXMesh() = default;

  virtual uint32_t GetNumFaces() const = 0;
  // Both count setters drop the sorted copy of the faces.
  virtual void SetNumFaces(uint32_t count) = 0;
  virtual uint32_t GetNumVertices() const = 0;
  virtual void SetNumVertices(uint32_t count) = 0;
  virtual uint32_t GetMaxNumVertices() const = 0;
  virtual uint32_t GetMaxNumFaces() const = 0;
  virtual QLXVertexAttributes GetAttributes() const = 0;

  // Iterators cover the capacity, not the counts in use; an element the layout lacks gives an empty iterator.
  virtual QLXRESULT GetFaceIter(QLXFaceIter& iter) = 0;
  virtual QLXRESULT GetVertexIter(QLXVertexIter& iter) = 0;
  virtual QLXRESULT GetPositionIter(QLXVector3Iter& iter) = 0;
  virtual QLXRESULT GetNormalIter(QLXVector3Iter& iter) = 0;
  virtual QLXRESULT GetDiffuseColorIter(QLXU32Iter& iter) = 0;
  // kOutOfRange, with an empty iterator, for a layer the mesh lacks.
  virtual QLXRESULT GetTexCoordIter(QLXVector2Iter& iter, uint32_t layer) = 0;

  virtual void SetFactory(QLXMeshFactory* factory) = 0;
  virtual QLXMeshFactory* GetFactory() const = 0;

  // Discards the contents and allocates cleared buffers for the fixed layout of `flags`; both counts become the
  // capacities. kOutOfMemory, leaving the mesh empty, when either capacity is 0 or too large.
  virtual QLXRESULT Allocate(QLXVertexAttributes flags, uint32_t maxVertices, uint32_t maxFaces) = 0;
  // The same for a layout with a declaration; kNullPointer for no layout.
  virtual QLXRESULT AllocateEx(const QLXVertexAttributesEx* layout, uint32_t maxVertices, uint32_t maxFaces) = 0;
  // Grows the capacities, keeping the contents; new room is cleared and the counts in use stay.
  virtual QLXRESULT IncreaseSize(uint32_t maxFaces, uint32_t maxVertices) = 0;
  // Copies vertices firstVertex..lastVertex and faces firstFace..lastFace (inclusive, clamped to the source) to the
  // same places here, growing this mesh as needed; the counts in use stay.
  virtual QLXRESULT CopyRange(QLXMesh& source, uint32_t firstVertex, uint32_t lastVertex, uint32_t firstFace,
                              uint32_t lastFace) = 0;
  virtual QLXRESULT Copy(QLXMesh& source) = 0;

  // kInterleavedId answers this mesh; any other id kFailed and null.
  virtual QLXRESULT QueryImplementation(uint32_t id, void** out) = 0;
  virtual uint32_t GetRenderFormat() const = 0;
  virtual bool IsDiffuseSwizzled() const = 0;
  virtual bool IsSpecularSwizzled() const = 0;
  // Exchange red and blue in every colour of that kind and toggle its flag.
  virtual QLXRESULT SwizzleDiffuseColors() = 0;
  virtual QLXRESULT SwizzleSpecularColors() = 0;
  virtual QLXVertexAttributesEx GetVertexAttributesEx() const = 0;
  // Keeps a copy of the faces in use ordered by falling distance of their centroids from `point`, for drawing
  // blended meshes back to front. Faces of equal distance keep their order.
  virtual QLXRESULT SortFacesByDistance(const QLXVector3& point) = 0;
};

class QLXMeshInterleaved final : public QLXMesh {
 public:
  QLXMeshInterleaved();
  ~QLXMeshInterleaved() override;

  uint32_t GetNumFaces() const override { return numFaces_; }
  void SetNumFaces(uint32_t count) override;
  uint32_t GetNumVertices() const override { return numVertices_; }
  void SetNumVertices(uint32_t count) override;
  uint32_t GetMaxNumVertices() const override { return maxVertices_; }
  uint32_t GetMaxNumFaces() const override { return maxFaces_; }
  QLXVertexAttributes GetAttributes() const override { return layout_.flags; }

  QLXRESULT GetFaceIter(QLXFaceIter& iter) override;
  QLXRESULT GetVertexIter(QLXVertexIter& iter) override;
  QLXRESULT GetPositionIter(QLXVector3Iter& iter) override;
  QLXRESULT GetNormalIter(QLXVector3Iter& iter) override;
  QLXRESULT GetDiffuseColorIter(QLXU32Iter& iter) override;
  QLXRESULT GetTexCoordIter(QLXVector2Iter& iter, uint32_t layer) override;

  void SetFactory(QLXMeshFactory* factory) override { factory_ = factory; }
  QLXMeshFactory* GetFactory() const override { return factory_; }

  QLXRESULT Allocate(QLXVertexAttributes flags, uint32_t maxVertices, uint32_t maxFaces) override;
  QLXRESULT AllocateEx(const QLXVertexAttributesEx* layout, uint32_t maxVertices, uint32_t maxFaces) override;
  QLXRESULT IncreaseSize(uint32_t maxFaces, uint32_t maxVertices) override;
  QLXRESULT CopyRange(QLXMesh& source, uint32_t firstVertex, uint32_t lastVertex, uint32_t firstFace,
                      uint32_t lastFace) override;
  QLXRESULT Copy(QLXMesh& source) override;

  QLXRESULT QueryImplementation(uint32_t id, void** out) override;
  uint32_t GetRenderFormat() const override { return renderFormat_; }
  bool IsDiffuseSwizzled() const override { return diffuseSwizzled_; }
  bool IsSpecularSwizzled() const override { return specularSwizzled_; }
  QLXRESULT SwizzleDiffuseColors() override;
  QLXRESULT SwizzleSpecularColors() override;
  QLXVertexAttributesEx GetVertexAttributesEx() const override { return layout_; }
  QLXRESULT SortFacesByDistance(const QLXVector3& point) override;

  // For the physics mesh: positions and normals (three floats each, per vertex in use) written into the vertices;
  // with no normals, only positions, packed at the start of the buffer. The vertex count then becomes `newCount`
  // when normals were given. kNotInitialised without a buffer or positions.
  QLXRESULT SetPositionsAndNormals(const float* positions, const float* normals, uint32_t newCount);
  // Copies up to `count` indices, three a face, into the face buffer and drops the sorted copy.
  QLXRESULT SetFaceIndices(const uint16_t* indices, uint32_t count);

  // A stamp that no mesh has had before, taken anew by every call that changes the mesh or hands out a way to write
  // its vertices or faces (an iterator, the buffers), so that a copy taken of the mesh holds while the stamp stays.
  uint64_t GetChangeStamp() const { return stamp_; }

  // What the renderer draws from.
  uint32_t GetId() const { return id_; }
  uint32_t GetVertexSize() const { return offsets_.vertexSize; }
  const QLXElementOffsets& GetElementOffsets() const { return offsets_; }
  const QLXVertexAttributesEx& GetLayout() const { return layout_; }
  uint8_t* GetVertexData() const {
    changed();
    return vertices_.get();
  }
  QLXMeshFace* GetFaceData() const {
    changed();
    return faces_.get();
  }
  // The sorted copy of the faces, or null when there is none.
  QLXMeshFace* GetSortedFaceData() const { return sortedFaces_.get(); }

 private:
  void changed() const;
  void computeOffsets();
  void takeLayout(const QLXVertexAttributesEx& layout);
  QLXRESULT allocateBuffers(uint32_t maxVertices, uint32_t maxFaces);
  void clear();
  void swizzle(uint32_t offset, bool& flag);
  void copyCommonElements(QLXMeshInterleaved& source, uint32_t first, uint32_t last);

  uint32_t id_;
  mutable uint64_t stamp_;
  uint32_t numVertices_ = 0;
  std::unique_ptr<uint8_t[]> vertices_;
  uint32_t numFaces_ = 0;
  std::unique_ptr<QLXMeshFace[]> faces_;
  std::unique_ptr<QLXMeshFace[]> sortedFaces_;
  uint32_t maxVertices_ = 0;
  uint32_t maxFaces_ = 0;
  QLXMeshFactory* factory_ = nullptr;
  QLXVertexAttributesEx layout_;
  QLXElementOffsets offsets_;
  uint32_t renderFormat_ = 0;
  bool diffuseSwizzled_ = false;
  bool specularSwizzled_ = false;
};

}  // namespace ruvi
