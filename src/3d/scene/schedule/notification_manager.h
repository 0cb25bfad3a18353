// Notifications: producers submit records of a type, and every handler registered for that type (and, when it names
// one, for that source) has its task run with the record. A second kind of handler runs whenever the registration
// it watches is executed. While the scene is being drawn, records are held, copied, and delivered by the next step.
#pragma once

#include <deque>
#include <list>
#include <memory>

#include "3d/scene/schedule/registration.h"

namespace ruvi {

class CQLXScheduler;

namespace handlerkind {
inline constexpr uint32_t kNotification = 1;
inline constexpr uint32_t kExecution = 2;
}  // namespace handlerkind

namespace notificationtype {
inline constexpr uint32_t kAnimationStarted = 0x80000001;
inline constexpr uint32_t kAnimationEnded = 0x80000002;
inline constexpr uint32_t kLoadStatus = 0x80000003;
inline constexpr uint32_t kLoadProgress = 0x80000009;
inline constexpr uint32_t kFirstFree = 0x8000000A;
}  // namespace notificationtype

class QLXNotificationManager : public virtual QLXUnknown {
 public:
  virtual QLXRESULT EndStep(bool* out) = 0;
  virtual QLXRESULT RegisterHandler(uint32_t handlerKind, uint32_t watched, uint32_t limit, QLXTask* task,
                                    QLXUnknown* userObject, uint64_t userValue, uint32_t* id) = 0;
  virtual QLXRESULT SubmitNotification(NotificationRecord* record) = 0;
  virtual QLXRESULT UnregisterHandler(uint32_t id) = 0;
  virtual QLXRESULT NewNotificationId(uint32_t* out) = 0;
  virtual QLXRESULT NewNotificationType(uint32_t* out) = 0;
  virtual QLXRESULT SetValue(uint32_t key, uint32_t value) = 0;
  virtual QLXRESULT GetValue(uint32_t key, uint32_t* out) = 0;
};

class CQLXNotificationManager final : public QLXNotificationManager {
 public:
  explicit CQLXNotificationManager(CQLXScheduler* scheduler) : scheduler_(scheduler) {}
  ~CQLXNotificationManager() override;

  QLXRESULT EndStep(bool*) override { return qlx::kOk; }
  QLXRESULT RegisterHandler(uint32_t handlerKind, uint32_t watched, uint32_t limit, QLXTask* task,
                            QLXUnknown* userObject, uint64_t userValue, uint32_t* id) override;
  QLXRESULT SubmitNotification(NotificationRecord* record) override;
  QLXRESULT UnregisterHandler(uint32_t id) override;
  QLXRESULT NewNotificationId(uint32_t* out) override;
  QLXRESULT NewNotificationType(uint32_t* out) override;
  QLXRESULT SetValue(uint32_t key, uint32_t value) override;
  QLXRESULT GetValue(uint32_t key, uint32_t* out) override;

  // Runs the handlers that watch the registration `id`.
  QLXRESULT DeliverExecution(uint32_t id);
  // Delivers the held records stamped within [from, to], oldest first, up to the first outside.
  QLXRESULT DeliverDeferred(uint32_t from, uint32_t to);
  void Clear();
  void Detach() { scheduler_ = nullptr; }

 private:
  // A held copy of a record, made by its size, holding what the record points at.
  class HeldRecord {
   public:
    static std::unique_ptr<HeldRecord> Copy(const NotificationRecord& record);
    ~HeldRecord();
    NotificationRecord* record() { return reinterpret_cast<NotificationRecord*>(bytes_.get()); }

   private:
    std::unique_ptr<std::max_align_t[]> bytes_;
  };
  struct Deferred {
    uint32_t handlerId;
    std::unique_ptr<HeldRecord> copy;
    uint32_t stamp;
    Ref<QLXUnknown> userObject;
    uint64_t userValue;
  };
  struct Value {
    uint32_t key;
    uint32_t value;
  };

  static constexpr int kMaxExecutionDepth = 16;

  CQLXScheduler* scheduler_;
  RegistrationList handlers_;
  int executionDepth_ = 0;
  std::deque<Deferred> deferred_;
  uint32_t nextId_ = 1;
  uint32_t nextType_ = notificationtype::kFirstFree;
  std::list<Value> values_;
};

}  // namespace ruvi
