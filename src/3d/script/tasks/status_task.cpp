/*
 * Folds the load status notices that a scheduler delivers into one current status, which the
 * getters read. Execute checks the record, then its code picks what to change. Nested loads stack
 * the status: a save pushes it and starts from zeros, a restore pops it, and while the stack holds
 * anything the listener is not called.
 */
#include "3d/script/tasks/status_task.h"

#include "3d/script/tasks/load_stream_task.h"
#include "3d/worldfile/manager/load_manager.h"

namespace ruvi {

QLXRESULT CQLXStatusTask::Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler*) {
  if (!data) return qlx::kNullPointer;
  const auto* notice = data->kind == taskkind::kNotification ? static_cast<NotificationRecord*>(data) : nullptr;
  // The fields are read through a downcast, so the notice must be large enough to hold them.
  if (!notice || notice->type != kQlxLoadStatusNotice || notice->size < sizeof(LoadStatusRecord)) {
    return qlx::kBadServiceKind;
  }
  const auto& record = *static_cast<const LoadStatusRecord*>(notice);
  switch (record.code) {
    case loadstatus::kState:
      status_.loadState = static_cast<int32_t>(record.valueA);
      // The states of a nested load are its own: the listener hears of the outer load's alone.
      if (listener_ && saved_.empty()) listener_->OnLoadState(status_.loadState);
      break;
    case loadstatus::kReceived: status_.received = record.valueB; break;
    case loadstatus::kExpected: status_.expected = record.valueB; break;
    case loadstatus::kSave:
      // The whole status goes on the stack, userData included, which then starts from 0 as well.
      saved_.push_back(status_);
      status_ = {};
      break;
    case loadstatus::kRestore:
      // A restore without a save changes nothing and still succeeds.
      if (!saved_.empty()) {
        status_ = saved_.back();
        saved_.pop_back();
      }
      break;
    default: return qlx::kBadServiceKind;
  }
  return qlx::kOk;
}

QLXRESULT CQLXStatusTask::GetExpected(uint32_t* out) const {
  if (!out) return qlx::kNullPointer;
  *out = status_.expected;
  return qlx::kOk;
}

QLXRESULT CQLXStatusTask::GetReceived(uint32_t* out) const {
  if (!out) return qlx::kNullPointer;
  *out = status_.received;
  return qlx::kOk;
}

QLXRESULT CQLXStatusTask::GetLoadState(int32_t* out) const {
  if (!out) return qlx::kNullPointer;
  *out = status_.loadState;
  return qlx::kOk;
}

// Statuses saved for outer loads and userData stay as they are.
void CQLXStatusTask::Reset() {
  status_.expected = status_.received = 0;
  status_.loadState = 0;
}

QLXRESULT CQLXStatusTask::SetListener(QLXLoadStateListener* listener) {
  if (listener_) return qlx::kWrongState;
  if (!listener) return qlx::kNullPointer;
  listener_ = Ref<QLXLoadStateListener>(listener);
  return qlx::kOk;
}

}  // namespace ruvi
