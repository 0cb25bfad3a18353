// The bytes of a file in memory, of which a test decides how many have arrived.
#pragma once

#include <algorithm>
#include <utility>

#include "container/file_access.h"

namespace ruvi {

class ArrivingFile final : public FileAccess {
 public:
  explicit ArrivingFile(Bytes bytes, size_t arrived = SIZE_MAX) : bytes_(std::move(bytes)) { receive(arrived); }

  void receive(size_t count) { arrived_ += std::min(count, bytes_.size() - arrived_); }
  // The rest lands while the next reader asks whether the file is complete, as a download may finish meanwhile.
  void landWhenAsked() { landing_ = true; }

  uint64_t arrived() override { return arrived_; }
  bool isComplete() override {
    if (std::exchange(landing_, false)) receive(SIZE_MAX);
    return arrived_ == bytes_.size();
  }
  ChunkError read(uint64_t offset, std::span<uint8_t> out) override {
    if (offset + out.size() > arrived_) return isComplete() ? ChunkError::EndOfFile : ChunkError::StillArriving;
    std::copy_n(bytes_.begin() + offset, out.size(), out.begin());
    return ChunkError::None;
  }

 private:
  Bytes bytes_;
  size_t arrived_ = 0;
  bool landing_ = false;
};

}  // namespace ruvi
