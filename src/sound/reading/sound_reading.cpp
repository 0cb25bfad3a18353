// The readers' list, the choice of a reader for a stream, and the reads that the player and its modules make.
#include "sound/sound_reading.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error_word.h"
#include "registry/keys.h"
#include "registry/media/agents.h"
#include "registry/media/formats.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "sound/formats/sound_services.h"
#include "sound/readers/sound_reader.h"
#include "sound/reading/sound_receptors.h"

namespace ruvi {

namespace {

// Posted by read when every reader in the list has refused the stream.
constexpr ErrorWord kErrWordNoReader = static_cast<ErrorWord>(110);
constexpr int64_t kShortestLoop = 10;  // bytes; a loop shorter than this is dropped
// Neither of these two is ever remembered as the format that a reader served, so a request with
// one of them leaves the entries as they were.
constexpr FourCC kNoFormat = 0;
constexpr FourCC kAnyFormat = 0xFFFFFFFF;

struct ReaderEntry {
  ZunID classId;
  bool scans = false;              // it searches the stream for its header
  FourCC lastFormat = kAnyFormat;  // the format this reader served last
};

// The list is a snapshot of the registry. The cache pointer and its entry count record which state
// it was made from, and currentReaders makes it anew when either differs.
struct ReadersList {
  std::vector<ReaderEntry> entries;
  const RegCache* cache = nullptr;  // that the list was made from
  size_t cacheSize = 0;
};

ReadersList& readers() {
  static ReadersList list;
  return list;
}

// Readers that find their header at a fixed place come first, the latest registered first; those that scan for it
// come after, in the order of registration.
void rebuild(ReadersList& list, const RegCache& cache) {
  std::vector<ReaderEntry> fixed;
  std::vector<ReaderEntry> scanning;
  for (const RegEntry& entry : cache.entriesFor(IZunStreamReader::kId)) {
    const std::vector<ZunID> kinds = entry.dict->ids(key::kUnderstoodReceptors);
    // A reader belongs here if it can feed either sound receptor; one that understands only other
    // kinds is left out.
    const bool sound = std::ranges::any_of(kinds, [](const ZunID& kind) {
      return kind == IZunReceptorSoundStream::kId || kind == IZunReceptorSoundSamples::kId;
    });
    if (!sound) continue;
    // A reader that doesn't declare the key counts as one with its header at a fixed place.
    const bool scans = entry.dict->getOr<bool>(key::kWillScanForHeader, false);
    (scans ? scanning : fixed).push_back({entry.classId, scans});
  }
  // Only the fixed group is turned round: with A and B fixed and S and T scanning, registered in
  // that order, the list becomes B, A, S, T.
  std::ranges::reverse(fixed);
  fixed.insert(fixed.end(), scanning.begin(), scanning.end());
  list.entries = std::move(fixed);
  list.cache = &cache;
  list.cacheSize = cache.entries().size();
}

// Without a registry the list is emptied, so a read then finds no reader instead of using entries
// from a cache that is gone. A rebuild makes new entries, which forget the formats that the old
// ones served.
ReadersList& currentReaders() {
  ReadersList& list = readers();
  const RegCache* cache = reg_GetRegCache();
  if (!cache) {
    list = {};
  } else if (list.cache != cache || list.cacheSize != cache->entries().size()) {
    rebuild(list, *cache);
  }
  return list;
}

// The caller sets only the delivery. The rest is filled by the reader that succeeds, with samples
// for a Samples delivery and stream for the other two; a reader that fails leaves it untouched, so
// one request can go from reader to reader.
struct ReadRequest {
  SoundDelivery delivery = SoundDelivery::Samples;
  SoundDescription description;
  Ref<IZunStream> stream;
  Ref<MemHandle> samples;
  std::vector<CueItem> cues;
  bool cutShort = false;
};

// Runs one reader over the source from its current position. The sound receptor and the cue
// receptor must both be connected before ReadStream, since the reader delivers into them while it
// reads; a failure at any step counts as the reader's refusal.
ZunResult snd_TryReader(const ZunID& classId, IZunStream& source, ReadRequest& request) {
  int64_t start = 0;
  if (const ZunResult result = source.GetPos(start); failed(result)) return result;
  Ref<IZunStreamReader> reader;
  ZunResult result = reg_CreateInstance(classId, reader);
  Ref<SoundSamplesReceptor> samples;
  Ref<SoundStreamReceptor> stream;
  const auto cues = makeRef<CueReceptor>();
  if (succeeded(result)) {
    if (request.delivery == SoundDelivery::Samples) {
      samples = makeRef<SoundSamplesReceptor>();
      result = reader->ConnectReceptor(samples, IZunReceptorSoundSamples::kId);
    } else {
      // Only a Decoded delivery asks for decompression. A Header delivery takes the same path
      // without it, so the description stays the stored one.
      stream = makeRef<SoundStreamReceptor>(request.delivery == SoundDelivery::Decoded);
      result = reader->ConnectReceptor(stream, IZunReceptorSoundStream::kId);
    }
  }
  if (succeeded(result)) result = reader->ConnectReceptor(cues, IZunReceptorAnchors::kId);
  if (succeeded(result)) result = reader->ReadStream(source);
  if (failed(result)) {
    // The next reader has to start at the same byte as this one did.
    source.SetPos(start);
    if (result == kErrDataNotAvailable) err_Post(ErrorWord::StillArriving);
    return result;
  }
  if (samples) {
    request.description = samples->description;
    request.samples = samples->samples;
  } else {
    request.description = stream->description;
    request.stream = stream->stream;
  }
  request.cues = std::move(cues->cues);
  // Only readers built on SoundReader can tell that the data was cut short; for any other the
  // sound counts as whole.
  const auto* own = dynamic_cast<const SoundReader*>(reader.get());
  request.cutShort = own && own->cutShort();
  // Up to here the field holds frames, as the cue receptor took them. At 44100 frames a second,
  // frame 22050 becomes 22050 * 1000 / 44100 = 500 milliseconds. The rate comes from the
  // description, so this has to follow its assignment; a rate of 0 puts the cue at 0.
  for (CueItem& cue : request.cues) {
    cue.milliseconds =
        request.description.iFrameRate > 0 ? cue.milliseconds * 1000 / request.description.iFrameRate : 0;
  }
  return kOk;
}

// The format is a hint that changes the order and not the choice: the reader that last served it
// goes first, and if it refuses, the whole list is tried in order. The pointers kept here point
// into the list's entries, so the list must not be rebuilt while a reader runs.
bool snd_RunReaders(IZunStream& source, FourCC format, ReadRequest& request) {
  ReadersList& list = currentReaders();
  ReaderEntry* cached = nullptr;
  for (ReaderEntry& entry : list.entries) {
    if (entry.lastFormat == format) cached = &entry;
  }
  ReaderEntry* served = nullptr;
  if (cached && succeeded(snd_TryReader(cached->classId, source, request))) served = cached;
  for (ReaderEntry& entry : list.entries) {
    if (served) break;
    if (succeeded(snd_TryReader(entry.classId, source, request))) served = &entry;
  }
  if (!served) return false;
  // A reader that searches for its header can find one in a file of another kind, as MPEG audio frames behind a
  // damaged QLA header: remembered for the format, it would be tried before that format's own reader, which then
  // never read a sound of that format again, nor the loop and cue points in its header. Such a reader keeps its place
  // after the others.
  if (format != kNoFormat && format != kAnyFormat && !served->scans) served->lastFormat = format;
  return true;
}

// The stream that readers read, over the same bytes from the source's position.
Ref<IZunStream> componentOf(BufStream& source) {
  Ref<IZunStream> stream;
  int64_t start = 0;
  // A source held in memory is read through a stream over the same handle, which needs the
  // source's position set on it.
  if (Ref<MemHandle> handle = source.handle()) {
    stream = makeRef<CMemStream>(std::move(handle));
    start = source.position();
  } else if (!(stream = source.component())) {
    // With neither a handle nor a stream beneath it, the rest of the source is read into memory
    // and the source put back. The copy begins at the source's position, so start stays 0.
    const int64_t at = source.position();
    std::optional<Bytes> rest = source.readRest();
    source.seek(at);
    if (!rest) return nullptr;
    stream = makeRef<CMemStream>(makeRef<MemHandle>(std::move(*rest)));
  } else {
    int64_t at = 0;
    stream->GetPos(at);
    start = at;
  }
  // A component may already have been opened by its owner, which is no failure here.
  const ZunResult opened = stream->Open(StreamMode::Read, StreamSettings::Random);
  if (failed(opened) && opened != kErrStreamAlreadyOpen) return nullptr;
  return succeeded(stream->SetPos(start)) ? stream : nullptr;
}

// The common path of the public reads. The source ends at the position it had before, whether or
// not a reader was found, because the readers may have moved the very stream that lies beneath it.
std::optional<ReadRequest> read(BufStream& source, FourCC format, SoundDelivery delivery) {
  const int64_t at = source.position();
  const Ref<IZunStream> stream = componentOf(source);
  if (!stream) {
    err_Post(ErrorWord::NotPermitted);
    return std::nullopt;
  }
  ReadRequest request;
  request.delivery = delivery;
  const bool found = snd_RunReaders(*stream, format, request);
  source.seek(at);
  if (!found) {
    err_Post(kErrWordNoReader);
    return std::nullopt;
  }
  snd_NormaliseDescription(request.description);
  return request;
}

// A reader over a sound that the player holds, so that a writer can encode it: its plain samples, from the start, and
// its cue points as markers.
class SoundImportReader final : public Component<IZunReader> {
 public:
  SoundImportReader(const SoundDescription& description, Ref<IZunStream> samples, std::vector<CueItem> cues)
      : description_(description), samples_(std::move(samples)), cues_(std::move(cues)) {}

