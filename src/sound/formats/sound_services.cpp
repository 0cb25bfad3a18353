/*
 * Implements the sound services: converting descriptions, finding compressors and wrapping a
 * source stream in filter streams. The stream makers share one pattern: work out the destination
 * description, turn both descriptions into dictionaries, and pass them with a filter and a rate
 * ratio to newFilterStream. NewPreferredStream chains those makers, each step reading from the
 * stream the last one made. Format questions go through convertFormat, and questions about a
 * compressor through compressorFacts, which asks the registry before it creates an object. The
 * services object has no fields of its own, so its calls share no state except the registry.
 */
#include "sound/formats/sound_services.h"

#include <optional>
#include <string>
#include <utility>

#include "interfaces/receptors.h"
#include "registry/module.h"
#include "registry/registry.h"
#include "sound/filters/conversion_filters.h"
#include "sound/sound_classes.h"
#include "sound/streams/filter_stream.h"
#include "sound/streams/sample_stream.h"

namespace ruvi {

namespace {

// Truncates toward zero: 1001 at a ratio of 0.5 gives 500. The trip through double is exact only
// for values up to 2^53.
int64_t scaled(int64_t value, double ratio) { return static_cast<int64_t>(static_cast<double>(value) * ratio); }

// Down to a whole frame, whatever its size.
int64_t wholeFrames(int64_t bytes, int64_t bytesPerFrame) {
  // 1003 bytes in 4-byte frames become 1000. A frame size of zero or less leaves the count as it
  // is, which also keeps the remainder from dividing by zero.
  return bytesPerFrame > 0 ? bytes - bytes % bytesPerFrame : bytes;
}

// Sets out only once init has succeeded, so a caller never receives a stream that failed to
// initialise. The ratio is the destination frame rate over the source's, 1.0 when the rate does
// not change.
ZunResult newFilterStream(Ref<RegistryDict> source, Ref<IZunStream> sourceStream, Ref<IZunSoundFilter> filter,
                          int64_t bits, int64_t channels, Ref<RegistryDict> destination, double ratio,
                          Ref<IZunStream>& out) {
  auto stream = makeRef<CSoundFilterStream>();
  if (const ZunResult result = stream->init(std::move(source), std::move(sourceStream), std::move(filter), bits,
                                            channels, std::move(destination), ratio);
      failed(result)) {
    return result;
  }
  out = stream;
  return kOk;
}

// The registry's entry of the class that says which sample type it compresses, its name and number.
struct CompressorFacts {
  // An empty field means that nothing was said about it, which callers must tell apart from an
  // empty name or a zero id.
  std::optional<ZunID> format;
  std::optional<std::string> name;
  std::optional<int64_t> id;
};

// The first registry entry of the class settles the matter, even if it holds none of the three
// keys, and sampleType plays no part in it. Only a class without an entry is instantiated and
// asked about that sample type.
ZunResult compressorFacts(const ZunID& compressor, const ZunID& sampleType, CompressorFacts& facts) {
  if (RegCache* cache = reg_GetRegCache()) {
    for (const RegEntry& entry : cache->entries()) {
      if (entry.classId != compressor) continue;
      if (ZunID format; succeeded(entry.dict->Get(key::kCompressorFormat, format))) facts.format = format;
      if (std::string name; succeeded(entry.dict->Get(key::kCompressorName, name))) facts.name = name;
      if (int64_t id = 0; succeeded(entry.dict->Get(key::kCompressorId, id))) facts.id = id;
      return kOk;
    }
  }
  Ref<IZunCompressionInfo> info;
  if (const ZunResult result = reg_CreateInstance(compressor, info); failed(result)) return result;
  std::string name;
  int64_t id = 0;
  const ZunResult result = info->GetCompressorInfo(sampleType, 2048, &name, &id);
  // A compressor that keeps the default GetCompressorInfo is not an error: the facts just stay
  // empty.
  if (result == kErrNotImplemented) return kOk;
  if (failed(result)) return result;
  // The object answered for this sample type, so it counts as the format it compresses, and
  // CheckCompressorFormat will then accept it.
  facts.format = sampleType;
  facts.name = name;
  facts.id = id;
  return kOk;
}

class CSoundServices final : public Component<IZunSoundServices, IZunRegister, IZunPlixLoadControl> {
 public:
  static constexpr ZunID kClassId = kSoundServicesClassId;

