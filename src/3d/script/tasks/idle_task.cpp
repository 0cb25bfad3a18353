/*
 * Passes load progress notices on to the stored callback and refuses other records; with the
 * callback emptied, such a notice still answers success.
 */
#include "3d/script/tasks/idle_task.h"

#include "3d/scene/schedule/notification_manager.h"

namespace ruvi {

QLXRESULT CQLXIdleTask::Execute(QLXTaskData* data, QLXUnknown*, uint64_t, QLXScheduler*) {
  if (!data) return qlx::kNullPointer;
  const auto* notice = data->kind == taskkind::kNotification ? static_cast<NotificationRecord*>(data) : nullptr;
  if (!notice || notice->type != notificationtype::kLoadProgress) return qlx::kNotSupported;
  if (idle_) idle_();
  return qlx::kOk;
}

}  // namespace ruvi
