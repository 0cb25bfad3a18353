// The marker state that every scene object shares.
#pragma once

#include <cstdint>

#include "3d/base/marker.h"

namespace ruvi {

// The marker state that scene objects share; a scene object class derives from its interface and from this.
class CQLXMarker : virtual public QLXMarker {
 public:
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  QLXRESULT Mark() override;
  QLXRESULT Marked(bool* out) override;
  uint32_t GetPriority() override { return priority_; }
  QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  void* GetUserData() override { return userData_; }
  QLXRESULT SetUserData(void* data) override {
    userData_ = data;
    return qlx::kOk;
  }

  QLXSceneGraph* sceneGraph() const { return sceneGraph_; }
  // Whether the object carries its scene graph's current mark already, so that what it marks is marked too.
  bool markedNow() const;

 protected:
  CQLXMarker() = default;
  ~CQLXMarker() override { sceneGraph_ = nullptr; }

  // The promote-only rule every marker follows.
  static bool takesPriority(uint32_t current, uint32_t priority, bool promoteOnly) {
    return !promoteOnly || priority < current;
  }

 private:
  QLXSceneGraph* sceneGraph_ = nullptr;
  uint32_t mark_ = 0;
  uint32_t priority_ = kQlxNewObjectPriority;
  void* userData_ = nullptr;
};

}  // namespace ruvi
