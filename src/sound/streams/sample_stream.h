// A window of another stream that holds a sound's samples, from the description's offset for its size, read in our
// byte order and with unsigned 8-bit samples whatever the file stored.
#pragma once

#include <array>

#include "interfaces/sound_description.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

enum class SampleConversion {
  None,
  FlipSign,  // signed and unsigned 8-bit samples, either way
  Swap16,
  Swap24,
  Swap32,
};

class CSoundSampleStream final : public Component<IZunStream> {
 public:
  explicit CSoundSampleStream(SampleConversion conversion) : conversion_(conversion) {}
  ~CSoundSampleStream() override;

  // Leaves the stream closed.
  void init(const SoundDescription& description, Ref<IZunStream> inner);

  ZunResult Open(StreamMode mode, StreamSettings settings) override;
  ZunResult Close() override;
  ZunResult Read(MutableByteSpan buffer, size_t* count) override;
  ZunResult ReadAhead(MutableByteSpan buffer, size_t* count) override;
  ZunResult Write(ByteSpan bytes, size_t* count) override;
  ZunResult GetPos(int64_t& position) override;
  ZunResult SetPos(int64_t position) override;
  ZunResult GetEnd(int64_t& end) override;
  ZunResult Flush() override;
  ZunResult GetModeAndSettings(StreamMode& mode, StreamSettings& settings) override;

 private:
  ZunResult read(MutableByteSpan buffer, size_t* count, bool keepPosition);
  size_t sampleWidth() const;

  SampleConversion conversion_;
  int64_t start_ = 0;
  int64_t length_ = 0;
  Ref<IZunStream> inner_;
  // The first bytes of a sample that a read ended inside, read from the inner stream but not yet given.
  std::array<uint8_t, 4> held_{};
  size_t heldCount_ = 0;
  bool open_ = false;
  bool openedInner_ = false;
};

// Turns samples between the file's form and ours; the same operation goes both ways.
void snd_ConvertSamples(MutableByteSpan samples, SampleConversion conversion);

}  // namespace ruvi
