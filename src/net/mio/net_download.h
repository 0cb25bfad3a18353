// The download behind one or more network streams: a transfer into a pipe over a cache file, and afterwards that file.
//
// The worker only leaves news with a notifier. Everything else happens on the engine's thread, in `process`.
#pragma once

#include "net/mio/net_manager.h"
#include "net/mio/pipe_stream.h"
#include "net/mio/stream_attributes.h"

namespace ruvi {

enum class CacheMode : int32_t {
  Normal = 0,
  CacheOrMemory = 1,
  MemoryOnly = 2,       // sequential reading, and a slow reader holds the transfer back
  KeepForNextOpen = 3,  // a preload
  KeepForEver = 4,      // until the stream goes
};

class NetStreamNotifier;

class NetDownload final : public RefCounted {
 public:
  NetDownload(Ref<NetManagerObject> manager, PathRef url, int64_t ringSize);
  ~NetDownload() override;

  // The first open starts the transfer, finds the cached file, or answers in `joined` the download that is already
  // fetching this URL, which the caller opens instead.
  ZunResult open(CacheMode mode, StreamSettings settings, Ref<NetDownload>& joined);
  void close();
  void stopKeeping();

  // Acts on the transfer's news. Answers the failure, once the download has failed.
  ZunResult process();

  // Between a successful open and a failure.
  IZunStream2& source() const { return *source_; }
  ZunResult getEnd(int64_t& end);
  ZunResult getCurrentLength(int64_t& length) const { return source_->GetCurrentLength(length); }
  bool hasStarted() const { return state_ != State::NotStarted; }
  ZunResult mio_CachedLength(int64_t& length) const;
  // The complete cache copy that an open would read.
  std::optional<CachedCopy> cachedCopy() const;
  RegistryDict& attributes() { return attributes_; }

 private:
  enum class State { NotStarted, Requested, Receiving, Complete, Failed };

  ZunResult start(CacheMode mode, StreamSettings settings, Ref<NetDownload>& joined);
  std::optional<PostBody> postBody();
  ZunResult startTransfer(std::optional<PostBody> body, StreamSettings settings);
  void countOpen(CacheMode mode);
  ZunResult takeHeaders();
  ZunResult takeEnd(ZunResult result);
  ZunResult readFromCache();
  void endTransfer(ZunResult result);
  void fail(ZunResult result);

  const Ref<NetManagerObject> manager_;
  const PathRef url_;
  const int64_t ringSize_;
  State state_ = State::NotStarted;
  ZunResult failure_ = kOk;
  int32_t opens_ = 0;
  RegistryDict attributes_;
  Ref<CacheEntryObject> entry_;           // Null for a download into memory or a file of its own.
  std::unique_ptr<CacheFile> temporary_;  // When the cache can take no file, for as long as the download lasts.
  Ref<IZunStream2> source_;               // The pipe's read side, or the complete file.
  Pipe pipe_;
  Ref<NetStreamNotifier> notifier_;
  Ref<IZunMIOProperties> headers_;
};

}  // namespace ruvi
