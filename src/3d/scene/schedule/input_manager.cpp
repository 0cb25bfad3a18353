/*
 * Takes mouse and key records from outside and runs the tasks registered for them. Registration
 * checks the mask and filters, then add fills in a handler and puts it in one of three lists:
 * plain mouse, picking or keys. Submitting checks the record, has deliver walk the right list, and
 * sweeps that list only after the walk. A mouse record goes to the plain handlers first and may
 * then be picked through its view for the picking handlers. Once Detach has cleared the scheduler,
 * registering and submitting are refused.
 */
#include "3d/scene/schedule/input_manager.h"

#include <bit>

#include "3d/scene/schedule/scheduler.h"

namespace ruvi {
namespace {

bool oneMouseEvent(uint32_t events) {
  using namespace mouse;
  // A submitted record must carry exactly one event bit: none or two are refused, and so is
  // kPicked, which is only added here after a successful pick.
  return std::popcount(events) == 1 && (events & (kAllowed & ~kPicked)) == events;
}

}  // namespace

QLXRESULT CQLXInputManager::add(RegistrationList& list, uint32_t mask, QLXUnknown* view, QLXUnknown* node,
                                uint32_t limit, QLXTask* task, QLXUnknown* userObject, uint64_t userValue,
                                uint32_t* id) {
  if (!scheduler_) return qlx::kNotInitialised;
  TaskRegistration* handler = list.Acquire();
  const QLXRESULT result =
      handler->Initialize(registrationkind::kInput, task, userObject, userValue, scheduler_->NewId());
  if (qlxFailed(result)) return result;
  handler->mask = mask;
  handler->firstFilter = view;
  handler->secondFilter = node;
  handler->limit = limit;
  // The mask, filters and limit are in place before the handler joins the list, where deliver can
  // reach it. The caller's id is written only once that has worked.
  if (const QLXRESULT appended = list.Append(handler); qlxFailed(appended)) {
    list.Retire(handler);
    return appended;
  }
  if (id) *id = handler->id;
  return qlx::kOk;
}

QLXRESULT CQLXInputManager::RegisterMouseHandler(uint32_t mask, QLXUnknown* view, QLXUnknown* node, uint32_t limit,
                                                 QLXTask* task, QLXUnknown* userObject, uint64_t userValue,
                                                 uint32_t* id) {
  using namespace mouse;
  if (mask == 0 || (mask & ~kAllowed)) return qlx::kBadServiceKind;
  if (!task) return qlx::kNullPointer;
  const bool picking = mask & kPicked;
  // Picking needs a view to pick through, and a node filter means nothing without picking.
  if (picking && !view) return qlx::kNoPickView;
  if (!picking && node) return qlx::kPickFilterRefused;
  // Moves are never picked, so a picking mask must name some event besides kMove; kPicked alone or
  // with only kMove is refused.
  if (picking && (mask & ~(kMove | kPicked)) == 0) return qlx::kBadServiceKind;
  return add(picking ? picks_ : mouse_, mask, view, node, limit, task, userObject, userValue, id);
}

void CQLXInputManager::deliver(RegistrationList& list, QLXTaskData* record, uint32_t events, QLXUnknown* view,
                               QLXUnknown* node, bool picks) {
  list.Walk([&](TaskRegistration& handler) {
    if (!(handler.mask & events)) return;
    if (picks) {
      // A picking handler always has a view, which must be the record's own, while its node may be
      // null to accept any node. Plain handlers may leave the view null to hear from every view;
      // key handlers always do.
      if (handler.firstFilter.get() != view) return;
      if (handler.secondFilter && handler.secondFilter.get() != node) return;
    } else if (handler.firstFilter && handler.firstFilter.get() != view) {
      return;
    }
    scheduler_->Execute(handler, record, handler.userObject.get(), handler.userValue);
    // A limit of 0 means no limit. With a limit of 3, the third run brings executions to 3 and
    // marks the handler finished. Runs count whether or not the task succeeded.
    if (handler.limit && ++handler.executions >= handler.limit) handler.finished = true;
  });
}

QLXRESULT CQLXInputManager::SubmitMouseEvent(MouseEventRecord* record) {
  if (!scheduler_) return qlx::kNotInitialised;
  QLXRESULT result = qlx::kOk;
  if (!record) {
    result = qlx::kNullPointer;
  } else if (record->kind != taskkind::kMouse) {
    result = qlx::kFailed;
  } else if (record->picked) {
    result = qlx::kPickFilterRefused;
  } else if (!oneMouseEvent(record->events)) {
    result = qlx::kBadServiceKind;
  }
  if (!qlxFailed(result)) {
    const Ref<QLXUnknown> keep(scheduler_);
    // Handlers get a copy, so adding the picked node and bit below leaves the caller's record as
    // it was.
    MouseEventRecord copy = *record;
    copy.picked = nullptr;
    QLXUnknown* view = record->view;
    deliver(mouse_, &copy, copy.events, view, nullptr, false);
    if (!picks_.empty() && record->events != mouse::kMove && view) {
      const auto picker = qlxQuery<QLXPointPicker>(view);
      Ref<QLXUnknown> node;
      // The node reference lives until the picking handlers have run, because copy.picked is only
      // a plain pointer to it. A view that cannot pick, or has no node at that point, ends the
      // matter without an error.
      if (picker && !qlxFailed(picker->PickNodeAt(float(record->x), float(record->y), &node)) && node) {
        copy.events |= mouse::kPicked;
        copy.picked = node.get();
        deliver(picks_, &copy, copy.events, view, node.get(), true);
      }
    }
  }
  mouse_.Sweep();
  picks_.Sweep();
  return result;
}

QLXRESULT CQLXInputManager::UnregisterMouseHandler(uint32_t id) {
  // The caller need not know which list holds the handler: the picking list is tried when the
  // mouse list does not have the id, and its answer is the final one.
  if (!qlxFailed(mouse_.Remove(id))) return qlx::kOk;
  return picks_.Remove(id);
}

QLXRESULT CQLXInputManager::RegisterKeyHandler(uint32_t mask, uint32_t limit, QLXTask* task, QLXUnknown* userObject,
                                               uint64_t userValue, uint32_t* id) {
  if (!task) return qlx::kNullPointer;
  if (mask < key::kDown || mask > (key::kDown | key::kUp)) return qlx::kBadServiceKind;
  return add(keys_, mask, nullptr, nullptr, limit, task, userObject, userValue, id);
}

QLXRESULT CQLXInputManager::SubmitKeyEvent(KeyEventRecord* record) {
  if (!scheduler_) return qlx::kNotInitialised;
  if (!record) return qlx::kNullPointer;
  if (record->kind != taskkind::kKey || (record->events != key::kDown && record->events != key::kUp))
    return qlx::kFailed;
  const Ref<QLXUnknown> keep(scheduler_);
  deliver(keys_, record, record->events, nullptr, nullptr, false);
  keys_.Sweep();
  return qlx::kOk;
}

QLXRESULT CQLXInputManager::UnregisterKeyHandler(uint32_t id) { return keys_.Remove(id); }

void CQLXInputManager::Clear() {
  mouse_.Clear();
  picks_.Clear();
  keys_.Clear();
}

}  // namespace ruvi
