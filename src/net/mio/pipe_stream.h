// A pipe from a transfer, which writes on its worker, to a reader on the engine's thread. Neither side ever waits.
//
// The bytes go into a backing stream, where they can be read at any position, or into a ring that keeps only those not
// yet read. A write into a full ring takes less than it was offered.
#pragma once

#include <functional>
#include <memory>

#include "platform/streams/zun_stream.h"

namespace ruvi {

inline constexpr ZunResult kErrBadArgumentValue = 0x80040052;
inline constexpr ZunResult kErrReadPending = 0x800412e1;

// It must stay where it is until it has completed, or the reader has been closed.
struct AsyncReadRequest {
  MutableByteSpan buffer;
  // May run on the writer's thread, and may call the pipe. Without one, the request takes what is there.
  std::function<void(AsyncReadRequest&)> completion;
  ZunResult result = kOk;
  size_t done = 0;
};

struct IZunPipeWriter : IZunStream2 {
  using Extends = IZunStream2;
  static constexpr ZunID kId{"B6C73940-25A7-11D0-A883-08000701C9E7"};
};

struct PipeState;

// The read side. A read with a count gives what has arrived, and answers kErrDataNotAvailable, or kErrEndOfStream, when
// that is less than was asked for.
class PipeStreamObject final : public Component<IZunStream2> {
 public:
  explicit PipeStreamObject(std::shared_ptr<PipeState> pipe) : pipe_(std::move(pipe)) {}

  ZunResult Open(StreamMode mode, StreamSettings settings) override;
  ZunResult Close() override { return SetStatus(kOk); }
  ZunResult Read(MutableByteSpan buffer, size_t* count) override { return mio_PipeRead(buffer, count, false); }
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override { return mio_PipeRead(buffer, count, true); }
  ZunResult Write(ByteSpan, size_t*) override { return kErrStreamMode; }
  ZunResult GetPos(int64_t& position) override;
  ZunResult SetPos(int64_t position) override { return Seek(position, SeekOrigin::Start); }
  ZunResult GetEnd(int64_t& end) override;
  ZunResult Flush() override { return open_ ? kErrStreamMode : kErrStreamNotOpen; }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override;
  ZunResult Seek(int64_t offset, SeekOrigin origin) override;
  ZunResult GetCurrentLength(int64_t& length) override;
  ZunResult SetStatus(ZunResult result) override;

  void SetEnd(int64_t end);
  ZunResult ReadAsync(AsyncReadRequest& request);
  // Ends the pipe for both sides. Answers how closing the backing stream went.
  ZunResult mio_PipeFail(ZunResult result);

 private:
  ZunResult mio_PipeRead(MutableByteSpan buffer, size_t* count, bool peek);

  std::shared_ptr<PipeState> pipe_;
  bool open_ = false;
  StreamSettings settings_ = StreamSettings::Sequential;
};

struct Pipe {
  Ref<PipeStreamObject> reader;
  Ref<IZunPipeWriter> writer;
};

// Opens the backing stream, if there is one. A ring size of 0 or less gives the default.
ZunResult mio_CreatePipe(Ref<IZunStream2> backing, int64_t ringSize, Pipe& pipe);

}  // namespace ruvi
