#include "sound/reading/sound_receptors.h"

#include <algorithm>

#include "platform/text/text.h"
#include "registry/dictionary.h"
#include "sound/cues/cue_points.h"
#include "sound/formats/sound_ids.h"

namespace ruvi {

namespace {

constexpr size_t kMaxCues = 10000;
// A cue's name is kept in 32 bytes with its terminator.
constexpr size_t kLongestCueName = 31;

// The offer lists the reader's own type and compression second, after the zero id.
const ZunID& offered(const std::vector<ZunID>& list) { return list.size() > 1 ? list[1] : list.front(); }

}  // namespace

ZunResult SoundSamplesReceptor::Negotiate(SoundOffer& offer) {
  if (offer.sampleTypes.empty() || offer.compressionTypes.empty()) return kErrBadParam;
  const bool compressed = offered(offer.compressionTypes) != kNoCompression;
  offer.sampleTypes.front() = compressed ? offered(offer.sampleTypes) : kNoCompression;
  offer.compressionTypes.front() = kNoCompression;
  return kOk;
}

ZunResult SoundSamplesReceptor::SetFormat(const SoundDescription& format) {
  description = format;
  return kOk;
}

ZunResult SoundSamplesReceptor::GetBuffer(size_t size, std::span<uint8_t>& room) {
  if (!samples->resize(filled_ + size)) return kErrOutOfMemory;
  room = std::span(samples->bytes()).subspan(filled_, size);
  return kOk;
}

ZunResult SoundSamplesReceptor::ReleaseBuffer(size_t written) {
  filled_ += written;
  samples->resize(filled_);
  return kOk;
}

ZunResult SoundStreamReceptor::Negotiate(SoundOffer& offer) {
  if (offer.sampleTypes.empty() || offer.compressionTypes.empty()) return kErrBadParam;
  const ZunID& compression = offered(offer.compressionTypes);
  if (decode_) {
    offer.sampleTypes.front() = kNoCompression;
    offer.compressionTypes.front() = compression;
  } else {
    offer.sampleTypes.front() = compression != kNoCompression ? offered(offer.sampleTypes) : kNoCompression;
    offer.compressionTypes.front() = kNoCompression;
  }
  return kOk;
}

ZunResult SoundStreamReceptor::SetFormat(const SoundDescription& format) {
  description = format;
  return kOk;
}

ZunResult SoundStreamReceptor::SetStream(Ref<IZunStream> samples) {
  stream = std::move(samples);
  return kOk;
}

ZunResult CueReceptor::Begin(const AnchorSetInfo&) {
  cues.clear();
  return kOk;
}

ZunResult CueReceptor::AddAnchor(RegistryDict& anchor) {
  if (cues.size() >= kMaxCues) return kOk;
  CueItem cue;
  anchor.Get(key::kAnchorFrameStart, cue.milliseconds);
  std::string label;
  anchor.Get(key::kAnchorLabel, label);
  // Files keep labels in whatever encoding their writer used; a script reads them as text, and compares them with
  // its own.
  cue.name = txt_Truncate(cue_NameAsText(label), kLongestCueName);
  cue_CleanName(cue.name);
  cues.push_back(std::move(cue));
  return kOk;
}

// Files list their markers in any order, and the sound import hands them over last first.
ZunResult CueReceptor::End() {
  std::ranges::stable_sort(cues, {}, &CueItem::milliseconds);
  return kOk;
}

}  // namespace ruvi