  // Every filter and filter stream asked for is a new object.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    Ref<IZunUnknown> made;
    if (id == IZunSoundResample::kId) made = snd_NewResampleFilter();
    if (id == IZunSoundMix::kId) made = snd_NewMixFilter();
    if (id == IZunSoundSplit::kId) made = snd_NewSplitFilter();
    if (id == IZunSoundDepth::kId) made = snd_NewDepthFilter();
    // This stream has not been through init, unlike those from newFilterStream, so whoever asks
    // for it has to set it up.
    if (id == IZunStream::kId) made = makeRef<CSoundFilterStream>();
    // The new object answers the query itself and fills holder, which has to keep it alive once
    // the local reference is gone.
    if (made) return made->QueryInterface(id, holder);
    return Component::QueryInterface(id, holder);
  }

  ZunResult NewFormatDict(Ref<RegistryDict>& dict) override {
    dict = makeRef<RegistryDict>();
    return kOk;
  }

  ZunResult FormatToNewDict(const SoundDescription& description, Ref<RegistryDict>& dict) override {
    // Dropping the caller's dictionary makes FormatToDict create a new one instead of writing into
    // a shared one.
    dict = nullptr;
    return FormatToDict(description, dict);
  }

  ZunResult FormatToDict(const SoundDescription& description, Ref<RegistryDict>& dict) override {
    // A dictionary that is passed in is reused, and keys in it that are not part of a format stay
    // there.
    if (!dict) dict = makeRef<RegistryDict>();
    snd_FormatToDict(description, *dict);
    return kOk;
  }

  ZunResult DictToFormat(IZunMIOProperties& dict, SoundDescription& description) override {
    return snd_DictToFormat(dict, description);
  }

  ZunResult GetCompressedFormat(const ZunID& compressor, const SoundDescription& source,
                                SoundDescription& compressed) override {
    return convertFormat(compressor, source, compressed, true);
  }

  ZunResult GetDecompressedFormat(const ZunID& compressor, const SoundDescription& source,
                                  SoundDescription& decompressed) override {
    return convertFormat(compressor, source, decompressed, false);
  }

  ZunResult CheckCompressorFormat(const ZunID& compressor, const ZunID& sampleType) override {
    CompressorFacts facts;
    if (const ZunResult result = compressorFacts(compressor, sampleType, facts); failed(result)) return result;
    // Empty facts count as a refusal: a compressor that names no format answers kErrNoCompressor.
    return facts.format && *facts.format == sampleType ? kOk : kErrNoCompressor;
  }

  ZunResult GetCompressorInfo(const ZunID& compressor, const ZunID& sampleType, size_t capacity, std::string* name,
                              int64_t* id) override {
    CompressorFacts facts;
    if (const ZunResult result = compressorFacts(compressor, sampleType, facts); failed(result)) return result;
    if (name && facts.name) {
      // A name exactly as long as capacity still passes. A longer one returns before id is
      // written. A fact that is not known leaves the caller's variable unchanged, with kOk.
      if (facts.name->size() > capacity) return kErrNameTooLong;
      *name = *facts.name;
    }
    if (id && facts.id) *id = *facts.id;
    return kOk;
  }

  // Offers the format to each registered decompressor in turn and takes the first that accepts. On
  // success the description becomes what that decompressor made of it. One dictionary serves all
  // candidates, so the code counts on a refusing one to leave it as it was.
  ZunResult FindCompressor(const std::string* outputName, int64_t outputId, SoundDescription& description,
                           ZunID& compressor) override {
    RegCache* cache = reg_GetRegCache();
    if (!cache) return kErrNoCompressor;
    const Ref<RegistryDict> dict = snd_NewFormatDict(description);
    if (outputName) dict->Put(key::kSoundOutputFormatStr, *outputName);
    dict->Put(key::kSoundOutputFormatId, outputId);
    for (const RegEntry& entry : cache->entriesFor(IZunSoundDecompress::kId)) {
      Ref<IZunSoundDecompress> decompressor;
      if (failed(reg_CreateInstance(entry.classId, decompressor))) continue;
      // Only kOk is acceptance; any other code, even a success code, moves on to the next
      // candidate.
      if (decompressor->AdaptFormat(*dict) != kOk) continue;
      if (const ZunResult result = snd_DictToFormat(*dict, description); failed(result)) return result;
      compressor = entry.classId;
      return kOk;
    }
    return kErrNoCompressor;
  }

