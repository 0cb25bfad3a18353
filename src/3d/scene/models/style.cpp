/*
 * Keeps a list of shader ids by mesh index and finds their names through the scene graph's shader
 * palette on request.
 */
#include "3d/scene/models/style.h"

#include <new>

#include "3d/scene/graph/scene_graph.h"

namespace ruvi {

QLXRESULT CQLXStyle::SetShaderCount(uint32_t count, QLXSceneGraph* graph) {
  if (!graph) return qlx::kNullPointer;
  // A plain pointer is kept, so the graph must outlive its use in GetShaderName.
  sceneGraph_ = graph;
  try {
    // If memory runs out, the list keeps its old size and ids.
    ids_.resize(count, 0);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

QLXRESULT CQLXStyle::GetShaderId(uint32_t index, uint32_t* id) {
  if (!id) return qlx::kNullPointer;
  if (index >= ids_.size()) return qlx::kOutOfRange;
  *id = ids_[index];
  return qlx::kOk;
}

QLXRESULT CQLXStyle::GetShaderName(uint32_t index, std::string* name) {
  if (!name) return qlx::kNullPointer;
  if (index >= ids_.size()) return qlx::kOutOfRange;
  if (!sceneGraph_) return qlx::kNotInitialised;
  Ref<QLXPalette> shaders;
  if (const QLXRESULT result = sceneGraph_->GetPalette(QLXPaletteType::Shaders, &shaders); qlxFailed(result)) {
    return result;
  }
  return shaders->GetName(ids_[index], name);
}

// The id is not checked against the palette; an unknown one shows up at lookup.
QLXRESULT CQLXStyle::SetShaderId(uint32_t index, uint32_t id) {
  if (index >= ids_.size()) return qlx::kOutOfRange;
  ids_[index] = id;
  return qlx::kOk;
}

}  // namespace ruvi
