// Gives the player time while a world loads: each progress notice of the load manager runs the player's idle
// service, which keeps the sound fed, so that a long load does not starve it.
#pragma once

#include <functional>

#include "3d/scene/schedule/task.h"

namespace ruvi {

class CQLXIdleTask final : public QLXTask {
 public:
  explicit CQLXIdleTask(std::function<void()> idle) : idle_(std::move(idle)) {}

  // kNotSupported for any record but the load manager's progress notice.
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown* userObject, uint64_t userValue, QLXScheduler* scheduler) override;
  // The registration may outlive whoever gave the player's time; from now on the task gives none.
  void forget() { idle_ = nullptr; }

 private:
  std::function<void()> idle_;
};

}  // namespace ruvi
