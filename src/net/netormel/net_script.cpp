#include "net/netormel/net_script.h"

#include "interfaces/host/player.h"
#include "interfaces/host/utilities.h"
#include "net/modules.h"
#include "net/netormel/transfer_progress.h"
#include "net/upcalls.h"

namespace ruvi {
namespace {

constexpr NotificationPeriod kIdleInterval = {60};
constexpr uint32_t kLoadInBackground = 1;
constexpr uint32_t kAccessCheckFlags = 1;

}  // namespace

// An object of its own, since the player holds its clients and must not keep the script object alive.
class NetOrmelScript::NetOrmelNotifier final : public Component<IZunNotificationClient> {
 public:
  explicit NetOrmelNotifier(NetOrmelScript& script) : script_(&script) {}
  void detach() { script_ = nullptr; }

  ZunResult Notify(const ZunID& id, void* data, void*) override {
    const Ref script = script_;
    if (!script) return kOk;
    if (id == NotifyEngineIdle) script->net_Poll(true);
    if (id == NotifyMovieReleased) script->net_CancelLoadsOfMovie();
    if (id != NotifyStreamStatus) return kOk;

    // Of several script objects, the one that introduced itself last numbers the transfers of other modules.
    auto& note = *static_cast<StreamStatusNote*>(data);
    if (note.kind == StreamStatusNote::Kind::OwnerIntroduced) {
      isOwner_ = note.sender == script_;
    } else if (isOwner_) {
      script->net_ExternalNote(note);
    }
    return kOk;
  }

 private:
  NetOrmelScript* script_;
  bool isOwner_ = false;
};

ZunResult NetOrmelScript::init() {
  net_ReadSystemProxies();
  return ModuleServices::init();
}

NetOrmelScript::~NetOrmelScript() {
  if (!notifier_) return;
  static_cast<NetOrmelNotifier&>(*notifier_).detach();
  if (const auto services = query<IZunNotificationServices>(callback())) {
    services->UnregisterNotificationClient(*notifier_, nullptr);
  }
}

ZunResult NetOrmelScript::Call(ZunMmCallInfo& call) {
  return call.methodIndex < std::ssize(kMessages) ? ScriptClass::Call(call) : kOk;
}

void NetOrmelScript::net_CreateNotifier() {
  if (notifier_) return;
  notifier_ = makeRef<NetOrmelNotifier>(*this);
  const auto services = query<IZunNotificationServices>(callback());
  if (!services) return;
  services->RegisterNotificationClient(*notifier_, NotifyEngineIdle, kIdleInterval);
  services->RegisterNotificationClient(*notifier_, NotifyMovieReleased);
  services->RegisterNotificationClient(*notifier_, NotifyStreamStatus);
  StreamStatusNote introduction = {this, StreamStatusNote::Kind::OwnerIntroduced};
  services->SendNotification(NotifyStreamStatus, &introduction);
}

void NetOrmelScript::net_Poll(bool fromIdle) {
  // A script that loops on netDone gives the player no turn in which to deliver completions.
  ZunResult status = kOk;
  if (const auto manager = reg_GetActiveNetManager()) manager->Idle(status);

  for (size_t index = 0; index < operations_.size(); ++index) {
    NetOperation& operation = operations_[index];
    if (operation.state != OperationState::InProgress || operation.kind == OperationKind::External) continue;
    const bool ended = operation.kind == OperationKind::Movie
                           ? advanceMovieLoad(operation, fromIdle)
                           : passesAccessCheck(operation) && advanceTransfer(operation);
    if (!ended) continue;
    operation.state = OperationState::Done;
    if (!operation.stream) continue;
    if (int64_t length = 0; operation.local && succeeded(operation.stream->GetCurrentLength(length))) {
      operation.closedLength = length;
    }
    operation.stream->Close();
  }
}

// False while the answer is not known. A refusal passes, as the operation's failure.
bool NetOrmelScript::passesAccessCheck(NetOperation& operation) {
  if (operation.local) return true;
  const auto utilities = query<IZunVtUtils>(callback());
  bool allowed = false;
  if (!utilities || utilities->IsStreamUrlAllowed(*operation.stream, nullptr, kAccessCheckFlags, allowed) != kOk) {
    return net_CheckFinished(operation).value_or(kOk) != kOk;
  }
  if (!allowed) operation.result = kErrFileNotFound;
  return true;
}

bool NetOrmelScript::advanceMovieLoad(NetOperation& operation, bool fromIdle) {
  const bool first = !std::exchange(operation.load.begun, true);
  if (first) {
    operation.load.movie = activeMovie(callback());
    operation.load.movieInstance = net_MovieInstance(operation.load.movie.get());
  }
  if (!operation.load.movie || !(first || fromIdle)) return false;

  // Scripts that the loader runs may free this slot, and use it again.
  const int64_t netId = operation.netId;
  MovieLoad load = operation.load;
  operation.load.movie = nullptr;
  bool done = false;
  const ZunResult result =
      loader_->LoadMovie(*load.movie, load.url, load.label, kLoadInBackground, &load.pending, done);
  const bool stillOurs = operation.netId == netId && operation.state == OperationState::InProgress;
  const bool ended = done || result != kOk;
  if (ended || !stillOurs) net_CancelMovieLoad(load);
  if (!stillOurs) return false;
  operation.load = std::move(load);
  operation.result = result;
  return ended;
}

void NetOrmelScript::net_CancelMovieLoad(MovieLoad& load) {
  Ref<PendingMovieLoad> pending = std::move(load.pending);
  if (const Ref<IZunVtMovie> movie = std::move(load.movie)) loader_->ReleasePendingLoad(*movie, pending);
}

void NetOrmelScript::net_CancelLoadsOfMovie() {
  const int64_t instance = net_MovieInstance(activeMovie(callback()).get());
  for (size_t index = 0; index < operations_.size(); ++index) {
    NetOperation& operation = operations_[index];
    if (!operation.load.movie || (instance != -1 && operation.load.movieInstance != instance)) continue;
    net_CancelMovieLoad(operation.load);
    return operations_.net_FreeOperation(operation);
  }
}

void NetOrmelScript::net_ExternalNote(StreamStatusNote& note) {
  if (note.kind == StreamStatusNote::Kind::Opened) {
    note.netId = operations_.net_NewOperation({.kind = OperationKind::External, .sender = note.sender}).netId;
    return;
  }
  NetOperation* operation = operations_.net_FindOperation(note.netId);
  if (!operation || operation->kind != OperationKind::External) return;
  operation->state = OperationState::Done;
  operation->result = note.result;
  operation->sender = nullptr;
}

namespace {

constexpr ClassRow kClasses[] = {classRow<NetOrmelScript>()};

// The module does not offer itself to a player of version 5.
bool hostIsTooOld(IZunCallback& callback) {
  const auto info = query<IZunAppInfo>(callback);
  std::string name;
  std::string version;
  return info && info->GetInfo(AppInfo::ProductName, name) == kOk && name == "Vantorix" &&
         info->GetInfo(AppInfo::Version, version) == kOk && version.starts_with("5.");
}

ZunResult registerNetOrmel(RegCache& cache, IZunCallback& callback) {
  if (hostIsTooOld(callback)) return kOk;
  registerScript<NetOrmelScript>(cache, scriptBanner("NetOrmel"), Safety::SafeWhenRestricted);
  return kOk;
}

}  // namespace

const ModuleRow kNetOrmelModule = {"NetOrmel", kClasses, &registerNetOrmel};

}  // namespace ruvi
