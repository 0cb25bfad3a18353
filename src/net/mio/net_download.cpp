/*
 * Fetches one URL for the streams that share the download, and switches their source from a pipe
 * to the finished cache file. Unless the mode is MemoryOnly, `open` tries the cache first, and it
 * starts a transfer when there is no complete copy. The worker's news waits in the notifier until
 * `process` takes headers and end, in that order. A failure goes through `fail` into a state that
 * nothing leads out of. The manager watches a running download by plain pointer, so a started
 * transfer has to pass through `endTransfer` before the download goes.
 */
#include "net/mio/net_download.h"

#include "net/mio/stream_attributes.h"
#include "platform/files/path_search.h"

namespace ruvi {

class NetStreamNotifier final : public Component<IZunInetUrlClient> {
 public:
  struct News {
    bool started = false;
    // Unset while the transfer runs, since kOk is itself a way to end.
    std::optional<ZunResult> ended;
  };

  ZunResult HeadersReceived(IZunStream2&) override {
    const std::scoped_lock lock(mutex_);
    news_.started = true;
    return kOk;
  }
  ZunResult DataReceived(IZunStream2&, const TransferProgress&) override { return kOk; }
  void TransferDone(ZunResult result, IZunStream2&) override {
    const std::scoped_lock lock(mutex_);
    news_.ended = result;
  }

  // Empties the box, so that news is acted on once. Start and end may come out together.
  News take() {
    const std::scoped_lock lock(mutex_);
    return std::exchange(news_, {});
  }

