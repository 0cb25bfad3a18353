// The manager's answers about the state of a URL, and its calls of the movie's `streamStatus` handler.
#include "interfaces/host/player.h"
#include "interfaces/host/utilities.h"
#include "net/mio/net_download.h"
#include "net/mio/net_manager.h"
#include "registry/files/file_object.h"

namespace ruvi {
namespace {

void getFileStatus(IZunPathName& path, StreamStatusRecord& status) {
  const auto file = newHostFile();
  file->SetPath(path);
  const ZunResult result = file->GetSize(status.bytesTotal);
  status.bytesSoFar = status.bytesTotal;
  status.state = failed(result) ? StreamState::Error : StreamState::Complete;
  if (failed(result)) status.error = shortCode(result);
}

// The handler is the author's, so a script error in it is reported as one in any handler is; the transfers go on.
void callStatusHandler(IZunCallback& callback, IZunVtMovie& movie, ValueSpan arguments) {
  const auto utilities = query<IZunVtUtils>(callback);
  if (utilities) utilities->SetHandlerCallFlag(movie, true);
  movie.CallHandler(sym_NameStoreFind("streamStatus"), arguments, nullptr);
  if (utilities) utilities->SetHandlerCallFlag(movie, false);
}

}  // namespace

Ref<IZunVtMovie> activeMovie(IZunCallback& callback) {
  Ref<IZunVtMovie> movie;
  const auto player = query<IZunVtPlayer>(callback);
  return player && succeeded(player->GetActiveMovie(movie)) ? movie : nullptr;
}

int64_t net_MovieInstance(IZunVtMovie* movie) {
  ScriptValue instance;
  const bool known =
      movie && succeeded(movie->GetProp(sym_NameStoreFind("instance"), instance)) && instance.isInteger();
  return known ? instance.integer() : -1;
}

ZunResult NetManagerObject::GetStreamStatus(std::string_view url, StreamStatusRecord& status) {
  status = {};
  const auto path = newPathName();
  if (const ZunResult result = path->SetFromString(url); failed(result)) return result;
  if (!path->IsUrl()) {
    getFileStatus(*path, status);
  } else if (const auto record = findRecord(url)) {
    const TransferStatus now = record->status();
    status = {.state = now.state, .bytesSoFar = now.progress.received, .bytesTotal = now.progress.contentLength};
    if (now.result != kOk) status.error = shortCode(now.result);
  } else {
    getCachedStatus(path->path(), status);
  }
  if (status.state != StreamState::NoInformation) status.url = url;
  if (status.state == StreamState::Complete) status.error = "OK";
  return kOk;
}

void NetManagerObject::getCachedStatus(const PathRef& url, StreamStatusRecord& status) {
  const CacheEntryObject* entry = cache_->Find(url);
  if (NetDownload* download = entry ? entry->GetStream() : nullptr) {
    status.state = StreamState::InProgress;
    download->getCurrentLength(status.bytesSoFar);
    download->getEnd(status.bytesTotal);
  } else if (entry && entry->GetState() == CacheEntryState::Complete) {
    status.state = StreamState::Complete;
    status.bytesSoFar = status.bytesTotal = entry->GetLength();
  }
}

ZunResult NetManagerObject::SetStreamStatus(int64_t& flag) {
  const int64_t wanted = std::exchange(flag, reportsStatus_);
  if (wanted == 1 && reportsStatus_ && !statusTarget_) return tellAnotherMovie();
  if (wanted != !reportsStatus_) return kOk;
  Ref<IZunNotificationServices> services;
  if (const ZunResult result = callback_->acquire(services); failed(result)) return result;
  removeDelivered();
  flag = reportsStatus_ = wanted != 0;
  if (reportsStatus_) {
    services->RegisterNotificationClient(*this, NotifyEngineIdle);
    services->RegisterNotificationClient(*this, NotifyMovieReleased);
    statusTarget_ = activeMovie(*callback_);
  } else {
    services->UnregisterNotificationClient(*this, nullptr);
    std::erase_if(records_, [](const auto& record) { return record->status().ended(); });
    statusTarget_ = nullptr;
  }
  return kOk;
}

// The flag stays on when the movie that set it goes, so that the next movie reads it as it was left; that movie asks
// for the calls again to have them, as it would after turning them off, and hears only of what has not ended yet.
ZunResult NetManagerObject::tellAnotherMovie() {
  Ref<IZunNotificationServices> services;
  if (const ZunResult result = callback_->acquire(services); failed(result)) return result;
  std::erase_if(records_, [](const auto& record) { return record->status().ended(); });
  statusTarget_ = activeMovie(*callback_);
  services->UnregisterNotificationClient(*this, &NotifyEngineIdle);
  if (statusTarget_) services->RegisterNotificationClient(*this, NotifyEngineIdle);
  return kOk;
}

ZunResult NetManagerObject::Notify(const ZunID& id, void*, void*) {
  if (!statusTarget_) return kOk;
  const Ref self(this);
  if (id != NotifyMovieReleased) {
    reportChanges();
  } else if (net_MovieInstance(activeMovie(*callback_).get()) == net_MovieInstance(statusTarget_.get())) {
    statusTarget_ = nullptr;
    if (const auto services = query<IZunNotificationServices>(*callback_)) {
      services->UnregisterNotificationClient(*this, &NotifyEngineIdle);
    }
  }
  return kOk;
}

// Each record at most once, so that a fast transfer cannot hold up the frame. The handler may start or end others.
void NetManagerObject::reportChanges() {
  for (const auto& record : std::vector(records_)) {
    const Ref<IZunVtMovie> target = statusTarget_;
    const auto change = target ? record->takeChange() : std::nullopt;
    if (!change) continue;
    if (change->ended()) std::erase(records_, record);
    const ScriptValue args[] = {change->url, streamStateName(change->state), change->progress.received,
                                change->progress.contentLength, shortCode(change->result)};
    callStatusHandler(*callback_, *target, args);
  }
}

}  // namespace ruvi
