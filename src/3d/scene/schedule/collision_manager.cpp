/*
 * Steps the world's models on to a time and settles the collisions reported for them. SystemStep
 * finds the world's model group through the scheduler and steps it, passing itself along;
 * HandleCollision takes one colliding pair, runs the matching entries of handlers_ through
 * runHandlers, then has the pair resolve the sides that are not fixed. Both need the scheduler and
 * answer kNotInitialised once Detach has cleared it. Listeners and the collision context are
 * stored for callers and dropped, with the handlers, by Clear.
 */
#include "3d/scene/schedule/collision_manager.h"

#include <algorithm>
#include <vector>

#include "3d/scene/nodes/model_group.h"
#include "3d/scene/schedule/scheduler.h"
#include "3d/scene/schedule/world_root.h"

namespace ruvi {

CQLXCollisionManager::~CQLXCollisionManager() { Clear(); }

QLXRESULT CQLXCollisionManager::SystemStep(uint32_t time) {
  if (!scheduler_) return qlx::kNotInitialised;
  // scheduler_ is a plain pointer, so this reference keeps the scheduler alive until its clock has
  // been set, even if code run by the step lets go of it.
  const Ref<QLXUnknown> keep(scheduler_);
  Ref<QLXModelGroup> group;
  QLXRESULT result = worldRootModelGroup(scheduler_->coreServices(), &group);
  // A world with nothing to step counts as success, so the clock still moves on to the new time.
  if (result == qlx::kNothingToStep) {
    result = qlx::kOk;
  } else if (!qlxFailed(result)) {
    // A lookup that succeeds without giving a group becomes an error here, so Step is never called
    // on null.
    result = group ? group->Step({scheduler_, this, time}) : qlx::kNullPointer;
  }
  if (!qlxFailed(result)) scheduler_->clock().SetSimulationTime(time);
  return result;
}

QLXRESULT CQLXCollisionManager::UpdateWorldModelGroup(void*, Ref<QLXModelGroup>* out) {
  if (!out) return qlx::kNullPointer;
  if (!scheduler_) return qlx::kNotInitialised;
  Ref<QLXModelGroup> group;
  return worldRootModelGroup(scheduler_->coreServices(), &group);
}

QLXRESULT CQLXCollisionManager::AddListener(QLXUnknown* object) {
  if (!object) return qlx::kNullPointer;
  // Listeners are told apart by address, and the same object is refused a second time.
  if (std::find(listeners_.begin(), listeners_.end(), object) != listeners_.end()) return qlx::kAlreadyRegistered;
  listeners_.emplace_front(object);
  return qlx::kOk;
}

QLXRESULT CQLXCollisionManager::GetListenerCount(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = static_cast<uint32_t>(listeners_.size());
  return qlx::kOk;
}

QLXRESULT CQLXCollisionManager::GetListeners(uint32_t count, Ref<QLXUnknown>* out) {
  if (!out) return qlx::kNullPointer;
  // The count must match exactly, and out must have room for that many references. They come
  // newest first, as AddListener puts each at the front: after adding A and then B, the array
  // holds B, A.
  if (count != listeners_.size()) return qlx::kOutOfRange;
  std::copy(listeners_.begin(), listeners_.end(), out);
  return qlx::kOk;
}

QLXRESULT CQLXCollisionManager::RemoveListener(QLXUnknown* object) {
  if (!object) return qlx::kNullPointer;
  return std::erase(listeners_, object) ? qlx::kOk : qlx::kAlreadyRegistered;
}

QLXRESULT CQLXCollisionManager::RegisterCollisionHandler(uint32_t limit, QLXTask* task, QLXUnknown* watchedModel,
                                                         uint64_t userValue, uint32_t* id) {
  if (!scheduler_) return qlx::kNotInitialised;
  if (!task) return qlx::kNullPointer;
  TaskRegistration* handler = handlers_.Acquire();
  const QLXRESULT result =
      handler->Initialize(registrationkind::kCollision, task, watchedModel, userValue, scheduler_->NewId());
  if (qlxFailed(result)) return result;
  handler->limit = limit;  // kept, never applied
  // The handler is filled in before it joins the list. If the list refuses it, it goes back
  // through Retire and the caller's id is left unwritten.
  if (const QLXRESULT appended = handlers_.Append(handler); qlxFailed(appended)) {
    handlers_.Retire(handler);
    return appended;
  }
  if (id) *id = handler->id;
  return qlx::kOk;
}

QLXRESULT CQLXCollisionManager::UnregisterCollisionHandler(uint32_t id) { return handlers_.Remove(id); }

QLXRESULT CQLXCollisionManager::UnregisterCollisionHandlersOf(QLXUnknown* watchedModel) {
  if (!watchedModel) return qlx::kNullPointer;
  // The ids are gathered first and removed afterwards, so that the list is not changed while it is
  // being walked. Finding no handler for the model is still a success.
  std::vector<uint32_t> ids;
  handlers_.Walk([&](TaskRegistration& handler) {
    if (handler.userObject.get() == watchedModel) ids.push_back(handler.id);
  });
  for (uint32_t id : ids) handlers_.Remove(id);
  return qlx::kOk;
}

QLXRESULT CQLXCollisionManager::SetCollisionContext(Ref<QLXUnknown> context) {
  context_ = std::move(context);
  return qlx::kOk;
}

QLXRESULT CQLXCollisionManager::GetCollisionContext(QLXUnknown** out) {
  if (!out) return qlx::kNullPointer;
  *out = context_.get();
  return qlx::kOk;
}

// Runs the handlers watching `watched` (or, with `unwatched`, those watching no model) with `object`.
QLXRESULT CQLXCollisionManager::runHandlers(QLXModelPair* collision, QLXUnknown* watched, QLXUnknown* object,
                                            bool unwatched) {
  QLXRESULT result = qlx::kOk;
  handlers_.Walk([&](TaskRegistration& handler) {
    // The first failure makes the rest of the walk do nothing, and that failure is what the caller
    // gets.
    if (qlxFailed(result)) return;
    // For collision handlers userObject is the watched model, since RegisterCollisionHandler
    // passes it to Initialize in that place.
    if (unwatched ? bool(handler.userObject) : handler.userObject.get() != watched) return;
    CollisionRecord record;
    record.kind = taskkind::kCollision;
    record.collision = collision;
    bool unread = false;
    result = scheduler_->Execute(handler, &record, object, reinterpret_cast<uintptr_t>(&unread));
  });
  return result;
}

QLXRESULT CQLXCollisionManager::HandleCollision(uint32_t time, QLXModelPair* collision) {
  if (!scheduler_) return qlx::kNotInitialised;
  const Ref<QLXUnknown> keep(scheduler_);
  // The clock is set before the pair is looked at, so a call with a null pair still moves
  // simulation time and then succeeds.
  scheduler_->clock().SetSimulationTime(time);
  if (!collision) return qlx::kOk;
  // Handlers may let go of the pair, which is still needed afterwards to resolve the collision.
  const Ref<QLXModelPair> pair(collision);

  Ref<QLXUnknown> models[2];
  QLXRESULT result = collision->GetModel(0, &models[0]);
  if (!qlxFailed(result)) result = collision->GetModel(1, &models[1]);
  // A handler may take either model out of the world, or delete it: the pair is heard of no more.
  const auto bothInWorld = [&] {
    return !hasLeftWorld(scheduler_->coreServices(), models[0].get()) &&
           !hasLeftWorld(scheduler_->coreServices(), models[1].get());
  };
  if (!qlxFailed(result) && !bothInWorld()) return qlx::kOk;
  bool fixed[2] = {false, false};
  if (!qlxFailed(result)) {
    result = runHandlers(collision, models[0].get(), models[0].get(), false);
    // Each round of handlers can change the world, so both models are checked again before the
    // next one.
    if (!qlxFailed(result) && bothInWorld()) {
      // The second model's handlers see their own model at index 0. The swap must be undone before
      // the sides are read below, because models, fixed and the side flags all go by the unswapped
      // order.
      collision->PresentSwapped(true);
      result = runHandlers(collision, models[1].get(), models[1].get(), false);
      collision->PresentSwapped(false);
    }
    // Handlers that watch no model run once for the pair, after those of both models, and are
    // given the first model.
    if (!qlxFailed(result) && bothInWorld()) result = runHandlers(collision, nullptr, models[0].get(), true);
    handlers_.Sweep();
    if (!qlxFailed(result) && !bothInWorld()) return qlx::kOk;
    if (!qlxFailed(result)) {
      for (int side = 0; side < 2 && !qlxFailed(result); ++side) {
        const auto source = qlxQuery<QLXCollisionCompanionSource>(models[side]);
        Ref<QLXCollisionCompanion> companion;
        if (source) source->GetCollisionCompanion(&companion);
        if (!companion) {
          // A model that gives no companion makes the whole collision fail, so neither side is
          // resolved.
          result = qlx::kNotInitialised;
        } else {
          companion->IsFixed(&fixed[side]);
        }
      }
    }
  }
  bool resolve[2] = {false, false};
  for (uint32_t side = 0; side < 2; ++side) {
    collision->GetSideFlag(side, &resolve[side]);
    // A fixed side loses its flag in the pair as well as here. With flags {true, true} and fixed
    // {true, false}, side 0 is cleared and only ResolveSide(1) is called.
    if (fixed[side] && resolve[side]) {
      resolve[side] = false;
      collision->SetSideFlag(side, false);
    }
  }
  if (qlxFailed(result)) return result;
  if (resolve[0] && resolve[1]) return collision->ResolveBoth();
  if (resolve[0]) return collision->ResolveSide(0);
  if (resolve[1]) return collision->ResolveSide(1);
  return result;
}

void CQLXCollisionManager::Clear() {
  handlers_.Clear();
  listeners_.clear();
  context_.reset();
}

}  // namespace ruvi
