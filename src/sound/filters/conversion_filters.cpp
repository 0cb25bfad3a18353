#include "sound/filters/conversion_filters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sound/formats/format_dict.h"
#include "sound/formats/sound_ids.h"

namespace ruvi {

namespace {

constexpr size_t kInputSize = 0x8000;
constexpr size_t kOutputSize = 4096;

// The changes that a filter which scales the data by `factor` makes to a format.
void scale(SoundDescription& d, double factor) {
  d.iSize = static_cast<int64_t>(static_cast<double>(d.iSize) * factor);
  d.iPlaybackEnd = d.iSize + d.iOffset;
  d.iPlaybackStart = d.iOffset;
  d.iLoopStart = static_cast<int64_t>(static_cast<double>(d.iLoopStart) * factor);
  d.iLoopEnd = static_cast<int64_t>(static_cast<double>(d.iLoopEnd) * factor);
  d.iByteRate = static_cast<int64_t>(static_cast<double>(d.iByteRate) * factor);
}

class CResampleFilter final : public Component<IZunSoundResample> {
 public:
  ZunResult AdaptFormat(RegistryDict&) override { return kOk; }

  ZunResult Begin(RegistryDict& source, IZunStream&, RegistryDict& destination, IZunStream&) override {
    bytesPerFrame_ = source.getOr<int64_t>(key::kSoundBytesPerFrame, 0);
    sourceRate_ = source.getOr<int64_t>(key::kSoundFrameRate, 0);
    destinationRate_ = destination.getOr<int64_t>(key::kSoundFrameRate, 0);
    pending_ = filled_ = 0;
    return kOk;
  }

  ZunResult Seek(int64_t position, IZunStream& source, IZunStream&, int64_t&) override {
    int64_t at = sourceRate_ > 0 && destinationRate_ > 0
                     ? static_cast<int64_t>(static_cast<double>(position) * static_cast<double>(sourceRate_) /
                                            static_cast<double>(destinationRate_))
                     : position;
    // Up to a whole frame, whatever its size.
    if (bytesPerFrame_ > 0) at = (at + bytesPerFrame_ - 1) / bytesPerFrame_ * bytesPerFrame_;
    pending_ = 0;
    return source.SetPos(at);
  }

  ZunResult Process(IZunStream& source, IZunStream& destination) override {
    if (pending_ < static_cast<size_t>(std::max<int64_t>(bytesPerFrame_, 1))) {
      // A part of a frame waits for the rest of it.
      std::memmove(buffer_.data(), buffer_.data() + filled_ - pending_, pending_);
      size_t got = 0;
      const ZunResult result = source.Read(std::span(buffer_).subspan(pending_), &got);
      if (result == kErrEndOfStream) return kErrSoundExhausted;
      // Bytes that came with "no more yet" or before a failure are passed on now: the answer is "no more yet" or the
      // failure only when none came, as a failing source gives its failure again when read on.
      filled_ = pending_ += got;
      if (failed(result) && got == 0) return result;
      if (got == 0) return kOk;
    }
    size_t took = 0;
    const ZunResult result = destination.Write(std::span(buffer_).subspan(filled_ - pending_, pending_), &took);
    pending_ -= std::min(took, pending_);
    return result;
  }

  ZunResult End(IZunStream*, IZunStream*) override { return kOk; }

 private:
  int64_t bytesPerFrame_ = 0;
  int64_t sourceRate_ = 0;
  int64_t destinationRate_ = 0;
  std::array<uint8_t, kInputSize> buffer_;
  size_t pending_ = 0;
  size_t filled_ = 0;
};

// The buffers and the round of mix, split and depth: output left over is written first, then more input converted.
template <class Interface>
class ConversionFilter : public Component<Interface> {
 public:
  ZunResult Begin(RegistryDict&, IZunStream&, RegistryDict& destination, IZunStream&) override {
    destinationBits_ = destination.getOr<int64_t>(key::kSoundBitsPerSample, 0);
    reset();
    return kOk;
  }