  std::span<const ZunID> ReceptorKinds() override { return kKinds; }
  ZunResult SetDataObject(Ref<DataObject>) override { return kOk; }

  // The writer calls this to pull the sound. The order is fixed: the markers, then the offer, then
  // the format, and the samples last, rewound to the start so that a second call delivers the
  // whole sound again.
  ZunResult ReadInto(IZunUnknown& receptor, const ZunID& kind) override {
    if (const auto anchors = query<IZunReceptorAnchors>(receptor); anchors && !cues_.empty()) {
      if (const ZunResult result = deliverCues(*anchors); failed(result)) return result;
    }
    const auto stream = query<IZunReceptorSoundStream>(receptor);
    const auto buffers = query<IZunReceptorSoundSamples>(receptor);
    // Asking for a kind that the receptor does not implement leaves this null, just as an unknown
    // kind does, and both are refused below.
    IZunReceptorSound* sound = kind == IZunReceptorSoundStream::kId    ? static_cast<IZunReceptorSound*>(stream.get())
                               : kind == IZunReceptorSoundSamples::kId ? buffers.get()
                                                                       : nullptr;
    if (!sound) return kErrBadParam;
    SoundOffer offer{{description_.iFrameRate}, {description_.iBitsPerSample}, {ZunID()}, {kNoCompression}};
    if (const ZunResult result = sound->Negotiate(offer); failed(result)) return result;
    if (const ZunResult result = sound->SetFormat(description_); failed(result)) return result;
    if (const ZunResult result = samples_->Open(StreamMode::Read, StreamSettings::Random);
        failed(result) && result != kErrStreamAlreadyOpen)
      return result;
    if (const ZunResult result = samples_->SetPos(0); failed(result)) return result;
    // A stream receptor gets the stream itself and reads it in its own time; only a buffer
    // receptor needs the copying loop.
    if (kind == IZunReceptorSoundStream::kId) return stream->SetStream(samples_);
    for (;;) {
      std::span<uint8_t> room;
      if (const ZunResult result = buffers->GetBuffer(kCopyPiece, room); failed(result)) return result;
      size_t got = 0;
      const ZunResult read = samples_->Read(room, &got);
      // The buffer is given back before the read's result is looked at, so that the bytes of a
      // short last piece count and a failed read leaves no buffer out. A sound of 100000 bytes
      // goes out as 65536 and then 34464.
      if (const ZunResult result = buffers->ReleaseBuffer(got); failed(result)) return result;
      if (read == kErrEndOfStream || got == 0) return kOk;
      if (failed(read)) return read;
    }
  }

