// What every reader of a sound file shares: the receptors it is given, the read that offers the sound's formats to
// them, and the delivery of samples, of a stream of samples and of the file's markers. A format adds the parse of its
// header and its markers.
#pragma once

#include <vector>

#include "interfaces/receptors.h"
#include "registry/media/agents.h"
#include "registry/media/formats.h"
#include "registry/module.h"
#include "registry/reg_cache.h"
#include "sound/formats/sound_services.h"

namespace ruvi {

class SoundReader : public Component<IZunStreamReader, IZunRegister> {
 public:
  ZunResult ConnectReceptor(Ref<IZunUnknown> receptor, const ZunID& kind) override;
  size_t GetItemCount() override { return receptorCount_; }
  ZunResult SelectItem(size_t index) override { return index < receptorCount_ ? kErrNotImplemented : kErrNoSuchItem; }
  ZunResult ReadStream(IZunStream& stream) override;

  const SoundDescription& description() const { return description_; }
  // Whether the last read met the end of the stream before the samples that the header gives.
  bool cutShort() const { return cutShort_; }

 protected:
  struct Traits {
    ZunID sampleType;
    bool byteSwap = false;         // the file's samples are big-endian
    bool unsignedSamples = false;  // its 8-bit samples are signed, and so differ from ours
  };

  explicit SoundReader(const Traits& traits) : traits_(traits) {}

  // Fills the description, with the offset from the start of the stream, and delivers the anchors.
  virtual ZunResult ParseHeader(IZunStream& stream, IZunReceptorAnchors* anchors, SoundDescription& description) = 0;

  // For a file that says which order its samples are in.
  void setByteSwap(bool swap) { traits_.byteSwap = swap; }
  // For a file whose 8-bit samples are signed where others of its kind are not.
  void setSignedBytes(bool isSigned) { traits_.unsignedSamples = isSigned; }
  // For a file whose header counts more than the samples that it holds, and whose description gives what it holds.
  void noteCutShort() { headerCutShort_ = true; }

  // Hands each marker of the set to the receptor, between Begin and End.
  static ZunResult DeliverAnchors(IZunReceptorAnchors& receptor, RegistryDict& anchors);

 private:
  ZunResult deliver(IZunStream& stream, int64_t start);
  // Brings the frame count of a compressed file kept whole that is cut short to what its `held` bytes of data hold.
  void keepFramesHeld(int64_t held);
  ZunResult CopySamples(IZunStream& samples, IZunReceptorSoundSamples& receptor, int64_t count);
  ZunResult OpenDecompressStream();

  Traits traits_;
  SoundDescription description_;
  Ref<IZunStream> samples_;  // during a read
  ZunID kind_;
  Ref<IZunReceptorSound> receptor_;
  Ref<IZunReceptorAnchors> anchors_;
  size_t receptorCount_ = 0;
  bool cutShort_ = false;
  bool headerCutShort_ = false;
};

// The entries of a reader class: its agent, and the receptors that it feeds.
void snd_RegisterReader(RegCache& cache, const ZunID& classId, const FormatInfo& info, bool scansForHeader,
                        bool providesStream);

// Whether the counts of a parsed header can be played without dividing by zero or running past the data.
bool snd_IsPlausibleSound(const SoundDescription& description);

// The largest number of channels that a file may claim.
inline constexpr int64_t kMaxSoundChannels = 64;
inline constexpr int64_t kMaxFrameRate = 1'000'000;

}  // namespace ruvi
