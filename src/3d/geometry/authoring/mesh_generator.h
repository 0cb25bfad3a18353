// The modifier behind meshes that scripts and files build from explicit lists: positions, normals, colours,
// texture coordinates and faces with a material each. It keeps them in an author mesh, compiles them on request
// into render meshes (one a material) and publishes those through its model data. After a build, single elements
// changed here are written into every render vertex made from them, so small edits need no rebuild.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "3d/geometry/authoring/author_mesh.h"
#include "3d/mesh/group/vertex_map.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class CQLXMeshGenerator final : public CQLXModifier {
 public:
  CQLXMeshGenerator();
  ~CQLXMeshGenerator() override;

  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  Ref<QLXModelData> GetInput() override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  // Sizes and clears the author mesh; the normal count is raised to cover every face and position.
  QLXRESULT Allocate(QLXAuthorMeshDesc* desc);
  const QLXAuthorMeshDesc* GetMeshDesc() const { return &desc_; }
  QLXRESULT GetFace(uint32_t face, QLXAuthorFace* out);
  QLXVector3* GetPosition(uint32_t i);
  QLXVector3* GetNormal(uint32_t i);
  QLXColor4* GetColor(uint32_t i);
  QLXTexCoord2* GetTexCoord(uint32_t i, uint32_t layer);
  QLXRESULT SetPosition(uint32_t i, const QLXVector3& position);
  QLXRESULT SetNormal(uint32_t i, const QLXVector3& normal);
  QLXRESULT SetColor(uint32_t i, const QLXColor4& color);
  QLXRESULT SetTexCoord(uint32_t i, uint32_t layer, const QLXTexCoord2& coordinate);
  // Between the two, the setters gather what they change, and the model's data hears of it once at the end, as it
  // would have from each: a whole list set tells it once rather than for every element.
  void BeginEdits() { ++editDepth_; }
  void EndEdits();
  // Compiles the faces; answers 0 without building when a face names an element that is not there.
  QLXRESULT Build();
  QLXRESULT CalcFaceNormals();
  QLXRESULT CalcVertexNormals();
  // True when every face names three distinct positions and elements that are there, as a build needs.
  bool FacesValid() { return validate() == 0; }

  // The shader lists hold what they were given whole, as a file gives them, once the built meshes are published:
  // where a model names one, the faces' materials no longer overwrite them at the next pass.
  void KeepShaderLists();

  bool dirty() const { return dirty_; }
  bool built() const { return compiled_ != nullptr || published_; }
  // The faces' materials, in order of first use, after a build.
  const std::vector<uint32_t>& materialIds() const { return materials_; }

 private:
  // The first invalid thing a face names: 1 positions, 2 normals, 4 colours, 8 texture coordinates.
  uint32_t validate(uint32_t ignore = 0);
  QLXRESULT publish();
  // The render meshes built from this one, or null before a build: then a change has no copies to reach, and the
  // setters skip their walk over the faces.
  QLXMeshGroup* copies();
  // Every render vertex made from an author position.
  template <class Visit>
  void eachCopy(uint32_t position, Visit visit);
  template <class Visit>
  void eachCornerUsing(uint32_t& (QLXAuthorFace::*index)(uint32_t), uint32_t value, Visit visit);
  void changed(uint32_t bits);

  Ref<CQLXAuthorMeshGroup> group_;
  Ref<CQLXAuthorMesh> mesh_;
  QLXAuthorMeshDesc desc_;
  std::unique_ptr<QLXMeshGroup> compiled_;
  std::unique_ptr<QLXVertexMapGroup> vertexMap_;
  std::vector<uint32_t> materials_;
  bool dirty_ = true;
  bool published_ = false;
  uint32_t editDepth_ = 0;
  uint32_t pendingBits_ = 0;  // what the setters changed since BeginEdits
  bool pendingTree_ = false;  // whether that made the picking tree stale
};

}  // namespace ruvi
