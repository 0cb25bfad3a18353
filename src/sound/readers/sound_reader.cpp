/*
 * Carries one read from the header to the receptor. ReadStream has the format's ParseHeader fill
 * description_, and deliver then negotiates with the connected sound receptor, puts a sample
 * stream over the file and a decompressor over that if one was chosen, and passes on the stream or
 * copies of its samples. description_ is rewritten at several of these steps, so their order
 * matters. Receptors have to be connected before the read: without one for sound, only the header
 * is parsed.
 */
#include "sound/readers/sound_reader.h"

#include <algorithm>
#include <utility>

#include "registry/keys.h"

namespace ruvi {

// Samples and stream receptors share one slot, so connecting a stream receptor after a samples one
// gives kErrReceptorTaken; the anchors receptor has its own. kind_ is stored with receptor_
// because deliver relies on it to cast the common base back to the right interface.
ZunResult SoundReader::ConnectReceptor(Ref<IZunUnknown> receptor, const ZunID& kind) {
  if (kind == IZunReceptorAnchors::kId) {
    if (anchors_) return kErrReceptorTaken;
    anchors_ = query<IZunReceptorAnchors>(receptor);
  } else if (kind == IZunReceptorSoundSamples::kId || kind == IZunReceptorSoundStream::kId) {
    if (receptor_) return kErrReceptorTaken;
    receptor_ = kind == IZunReceptorSoundSamples::kId
                    ? Ref<IZunReceptorSound>(query<IZunReceptorSoundSamples>(receptor))
                    : Ref<IZunReceptorSound>(query<IZunReceptorSoundStream>(receptor));
    kind_ = kind;
  } else {
    return kErrUnknownReceptor;
  }
  ++receptorCount_;
  return kOk;
}

ZunResult SoundReader::ReadStream(IZunStream& stream) {
  int64_t start = 0;
  if (const ZunResult result = stream.GetPos(start); failed(result)) return result;
  // Cleared before the parse, since ParseHeader may set it through noteCutShort.
  headerCutShort_ = false;
  if (const ZunResult result = ParseHeader(stream, anchors_.get(), description_); failed(result)) return result;
  if (!receptor_) return kOk;
  const ZunResult result = deliver(stream, start);
  // Dropped on success and on failure alike; a receptor that reads on after SetStream has to hold
  // the reference it was passed.
  samples_ = nullptr;
  return result;
}

ZunResult SoundReader::deliver(IZunStream& stream, int64_t start) {
  SoundOffer offer;
  offer.frameRates = {description_.iFrameRate};
  offer.sampleSizes = {description_.iBitsPerSample};
  offer.sampleTypes = {kNoCompression, traits_.sampleType};
  offer.compressionTypes = {kNoCompression, description_.iCompressionType};
  // The receptor answers by rearranging the offer, and its choice is what stands in front
  // afterwards. If it leaves the lists alone, both flags below are false and it gets the stored
  // samples with no decompressor.
  if (const ZunResult result = receptor_->Negotiate(offer); failed(result)) return result;
  const bool whole = offer.sampleTypes.front() != kNoCompression && offer.compressionTypes.front() == kNoCompression;
  const bool decompress = offer.compressionTypes.front() != kNoCompression;

  if (whole) {
    int64_t end = 0;
    if (const ZunResult result = stream.GetEnd(end); failed(result)) return result;
    // The file is kept as it is, but one that ends before its samples do is still cut short, and lasts as long as the
    // samples that it holds.
    const int64_t held = std::max<int64_t>(0, end - description_.iOffset - start);
    // The comparison needs the size of the samples alone, so it comes before iOffset and iSize are
    // widened to the whole file, header included. With start 0, samples at 44 and an end at 1000,
    // 956 bytes are held.
    cutShort_ = description_.iSize > held;
    if (cutShort_ && description_.iCompressionType != kNoCompression) keepFramesHeld(held);
    description_.iOffset = start;
    description_.iSize = end - start;
  } else {
    description_.iOffset += start;
    // A file cut short plays what it has. One still coming from a server that gave no length has no end yet: its
    // samples are those its header counts, and reading them finds where they stop.
    int64_t end = 0;
    const ZunResult ended = stream.GetEnd(end);
    if (failed(ended) && ended != kErrDataNotAvailable) return ended;
    const int64_t held = succeeded(ended) ? std::max<int64_t>(0, end - description_.iOffset) : description_.iSize;
    cutShort_ = description_.iSize > held;
    if (cutShort_) {
      description_.iSize = held;
      // Only uncompressed data is trimmed to whole frames: 1003 bytes held at 4 bytes a frame
      // become 1000 bytes and 250 frames.
      if (description_.iCompressionType == kNoCompression && description_.iBytesPerFrame > 0) {
        description_.iSize -= held % description_.iBytesPerFrame;
        description_.iNumFrames = description_.iSize / description_.iBytesPerFrame;
      }
    }
  }
  // A parser that has already reduced its counts to what is present makes the size comparison
  // above find nothing missing, so its own note is merged in.
  cutShort_ = cutShort_ || headerCutShort_;
  const Ref<IZunSoundServices> services = snd_SoundServices();
  if (const ZunResult result = services->NewSampleStream(description_, Ref<IZunStream>(&stream), traits_.byteSwap,
                                                         traits_.unsignedSamples, samples_);
      failed(result)) {
    return result;
  }
  if (const ZunResult result = samples_->Open(StreamMode::Read, StreamSettings::Random); failed(result)) return result;
  if (const ZunResult result = samples_->SetPos(0); failed(result)) return result;
  if (decompress) {
    if (const ZunResult result = OpenDecompressStream(); failed(result)) return result;
  }
  // The sample stream had to be made with the offset of the data; the receptor is told where the
  // file begins instead.
  description_.iOffset = start;
  if (const ZunResult result = receptor_->SetFormat(description_); failed(result)) return result;

  if (kind_ == IZunReceptorSoundSamples::kId) {
    int64_t count = 0;
    if (const ZunResult result = samples_->GetEnd(count); failed(result)) return result;
    return CopySamples(*samples_, static_cast<IZunReceptorSoundSamples&>(*receptor_), count);
  }
  if (kind_ == IZunReceptorSoundStream::kId) {
    return static_cast<IZunReceptorSoundStream&>(*receptor_).SetStream(samples_);
  }
  return kErrBadParam;
}

// Only iSize differs between the two descriptions, so the ratio of their decoded frames is the
// share present: 1000 packets that decode to 64000 frames, with 16000 held, become 250. If either
// format can't be worked out, or no fewer frames result, the count stays as it was.
void SoundReader::keepFramesHeld(int64_t held) {
  // A compressed description counts its frames in its compressor's own units, a packet of ima4 or a frame of a fact
  // chunk: they shrink in the proportion of the decoded frames that the bytes present hold.
  const Ref<IZunSoundServices> services = snd_SoundServices();
  SoundDescription present = description_;
  present.iSize = held;
  SoundDescription all;
  SoundDescription part;
  if (failed(services->GetDecompressedFormat(description_.iCompressionType, description_, all)) ||
      failed(services->GetDecompressedFormat(description_.iCompressionType, present, part)) ||
      part.iNumFrames >= all.iNumFrames || all.iNumFrames <= 0) {
    return;
  }
  // The product of two 64-bit counts may not fit in 64 bits, so it is formed in 128 before the
  // division.
  const __int128 scaled = static_cast<__int128>(description_.iNumFrames) * std::max<int64_t>(part.iNumFrames, 0);
  description_.iNumFrames = static_cast<int64_t>(scaled / all.iNumFrames);
}

// The receptor chooses the size of each piece: a count of 10000 with room for 4096 at a time goes
// over as 4096, 4096 and 1808.
ZunResult SoundReader::CopySamples(IZunStream& samples, IZunReceptorSoundSamples& receptor, int64_t count) {
  while (count > 0) {
    std::span<uint8_t> room;
    if (const ZunResult result = receptor.GetBuffer(static_cast<size_t>(count), room); failed(result)) return result;
    size_t got = 0;
    const ZunResult read = samples.Read(room.first(std::min(room.size(), static_cast<size_t>(count))), &got);
    // Released before the read's result is looked at, so that the buffer is given back even after
    // a failure, with the bytes that did arrive.
    if (const ZunResult result = receptor.ReleaseBuffer(got); failed(result)) return result;
    // A file that ends early gives what it has.
    if (read == kErrEndOfStream || (succeeded(read) && got == 0)) return kOk;
    if (failed(read)) return read;
    count -= static_cast<int64_t>(got);
  }
  return kOk;
}

// The decoder draws on the current samples_, and both members are replaced only once it exists.
// From then on description_ is that of the decoded sound, which is what SetFormat receives.
ZunResult SoundReader::OpenDecompressStream() {
  Ref<IZunStream> decoded;
  SoundDescription out = description_;
  if (const ZunResult result = snd_SoundServices()->NewDecompressStream(description_.iCompressionType, description_,
                                                                        samples_, 0, out, decoded);
      failed(result)) {
    return result;
  }
  description_ = out;
  samples_ = decoded;
  return samples_->Open(StreamMode::Read, StreamSettings::Random);
}

ZunResult SoundReader::DeliverAnchors(IZunReceptorAnchors& receptor, RegistryDict& anchors) {
  AnchorSetInfo info;
  info.flags = AnchorSetInfo::kHasCount;
  info.count = static_cast<double>(anchors.Count());
  ZunResult outcome = receptor.Begin(info);
  for (const RegistryDict::Entry& entry : anchors.entries()) {
    if (failed(outcome)) break;
    RegistryDict* anchor = anchors.subDict(entry.key);
    outcome = anchor ? receptor.AddAnchor(*anchor) : kErrKeyWrongType;
  }
  // End is called even when Begin or a marker failed, and the earlier failure is the one reported.
  const ZunResult ended = receptor.End();
  return failed(outcome) ? outcome : ended;
}

void snd_RegisterReader(RegCache& cache, const ZunID& classId, const FormatInfo& info, bool scansForHeader,
                        bool providesStream) {
  const std::vector<ZunID> kinds = {IZunReceptorSoundStream::kId, IZunReceptorSoundSamples::kId};
  registerAgent(cache, classId, info, kinds, {});
  RegistryDict& reader = cache.AddEntry(classId, IZunStreamReader::kId);
  reader.putIds(key::kUnderstoodReceptors,
                {IZunReceptorSoundStream::kId, IZunReceptorSoundSamples::kId, IZunReceptorAnchors::kId});
  if (scansForHeader) reader.Put(key::kWillScanForHeader, true);
  // The writer entry is added for read-only formats too, but without receptors listed here.
  RegistryDict& writer = cache.AddEntry(classId, IZunWriter::kId);
  if (providesStream) writer.putIds(key::kProvidedReceptors, {IZunReceptorSoundStream::kId});
}

// A compressed sound may give 0 bits per sample and no frame size; an uncompressed one may not, as
// deliver divides by iBytesPerFrame. A size beyond the end of the stream passes, since deliver
// cuts it down.
bool snd_IsPlausibleSound(const SoundDescription& d) {
  if (d.iNumChannels < 1 || d.iNumChannels > kMaxSoundChannels) return false;
  if (d.iFrameRate < 1 || d.iFrameRate > kMaxFrameRate) return false;
  if (d.iOffset < 0 || d.iSize < 0) return false;
  if (d.iCompressionType != kNoCompression) return d.iBitsPerSample >= 0 && d.iBitsPerSample <= 32;
  return d.iBitsPerSample >= 1 && d.iBitsPerSample <= 32 && d.iBytesPerFrame > 0;
}

}  // namespace ruvi
