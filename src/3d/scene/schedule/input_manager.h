// The input manager runs the handlers of mouse and key events that come into the engine from outside: mouse
// handlers, optionally only for one view; pick handlers, for what a view shows under the mouse (optionally only one
// node), found by picking through the view; and key handlers.
#pragma once

#include "3d/scene/schedule/registration.h"

namespace ruvi {

class CQLXScheduler;

// What a view answers for the node it shows nearest at a view point.
class QLXPointPicker : public virtual QLXUnknown {
 public:
  virtual QLXRESULT PickNodeAt(float x, float y, Ref<QLXUnknown>* out) = 0;
};

class QLXInputManager : public virtual QLXUnknown {
 public:
  virtual QLXRESULT EndStep(bool* out) = 0;
  virtual QLXRESULT RegisterMouseHandler(uint32_t mask, QLXUnknown* view, QLXUnknown* node, uint32_t limit,
                                         QLXTask* task, QLXUnknown* userObject, uint64_t userValue, uint32_t* id) = 0;
  virtual QLXRESULT SubmitMouseEvent(MouseEventRecord* record) = 0;
  virtual QLXRESULT UnregisterMouseHandler(uint32_t id) = 0;
  virtual QLXRESULT RegisterKeyHandler(uint32_t mask, uint32_t limit, QLXTask* task, QLXUnknown* userObject,
                                       uint64_t userValue, uint32_t* id) = 0;
  virtual QLXRESULT SubmitKeyEvent(KeyEventRecord* record) = 0;
  virtual QLXRESULT UnregisterKeyHandler(uint32_t id) = 0;
};

class CQLXInputManager final : public QLXInputManager {
 public:
  explicit CQLXInputManager(CQLXScheduler* scheduler) : scheduler_(scheduler) {}

  QLXRESULT EndStep(bool*) override { return qlx::kOk; }
  QLXRESULT RegisterMouseHandler(uint32_t mask, QLXUnknown* view, QLXUnknown* node, uint32_t limit, QLXTask* task,
                                 QLXUnknown* userObject, uint64_t userValue, uint32_t* id) override;
  QLXRESULT SubmitMouseEvent(MouseEventRecord* record) override;
  QLXRESULT UnregisterMouseHandler(uint32_t id) override;
  QLXRESULT RegisterKeyHandler(uint32_t mask, uint32_t limit, QLXTask* task, QLXUnknown* userObject, uint64_t userValue,
                               uint32_t* id) override;
  QLXRESULT SubmitKeyEvent(KeyEventRecord* record) override;
  QLXRESULT UnregisterKeyHandler(uint32_t id) override;

  void Clear();
  void Detach() { scheduler_ = nullptr; }

 private:
  QLXRESULT add(RegistrationList& list, uint32_t mask, QLXUnknown* view, QLXUnknown* node, uint32_t limit,
                QLXTask* task, QLXUnknown* userObject, uint64_t userValue, uint32_t* id);
  void deliver(RegistrationList& list, QLXTaskData* record, uint32_t events, QLXUnknown* view, QLXUnknown* node,
               bool picks);

  CQLXScheduler* scheduler_;
  RegistrationList mouse_;
  RegistrationList picks_;
  RegistrationList keys_;
};

}  // namespace ruvi