  // Decodes and changes the rate through one filter stream. A frameRate of 0 means the rate that
  // the decoded format has. The description in out is written before the stream is set up, so it
  // may be filled even when that fails.
  ZunResult NewDecompressStream(const ZunID& compressor, const SoundDescription& source, Ref<IZunStream> sourceStream,
                                int64_t frameRate, SoundDescription& out, Ref<IZunStream>& stream) override {
    stream = nullptr;
    if (!sourceStream) return kErrBadParam;
    const Ref<RegistryDict> sourceDict = snd_NewFormatDict(source);
    Ref<IZunSoundDecompress> decompressor;
    if (const ZunResult result = reg_CreateInstance(compressor, decompressor); failed(result)) return result;
    SoundDescription decoded;
    if (const ZunResult result = GetDecompressedFormat(compressor, source, decoded); failed(result)) return result;
    const int64_t target = frameRate ? frameRate : decoded.iFrameRate;
    double ratio = 1.0;
    if (target != decoded.iFrameRate) {
      if (decoded.iFrameRate <= 0 || target <= 0) return kErrBadParam;
      ratio = static_cast<double>(target) / static_cast<double>(decoded.iFrameRate);
      SoundDescription& d = decoded;
      for (int64_t* field : {&d.iSize, &d.iPlaybackStart, &d.iPlaybackStartFrame, &d.iLoopStartFrame, &d.iLoopEndFrame,
                             &d.iPlaybackEndFrame, &d.iNumFrames, &d.iByteRate}) {
        *field = scaled(*field, ratio);
      }
      d.iFrameRate = target;
      // The loop points and playback end are rebuilt from the frames scaled above, so they fall on
      // frame boundaries. Going from 44100 to 22050, loop frame 1001 becomes 500, and with 4-byte
      // frames the byte offset is 2000. This has to come after the loop.
      d.iLoopStart = d.iLoopStartFrame * d.iBytesPerFrame;
      d.iLoopEnd = d.iLoopEndFrame * d.iBytesPerFrame;
      d.iPlaybackEnd = d.iPlaybackEndFrame * d.iBytesPerFrame;
    }
    out = decoded;
    return newFilterStream(sourceDict, std::move(sourceStream), decompressor, out.iBitsPerSample, out.iNumChannels,
                           snd_NewFormatDict(out), ratio, stream);
  }

  ZunResult NewResampleStream(const SoundDescription& source, Ref<IZunStream> sourceStream, int64_t frameRate,
                              SoundDescription& out, Ref<IZunStream>& stream) override {
    stream = nullptr;
    if (!sourceStream) return kErrBadParam;
    const int64_t target = frameRate ? frameRate : source.iFrameRate;
    // Nothing to convert, so the caller gets the source stream itself, with no filter around it.
    if (target == source.iFrameRate) {
      stream = std::move(sourceStream);
      return kOk;
    }
    if (source.iFrameRate <= 0 || target <= 0) return kErrBadParam;
    SoundDescription d = source;
    const double ratio = static_cast<double>(target) / static_cast<double>(source.iFrameRate);
    // Byte fields are scaled and then cut to whole frames, since scaling alone can land inside a
    // frame: 1004 bytes at 0.5 give 502, which becomes 500 for 4-byte frames. That agrees with the
    // frame fields below, where 251 frames become 125.
    for (int64_t* field : {&d.iSize, &d.iPlaybackStart, &d.iLoopStart, &d.iLoopEnd, &d.iPlaybackEnd}) {
      *field = wholeFrames(scaled(*field, ratio), d.iBytesPerFrame);
    }
    for (int64_t* field :
         {&d.iPlaybackStartFrame, &d.iLoopStartFrame, &d.iLoopEndFrame, &d.iPlaybackEndFrame, &d.iNumFrames}) {
      *field = scaled(*field, ratio);
    }
    d.iFrameRate = target;
    d.iByteRate = scaled(d.iByteRate, ratio);
    out = d;
    return newFilterStream(snd_NewFormatDict(source), std::move(sourceStream), snd_NewResampleFilter(),
                           source.iBitsPerSample, out.iNumChannels, snd_NewFormatDict(out), ratio, stream);
  }