 private:
  static constexpr ZunID kKinds[] = {IZunReceptorSoundStream::kId, IZunReceptorSoundSamples::kId};
  static constexpr size_t kCopyPiece = 64 * 1024;

  // Markers count frames; they go out last first, and the receptor sorts them.
  ZunResult deliverCues(IZunReceptorAnchors& anchors) const {
    AnchorSetInfo info;
    info.flags = AnchorSetInfo::kHasCount;
    info.count = static_cast<double>(cues_.size());
    // End is called even after Begin or a marker has failed, and the first failure is the one
    // reported.
    ZunResult outcome = anchors.Begin(info);
    for (auto cue = cues_.rbegin(); cue != cues_.rend() && succeeded(outcome); ++cue) {
      const auto anchor = makeRef<RegistryDict>();
      // The inverse of the conversion in snd_TryReader, rounded down: 500 milliseconds at 22050
      // frames a second is frame 11025.
      anchor->Put(key::kAnchorFrameStart,
                  static_cast<int64_t>(std::floor(static_cast<double>(description_.iFrameRate) *
                                                  static_cast<double>(cue->milliseconds) / 1000.0)));
      anchor->Put(key::kAnchorLabel, cue->name);
      outcome = anchors.AddAnchor(*anchor);
    }
    const ZunResult ended = anchors.End();
    return failed(outcome) ? outcome : ended;
  }

