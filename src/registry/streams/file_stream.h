// A buffered stream over a local file. Opening it for writing alone empties the file, or creates it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "registry/streams/seekable_stream.h"

namespace ruvi {

class FileStream final : public Component<SeekableStream> {
 public:
  // A buffer size of 0 gives none.
  FileStream(std::string path, size_t bufferSize) : path_(std::move(path)), bufferSize_(bufferSize) {}

  ZunResult GetProperties(Ref<IZunMIOProperties>& properties) override;

 private:
  enum class Transfer { None, Read, Write };
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  ZunResult openStorage(StreamMode mode) override;
  ZunResult closeStorage() override;
  ZunResult flushStorage() override;
  int64_t storageSize() override { return size_; }
  ZunResult readAt(int64_t position, std::span<uint8_t> buffer) override;
  ZunResult writeAt(int64_t position, ByteSpan bytes) override;
  bool prepare(Transfer transfer, int64_t position, size_t length);

  std::string path_;
  size_t bufferSize_;
  std::vector<char> buffer_;  // Outlives the file.
  std::unique_ptr<std::FILE, Closer> file_;
  int64_t size_ = 0;
  int64_t filePosition_ = 0;
  Transfer last_ = Transfer::None;
};

}  // namespace ruvi