  ZunResult NewCompressStream(const ZunID& compressor, const SoundDescription& source, Ref<IZunStream> sourceStream,
                              SoundDescription& out, Ref<IZunStream>& stream) override {
    stream = nullptr;
    if (!sourceStream) return kErrBadParam;
    SoundDescription compressed;
    // The compressed format is settled before the encoder is created, because the destination
    // dictionary is built from it.
    if (const ZunResult result = GetCompressedFormat(compressor, source, compressed); failed(result)) return result;
    Ref<IZunSoundCompress> encoder;
    if (const ZunResult result = reg_CreateInstance(compressor, encoder); failed(result)) return result;
    out = compressed;
    return newFilterStream(snd_NewFormatDict(source), std::move(sourceStream), encoder, source.iBitsPerSample,
                           out.iNumChannels, snd_NewFormatDict(out), 1.0, stream);
  }

  ZunResult NewFilterStream(const SoundDescription& source, Ref<IZunStream> sourceStream, Ref<IZunSoundFilter> filter,
                            SoundDescription& out, Ref<IZunStream>& stream) override {
    stream = nullptr;
    if (!sourceStream || !filter) return kErrBadParam;
    // AdaptFormat rewrites this dictionary in place, and it then serves as the destination. The
    // source side needs a fresh one built from the untouched description.
    const Ref<RegistryDict> adapted = snd_NewFormatDict(source);
    if (const ZunResult result = filter->AdaptFormat(*adapted); failed(result)) return result;
    SoundDescription converted = source;
    if (const ZunResult result = snd_DictToFormat(*adapted, converted); failed(result)) return result;
    out = converted;
    return newFilterStream(snd_NewFormatDict(source), std::move(sourceStream), std::move(filter), out.iBitsPerSample,
                           out.iNumChannels, adapted, 1.0, stream);
  }

