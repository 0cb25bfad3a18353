// The round that both IMA decompressors share: decode whole blocks of the source into an output buffer, and hand the
// buffer to the filter stream, keeping what it does not take for the next call.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "sound/formats/sound_filter.h"
#include "sound/formats/sound_ids.h"

namespace ruvi {

class BlockRound {
 public:
  static constexpr size_t kMinInput = 0x8000;
  static constexpr size_t kMinOutput = 4096;  // samples
  static constexpr size_t kMaxBlockBytes = 1 << 20;

  // The budget is the bytes of coded data; blocks of `blockBytes` decode to `blockSamples`. kErrBadParam for sizes
  // that no file can hold.
  ZunResult begin(int64_t budget, size_t blockBytes, size_t blockSamples) {
    if (blockBytes == 0 || blockBytes > kMaxBlockBytes || blockSamples == 0) return kErrBadParam;
    budget_ = budget;
    blockBytes_ = blockBytes;
    blockSamples_ = blockSamples;
    input_.assign(std::max(kMinInput, blockBytes), 0);
    output_.assign(std::max(kMinOutput, blockSamples), 0);
    inputStart_ = inputEnd_ = outputStart_ = outputEnd_ = 0;
    return kOk;
  }

  // `decode(block, samples)` decodes one whole block.
  template <class Decode>
  ZunResult process(IZunStream& source, IZunStream& destination, Decode decode) {
    const Ref<IZunStream> held(&destination);
    if (outputEnd_ > outputStart_) {
      if (const ZunResult result = flush(destination); failed(result)) return result;
      if (outputEnd_ > outputStart_) return kOk;
    }
    outputStart_ = outputEnd_ = 0;
    bool decoded = false;
    while (budget_ >= static_cast<int64_t>(blockBytes_)) {
      if (outputEnd_ + blockSamples_ > output_.size()) break;
      if (inputEnd_ - inputStart_ < blockBytes_) {
        std::memmove(input_.data(), input_.data() + inputStart_, inputEnd_ - inputStart_);
        inputEnd_ -= inputStart_;
        inputStart_ = 0;
        size_t got = 0;
        const ZunResult result = source.Read(std::span(input_).subspan(inputEnd_), &got);
        if (failed(result) && result != kErrEndOfStream) return result;
        inputEnd_ += got;
        // A block cut short by the end of the data is not played.
        if (inputEnd_ < blockBytes_) break;
      }
      if (const ZunResult result = decode(input_.data() + inputStart_, output_.data() + outputEnd_); failed(result)) {
        return result;
      }
      inputStart_ += blockBytes_;
      outputEnd_ += blockSamples_;
      budget_ -= static_cast<int64_t>(blockBytes_);
      decoded = true;
    }
    if (!decoded) return kErrSoundExhausted;
    return flush(destination);
  }

 private:
  ZunResult flush(IZunStream& destination) {
    const auto bytes = std::as_bytes(std::span(output_).subspan(outputStart_, outputEnd_ - outputStart_));
    size_t took = 0;
    const ZunResult result = destination.Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &took);
    outputStart_ += took / sizeof(int16_t);
    return result == kErrStreamFull ? kOk : result;
  }

  int64_t budget_ = 0;
  size_t blockBytes_ = 0;
  size_t blockSamples_ = 0;
  std::vector<uint8_t> input_;
  size_t inputStart_ = 0;
  size_t inputEnd_ = 0;
  std::vector<int16_t> output_;
  size_t outputStart_ = 0;
  size_t outputEnd_ = 0;
};

}  // namespace ruvi