  SoundDescription description_;
  Ref<IZunStream> samples_;
  std::vector<CueItem> cues_;
};

}  // namespace

// Rebuilds without comparing the cache with the one last seen. With no registry it returns false
// and leaves the list alone.
bool snd_RebuildReaders() {
  const RegCache* cache = reg_GetRegCache();
  if (!cache) return false;
  rebuild(readers(), *cache);
  return true;
}

// Brings the byte positions into the order start, loop start, loop end, end, within the data, and
// then derives the loop's frame positions from them, replacing those that the reader gave. A loop
// start and end that are equal mean no loop.
void snd_NormaliseDescription(SoundDescription& d) {
  const int64_t size = d.iSize;
  int64_t& start = d.iPlaybackStart;
  int64_t& loopStart = d.iLoopStart;
  int64_t& loopEnd = d.iLoopEnd;
  int64_t& end = d.iPlaybackEnd;
  if (loopStart < start) loopStart = start;
  if (loopEnd < start) loopEnd = 0;
  // The start is settled first because it is the lower bound for the end. A negative size counts
  // as 0, and the upper bound is never below the start, as clamp requires.
  start = std::clamp<int64_t>(start, 0, std::max<int64_t>(size, 0));
  end = std::clamp(end, start, std::max(size, start));
  if (start < loopEnd) {
    loopStart = std::clamp(loopStart, start, end);
    loopEnd = std::clamp(loopEnd, loopStart, end);
    // Gaps under ten bytes at either edge are closed. In 1000 bytes, a loop from 4 to 995 becomes
    // 0 to 1000, while one from 500 to 505 is dropped. The start is moved before the length is
    // tested, so a loop from 4 to 12 grows to 0 to 12 and is kept. The test for 0 keeps a dropped
    // loop from coming back in a very short sound.
    if (loopStart - start < kShortestLoop) loopStart = start;
    if (loopEnd - loopStart < kShortestLoop) loopStart = loopEnd = 0;
    if (end - loopEnd < kShortestLoop && loopEnd != 0) loopEnd = end;
  } else {
    loopStart = loopEnd = start;
  }
  const int64_t frame = d.iBytesPerFrame;
  d.iPlaybackStartFrame = 0;
  // With 4 bytes to a frame, byte 1000 is frame 250. A description without a frame size keeps the
  // byte positions as its frames.
  d.iLoopStartFrame = frame > 0 ? loopStart / frame : loopStart;
  d.iLoopEndFrame = frame > 0 ? loopEnd / frame : loopEnd;
  d.iPlaybackEndFrame = d.iNumFrames;
}

std::optional<SoundMedia> snd_ReadSound(BufStream& source, FourCC format) {
  std::optional<ReadRequest> request = read(source, format, SoundDelivery::Samples);
  if (!request) return std::nullopt;
  request->description.iOffset = 0;  // the data begins with the first sample
  return SoundMedia{request->samples, request->description, std::move(request->cues), format, request->cutShort};
}

// Returns media without data: the description is as stored and the cue points are there, but no
// samples are copied.
std::optional<SoundMedia> snd_ReadSoundInfo(BufStream& source, FourCC format) {
  std::optional<ReadRequest> request = read(source, format, SoundDelivery::Header);
  if (!request) return std::nullopt;
  return SoundMedia{nullptr, request->description, std::move(request->cues), format, request->cutShort};
}

std::optional<SoundMedia> snd_ReadSndResource(Ref<MemHandle> resource) {
  const std::unique_ptr<BufStream> stream = strm_OpenHandle(std::move(resource), StreamAccess::Read);
  if (!stream) return std::nullopt;
  const FormatCode code = formatCodeOf(format::kSnd);
  // If the registered format has no code, the resource's own type serves as the hint.
  return snd_ReadSound(*stream, code != kUnknownFormat ? code : fourCC("snd "));
}

std::optional<DecodedSound> snd_OpenSoundStream(BufStream& source, FourCC format) {
  std::optional<ReadRequest> request = read(source, format, SoundDelivery::Decoded);
  // A reader can succeed without handing over a stream, and then there is nothing to play.
  if (!request || !request->stream) return std::nullopt;
  return DecodedSound{request->description, request->stream, std::move(request->cues)};
}

// Plain data is wrapped in a stream over the sound's own handle, with no reader involved.
// Compressed data is the whole file as it was stored, header included, so it goes through the
// readers again with the sound's format as the hint.
std::optional<DecodedSound> snd_DecodeSound(const SoundMedia& sound) {
  if (!sound.data || !sound.description) return std::nullopt;
  if (!sound.isCompressed()) {
    auto samples = makeRef<CMemStream>(sound.data);
    samples->Open(StreamMode::Read, StreamSettings::Random);
    return DecodedSound{*sound.description, std::move(samples), sound.cuePoints};
  }
  const std::unique_ptr<BufStream> stream = strm_OpenHandle(sound.data, StreamAccess::Read);
  std::optional<DecodedSound> decoded = stream ? snd_OpenSoundStream(*stream, sound.format) : std::nullopt;
  if (!decoded) return std::nullopt;
  // The second read also finds the cue points in the file; those that the sound holds now take
  // their place.
  decoded->cuePoints = sound.cuePoints;
  return decoded;
}

Ref<IZunStream> snd_OpenDecodedSound(const SoundMedia& sound) {
  std::optional<DecodedSound> decoded = snd_DecodeSound(sound);
  return decoded ? decoded->samples : nullptr;
}

std::optional<SoundDescription> snd_GetDecompressedFormat(const SoundDescription& description) {
  SoundDescription decoded;
  if (failed(snd_SoundServices()->GetDecompressedFormat(description.iCompressionType, description, decoded))) {
    return std::nullopt;
  }
  return decoded;
}

// Encodes the sound into a new file in memory with the first registered writer of the target
// format that succeeds; null if none does. Four known type codes are first translated to the
// registry's codes, AIFF and AIFC to the same one, and any other code is taken as it is.
Ref<MemHandle> snd_ExportSound(const SoundMedia& sound, FourCC format) {
  if (!sound.data || !sound.description) return nullptr;
  const FourCC target = format == fourCC("AIFF") || format == fourCC("AIFC") ? formatCodeOf(format::kAiff)
                        : format == fourCC("WAVE")                           ? formatCodeOf(format::kWave)
                        : format == fourCC("snd ")                           ? formatCodeOf(format::kSnd)
                                                                             : format;
  if (target == kUnknownFormat) return nullptr;
  Ref<IZunAgentServices> agents;
  if (failed(reg_CreateInstance(kMediaServicesClassId, agents))) return nullptr;
  // A compressed sound is offered as the plain samples that it decodes to.
  SoundDescription description = *sound.description;
  if (sound.isCompressed()) {
    // The description has to match the samples handed to the writer, which are decoded below; the
    // compressed one would give the wrong sizes and widths.
    const std::optional<SoundDescription> decoded = snd_GetDecompressedFormat(description);
    if (!decoded) return nullptr;
    description = *decoded;
  }
  const Ref<IZunStream> samples = snd_OpenDecodedSound(sound);
  if (!samples) return nullptr;
  // Nothing is read yet: the writer calls ReadInto on this object when WriteFrom runs.
  const auto source = makeRef<SoundImportReader>(description, samples, sound.cuePoints);
  const ZunID kinds[] = {IZunReceptorSoundSamples::kId, IZunReceptorSoundStream::kId};
  for (const AgentInfo& writer : agents->EnumerateWriters(kinds)) {
    Ref<IZunWriter> encoder;
    if (writer.format != target || failed(agents->NewWriter(writer, source, encoder)) || !encoder) continue;
    // Each writer gets a fresh file, so what a failed one has written does not end up in the next
    // one's output.
    const auto file = makeRef<CMemStream>();
    if (failed(file->Open(StreamMode::Write, StreamSettings::Random))) return nullptr;
    const ZunResult written = encoder->WriteFrom(*file);
    (void)file->Close();
    if (succeeded(written)) return file->handle();
  }
  return nullptr;
}

}  // namespace ruvi