  // Builds a chain that reads as the preferences ask: decode, resample down, change depth, change
  // channels, resample up, compress, leaving out steps that are not needed. After each step, now
  // describes what current delivers. The results are assigned only at the end, so a failure on the
  // way leaves out and stream untouched.
  ZunResult NewPreferredStream(const SoundDescription& source, Ref<IZunStream> sourceStream, const ZunID& sampleType,
                               IZunMIOProperties* preferences, SoundDescription& out,
                               Ref<IZunStream>& stream) override {
    if (!preferences || !sourceStream) return kErrBadParam;
    Ref<IZunStream> current = sourceStream;
    SoundDescription now = source;
    bool compressed = source.iCompressionType != kNoCompression;

    // Data already compressed in the wanted sample type keeps its compressor as the default, and a
    // preference overrides it. A missing key is therefore no error, while any other failure is.
    ZunID compressor = compressed && source.SampleType == sampleType ? source.iCompressionType : kNoCompression;
    if (const ZunResult result = preferences->Get(key::kPrefCompressor, compressor);
        failed(result) && result != kErrKeyNotFound) {
      return result;
    }
    const int64_t rate = preferences->getOr<int64_t>(key::kPrefFrameRate, source.iFrameRate);
    int64_t channels = preferences->getOr<int64_t>(key::kPrefNumChannels, source.iNumChannels);
    int64_t bits = preferences->getOr<int64_t>(key::kPrefBitsSample, source.iBitsPerSample);
    // Mono of 24 bits or more is delivered as stereo, whatever the preferences say.
    if (bits > 23 && channels == 1) channels = 2;

    StreamMode mode = StreamMode::Read;
    StreamSettings settings = StreamSettings::Random;
    if (const ZunResult result = current->GetModeAndSettings(mode, settings); failed(result)) return result;
    // Makes the new stream current and opens it with the mode and settings of the source. A stream
    // that reports it is already open is accepted. The reference parameter matters: the calls
    // below fill next while the arguments are evaluated, and a copy might be taken too early.
    const auto step = [&](ZunResult made, Ref<IZunStream>& next) {
      if (failed(made)) return made;
      current = next;
      const ZunResult opened = current->Open(mode, settings);
      return opened == kErrStreamAlreadyOpen ? kOk : opened;
    };
    Ref<IZunStream> next;

    // Compressed data is decoded only if the rate, channel count or sample type has to change. It
    // is decoded at its own rate, leaving any resampling to the separate steps below.
    if (compressed && (rate != now.iFrameRate || channels != now.iNumChannels || now.SampleType != sampleType)) {
      SoundDescription decoded;
      if (const ZunResult result =
              step(NewDecompressStream(now.iCompressionType, now, current, now.iFrameRate, decoded, next), next);
          failed(result)) {
        return result;
      }
      now = decoded;
      // Set by hand because convertFormat returns the source's compression type unchanged when the
      // compressor does not rewrite the format.
      now.iCompressionType = kNoCompression;
      // Without a preference, bits still holds the depth of the compressed source. If that said 4
      // and the decoder gives 16, bits becomes 16 here and no depth filter is added.
      bits = preferences->getOr<int64_t>(key::kPrefBitsSample, now.iBitsPerSample);
      compressed = false;
    }
    // Lowering the rate comes first, so the depth and channel filters have fewer frames to handle;
    // raising it waits until after them for the same reason. 44100 to 22050 is done here, 22050 to
    // 44100 further down.
    if (rate < now.iFrameRate) {
      SoundDescription resampled;
      if (const ZunResult result = step(NewResampleStream(now, current, rate, resampled, next), next); failed(result)) {
        return result;
      }
      now = resampled;
    }
    if (bits != now.iBitsPerSample) {
      SoundDescription deeper;
      if (const ZunResult result = step(NewFilterStream(now, current, snd_NewDepthFilter(), deeper, next), next);
          failed(result)) {
        return result;
      }
      now = deeper;
    }
    // Only stereo to mono and mono to stereo have a filter. Any other pair, such as 4 to 2, goes
    // through unchanged without an error, and out reports the real channel count.
    if (channels != now.iNumChannels && now.iNumChannels != 6) {
      Ref<IZunSoundFilter> filter;
      if (now.iNumChannels == 2 && channels == 1) filter = snd_NewMixFilter();
      if (now.iNumChannels == 1 && channels == 2) filter = snd_NewSplitFilter();
      if (filter) {
        SoundDescription mixed;
        if (const ZunResult result = step(NewFilterStream(now, current, filter, mixed, next), next); failed(result)) {
          return result;
        }
        now = mixed;
      }
    }
    if (rate > now.iFrameRate) {
      SoundDescription resampled;
      if (const ZunResult result = step(NewResampleStream(now, current, rate, resampled, next), next); failed(result)) {
        return result;
      }
      now = resampled;
    }
    // Runs for a plain source with a preferred compressor, and also for data decoded above. A
    // compressed source that only needed another rate is packed again here with its own
    // compressor, the default chosen at the start.
    if (!compressed && compressor != kNoCompression) {
      SoundDescription packed;
      if (const ZunResult result = step(NewCompressStream(compressor, now, current, packed, next), next);
          failed(result)) {
        return result;
      }
      now = packed;
    }
    out = now;
    stream = current;
    return kOk;
  }

