// The receptors through which a read receives a sound from its reader: the samples copied into a handle, a stream of
// them, and the file's markers as cue points.
#pragma once

#include "interfaces/receptors.h"

namespace ruvi {

enum class SoundDelivery {
  Samples,  // plain samples copied, a compressed file whole
  Decoded,  // a stream of plain samples, decompressed when need be
  Header,   // a stream that is never read: the description as stored
};

class SoundSamplesReceptor final : public Component<IZunReceptorSoundSamples> {
 public:
  ZunResult Negotiate(SoundOffer& offer) override;
  ZunResult SetFormat(const SoundDescription& description) override;
  ZunResult GetBuffer(size_t size, std::span<uint8_t>& room) override;
  ZunResult ReleaseBuffer(size_t written) override;

  SoundDescription description;
  Ref<MemHandle> samples = makeRef<MemHandle>();

 private:
  size_t filled_ = 0;
};

class SoundStreamReceptor final : public Component<IZunReceptorSoundStream> {
 public:
  explicit SoundStreamReceptor(bool decode) : decode_(decode) {}

  ZunResult Negotiate(SoundOffer& offer) override;
  ZunResult SetFormat(const SoundDescription& description) override;
  ZunResult SetStream(Ref<IZunStream> samples) override;

  SoundDescription description;
  Ref<IZunStream> stream;

 private:
  bool decode_;
};

// Cue points in frames; the read turns them into milliseconds.
class CueReceptor final : public Component<IZunReceptorAnchors> {
 public:
  ZunResult Begin(const AnchorSetInfo& info) override;
  ZunResult AddAnchor(RegistryDict& anchor) override;
  ZunResult End() override;

  std::vector<CueItem> cues;
};

}  // namespace ruvi
