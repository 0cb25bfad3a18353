/*
 * Tells whether an object is marked by comparing its stored mark number with its scene graph's
 * current one, so that a graph moving on to a new number leaves the object unmarked without
 * visiting it.
 */
#include "3d/scene/palette/marker.h"

#include "3d/scene/graph/scene_graph.h"

namespace ruvi {

QLXRESULT CQLXMarker::SetSceneGraph(QLXSceneGraph* graph) {
  const bool joins = graph && graph != sceneGraph_;
  sceneGraph_ = graph;
  // An object that comes carrying the graph's current mark counts among what that mark found.
  if (joins && mark_ == graph->GetCurrentMark()) graph->NoteMarked(this);
  return qlx::kOk;
}

QLXRESULT CQLXMarker::Mark() {
  if (!sceneGraph_) return qlx::kNotInitialised;
  const uint32_t now = sceneGraph_->GetCurrentMark();
  // An object that carries the current mark already is not reported again, so repeated calls under
  // one mark add nothing to the graph's record.
  if (mark_ == now) return qlx::kOk;
  mark_ = now;
  sceneGraph_->NoteMarked(this);
  return qlx::kOk;
}

bool CQLXMarker::markedNow() const { return sceneGraph_ && mark_ == sceneGraph_->GetCurrentMark(); }

QLXRESULT CQLXMarker::Marked(bool* out) {
  if (!sceneGraph_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  *out = mark_ == sceneGraph_->GetCurrentMark();
  return qlx::kOk;
}

QLXRESULT CQLXMarker::SetPriority(uint32_t priority, bool, bool promoteOnly) {
  if (takesPriority(priority_, priority, promoteOnly)) priority_ = priority;
  return qlx::kOk;
}

}  // namespace ruvi