  // Picks one conversion for the samples. Byte swapping applies to plain data of any depth but 8
  // bits, and the sign flip to plain 8-bit data only. Compressed data gets neither, whatever the
  // flags say, as its bytes are not samples.
  ZunResult NewSampleStream(const SoundDescription& description, Ref<IZunStream> inner, bool byteSwap,
                            bool unsignedSamples, Ref<IZunStream>& stream) override {
    const bool plain = description.iCompressionType == kNoCompression;
    SampleConversion conversion = SampleConversion::None;
    if (plain && description.iBitsPerSample != 8) {
      // A 32-bit sample is reversed whole: swapping it as two 16-bit halves would put its low half on top.
      if (byteSwap) {
        conversion = description.iBitsPerSample == 24   ? SampleConversion::Swap24
                     : description.iBitsPerSample == 32 ? SampleConversion::Swap32
                                                        : SampleConversion::Swap16;
      }
    } else if (plain && unsignedSamples) {
      conversion = SampleConversion::FlipSign;
    }
    auto made = makeRef<CSoundSampleStream>(conversion);
    made->init(description, std::move(inner));
    stream = made;
    return kOk;
  }

  ZunResult NewTimeAnchor(const SoundDescription& description, IZunStream& stream, Ref<RegistryDict>& anchor) override {
    anchor = nullptr;
    int64_t position = 0;
    if (const ZunResult result = stream.GetPos(position); failed(result)) return result;
    // Integer division gives whole seconds: byte 400000 at 176400 bytes a second is 2, stored as
    // 2.0. A byte rate of zero gives 0 instead of a division by zero.
    const int64_t seconds = description.iByteRate > 0 ? position / description.iByteRate : 0;
    anchor = makeRef<RegistryDict>();
    anchor->Put(key::kAnchorTimeStart, static_cast<double>(seconds));
    return kOk;
  }

  // The time key wins, and the frame key is read only when the time cannot be. Seeking by frames
  // keeps the position on a frame boundary: 1.5 seconds at 44100 is frame 66150, or byte 264600
  // with 4-byte frames.
  ZunResult SeekToAnchor(const SoundDescription& description, IZunStream& stream, IZunMIOProperties& anchor) override {
    int64_t frames = 0;
    double seconds = 0;
    if (failed(anchor.Get(key::kAnchorTimeStart, seconds))) {
      if (failed(anchor.Get(key::kAnchorFrameStart, frames))) return kErrBadParam;
    } else {
      frames = static_cast<int64_t>(seconds * static_cast<double>(description.iFrameRate));
    }
    return stream.SetPos(frames * description.iBytesPerFrame);
  }

 private:
  // Lets the compressor rewrite a dictionary copy of the source. A class without
  // IZunCompressionInfo, or one that does not implement the call, is tolerated, and the source
  // format is used as it stands. The result goes to out last, so a failure leaves out unchanged.
  ZunResult convertFormat(const ZunID& compressor, const SoundDescription& source, SoundDescription& out,
                          bool compressing) {
    const Ref<RegistryDict> dict = snd_NewFormatDict(source);
    bool rewritten = false;
    if (compressor != kNoCompression) {
      Ref<IZunCompressionInfo> info;
      const ZunResult created = reg_CreateInstance(compressor, info);
      if (failed(created) && created != kErrNoInterface) return created;
      if (info) {
        const ZunResult result = compressing ? info->GetCompressedFormat(*dict) : info->GetDecompressedFormat(*dict);
        if (result != kOk && result != kErrNotImplemented) return result;
        rewritten = result == kOk;
      }
    }
    SoundDescription converted = source;
    if (const ZunResult result = snd_DictToFormat(*dict, converted); failed(result)) return result;
    // Nobody rewrote the format, so the compression type is the one thing to fill in. After a
    // rewrite, the compressor's own value stands.
    if (compressing && !rewritten) converted.iCompressionType = compressor;
    out = converted;
    return kOk;
  }
};

}  // namespace

Ref<IZunSoundServices> snd_SoundServices() { return makeRef<CSoundServices>(); }

ClassRow snd_SoundServicesClass() { return classRow<CSoundServices>(); }

// Enters the class twice, once for each interface it is looked up by; only the load control entry
// carries options.
void snd_RegisterSoundServices(RegCache& cache) {
  constexpr int64_t kKeepLoaded = 2;
  cache.AddEntry(kSoundServicesClassId, IZunPlixLoadControl::kId).Put(key::kPlixLoadControlOptions, kKeepLoaded);
  cache.AddEntry(kSoundServicesClassId, IZunSoundServices::kId);
}

}  // namespace ruvi
