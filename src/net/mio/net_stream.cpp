/*
 * Gives each stream a position and an open state of its own over a download that several may
 * share. Calls that touch the data first let the download act on its news through `process`, so a
 * failure, or the change from pipe to cache file, takes effect there. A read then puts the
 * stream's position into the shared source, reads, and moves on by what it got.
 */
#include "net/mio/net_stream.h"

#include "net/mio/stream_attributes.h"
#include "net/upcalls.h"

namespace ruvi {

ZunResult mio_NewNetStream(const PathRef& url, int64_t bufferSize, CacheMode mode, Ref<IZunStream2>& stream) {
  stream = nullptr;
  // Another implementation of the manager counts as none, since the download needs
  // NetManagerObject's own methods.
  const Ref<NetManagerObject> manager = dynamic_cast<NetManagerObject*>(reg_GetActiveNetManager().get());
  if (!manager) return kErrNoNetManager;
  stream = makeRef<NetStreamObject>(makeRef<NetDownload>(manager, url, bufferSize), mode);
  return kOk;
}

NetStreamObject::~NetStreamObject() {
  Close();
  if (cacheMode_ == CacheMode::KeepForEver) download_->stopKeeping();
}

ZunResult NetStreamObject::Open(StreamMode mode, StreamSettings settings) {
  if (open_) return kErrStreamAlreadyOpen;
  if (mode != StreamMode::Read) return kErrStreamMode;
  Ref<NetDownload> joined;
  const ZunResult result = download_->open(cacheMode_, settings, joined);
  if (joined) {
    download_ = std::move(joined);
    // The joined download has already started, so its `open` joins no other and this goes one
    // level deep.
    return Open(mode, settings);
  }
  open_ = result == kOk;
  settings_ = settings;
  position_ = 0;
  return result;
}

ZunResult NetStreamObject::Close() {
  // The exchange lets a second Close do nothing, so that a counted open is matched by one `close`.
  if (std::exchange(open_, false)) download_->close();
  return kOk;
}

ZunResult NetStreamObject::ready() {
  // Comes before the check of `open_`, so that a failed download shows its own error even on a
  // closed stream.
  const ZunResult result = download_->process();
  return result != kOk || open_ ? result : kErrStreamNotOpen;
}

ZunResult NetStreamObject::mio_SelectReader() {
  if (const ZunResult result = ready(); result != kOk) return result;
  const ZunResult result = download_->source().SetPos(position_);
  // The position was set before the download turned out to be shorter.
  return result == kErrStreamPosition ? kErrEndOfStream : result;
}

ZunResult NetStreamObject::Read(MutableByteSpan buffer, size_t* count) {
  if (count) *count = 0;
  if (const ZunResult result = mio_SelectReader(); result != kOk) return result;
  const ZunResult result = download_->source().Read(buffer, count);
  // Without a count a short read cannot be measured, so then only a full one moves the position.
  position_ += static_cast<int64_t>(count ? *count : result == kOk ? buffer.size() : 0);
  return result;
}

ZunResult NetStreamObject::ReadAhead(MutableByteSpan buffer, size_t* count) {
  if (count) *count = 0;
  const ZunResult result = mio_SelectReader();
  return result != kOk ? result : download_->source().ReadAhead(buffer, count);
}

ZunResult NetStreamObject::GetPos(int64_t& position) {
  position = position_;
  return ready();
}

ZunResult NetStreamObject::Seek(int64_t offset, SeekOrigin origin) {
  // An offset from the current position needs the source at this stream's place, as another stream
  // may have moved it.
  ZunResult result = origin == SeekOrigin::Current ? mio_SelectReader() : ready();
  if (result == kOk) result = download_->source().Seek(offset, origin);
  return result != kOk ? result : download_->source().GetPos(position_);
}

ZunResult NetStreamObject::GetEnd(int64_t& end) {
  if (const ZunResult result = download_->process(); result != kOk) return result;
  if (download_->hasStarted()) return download_->getEnd(end);
  end = 0;
  // Before the start a cached copy's length will do, except for MemoryOnly, which would not read
  // that copy.
  return cacheMode_ == CacheMode::MemoryOnly ? kErrDataNotAvailable : download_->mio_CachedLength(end);
}

ZunResult NetStreamObject::GetCurrentLength(int64_t& length) {
  if (const ZunResult result = download_->process(); result != kOk) return result;
  if (download_->hasStarted()) return download_->getCurrentLength(length);
  // The result is dropped on purpose: with nothing cached the length is 0, which is a good answer
  // here.
  GetEnd(length);
  return kOk;
}

ZunResult NetStreamObject::Flush() {
  const ZunResult result = ready();
  return result != kOk ? result : download_->source().Flush();
}

ZunResult NetStreamObject::GetModeAndSettings(StreamMode& mode, StreamSettings& settings) {
  mode = StreamMode::Read;
  settings = settings_;
  return kOk;
}

ZunResult NetStreamObject::GetProperties(Ref<IZunMIOProperties>& properties) {
  // The functions reach `download_` through `this` at the time of use, because a later Open may
  // replace it with a joined one.
  properties = mio_NewAttributes(
      *this, [this]() -> RegistryDict& { return download_->attributes(); },
      [this] {
        const bool cacheReadable = !download_->hasStarted() && cacheMode_ != CacheMode::MemoryOnly;
        return StreamSource{cacheReadable ? download_->cachedCopy() : std::nullopt};
      });
  return kOk;
}

}  // namespace ruvi
