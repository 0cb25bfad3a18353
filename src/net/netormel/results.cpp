// The handlers by which a script follows an operation. Without a net id they mean the latest.
#include "interfaces/module/byte_array.h"
#include "net/netormel/net_script.h"
#include "net/netormel/transfer_progress.h"
#include "net/upcalls.h"

namespace ruvi {
namespace {

constexpr ZunResult kErrStoppedByScript = static_cast<ZunResult>(-1);
constexpr ZunResult kErrTooManyArguments = 0x800407e5;

// Reading the result of a finished operation lets its slot go at the next start.
std::string_view takeResult(NetOperation* operation, OperationKind kind) {
  if (!operation || operation->state != OperationState::Done) return {};
  // Asking for bytes gives up a finished operation of any kind, while asking for text gives up
  // only a text.
  if (operation->kind == kind || kind == OperationKind::ByteArray) operation->retention = 0;
  // The view points into the operation's own string, so it has to be used before the slot is freed
  // or filled again.
  return operation->kind == kind && operation->received ? *operation->received : std::string_view();
}

void net_StopExternal(NetOperation& operation) {
  ZunMmCallInfo stop = {.method = sym_NameStoreFind("Stop")};
  // The sender is cleared before Stop is called, so the operation no longer refers to it while
  // Stop runs.
  if (const auto asset = query<IZunMmXAsset>(std::exchange(operation.sender, nullptr))) asset->CallFunction(stop);
  operation.result = kErrStoppedByScript;
}

// An unknown id, a freed slot and another module's transfer all give an empty record. The address
// comes from the file if there is one, and otherwise from the movie load.
StreamStatusRecord net_FillStreamStatus(const NetOperation* operation) {
  using enum OperationKind;
  if (!operation || operation->kind == None || operation->kind == External || operation->kind == FailedBytePost)
    return {};
  StreamStatusRecord status = {.url = operation->file ? operation->file->GetPath()->GetString() : operation->load.url,
                               .error = net_ErrorValue(*operation)};
  // A text's result is its length once it has arrived; until then the reply's bytes and the length it promised.
  const bool ended = operation->state == OperationState::Done || !operation->stream;
  bool headersIn = false;
  // For a text this is the length after conversion, which can differ from the number of bytes the
  // server sent. A byte array is measured by its received data only after age() has dropped its
  // stream.
  if (operation->received && ended && (operation->kind == Text || !operation->stream)) {
    status.bytesSoFar = status.bytesTotal = std::ssize(*operation->received);
  } else if (operation->closedLength && ended) {
    status.bytesSoFar = status.bytesTotal = *operation->closedLength;
  } else if (operation->stream && succeeded(operation->stream->GetCurrentLength(status.bytesSoFar))) {
    // A known end shows that the reply has begun, so the state is InProgress even while no byte
    // has come.
    headersIn = succeeded(operation->stream->GetEnd(status.bytesTotal));
  }
  // The order matters: a failed operation is also Done, and has to be reported as Error before
  // Done is looked at.
  status.state = operation->result != kOk                   ? StreamState::Error
                 : operation->state == OperationState::Done ? StreamState::Complete
                 : status.bytesSoFar != 0 || headersIn      ? StreamState::InProgress
                                                            : StreamState::Connecting;
  return status;
}

}  // namespace

NetOperation* NetOrmelScript::operationOf(const ZunMmCallInfo& call) {
  int64_t netId = 0;
  // A missing argument, or one that does not convert to an integer, falls back to the latest
  // operation.
  const bool given = !call.args.empty() && succeeded(utils().ValueToInteger(call.args[0], netId));
  return operations_.net_FindOperation(given ? netId : operations_.latestId());
}

ZunResult NetOrmelScript::getLatestNetID(ZunMmCallInfo& call) {
  net_CreateNotifier();
  call.result = operations_.latestId();
  return kOk;
}

ZunResult NetOrmelScript::netDone(ZunMmCallInfo& call) {
  net_Poll(false);
  const NetOperation* operation = operationOf(call);
  // False only while the operation runs. An id that is no longer known counts as done, so a script
  // waiting on it does not wait forever.
  call.result = !operation || operation->state != OperationState::InProgress;
  return kOk;
}

ZunResult NetOrmelScript::netError(ZunMmCallInfo& call) {
  // Does not poll, so the answer is as of the last idle, netDone or other poll.
  const NetOperation* operation = operationOf(call);
  call.result = operation ? net_ErrorValue(*operation) : "";
  return kOk;
}

ZunResult NetOrmelScript::netTextResult(ZunMmCallInfo& call) {
  call.result = takeResult(operationOf(call), OperationKind::Text);
  return kOk;
}

ZunResult NetOrmelScript::netByteArrayResult(ZunMmCallInfo& call) {
  const std::string_view bytes = takeResult(operationOf(call), OperationKind::ByteArray);
  Ref<IZunByteArray> array;
  // If the array cannot be made, the call still succeeds and call.result is left as it was. An
  // operation with nothing to give leads to an empty array instead.
  if (failed(callback().CreateInstance(kByteArrayClassId, array)) || failed(array->SetBytes(asBytes(bytes))))
    return kOk;
  if (const auto value = query<IZunMmXValue>(array)) wrap(*value, call.result);
  return kOk;
}

ZunResult NetOrmelScript::describe(ZunMmCallInfo& call, std::optional<std::string> NetOperation::*field) {
  NetOperation* operation = operationOf(call);
  // Asks the stream only for a field not yet known, which lets a script learn the type while the
  // reply is still arriving. Once the stream is gone, the stored value is all there is.
  if (operation && !(operation->*field)) net_ReadMimeAndDate(*operation);
  call.result = operation ? (operation->*field).value_or("") : "";
  return kOk;
}

ZunResult NetOrmelScript::netAbort(ZunMmCallInfo& call) {
  // The string test comes first, so a string is taken as an address even if it looks like a
  // number.
  if (call.args.size() == 1 && call.args[0].isString()) {
    const auto manager = reg_GetActiveNetManager();
    return manager ? manager->Abort(call.args[0].text()) : kErrNotAvailable;
  }
  NetOperation* operation = operationOf(call);
  if (!operation) return kOk;
  // This sets a result of its own, and the test below for kOk then leaves that result in place.
  if (operation->kind == OperationKind::External) net_StopExternal(*operation);
  // Stopped before it ended, it has failed, as a transfer stopped by its address has: its freed slot keeps that.
  if (operation->state == OperationState::InProgress && operation->result == kOk) {
    operation->result = kErrTransferAborted;
  }
  // Has to come before the slot is freed, since freeing replaces the whole operation and its load
  // with it.
  net_CancelMovieLoad(operation->load);
  operations_.net_FreeOperation(*operation);
  return kOk;
}

ZunResult NetOrmelScript::tellStreamStatus(ZunMmCallInfo& call) {
  const auto manager = reg_GetActiveNetManager();
  if (!manager) return kErrNotAvailable;
  if (call.args.size() > 1) return kErrArgumentCount + 1;
  int64_t flag = -1;  // Only asks.
  const ZunResult result = call.args.empty() ? kOk : utils().ValueToInteger(call.args[0], flag);
  if (failed(result)) return result;
  manager->SetStreamStatus(flag);
  call.result = flag;
  return kOk;
}

ZunResult NetOrmelScript::findStreamStatus(const ZunMmCallInfo& call, StreamStatusRecord& status) {
  if (call.args.size() > 1) return kErrTooManyArguments;
  // The number converted here only decides that the argument is a net id; operationOf converts it
  // again. Unlike in netAbort, the integer is tried before the string.
  if (int64_t netId = 0; call.args.empty() || succeeded(utils().ValueToInteger(call.args[0], netId))) {
    status = net_FillStreamStatus(operationOf(call));
    return kOk;
  }
  if (!call.args[0].isString()) return kErrOutOfRange;
  const auto manager = reg_GetActiveNetManager();
  return manager ? manager->GetStreamStatus(call.args[0].text(), status) : kErrNotAvailable;
}

ZunResult NetOrmelScript::getStreamStatus(ZunMmCallInfo& call) {
  net_Poll(false);
  StreamStatusRecord status;
  ZunResult result = findStreamStatus(call, status);
  // Each later step runs only while the result is kOk, so the first failure stops the building of
  // the list and is what the handler returns.
  if (result == kOk) result = lists().NewPropList(call.result);
  const std::pair<std::string_view, ScriptValue> properties[] = {
      {"URL", status.url},
      {"state", streamStateName(status.state)},
      {"bytesSoFar", status.bytesSoFar},
      {"bytesTotal", status.bytesTotal},
      {"error", status.error},
  };
  for (const auto& [name, value] : properties) {
    if (result == kOk) result = lists().AddProp(call.result, symbolValue(name), value);
  }
  return result;
}

}  // namespace ruvi
