// A read-only stream over a URL. Opening it starts the download; a read gives what has arrived and never waits.
#pragma once

#include "net/mio/net_download.h"

namespace ruvi {

class NetStreamObject final : public Component<IZunStream2> {
 public:
  static constexpr ZunID kClassId = ZunID("D60C93C4-3ED2-11D0-B192-08000701C9E7");

  NetStreamObject(Ref<NetDownload> download, CacheMode mode) : download_(std::move(download)), cacheMode_(mode) {}
  ~NetStreamObject() override;

  ZunResult Open(StreamMode mode, StreamSettings settings) override;
  ZunResult Close() override;
  ZunResult Read(MutableByteSpan buffer, size_t* count) override;
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override;
  ZunResult Write(ByteSpan, size_t*) override { return open_ ? kErrStreamMode : kErrStreamNotOpen; }
  ZunResult GetPos(int64_t& position) override;
  ZunResult SetPos(int64_t position) override { return Seek(position, SeekOrigin::Start); }
  ZunResult GetEnd(int64_t& end) override;
  ZunResult Flush() override;
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override;
  ZunResult Seek(int64_t offset, SeekOrigin origin) override;
  ZunResult GetCurrentLength(int64_t& length) override;
  ZunResult SetStatus(ZunResult) override { return Close(); }
  ZunResult GetProperties(Ref<IZunMIOProperties>& properties) override;

 private:
  ZunResult ready();
  // Streams that share a download share its source, so each puts its own position there before it reads.
  ZunResult mio_SelectReader();

  Ref<NetDownload> download_;
  const CacheMode cacheMode_;
  bool open_ = false;
  StreamSettings settings_ = StreamSettings::Sequential;
  int64_t position_ = 0;
};

// The buffer size is that of the ring of a download into memory.
ZunResult mio_NewNetStream(const PathRef& url, int64_t bufferSize, CacheMode mode, Ref<IZunStream2>& stream);

}  // namespace ruvi
