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

  // The samples that the first `bytes` of a block decode to, for a last block that the data ends inside.
  using PartSamples = size_t (*)(size_t bytes, size_t blockBytes, size_t channels);

  // The budget is the bytes of coded data; blocks of `blockBytes` decode to `blockSamples`. Without `partSamples` a
  // last block that is not whole is not played. kErrBadParam for sizes that no file can hold.
  ZunResult begin(int64_t budget, size_t blockBytes, size_t blockSamples, PartSamples partSamples = nullptr,
                  size_t channels = 1) {
    if (blockBytes == 0 || blockBytes > kMaxBlockBytes || blockSamples == 0) return kErrBadParam;
    budget_ = whole_ = budget;
    blockBytes_ = blockBytes;
    blockSamples_ = blockSamples;
    partSamples_ = partSamples;
    channels_ = channels;
    input_.assign(std::max(kMinInput, blockBytes), 0);
    output_.assign(std::max(kMinOutput, blockSamples), 0);
    inputStart_ = inputEnd_ = outputStart_ = outputEnd_ = 0;
    ended_ = false;
    return kOk;
  }

  // Blocks stand alone: the block that holds the byte of output at `position` is read next, and the output before
  // that byte is left to `skip`, so a place deep in a long sound is reached without decoding the blocks before it.
  ZunResult seek(int64_t position, IZunStream& source, int64_t& skip) {
    const auto blockOutput = static_cast<int64_t>(blockSamples_ * sizeof(int16_t));
    if (blockOutput == 0) return kErrNoSource;
    const int64_t block = std::max<int64_t>(position, 0) / blockOutput;
    const int64_t at = std::min(block * static_cast<int64_t>(blockBytes_), std::max<int64_t>(whole_, 0));
    if (const ZunResult result = source.SetPos(at); failed(result)) return result;
    budget_ = whole_ - at;
    inputStart_ = inputEnd_ = outputStart_ = outputEnd_ = 0;
    ended_ = false;
    skip = position - block * blockOutput;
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
    while (budget_ > 0) {
      if (outputEnd_ + blockSamples_ > output_.size()) break;
      if (inputEnd_ - inputStart_ < blockBytes_ && !ended_) {
        std::memmove(input_.data(), input_.data() + inputStart_, inputEnd_ - inputStart_);
        inputEnd_ -= inputStart_;
        inputStart_ = 0;
        size_t got = 0;
        const ZunResult result = source.Read(std::span(input_).subspan(inputEnd_), &got);
        // A source still arriving gives what has come with its answer: those bytes are kept, and a block that has not
        // all come waits for the rest rather than being taken for the last.
        const bool arriving = result == kErrDataNotAvailable;
        if (failed(result) && result != kErrEndOfStream && !arriving) return result;
        inputEnd_ += got;
        if (arriving &&
            static_cast<int64_t>(inputEnd_) < std::min<int64_t>(budget_, static_cast<int64_t>(blockBytes_))) {
          if (!decoded) return result;
          break;
        }
        ended_ = !arriving && inputEnd_ < blockBytes_;
      }
      const size_t held =
          std::min(inputEnd_ - inputStart_, static_cast<size_t>(std::min<int64_t>(budget_, blockBytes_)));
      size_t samples = blockSamples_;
      if (held < blockBytes_) {
        // The data ends inside its last block: what the decoder can make of its first bytes is played, the rest of
        // the block read as zeros and dropped.
        samples = partSamples_ && held > 0 ? partSamples_(held, blockBytes_, channels_) : 0;
        if (samples == 0) break;
        std::memmove(input_.data(), input_.data() + inputStart_, held);
        inputStart_ = 0;
        inputEnd_ = held;
        std::fill(input_.begin() + static_cast<std::ptrdiff_t>(inputStart_ + held),
                  input_.begin() + static_cast<std::ptrdiff_t>(inputStart_ + blockBytes_), 0);
      }
      if (const ZunResult result = decode(input_.data() + inputStart_, output_.data() + outputEnd_); failed(result)) {
        return result;
      }
      inputStart_ += held;
      outputEnd_ += samples;
      budget_ -= static_cast<int64_t>(held < blockBytes_ ? budget_ : held);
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
  int64_t whole_ = 0;  // the budget at the start
  size_t blockBytes_ = 0;
  size_t blockSamples_ = 0;
  PartSamples partSamples_ = nullptr;
  size_t channels_ = 1;
  bool ended_ = false;  // the source gave all it has
  std::vector<uint8_t> input_;
  size_t inputStart_ = 0;
  size_t inputEnd_ = 0;
  std::vector<int16_t> output_;
  size_t outputStart_ = 0;
  size_t outputEnd_ = 0;
};

}  // namespace ruvi
