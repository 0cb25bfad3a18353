// The collision manager carries out the scheduler's system step, stepping the world's models to a time, and hears
// of the collisions found on the way: for each it runs the handlers registered for either model, then lets the
// collision resolve itself on the sides that may move.
#pragma once

#include <list>

#include "3d/scene/schedule/model_pair.h"
#include "3d/scene/schedule/registration.h"

namespace ruvi {

class CQLXScheduler;
class QLXScheduler;
class QLXModelGroup;

class QLXCollisionManager : public virtual QLXUnknown {
 public:
  virtual QLXRESULT UpdateWorldModelGroup(void* unused, Ref<QLXModelGroup>* out) = 0;
  virtual QLXRESULT AddListener(QLXUnknown* object) = 0;
  virtual QLXRESULT GetListenerCount(uint32_t* out) = 0;
  virtual QLXRESULT GetListeners(uint32_t count, Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT RegisterCollisionHandler(uint32_t limit, QLXTask* task, QLXUnknown* watchedModel,
                                             uint64_t userValue, uint32_t* id) = 0;
  virtual QLXRESULT RemoveListener(QLXUnknown* object) = 0;
  virtual QLXRESULT UnregisterCollisionHandler(uint32_t id) = 0;
  // Drops every handler that watches that model, as when the model stops taking part in collisions.
  virtual QLXRESULT UnregisterCollisionHandlersOf(QLXUnknown* watchedModel) = 0;
  // Takes over the caller's reference.
  virtual QLXRESULT SetCollisionContext(Ref<QLXUnknown> context) = 0;
  virtual QLXRESULT GetCollisionContext(QLXUnknown** out) = 0;
  virtual QLXRESULT HandleCollision(uint32_t time, QLXModelPair* collision) = 0;
};

class CQLXCollisionManager final : public QLXCollisionManager {
 public:
  explicit CQLXCollisionManager(CQLXScheduler* scheduler) : scheduler_(scheduler) {}
  ~CQLXCollisionManager() override;

  QLXRESULT UpdateWorldModelGroup(void* unused, Ref<QLXModelGroup>* out) override;
  QLXRESULT AddListener(QLXUnknown* object) override;
  QLXRESULT GetListenerCount(uint32_t* out) override;
  QLXRESULT GetListeners(uint32_t count, Ref<QLXUnknown>* out) override;
  QLXRESULT RegisterCollisionHandler(uint32_t limit, QLXTask* task, QLXUnknown* watchedModel, uint64_t userValue,
                                     uint32_t* id) override;
  QLXRESULT RemoveListener(QLXUnknown* object) override;
  QLXRESULT UnregisterCollisionHandler(uint32_t id) override;
  QLXRESULT UnregisterCollisionHandlersOf(QLXUnknown* watchedModel) override;
  QLXRESULT SetCollisionContext(Ref<QLXUnknown> context) override;
  QLXRESULT GetCollisionContext(QLXUnknown** out) override;
  QLXRESULT HandleCollision(uint32_t time, QLXModelPair* collision) override;

  // Steps the world to `time`; simulation time moves only when that succeeds.
  QLXRESULT SystemStep(uint32_t time);
  void Clear();
  void Detach() { scheduler_ = nullptr; }

 private:
  QLXRESULT runHandlers(QLXModelPair* collision, QLXUnknown* watched, QLXUnknown* object, bool unwatched);

  CQLXScheduler* scheduler_;
  RegistrationList handlers_;
  std::list<Ref<QLXUnknown>> listeners_;
  Ref<QLXUnknown> context_;
};

}  // namespace ruvi
