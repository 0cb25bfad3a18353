// Keeps a load's state, bytes expected and bytes received from the load status notices of a world's scheduler, and
// tells its listener of every change of state. A nested load saves the status and restores it when it ends; the
// listener hears nothing of it.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/scene/schedule/task.h"

namespace ruvi {

class QLXLoadStateListener : public virtual QLXUnknown {
 public:
  virtual void OnLoadState(int32_t state) = 0;
};

class CQLXStatusTask final : public QLXTask {
 public:
  // 0x80007007 for a notice that is no load status or has an unknown code.
  QLXRESULT Execute(QLXTaskData* data, QLXUnknown* userObject, uint64_t userValue, QLXScheduler* scheduler) override;

  uint32_t GetUserData() const { return status_.userData; }
  void SetUserData(uint32_t data) { status_.userData = data; }
  QLXRESULT GetExpected(uint32_t* out) const;
  QLXRESULT GetReceived(uint32_t* out) const;
  QLXRESULT GetLoadState(int32_t* out) const;
  void SetLoadState(int32_t state) { status_.loadState = state; }
  // A load that read its file whole at once has received all that it expected.
  void SetWhole(uint32_t bytes) { status_.expected = status_.received = bytes; }
  void Reset();
  // Once; 0x80000007 when one is set already.
  QLXRESULT SetListener(QLXLoadStateListener* listener);

 private:
  struct Status {
    uint32_t userData = 0;
    uint32_t expected = 0;
    uint32_t received = 0;
    int32_t loadState = 0;
  };
  Status status_;
  std::vector<Status> saved_;  // newest last
  Ref<QLXLoadStateListener> listener_;
};

}  // namespace ruvi
