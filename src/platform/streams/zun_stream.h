// The byte-stream interfaces through which files, memory, chunks and downloads are read and written.
#pragma once

#include "platform/base/bytes.h"
#include "platform/base/component.h"

namespace ruvi {

enum class StreamMode { Read = 0, ReadWrite = 1, Write = 2 };
enum class StreamSettings { Sequential = 0, ReadAhead = 1, Random = 2 };
enum class SeekOrigin { Start = 0, Current = 1, End = 2 };

struct IZunStream : virtual IZunUnknown {
  static constexpr ZunID kId{"AC734D52-005D-042A-0000-080007160DC3"};

  virtual ZunResult Open(StreamMode mode, StreamSettings settings) = 0;
  virtual ZunResult Close() = 0;
  // With a `count`, a read that reaches the end gives what remains; without one it must fill the buffer.
  virtual ZunResult Read(MutableByteSpan buffer, size_t* count) = 0;
  // Reads, and leaves the position where it was.
  virtual ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) = 0;
  virtual ZunResult Write(ByteSpan bytes, size_t* count) = 0;
  virtual ZunResult GetPos(int64_t& position) = 0;
  virtual ZunResult SetPos(int64_t position) = 0;
  virtual ZunResult GetEnd(int64_t& end) = 0;
  virtual ZunResult Flush() = 0;
  virtual ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) = 0;
};

class IZunMIOProperties;

// A stream whose data may still be arriving: reading what is not there yet answers `kErrDataNotAvailable`.
struct IZunStream2 : IZunStream {
  using Extends = IZunStream;
  static constexpr ZunID kId{"6A9CE612-78EC-11D0-9037-00059A20195A"};

  virtual ZunResult Seek(int64_t offset, SeekOrigin origin) = 0;
  // How much has arrived so far.
  virtual ZunResult GetCurrentLength(int64_t& length) = 0;
  // Records the final result of a download on its destination.
  virtual ZunResult SetStatus(ZunResult) { return kOk; }
  virtual ZunResult GetProperties(Ref<IZunMIOProperties>&) { return kErrNotImplemented; }
};

}  // namespace ruvi
