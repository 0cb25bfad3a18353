// The source side of an import: reads the source in blocks through its file procedure, recognises a byte-order
// mark and brings the text to UTF-8, and serves it a byte at a time, with a capture buffer that keeps what is read
// and a replay buffer that hands bytes back to the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/encoding.h"
#include "styledtext/formats/file_proc.h"

namespace ruvi {

enum class SteSourceEncoding : int16_t {
  Unknown = 0,
  Unmarked = 1,  // UTF-8, or the system's encoding when a block is not valid UTF-8
  Utf8 = 2,
  Utf16Little = 3,
  Utf16Big = 4,
};

inline constexpr size_t kSteImportBlockSize = 4096;

class SteImportSource {
 public:
  // With no procedure, reads `memorySource` (which must outlive the import), or nothing at all. An `end` of -1 asks
  // the procedure for the end. Answers the result of the first read (0 when nothing was read). With `buffered`, the
  // first block is read at once and ReadChar serves from it.
  int16_t AttachSource(SteFileProc* proc, std::optional<std::string_view> memorySource, int64_t start, int64_t end,
                       bool buffered);

  // Reads up to `length` source bytes at the source position and appends their UTF-8 text to `out`. A character cut
  // by the end of the block is left for the next one.
  int16_t ReadBlock(std::string& out, size_t length);

  // With `keep`, bytes that are not UTF-8 are served as they stand, for a reader that knows their code page and
  // may meet binary data, rather than converted from the system's encoding block by block.
  void KeepBytes(bool keep) { keepBytes_ = keep; }

  // Asks `finder` for the code page that the opening bytes of a source without a byte-order mark declare it in, as a
  // page names its character set; a source that declares one, and is not UTF-8, is read in it.
  using CodePageFinder = std::optional<CodePage> (*)(std::string_view opening);
  void FindDeclaredCodePage(CodePageFinder finder) { codePageFinder_ = finder; }

  // The next byte, or -39 and 0 at the end of the source.
  int16_t ReadChar(uint8_t& byte);
  uint8_t PeekChar() { return PeekAhead(0); }
  // The byte `distance` places after the one PeekChar gives, 0 past the end of the source. Looking past the block
  // in hand reads the next one onto it, so that what a reader decides by looking ahead never depends on where the
  // source's blocks end.
  uint8_t PeekAhead(size_t distance);

  void StartCapture() { capture_.emplace(); }
  std::string TakeCapture();
  bool capturing() const { return capture_.has_value(); }
  // Hands `bytes` (or, with none, the captured bytes, ending the capture) back to the reader, before any source byte.
  void ReplayBytes(std::optional<std::string> bytes);

  SteFileProc& proc() { return *proc_; }
  // Whether the procedure is the caller's, and so outlives the import.
  bool callerProc() const { return proc_ != &memoryReader_ && proc_ != &nullReader_; }
  int64_t sourcePosition() const { return sourcePosition_; }
  int64_t startPosition() const { return startPosition_; }
  int64_t endPosition() const { return endPosition_; }
  SteSourceEncoding encoding() const { return encoding_; }
  int16_t lastResult() const { return lastResult_; }
  uint8_t lastChar() const { return lastChar_; }
  uint8_t previousChar() const { return previousChar_; }
  // Source bytes consumed, less what waits unread in the buffer.
  int64_t consumed() const;
  bool atEnd() const;

 private:
  int16_t fillBuffer();
  // `firstBlock` and the source bytes after it, as far as a declaration of a code page is looked for; the source
  // position stays where it is.
  std::string openingBytes(std::string_view firstBlock);
  // Reads blocks onto the unread bytes until `count` bytes wait or the source ends.
  void readAhead(size_t count);

  SteMemoryReader memoryReader_{std::string_view()};
  SteNullProc nullReader_;
  SteFileProc* proc_ = &nullReader_;
  int64_t sourcePosition_ = 0;
  int64_t startPosition_ = 0;
  int64_t endPosition_ = -1;
  SteSourceEncoding encoding_ = SteSourceEncoding::Unknown;
  bool keepBytes_ = false;
  CodePageFinder codePageFinder_ = nullptr;
  std::optional<CodePage> declaredPage_;  // what the source says it is written in, when not UTF-8
  bool unicodeSource_ = false;
  int16_t lastResult_ = 0;
  std::string readBuffer_;
  size_t readIndex_ = 0;
  int64_t bufferedSourceBytes_ = 0;  // source bytes behind readBuffer_
  std::optional<std::string> capture_;
  std::string replay_;
  size_t replayIndex_ = 0;
  uint8_t lastChar_ = 0;
  uint8_t previousChar_ = 0;
};

}  // namespace ruvi