 private:
  std::mutex mutex_;
  News news_;
};

namespace {

constexpr int64_t kPriorityWithFile = 0;
constexpr int64_t kPriorityWithoutFile = 2;

}  // namespace

NetDownload::NetDownload(Ref<NetManagerObject> manager, PathRef url, int64_t ringSize)
    : manager_(std::move(manager)), url_(std::move(url)), ringSize_(ringSize) {}

// A download whose last byte has arrived is committed even though its reader has gone.
NetDownload::~NetDownload() {
  process();
  int64_t promised = 0;
  int64_t arrived = 0;
  // With 5000 bytes promised and 5000 arrived, the file is committed without waiting for the
  // worker to report the end; with 4999 it fails as incomplete.
  const bool whole = state_ == State::Receiving && entry_ &&
                     succeeded(attributes_.Get(key::kMioFileLength, promised)) &&
                     succeeded(getCurrentLength(arrived)) && arrived == promised;
  if (whole) takeEnd(kOk);
  // A download without a cache entry stays Receiving even after a good end, so this is also what
  // takes it off the manager's list.
  if (state_ == State::Requested || state_ == State::Receiving) fail(kErrTransferIncomplete);
}

ZunResult NetDownload::open(CacheMode mode, StreamSettings settings, Ref<NetDownload>& joined) {
  if (state_ == State::NotStarted) {
    if (const ZunResult result = start(mode, settings, joined); result != kOk) fail(result);
  }
  // A joined download counts the open itself when the caller opens it, so it is left out here.
  if (state_ != State::Failed && !joined) countOpen(mode);
  return failure_;
}

ZunResult NetDownload::start(CacheMode mode, StreamSettings settings, Ref<NetDownload>& joined) {
  if (url_.empty()) return kErrStreamHasNoUrl;
  std::optional<PostBody> body = postBody();
  if (mode != CacheMode::MemoryOnly) {
    Ref<CacheEntryObject> entry;
    if (const ZunResult result = manager_->GetCache().FindOrCreate(url_, body.has_value(), entry); failed(result)) {
      // Without a usable cache a normal download gets a file of its own, and one that may do without goes to memory.
      if (mode == CacheMode::Normal) temporary_ = CacheFile::make(CacheFolder::make({}), url_);
      // The two keeping modes answer the cache's error. CacheOrMemory goes on with neither entry
      // nor file, which means the pipe's ring.
      if (!temporary_ && mode != CacheMode::CacheOrMemory) return result;
      return startTransfer(std::move(body), settings);
    }
    // Looked at before `entry_` is set, so that this unused download gets no hold on the other
    // one's entry.
    if ((joined = entry->GetStream())) return kOk;
    entry_ = entry;
    if (entry->GetState() == CacheEntryState::Complete) return readFromCache();
    if (const ZunResult result = entry->BeginTransfer(*this); failed(result)) return result;
  }
  return startTransfer(std::move(body), settings);
}

std::optional<PostBody> NetDownload::postBody() {
  const DictValue* stored = attributes_.find(key::kMioHttpPostString);
  if (!stored) return std::nullopt;
  const auto* text = std::get_if<std::string>(stored);
  PostBody body = {text ? toBytes(*text) : std::get<Bytes>(*stored)};
  if (std::string type; succeeded(attributes_.Get(key::kMioHttpPostMimeType, type))) body.contentType = type;
  return body;
}

ZunResult NetDownload::startTransfer(std::optional<PostBody> body, StreamSettings settings) {
  const CacheFile* file = entry_ ? &entry_->file() : temporary_.get();
  ZunResult result = mio_CreatePipe(file ? file->newStream() : nullptr, ringSize_, pipe_);
  // A pipe refuses Random until its writer has finished, so over a file the caller's settings are
  // replaced by ReadAhead. Over a ring they are passed on, and anything but Sequential fails the
  // open.
  if (result == kOk) result = pipe_.reader->Open(StreamMode::Read, file ? StreamSettings::ReadAhead : settings);
  if (result != kOk) return result;
  source_ = pipe_.reader;

  const std::string url = path_ToString(url_);
  attributes_.Put(key::kMioStreamFlags, int64_t{0})
      .Put(key::kMioFileFlags, int64_t{0})
      .Put(key::kMioFileCachePriority, file ? kPriorityWithFile : kPriorityWithoutFile);
  if (!entry_ || entry_->IsNoStore()) attributes_.Put(key::kMioStreamIsCached, false);

  // State, notifier and watch are ready before the request, since the worker may report before Get
  // or Post returns. If the request is refused, `open` calls `fail`, which undoes the watch.
  state_ = State::Requested;
  notifier_ = makeRef<NetStreamNotifier>();
  manager_->watch(*this);
  StartedTransfer started;
  result = body ? manager_->Post(url, std::move(*body), *pipe_.writer, notifier_.get(), started)
                : manager_->Get(url, *pipe_.writer, notifier_.get(), started);
  headers_ = started.headers;
  // Where the data comes from is ours to say when we fetch it, also beside an embedding application that serves only
  // its marker URLs; what it serves, it names itself.
  if (started.object) {
    attributes_.Put(key::kMioRealUrl, url);
    if (path_GetMode() != PathMode::Restricted) attributes_.Put(key::kMioDomainAllowed, true);
  }
  return result;
}

void NetDownload::countOpen(CacheMode mode) {
  ++opens_;
  if (!entry_) return;
  entry_->countOpens(1);
  if (entry_->GetKeep() == CacheEntryObject::kKeepForEver) return;
  // An open uses up one kept open and a preload adds one: from 0 a preload gives 1, and the normal
  // open after it gives 0 again.
  const int32_t keep = std::max(entry_->GetKeep() - 1, 0) + (mode == CacheMode::KeepForNextOpen);
  entry_->SetKeep(&manager_->GetCache(), mode == CacheMode::KeepForEver ? CacheEntryObject::kKeepForEver : keep);
}

void NetDownload::close() {
  process();
  --opens_;
  if (entry_) entry_->countOpens(-1);
  // A transfer into a cache entry goes on without readers; one into memory or a file of its own
  // stops with the last close.
  if (!entry_ && opens_ == 0 && pipe_.writer) manager_->abortTransferTo(*pipe_.writer, kErrTransferAborted);
}

void NetDownload::stopKeeping() {
  if (entry_) entry_->SetKeep(nullptr, 0);
}

ZunResult NetDownload::process() {
  if (!notifier_) return failure_;
  const NetStreamNotifier::News news = notifier_->take();
  // Headers come first, because an end that meets the state Requested counts as incomplete. When
  // they confirm the cached copy the state becomes Complete, and an end in the same news is passed
  // over.
  ZunResult result = news.started && state_ == State::Requested ? takeHeaders() : kOk;
  if (result == kOk && news.ended && state_ != State::Complete) result = takeEnd(*news.ended);
  if (result != kOk) fail(result);
  return failure_;
}

ZunResult NetDownload::takeHeaders() {
  if (entry_ && entry_->Revalidate(*headers_)) {
    // Closes the pipe's file before `readFromCache` opens the entry's file anew.
    pipe_.reader->mio_PipeFail(kOk);
    endTransfer(kOk);
    entry_->keepCommitted();
    return readFromCache();
  }
  std::string name;
  for (size_t index = 0; succeeded(headers_->GetInfoByIndex(index, name)); ++index) {
    // Only the embedding application may say where the data came from, and no server that it may be used.
    if (name == key::kMioDomainAllowed || (name == key::kMioRealUrl && attributes_.find(name))) continue;
    DictValue value;
    if (failed(headers_->GetValue(name, value))) continue;
    attributes_.Put(name, value);
    // This is the length that `takeEnd` measures the arrived bytes against.
    if (name == key::kMioFileLength) attributes_.Put(key::kMioStreamEnd, value);
  }
  attributes_.Put(key::kMioStreamIsCached, entry_ && !entry_->IsNoStore());
  state_ = State::Receiving;
  return kOk;
}

ZunResult NetDownload::takeEnd(ZunResult result) {
  if (result != kOk) return result;
  int64_t arrived = 0;
  // With 1000 announced and 800 arrived the transfer is incomplete. Without an announced length
  // the default of 0 lets whatever arrived pass.
  if (state_ == State::Requested || failed(getCurrentLength(arrived)) ||
      arrived < attributes_.getOr<int64_t>(key::kMioStreamEnd, 0)) {
    return kErrTransferIncomplete;
  }
  // The pipe stays the source here, and the state stays Receiving.
  if (!entry_) return kOk;
  if (const ZunResult closed = pipe_.reader->mio_PipeFail(kOk); failed(closed)) return closed;
  endTransfer(kOk);
  // The attributes are handed to the cache entry, and the posted data is not to go with them.
  attributes_.Remove(key::kMioHttpPostString);
  entry_->commit(attributes_, arrived);
  return readFromCache();
}

ZunResult NetDownload::readFromCache() {
  attributes_ = entry_->GetAttributes();
  attributes_.Put(key::kMioNetStreamCacheFile, entry_->file().path());
  // Readers don't notice the change of source, because network streams set their own position
  // before they read.
  source_ = entry_->file().newStream();
  state_ = State::Complete;
  return source_->Open(StreamMode::Read, StreamSettings::Random);
}

// Stops the transfer if it still runs, and lets go of all that belongs to it.
void NetDownload::endTransfer(ZunResult result) {
  if (pipe_.writer) manager_->abortTransferTo(*pipe_.writer, result);
  manager_->forget(*this);
  pipe_ = {};
  notifier_ = nullptr;
  headers_ = nullptr;
}

void NetDownload::fail(ZunResult result) {
  // Has to come before `endTransfer`, which lets go of the pipe.
  if (pipe_.reader) pipe_.reader->mio_PipeFail(result);
  endTransfer(result);
  // A complete entry whose file cannot be opened is dropped too, so that the next open fetches it anew.
  if (entry_) entry_->Fail();
  source_ = nullptr;
  state_ = State::Failed;
  // Later opens and `process` answer this too. Callers must look at it before they use `source`,
  // which has nothing to refer to now.
  failure_ = result;
}

ZunResult NetDownload::getEnd(int64_t& end) {
  // While bytes still arrive the announced length serves as the end; afterwards the file itself is
  // asked.
  if (state_ != State::Complete && succeeded(attributes_.Get(key::kMioFileLength, end))) return kOk;
  return source_->GetEnd(end);
}

std::optional<CachedCopy> NetDownload::cachedCopy() const {
  const CacheEntryObject* entry = manager_->GetCache().findUsable(url_);
  return entry ? std::optional(CachedCopy{entry->file().path(), entry->GetLength()}) : std::nullopt;
}

ZunResult NetDownload::mio_CachedLength(int64_t& length) const {
  const std::optional<CachedCopy> copy = cachedCopy();
  length = copy ? copy->length : 0;
  return copy ? kOk : kErrDataNotAvailable;
}

}  // namespace ruvi
