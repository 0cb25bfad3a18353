// Between a streaming member's source and its sound channel: a ring of compressed bytes that idle steps fill from the
// source, a stream over that ring for the decompressor, and a stream of decoded samples that the channel pulls. Only
// compressed bytes are buffered; decoding happens inside the channel's read, into its own buffer.
#pragma once

#include <cstdint>

#include "interfaces/decompress.h"
#include "platform/base/bytes.h"
#include "platform/base/component.h"
#include "platform/streams/zun_stream.h"
#include "registry/callback.h"
#include "sound/streams/owned_view.h"

namespace ruvi::qla {

inline constexpr ZunID kDriverClassId = ZunID("57C76C48-A560-11D0-A345-00A024C656E1");

// What the driver asks of the member that owns it.
class DriverOwner {
 public:
  virtual bool isPlaying() const = 0;

 protected:
  ~DriverOwner() = default;
};

class CDecompressionDriver;

// The ring's bytes, for the decompressor.
struct ICompressedDataStream : IZunStream {
  using Extends = IZunStream;
  static constexpr ZunID kId{"57C76C4A-A560-11D0-A345-00A024C656E1"};
};

// The decoded samples, for the sound channel.
struct IDecompressedDataStream : IZunStream {
  using Extends = IZunStream;
  static constexpr ZunID kId{"57C76C49-A560-11D0-A345-00A024C656E1"};
};

// Both streams are views of their driver, which detaches them when it closes.
template <class Interface>
class DriverStream : public OwnedView<CDecompressionDriver, Interface> {
 public:
  using OwnedView<CDecompressionDriver, Interface>::OwnedView;

  ZunResult ReadAhead(MutableByteSpan, size_t* count) override {
    if (count) *count = 0;
    return kOk;
  }
  ZunResult GetEnd(int64_t& end) override {
    end = 0;
    return kOk;
  }
};

class CompressedDataStream final : public DriverStream<ICompressedDataStream> {
 public:
  using DriverStream::DriverStream;
  ZunResult Read(MutableByteSpan buffer, size_t* count) override;
  ZunResult Write(ByteSpan, size_t* count) override;
  ZunResult GetPos(int64_t&) override;
  ZunResult SetPos(int64_t position) override;
};

class DecompressedDataStream final : public DriverStream<IDecompressedDataStream> {
 public:
  using DriverStream::DriverStream;
  ZunResult Read(MutableByteSpan buffer, size_t* count) override;
  ZunResult Write(ByteSpan bytes, size_t* count) override;
  ZunResult GetPos(int64_t& position) override;
  ZunResult SetPos(int64_t) override { return kOk; }
};

class IDecompressionDriver : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("57C76C4B-A560-11D0-A345-00A024C656E1");

  virtual ZunResult Begin(IZunStream& source, const ZunID& decompressor, int64_t skipBytes, size_t ringSize,
                          DriverOwner& owner) = 0;
  virtual ZunResult EndDecompression() = 0;
  virtual ZunResult Close() = 0;
  virtual ZunResult GetDecompressedStream(Ref<IZunStream>& stream) = 0;
  virtual ZunResult Pump() = 0;
  virtual bool IsEndOfData() = 0;
  virtual size_t GetBufferedBytes() = 0;
  virtual void SetPaused(bool paused) = 0;
};

class CDecompressionDriver final : public Component<IDecompressionDriver> {
 public:
  static constexpr ZunID kClassId = kDriverClassId;

  explicit CDecompressionDriver(IZunCallback& callback) : callback_(&callback) {}
  ~CDecompressionDriver() override;

  ZunResult Begin(IZunStream& source, const ZunID& decompressor, int64_t skipBytes, size_t ringSize,
                  DriverOwner& owner) override;
  ZunResult EndDecompression() override;
  ZunResult Close() override;
  ZunResult GetDecompressedStream(Ref<IZunStream>& stream) override;
  ZunResult Pump() override;
  bool IsEndOfData() override;
  size_t GetBufferedBytes() override { return buffered_; }
  void SetPaused(bool paused) override { paused_ = paused; }

  // The compressed-data stream's read.
  ZunResult readCompressed(MutableByteSpan buffer, size_t* count);
  // The decoded-data stream's read and the decompressor's write into it.
  ZunResult readDecoded(MutableByteSpan buffer, size_t* count);
  ZunResult writeDecoded(ByteSpan bytes, size_t* count);
  int64_t delivered() const { return delivered_; }

 private:
  Ref<IZunCallback> callback_;
  Bytes ring_;
  size_t readPos_ = 0;
  size_t buffered_ = 0;
  IZunStream* source_ = nullptr;  // the member's, which outlives the driver's use of it
  int64_t skipBytes_ = 0;
  Ref<CompressedDataStream> compressed_;
  Ref<DecompressedDataStream> decompressed_;
  Ref<IZunCmpDecompress> decompressor_;
  bool paused_ = false;
  bool endOfData_ = false;
  DriverOwner* owner_ = nullptr;
  // The read in progress.
  uint8_t* target_ = nullptr;
  size_t wanted_ = 0;
  int64_t delivered_ = 0;
};

}  // namespace ruvi::qla
