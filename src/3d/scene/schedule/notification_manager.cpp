/*
 * Runs registered tasks when a notification is submitted or a watched registration is executed.
 * SubmitNotification runs matching handlers at once, or, while the scheduler is rendering, puts
 * one copy per handler in deferred_, which DeliverDeferred later empties from the front.
 * DeliverExecution serves the handlers that watch a registration's id. Both kinds share handlers_
 * and are told apart by mask. The class also hands out notification ids and types and keeps a
 * small table of values, all of which Clear resets.
 */
#include "3d/scene/schedule/notification_manager.h"

#include <algorithm>
#include <cstring>

#include "3d/scene/schedule/scheduler.h"

namespace ruvi {
namespace {

void addRef(QLXUnknown* object) {
  if (object) object->AddRef();
}
void release(QLXUnknown* object) {
  if (object) object->Release();
}

// The smallest record of a kind: a size below it cannot be a record of that kind.
uint32_t headerSize(uint32_t kind) {
  return kind == taskkind::kNamedNotification ? sizeof(NamedNotificationRecord) : sizeof(NotificationRecord);
}

}  // namespace

std::unique_ptr<CQLXNotificationManager::HeldRecord> CQLXNotificationManager::HeldRecord::Copy(
    const NotificationRecord& record) {
  auto held = std::make_unique<HeldRecord>();
  // The size is rounded up to whole max_align_t units, so the copy is aligned for any ordinary
  // record. With 16-byte units, a 40-byte record takes (40 + 15) / 16 = 3 units, or 48 bytes.
  const size_t units = (record.size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  held->bytes_ = std::make_unique<std::max_align_t[]>(units);
  std::memcpy(held->bytes_.get(), &record, record.size);
  NotificationRecord* copy = held->record();
  // The memcpy copies pointers without counting them, so a reference is added for each one that
  // the destructor will release. The two lists of fields must stay the same. Other pointers in a
  // longer record are copied but not held.
  addRef(copy->source);
  if (copy->kind == taskkind::kNamedNotification) {
    auto* named = static_cast<NamedNotificationRecord*>(copy);
    addRef(named->name);
    addRef(named->second);
  }
  return held;
}

CQLXNotificationManager::HeldRecord::~HeldRecord() {
  // Without bytes no record was copied, so there is nothing to release.
  if (!bytes_) return;
  NotificationRecord* copy = record();
  release(copy->source);
  if (copy->kind == taskkind::kNamedNotification) {
    auto* named = static_cast<NamedNotificationRecord*>(copy);
    release(named->name);
    release(named->second);
  }
}

CQLXNotificationManager::~CQLXNotificationManager() { Clear(); }

QLXRESULT CQLXNotificationManager::RegisterHandler(uint32_t handlerKind, uint32_t watched, uint32_t limit,
                                                   QLXTask* task, QLXUnknown* userObject, uint64_t userValue,
                                                   uint32_t* id) {
  if (!scheduler_) return qlx::kNotInitialised;
  if (!task) return qlx::kNullPointer;
  if (handlerKind != handlerkind::kNotification && handlerKind != handlerkind::kExecution) return qlx::kBadServiceKind;
  TaskRegistration* handler = handlers_.Acquire();
  const QLXRESULT result =
      handler->Initialize(registrationkind::kNotification, task, userObject, userValue, scheduler_->NewId());
  if (qlxFailed(result)) return result;
  // The mask holds the handler's kind here, not a set of event bits. What watched means depends on
  // it: a notification type, or the id of another registration.
  handler->mask = handlerKind;
  handler->watched = watched;
  handler->limit = limit;
  if (const QLXRESULT appended = handlers_.Append(handler); qlxFailed(appended)) {
    handlers_.Retire(handler);
    return appended;
  }
  if (id) *id = handler->id;
  return qlx::kOk;
}

QLXRESULT CQLXNotificationManager::SubmitNotification(NotificationRecord* record) {
  if (!scheduler_) return qlx::kNotInitialised;
  QLXRESULT result = qlx::kOk;
  bool rendering = false;
  if (!record) {
    result = qlx::kNullPointer;
  } else if ((record->kind != taskkind::kNotification && record->kind != taskkind::kNamedNotification) ||
             record->size < headerSize(record->kind) || record->type == 0) {
    result = qlx::kFailed;
  }
  if (!qlxFailed(result) && record) {
    // The scheduler is held, and asked whether it is drawing, only once a handler is to hear of the record: most
    // records, such as a load's notices at every step, have none.
    Ref<QLXUnknown> keep;
    handlers_.Walk([&](TaskRegistration& handler) {
      if (handler.mask != handlerkind::kNotification || handler.watched != record->type) return;
      // A handler with a user object hears only of records from that source; one without hears of
      // every source.
      if (handler.userObject && handler.userObject.get() != record->source) return;
      if (!keep) {
        keep = scheduler_;
        scheduler_->GetRendering(&rendering);
      }
      if (rendering) {
        // The entry keeps the handler's id rather than its address, so a handler removed in the
        // meantime is noticed on delivery. Holding a record does not count towards the limit; only
        // running it does.
        deferred_.push_back({handler.id, HeldRecord::Copy(*record), scheduler_->clock().simulationTime,
                             handler.userObject, handler.userValue});
        result = qlx::kOk;
        return;
      }
      // With several handlers, the caller gets the result of the last one reached. A record that
      // no handler wants is a success.
      result = scheduler_->Execute(handler, record, handler.userObject.get(), handler.userValue);
      if (handler.limit && ++handler.executions >= handler.limit) handler.finished = true;
    });
  }
  handlers_.Sweep();
  return result;
}

QLXRESULT CQLXNotificationManager::DeliverDeferred(uint32_t from, uint32_t to) {
  if (!scheduler_) return qlx::kNotInitialised;
  bool rendering = false;
  if (const QLXRESULT result = scheduler_->GetRendering(&rendering); qlxFailed(result)) return result;
  // While drawing goes on, the records stay queued for a later call, and this is not an error.
  if (rendering) return qlx::kOk;
  const Ref<QLXUnknown> keep(scheduler_);
  // A record held while a stopped scene was drawn carries a stamp from before the range; it is late, not early, so
  // it goes now rather than holding back the records behind it.
  (void)from;
  // Delivery stops at the first record stamped after the range. With stamps 10, 20, 30 and to =
  // 20, the first two go and 30 stays.
  while (!deferred_.empty() && deferred_.front().stamp <= to) {
    // The entry leaves the queue before its task runs, because the task may submit, unregister or
    // clear and so change deferred_. The local entry keeps the record and the user object alive
    // meanwhile.
    Deferred entry = std::move(deferred_.front());
    deferred_.pop_front();
    // The handler may have gone since; its held records go with it.
    TaskRegistration* handler = handlers_.Find(entry.handlerId);
    if (!handler) continue;
    const QLXRESULT result =
        scheduler_->Execute(*handler, entry.copy->record(), entry.userObject.get(), entry.userValue);
    // A failed run does not use up the limit here, unlike in SubmitNotification and
    // DeliverExecution.
    if (!qlxFailed(result) && handler->limit && ++handler->executions >= handler->limit) handler->finished = true;
  }
  handlers_.Sweep();
  return qlx::kOk;
}

QLXRESULT CQLXNotificationManager::DeliverExecution(uint32_t id) {
  if (id == 0) return qlx::kBadArgument;
  if (!scheduler_) return qlx::kNotInitialised;
  // Handlers that watch each other would hear of each other's runs without end.
  if (executionDepth_ >= kMaxExecutionDepth) return qlx::kOk;
  const Ref<QLXUnknown> keep(scheduler_);
  ++executionDepth_;
  handlers_.Walk([&](TaskRegistration& handler) {
    if (handler.mask != handlerkind::kExecution || handler.watched != id) return;
    // Each handler gets a fresh record, so changes a task makes to it do not reach the next
    // handler.
    ExecutionRecord record;
    record.kind = taskkind::kExecution;
    record.type = id;
    record.size = sizeof(record);
    scheduler_->Execute(handler, &record, handler.userObject.get(), handler.userValue);
    if (handler.limit && ++handler.executions >= handler.limit) handler.finished = true;
  });
  --executionDepth_;
  handlers_.Sweep();
  return qlx::kOk;
}

QLXRESULT CQLXNotificationManager::UnregisterHandler(uint32_t id) {
  const QLXRESULT result = handlers_.Remove(id);
  // Held records for the id are dropped even when the list did not know the handler.
  std::erase_if(deferred_, [id](const Deferred& entry) { return entry.handlerId == id; });
  return result;
}

QLXRESULT CQLXNotificationManager::NewNotificationId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  // Ids run from 1 to 0x7FFFFFFF and then run out, so they never meet the types, which start above
  // 0x80000000.
  if (nextId_ >= 0x80000000u) return qlx::kFailed;
  *out = nextId_++;
  return qlx::kOk;
}

QLXRESULT CQLXNotificationManager::NewNotificationType(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  // Types are given out up to 0xFFFFFFFF. The next increment wraps nextType_ to 0, which marks
  // them as used up; SubmitNotification refuses 0 as a type.
  if (nextType_ == 0) return qlx::kFailed;
  *out = nextType_++;
  return qlx::kOk;
}

QLXRESULT CQLXNotificationManager::SetValue(uint32_t key, uint32_t value) {
  // A key can be set only once; a second value for it is refused, and the first stays until Clear.
  if (std::any_of(values_.begin(), values_.end(), [key](const Value& entry) { return entry.key == key; }))
    return qlx::kWrongState;
  values_.push_front({key, value});
  return qlx::kOk;
}

QLXRESULT CQLXNotificationManager::GetValue(uint32_t key, uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  for (const auto& entry : values_) {
    if (entry.key == key) {
      *out = entry.value;
      return qlx::kOk;
    }
  }
  // For an unknown key, out is left unwritten.
  return qlx::kNoSuchService;
}

void CQLXNotificationManager::Clear() {
  values_.clear();
  // Numbering starts over, so ids and types given out before a Clear can be given out again.
  nextId_ = 1;
  nextType_ = notificationtype::kFirstFree;
  handlers_.Clear();
  deferred_.clear();
}

}  // namespace ruvi
