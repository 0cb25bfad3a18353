// World files on disk as read and write buffers.
#pragma once

#include <cstdio>
#include <string>

#include "3d/base/blocks/data_block.h"

namespace ruvi {

class CQLXStdioReadBuffer final : public QLXReadBuffer {
 public:
  ~CQLXStdioReadBuffer() override;
  QLXRESULT Open(const std::string& path);
  QLXRESULT Close();

  // A short read inside the file is kBadFileData; one that starts at or past its end is kEndOfFileData.
  QLXRESULT Read(void* destination, uint64_t offset, uint32_t count) override;
  QLXRESULT GetTotalSize(uint64_t* out) override { return GetFileSize(out); }
  QLXRESULT GetFileSize(uint64_t* out) override;

 private:
  std::FILE* file_ = nullptr;
};

class CQLXStdioWriteBuffer final : public QLXWriteBuffer {
 public:
  ~CQLXStdioWriteBuffer() override;
  QLXRESULT Open(const std::string& path);
  // Flushes and closes; a failed flush or close is kBadFileData.
  QLXRESULT Close();
  QLXRESULT Write(const void* source, uint64_t offset, uint32_t count) override;
  // Whether a write has failed since the file was opened.
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace ruvi
