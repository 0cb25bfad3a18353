// `QLXMarker`, the interface of every object that lives in a scene graph's palettes: the link to its scene graph
// (not counted), the mark by which a save finds what is reachable, the priority that orders a written world
// (lower is earlier, 256 for a new object) and the user data where the script layer keeps its wrapper (not
// counted). The scene's `CQLXMarker` implements it for every palette object.
#pragma once

#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXSceneGraph;

inline constexpr uint32_t kQlxNewObjectPriority = 256;

class QLXMarker : public virtual QLXUnknown {
 public:
  virtual QLXRESULT SetSceneGraph(QLXSceneGraph* sceneGraph) = 0;
  // Copies the scene graph's current mark; kNotInitialised without a scene graph.
  virtual QLXRESULT Mark() = 0;
  virtual QLXRESULT Marked(bool* out) = 0;
  virtual uint32_t GetPriority() = 0;
  // Stores the priority, unless promoteOnly is set and it is not lower; a recursive set passes it on to what the
  // object refers to.
  virtual QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) = 0;
  virtual void* GetUserData() = 0;
  virtual QLXRESULT SetUserData(void* data) = 0;
};

}  // namespace ruvi