  ZunResult Process(IZunStream& source, IZunStream& destination) override {
    const Ref<IZunStream> held(&source);
    if (outputPending_ > 0) {
      size_t took = 0;
      const ZunResult result = destination.Write(std::span(output_).first(outputPending_), &took);
      took = std::min(took, outputPending_);
      std::memmove(output_.data(), output_.data() + took, outputPending_ - took);
      outputPending_ -= took;
      if (failed(result)) return result;
      if (outputPending_ > 0) return kOk;
    }
    const size_t unit = inputUnit();
    if (inputEnd_ - inputStart_ < unit) {
      // Keeps a partial sample for the next read.
      std::memmove(input_.data(), input_.data() + inputStart_, inputEnd_ - inputStart_);
      inputEnd_ -= inputStart_;
      inputStart_ = 0;
      const size_t room = inputLimit() - inputEnd_;
      size_t got = 0;
      const ZunResult result = source.Read(std::span(input_).subspan(inputEnd_, room), &got);
      if (result == kErrEndOfStream) return outputPending_ > 0 ? kOk : kErrSoundExhausted;
      // A source with nothing yet, still decoding or waiting for its bytes, is not at its end. Bytes that came with
      // "no more yet" or before a failure are converted now: the answer is "no more yet" or the failure only when
      // no whole sample came, as a failing source gives its failure again when read on.
      inputEnd_ += got;
      if (inputEnd_ < unit) return failed(result) ? result : kOk;
    }
    const size_t units = std::min((inputEnd_ - inputStart_) / unit, (kOutputSize - outputPending_) / outputUnit());
    if (units == 0) return kOk;
    convert(input_.data() + inputStart_, output_.data() + outputPending_, units);
    inputStart_ += units * unit;
    outputPending_ += units * outputUnit();
    return kOk;
  }

  ZunResult End(IZunStream*, IZunStream*) override { return kOk; }

 protected:
  void reset() { inputStart_ = inputEnd_ = outputPending_ = 0; }
  // Bytes of input and output that one step of the kernel converts.
  virtual size_t inputUnit() const = 0;
  virtual size_t outputUnit() const = 0;
  virtual size_t inputLimit() const { return kInputSize - kInputSize % inputUnit(); }
  virtual void convert(const uint8_t* in, uint8_t* out, size_t units) = 0;

  int64_t destinationBits_ = 0;

 private:
  std::array<uint8_t, kInputSize> input_;
  size_t inputStart_ = 0;
  size_t inputEnd_ = 0;
  std::array<uint8_t, kOutputSize> output_;
  size_t outputPending_ = 0;
};

int16_t load16(const uint8_t* at) {
  int16_t value;
  std::memcpy(&value, at, 2);
  return value;
}

void store16(uint8_t* at, int32_t value) {
  const auto narrow = static_cast<int16_t>(value);
  std::memcpy(at, &narrow, 2);
}

// Adds the two channels without halving them, as the player always has; the sum clips.
class CMixFilter final : public ConversionFilter<IZunSoundMix> {
 public:
  ZunResult AdaptFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      if ((d.iBitsPerSample != 8 && d.iBitsPerSample != 16) || d.iNumChannels != 2) return kErrNoCompressor;
      scale(d, 0.5);
      d.iNumChannels = 1;
      d.iBytesPerFrame /= 2;
      return kOk;
    });
  }

  ZunResult Seek(int64_t position, IZunStream& source, IZunStream&, int64_t&) override {
    reset();
    return source.SetPos(position * 2);
  }

 private:
  size_t inputUnit() const override { return destinationBits_ == 8 ? 2 : 4; }
  size_t outputUnit() const override { return destinationBits_ == 8 ? 1 : 2; }
  void convert(const uint8_t* in, uint8_t* out, size_t frames) override {
    if (destinationBits_ == 8) {
      for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<uint8_t>(std::clamp(in[2 * i] + in[2 * i + 1] - 127, 0, 255));
    } else {
      for (size_t i = 0; i < frames; ++i) {
        store16(out + 2 * i, std::clamp(load16(in + 4 * i) + load16(in + 4 * i + 2), -32768, 32767));
      }
    }
  }
};

