/*
 * Serves reads and writes at given offsets from C streams. Every call seeks to its own offset
 * first, so no file position has to survive between calls. Opening again closes the file held
 * before, and the destructors close whatever is still open.
 */
#include "3d/worldfile/layout/stdio_buffer.h"

#include <cstdint>
#include <limits>

namespace ruvi {

namespace {

// The pointer is cleared even when fclose fails, because the stream may not be used after that
// call; closing twice is therefore harmless and answers kOk.
QLXRESULT closeFile(std::FILE*& file) {
  if (!file) return qlx::kOk;
  const int closed = std::fclose(file);
  file = nullptr;
  return closed == 0 ? qlx::kOk : qlx::kBadFileData;
}

// fseek takes a long, so where that has 32 bits an offset above 2147483647 is refused instead of
// being cut down to a wrong position.
bool seek(std::FILE* file, uint64_t offset) {
  return offset <= uint64_t(std::numeric_limits<long>::max()) && std::fseek(file, long(offset), SEEK_SET) == 0;
}

}  // namespace

CQLXStdioReadBuffer::~CQLXStdioReadBuffer() { closeFile(file_); }

QLXRESULT CQLXStdioReadBuffer::Open(const std::string& path) {
  if (qlxFailed(closeFile(file_))) return qlx::kBadFileData;
  file_ = std::fopen(path.c_str(), "rb");
  return file_ ? qlx::kOk : qlx::kBadFileData;
}

QLXRESULT CQLXStdioReadBuffer::Close() { return closeFile(file_); }

QLXRESULT CQLXStdioReadBuffer::Read(void* destination, uint64_t offset, uint32_t count) {
  if (!destination) return qlx::kNullPointer;
  if (!file_) return qlx::kNotInitialised;
  if (seek(file_, offset) && std::fread(destination, 1, count, file_) == count) return qlx::kOk;
  // The size is looked up only after a failure, to tell its two causes apart: in a file of 100
  // bytes, 8 bytes wanted at 96 give kBadFileData, at 100 kEndOfFileData.
  uint64_t size = 0;
  if (qlxFailed(GetFileSize(&size))) return qlx::kBadFileData;
  return offset < size ? qlx::kBadFileData : qlx::kEndOfFileData;
}

QLXRESULT CQLXStdioReadBuffer::GetFileSize(uint64_t* out) {
  if (!out) return qlx::kNullPointer;
  if (!file_) return qlx::kNotInitialised;
  if (std::fseek(file_, 0, SEEK_END) != 0) return qlx::kBadFileData;
  const long position = std::ftell(file_);
  if (position < 0) return qlx::kBadFileData;
  *out = uint64_t(position);
  return qlx::kOk;
}

CQLXStdioWriteBuffer::~CQLXStdioWriteBuffer() { closeFile(file_); }

QLXRESULT CQLXStdioWriteBuffer::Open(const std::string& path) {
  if (qlxFailed(closeFile(file_))) return qlx::kBadFileData;
  failed_ = false;
  file_ = std::fopen(path.c_str(), "wb");
  return file_ ? qlx::kOk : qlx::kBadFileData;
}

QLXRESULT CQLXStdioWriteBuffer::Close() {
  // Buffered bytes may reach the disk only now, so a Write that answered kOk can still fail here.
  if (file_ && std::fflush(file_) != 0) {
    closeFile(file_);
    return qlx::kBadFileData;
  }
  return closeFile(file_);
}

QLXRESULT CQLXStdioWriteBuffer::Write(const void* source, uint64_t offset, uint32_t count) {
  if (!source) return qlx::kNullPointer;
  if (!file_) return qlx::kNotInitialised;
  if (!seek(file_, offset)) return failed_ = true, qlx::kBadFileData;
  if (std::fwrite(source, 1, count, file_) == count) return qlx::kOk;
  failed_ = true;
  return qlx::kShortWrite;
}

}  // namespace ruvi
