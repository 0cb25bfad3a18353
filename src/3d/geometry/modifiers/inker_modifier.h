// Finds, at every draw, the edges of a model's meshes that ink lines follow: silhouettes (the surface turns away
// from the viewer across the edge), creases (the faces meet at a sharp enough angle) and boundaries (no second
// face in the same mesh). It writes them as pairs of vertex indices into its model data's ink lines, which the
// inker shader draws, and changes no geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

namespace inkline {
inline constexpr uint32_t kSilhouettes = 0, kCreases = 1, kBoundaries = 2, kSets = 3;
}

class CQLXModifierInker final : public CQLXModifier {
 public:
  // Takes its lines from the model data, so that no inker shader draws lines nothing keeps up to date.
  ~CQLXModifierInker() override;

  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  // The largest cosine between two faces that still makes a crease; -1 to 1.
  QLXRESULT SetCreaseThreshold(float threshold);
  float GetCreaseThreshold() const { return threshold_; }

 private:
  void classify(uint32_t mesh, QLXMesh& render, QLXNeighborMesh& neighbors, QLXInkLines& lines, const QLXVector3& view,
                bool orthographic);

  float threshold_ = 0.01f;
  uint32_t accumulated_ = 0;
  // The marks of a draw are stamps of the draw's number, kept here rather than in the adjacency, which other
  // modifiers mark too; nothing needs clearing between draws.
  uint32_t draw_ = 0;
  std::vector<std::vector<uint32_t>> edgeVisited_, normalDone_;
  std::vector<std::vector<QLXVector3>> normals_;
};

}  // namespace ruvi