class CSplitFilter final : public ConversionFilter<IZunSoundSplit> {
 public:
  ZunResult AdaptFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      const int64_t bits = d.iBitsPerSample;
      if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || d.iNumChannels != 1) return kErrNoCompressor;
      scale(d, 2.0);
      d.iNumChannels = 2;
      d.iBytesPerFrame *= 2;
      return kOk;
    });
  }

  ZunResult Seek(int64_t position, IZunStream& source, IZunStream&, int64_t&) override {
    reset();
    return source.SetPos(position / 2);
  }

 private:
  size_t width() const { return static_cast<size_t>(std::clamp<int64_t>(destinationBits_ / 8, 1, 4)); }
  size_t inputUnit() const override { return width(); }
  size_t outputUnit() const override { return 2 * width(); }
  void convert(const uint8_t* in, uint8_t* out, size_t samples) override {
    const size_t w = width();
    for (size_t i = 0; i < samples; ++i, in += w, out += 2 * w) {
      std::memcpy(out, in, w);
      std::memcpy(out + w, in, w);
    }
  }
};

// 8 bits to 16 and 16 to 8; 24 and 32 bits to 16, rounded to the nearest, so that a deep sound can join a queue of
// 16-bit sounds.
class CDepthFilter final : public ConversionFilter<IZunSoundDepth> {
 public:
  ZunResult AdaptFormat(RegistryDict& dict) override {
    return snd_RewriteFormat(dict, [](SoundDescription& d) {
      const int64_t from = d.iBitsPerSample;
      if (from != 8 && from != 16 && from != 24 && from != 32) return kErrNoCompressor;
      const int64_t bits = from == 16 ? 8 : 16;
      scale(d, static_cast<double>(bits) / static_cast<double>(from));
      d.iBitsPerSample = bits;
      d.iBytesPerSample = bits / 8;
      d.iBytesPerFrame = d.iNumChannels * d.iBytesPerSample;
      return kOk;
    });
  }

  ZunResult Begin(RegistryDict& source, IZunStream& sourceStream, RegistryDict& destination,
                  IZunStream& destinationStream) override {
    sourceBytes_ =
        static_cast<size_t>(std::clamp<int64_t>(source.getOr<int64_t>(key::kSoundBitsPerSample, 8) / 8, 1, 4));
    return ConversionFilter::Begin(source, sourceStream, destination, destinationStream);
  }

  ZunResult Seek(int64_t position, IZunStream& source, IZunStream&, int64_t&) override {
    if (destinationBits_ != 8 && destinationBits_ != 16) return kErrNotImplemented;
    reset();
    return source.SetPos(position / static_cast<int64_t>(outputUnit()) * static_cast<int64_t>(inputUnit()));
  }

 private:
  size_t inputUnit() const override { return destinationBits_ == 16 ? sourceBytes_ : 2; }
  size_t outputUnit() const override { return destinationBits_ == 16 ? 2 : 1; }
  void convert(const uint8_t* in, uint8_t* out, size_t samples) override {
    if (destinationBits_ != 16) {
      for (size_t i = 0; i < samples; ++i) {
        const int16_t sample = load16(in + 2 * i);
        out[i] = sample == -32768 ? 0 : static_cast<uint8_t>(sample / 256 + 127);
      }
      return;
    }
    for (size_t i = 0; i < samples; ++i, in += sourceBytes_) {
      switch (sourceBytes_) {
        case 1: store16(out + 2 * i, (in[0] - 128) * 256); break;
        case 3: {
          const int32_t deep = static_cast<int32_t>(static_cast<uint32_t>(in[0] | in[1] << 8 | in[2] << 16) << 8) >> 8;
          store16(out + 2 * i, std::min((deep + 128) >> 8, 32767));
          break;
        }
        case 4: {
          int32_t deep;
          std::memcpy(&deep, in, 4);
          store16(out + 2 * i, static_cast<int32_t>(std::min((int64_t{deep} + 32768) >> 16, int64_t{32767})));
          break;
        }
        default: store16(out + 2 * i, load16(in)); break;
      }
    }
  }

  size_t sourceBytes_ = 1;
};

}  // namespace

Ref<IZunSoundResample> snd_NewResampleFilter() { return makeRef<CResampleFilter>(); }
Ref<IZunSoundMix> snd_NewMixFilter() { return makeRef<CMixFilter>(); }
Ref<IZunSoundSplit> snd_NewSplitFilter() { return makeRef<CSplitFilter>(); }
Ref<IZunSoundDepth> snd_NewDepthFilter() { return makeRef<CDepthFilter>(); }

}  // namespace ruvi
