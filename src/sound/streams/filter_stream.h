// The stream at each step of a conversion chain. Reading it runs its filter over the source until the read is full;
// the filter's output arrives through Write, resampled on the way when the step changes the frame rate.
#pragma once

#include <vector>

#include "sound/formats/sound_filter.h"

namespace ruvi {

class CSoundFilterStream final : public Component<IZunStream> {
 public:
  ~CSoundFilterStream() override;

  // `ratio` is the output rate over the input rate; 1.0 leaves the rate alone. Leaves the stream closed.
  ZunResult init(Ref<RegistryDict> source, Ref<IZunStream> sourceStream, Ref<IZunSoundFilter> filter,
                 int64_t bitsPerSample, int64_t channels, Ref<RegistryDict> destination, double ratio);

  ZunResult Open(StreamMode mode, StreamSettings settings) override;
  ZunResult Close() override;
  ZunResult Read(MutableByteSpan buffer, size_t* count) override;
  // Nothing can be read ahead of a filter.
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override;
  // Where the filter delivers; `count` says how much of its input was taken.
  ZunResult Write(ByteSpan bytes, size_t* count) override;
  ZunResult GetPos(int64_t& position) override;
  ZunResult SetPos(int64_t position) override;
  ZunResult GetEnd(int64_t& end) override;
  ZunResult Flush() override { return kOk; }
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override;

 private:
  ZunResult resample(ByteSpan input, MutableByteSpan output, size_t& consumed, size_t& produced);
  void resetResampler();
  void takeFrameBeforeSource();

  uint8_t* destination_ = nullptr;  // of the read in progress
  size_t wanted_ = 0;
  size_t delivered_ = 0;
  bool atEnd_ = false;
  int64_t position_ = 0;
  int64_t skip_ = 0;  // bytes still to drop after a seek
  bool open_ = false;
  int64_t bits_ = 16;
  int64_t channels_ = 1;
  double ratio_ = 1.0;

  // The resampler's state: for each channel the sample before the next input, how far past it the next output lies
  // in 16.16, and how many input frames the last step went beyond its input.
  std::vector<int32_t> previous_;
  uint32_t fraction_ = 0;
  uint64_t carry_ = 0;

  Ref<IZunSoundFilter> filter_;
  Ref<RegistryDict> sourceDict_;
  Ref<IZunStream> source_;
  Ref<RegistryDict> destinationDict_;
};

}  // namespace ruvi
