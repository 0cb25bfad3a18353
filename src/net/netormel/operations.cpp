/*
 * Keeps operations in slots that are used again, so an id stays known until its slot is taken by a
 * newer operation. Starting a transfer ages the finished ones, and those whose retention has run
 * out return to the free list, from which the slot freed last is taken first.
 */
#include "net/netormel/operations.h"

#include <algorithm>

namespace ruvi {

// The table grows by two, and the order in which slots are reused decides how long an old id is still known.
NetOperation& OperationTable::net_AllocOperationSlot() {
  if (free_.empty()) {
    NetOperation& first = slots_.emplace_back();
    free_ = {&slots_.emplace_back(), &first};
  }
  NetOperation& slot = *free_.back();
  free_.pop_back();
  return slot;
}

NetOperation& OperationTable::net_NewOperation(NetOperation operation) {
  operation.state = operation.result == kOk ? OperationState::InProgress : OperationState::Done;
  operation.netId = ++latestId_;
  return net_AllocOperationSlot() = std::move(operation);
}

void OperationTable::net_FreeOperation(NetOperation& operation) {
  if (operation.state == OperationState::Free) return;
  operation = {.netId = operation.netId, .result = operation.result};
  free_.push_back(&operation);
}

NetOperation* OperationTable::net_FindOperation(int64_t netId) {
  const auto found = std::ranges::find(slots_, netId, &NetOperation::netId);
  return found == slots_.end() ? nullptr : &*found;
}

void OperationTable::age() {
  for (NetOperation& operation : slots_) {
    if (operation.state != OperationState::Done) continue;
    operation.stream = nullptr;
    operation.file = nullptr;
    // From 6, six calls keep the operation and the seventh frees it; with 0, the next call does.
    if (operation.retention-- < 1) net_FreeOperation(operation);
  }
}

ScriptValue net_ErrorValue(const NetOperation& operation) {
  constexpr ZunResult kComponentCodes = 0x80040000, kLowBits = 0xFFFF;
  const ZunResult result = operation.result;
  if (result == kErrDataNotAvailable) return "";
  if (result == kOk) return operation.state == OperationState::InProgress ? "" : "OK";
  // A code such as 0x800407e5 is answered as its low bits, 0x07e5 or 2021; other codes go out
  // whole.
  return static_cast<int32_t>((result & ~kLowBits) == kComponentCodes ? result & kLowBits : result);
}

}  // namespace ruvi
