// The four primitives as small parameter records, and the tessellator that turns them into render meshes. Spheres
// and cylinders build a profile curve in the plane x = 0 that the tessellator sweeps about the z axis; planes are
// flat grids, and a box is six of them moved into place. Each shape can face outward, inward or both, and the
// finished meshes are turned into the world's axis convention (the primitive orientation).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/base/vector.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"

namespace ruvi {

enum class QLXShapeType : uint32_t { Box = 0, Cylinder = 2, Sphere = 4, Plane = 5 };

enum QLXFacing : uint8_t { kFacingFront = 0, kFacingBack = 1, kFacingBoth = 2 };

// Where each mesh of a generation lies. Spheres, cylinders and planes use the first six, boxes the rest too.
enum QLXMeshSlot : uint32_t {
  kInwardSurface = 0,
  kInwardStartCap = 1,
  kInwardEndCap = 2,
  kOutwardSurface = 3,
  kOutwardStartCap = 4,
  kOutwardEndCap = 5,
  kBoxTopOut = 1,
  kBoxBottomOut = 2,
  kBoxTopIn = 4,
  kBoxBottomIn = 5,
  kBoxFrontOut = 6,
  kBoxFrontIn = 7,
  kBoxBackOut = 8,
  kBoxBackIn = 9,
  kBoxLeftOut = 10,
  kBoxRightOut = 11,
  kBoxLeftIn = 12,
  kBoxRightIn = 13,
};
inline constexpr uint32_t kQlxMeshSlots = 14;

// A curve of `segments` segments: segments + 1 points and normals.
struct QLXProfileCurve {
  uint32_t segments = 0;
  std::vector<QLXVector3> points;
  std::vector<QLXVector3> normals;
  bool empty() const { return points.empty(); }
};

class CQLXPrimitiveShape {
 public:
  explicit CQLXPrimitiveShape(QLXShapeType shapeType) : type(shapeType) {}
  virtual ~CQLXPrimitiveShape() = default;

  // Builds the profile and cap curves; only spheres and cylinders have them.
  virtual QLXRESULT BuildProfile() { return qlx::kNotSupported; }
  // Builds the meshes directly; only planes and boxes do.
  virtual QLXRESULT BuildMeshes() { return qlx::kNotSupported; }
  // Whether every mesh that a build makes of the present counts stays within what one mesh can address; a build of
  // counts beyond makes nothing. Sweeps by default.
  virtual bool FitsInMeshes() const;
  void FreeProfiles();

  // The group of the last generation, for its receiver; the slots keep pointing into it.
  std::unique_ptr<QLXMeshGroup> TakeMeshGroup() { return std::move(meshGroup); }
  // Puts a mesh into a slot of the generation under way.
  void PutMesh(uint32_t slot, std::unique_ptr<QLXMesh> mesh);
  void ClearMeshes();
  // Takes a mesh of the generation under way out of its slot.
  std::unique_ptr<QLXMesh> TakePendingMesh(uint32_t slot);

  QLXShapeType type;
  QLXMeshFactory* meshFactory = nullptr;
  uint8_t facing = kFacingFront;
  uint8_t startCap = 0;
  uint8_t endCap = 0;
  uint32_t profileSegments = 1;
  QLXProfileCurve profile;
  QLXProfileCurve startCapCurve;
  QLXProfileCurve endCapCurve;
  uint32_t sweepSegments = 1;
  float startAngle = 0, endAngle = 0;
  // Non-owning views of the meshes of the last generation.
  std::array<QLXMesh*, kQlxMeshSlots> meshSlots{};
  std::unique_ptr<QLXMeshGroup> meshGroup;
  uint32_t primitiveOrientation = 0;

 private:
  friend class CQLXPrimitiveGenerator;
  // The meshes of a generation under way, until they are collected into the group.
  std::array<std::unique_ptr<QLXMesh>, kQlxMeshSlots> pending_;
};

class CQLXSpherePrimitive final : public CQLXPrimitiveShape {
 public:
  CQLXSpherePrimitive() : CQLXPrimitiveShape(QLXShapeType::Sphere) {}
  QLXRESULT BuildProfile() override;

  float radius = 1;
  float startLatitude = 0;
  float endLatitude = 3.14159274f;
};

class CQLXCylinderPrimitive final : public CQLXPrimitiveShape {
 public:
  CQLXCylinderPrimitive() : CQLXPrimitiveShape(QLXShapeType::Cylinder) {}
  QLXRESULT BuildProfile() override;

  float topRadius = 1;
  float bottomRadius = 1;
  float height = 1;
};

class CQLXPlanePrimitive final : public CQLXPrimitiveShape {
 public:
  CQLXPlanePrimitive() : CQLXPrimitiveShape(QLXShapeType::Plane) { facing = kFacingBoth; }
  QLXRESULT BuildMeshes() override;
  bool FitsInMeshes() const override;
  // One grid, in slot kOutwardSurface for facing 0 and kInwardSurface otherwise.
  QLXRESULT BuildPlaneGrid();

  float length = 0, width = 0;
  uint32_t lengthVertices = 0, widthVertices = 0;
};

class CQLXBoxPrimitive final : public CQLXPrimitiveShape {
 public:
  CQLXBoxPrimitive() : CQLXPrimitiveShape(QLXShapeType::Box) { startCap = endCap = 1; }
  QLXRESULT BuildMeshes() override;
  bool FitsInMeshes() const override;

  uint8_t front = 1, back = 1, left = 1, right = 1;
  float width = 1, height = 1, length = 1;
  uint32_t widthVertices = 2, heightVertices = 2, lengthVertices = 2;
};

// Turns shape descriptions into meshes; it keeps no state of its own.
class CQLXPrimitiveGenerator final : public QLXUnknown {
 public:
  // Regenerates every mesh of the shape and collects them into its group, turned into its orientation.
  QLXRESULT Generate(CQLXPrimitiveShape* shape);
  // Sweeps the curves already built and collects the meshes, without clearing or turning them.
  QLXRESULT Tessellate(CQLXPrimitiveShape* shape);

 private:
  QLXRESULT sweepShape(CQLXPrimitiveShape& shape);
  QLXRESULT collectMeshes(CQLXPrimitiveShape& shape);
};

}  // namespace ruvi
