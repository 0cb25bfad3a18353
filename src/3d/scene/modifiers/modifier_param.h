// A model carries one chain of parameter objects for the modifier chain of its resource. A modifier that takes a
// parameter takes the head of the chain it is given when the head is of its kind and hands the rest on; otherwise it
// hands the chain on unchanged, so that parameters are matched to modifiers by position.
#pragma once

#include <cstdint>

#include "3d/scene/palette/marker.h"

namespace ruvi {

class QLXModifierParam : virtual public QLXMarker {
 public:
  virtual QLXRESULT Append(QLXModifierParam* param) = 0;
  virtual Ref<QLXModifierParam> GetNext() = 0;
  virtual void SetNext(QLXModifierParam* param) = 0;
  virtual QLXUnknown* GetOwner() = 0;
  virtual QLXRESULT SetOwner(QLXUnknown* owner) = 0;
  // A plain pointer for the consuming modifier's own state; cleared when the model leaves its world.
  virtual void* GetUserPointer() = 0;
  virtual QLXRESULT SetUserPointer(void* pointer) = 0;
  // The symbol of the parameter's script kind, which the file loaders set.
  virtual uint32_t GetKind() = 0;
  virtual QLXRESULT SetKind(uint32_t kind) = 0;
};

class CQLXModifierParam : public CQLXMarker, virtual public QLXModifierParam {
 public:
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  QLXRESULT Append(QLXModifierParam* param) override;
  Ref<QLXModifierParam> GetNext() override { return next_; }
  void SetNext(QLXModifierParam* param) override { next_ = param; }
  QLXUnknown* GetOwner() override { return owner_.get(); }
  QLXRESULT SetOwner(QLXUnknown* owner) override;
  void* GetUserPointer() override { return userPointer_; }
  QLXRESULT SetUserPointer(void* pointer) override;
  uint32_t GetKind() override { return kind_; }
  QLXRESULT SetKind(uint32_t kind) override;

 private:
  Ref<QLXModifierParam> next_;
  Ref<QLXUnknown> owner_;
  void* userPointer_ = nullptr;
  uint32_t kind_ = 0;
};

}  // namespace ruvi
