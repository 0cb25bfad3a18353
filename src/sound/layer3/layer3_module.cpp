// The layer III module: a stream decompressor that reads frames from one stream and writes PCM to another, a chunk
// decompressor for the compressed sound chunks of movie files, and the frame decoder behind a handle.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "interfaces/decompress.h"
#include "registry/keys.h"
#include "registry/streams/mem_stream.h"
#include "sound/codecs/codecs.h"
#include "sound/formats/sound_ids.h"
#include "sound/layer3/layer3_decoder.h"
#include "sound/layer3/mp3_decompress.h"

namespace ruvi {

namespace {

using layer3::DecodeStatus;
using layer3::Layer3Decoder;

// Turns layer III frames into 16-bit PCM by three routes around one frame decoder. The stream
// route alternates between decoding and refilling from the source, holding back whatever the
// destination refuses. The chunk route copies a sound header first, then runs the stream route
// into a memory stream and rewrites its samples in the form the header asks for. The handle route
// leaves feeding and decoding to the caller. The stream and chunk routes must begin with a
// matching format ID before they can decompress.
constexpr ZunID kSoundChunkFormatId = ZunID("7204A889-AFD0-11CF-A222-00A02453444C");
constexpr ZunResult kErrWrongFormat = 0x80040015;
// Room for the largest frame: 1152 samples, 2 channels, 2 bytes each.
constexpr size_t kFramePcmBytes = 4608;
constexpr size_t kFeedBytes = 8192;
// Bounds the work of one stream call. Refills use up rounds too, so one call writes at most 15
// frames, or 69120 bytes.
constexpr int kRounds = 15;
constexpr uint32_t kHandleTag = 0x00726973;

}  // namespace

// Stands outside the unnamed namespace because the signatures of the MP3 interface name it. The
// handle owns its decoder, so deleting the one frees the other.
struct Mp3DecoderHandle {
  uint32_t tag = kHandleTag;
  std::unique_ptr<Layer3Decoder> decoder = std::make_unique<Layer3Decoder>();
};

namespace {

// Gives null for a null handle or a wrong tag, which the methods taking a handle turn into
// kErrBadDecoderHandle before doing anything else.
Layer3Decoder* decoderOf(Mp3DecoderHandle* handle) {
  return handle && handle->tag == kHandleTag && handle->decoder ? handle->decoder.get() : nullptr;
}

// Frames of one stream decoded into another; what the destination does not take waits for the next call.
class L3StreamDecompressState {
 public:
  // Starting again replaces the decoder and drops bytes still waiting from an earlier run. A wrong
  // format returns before any state is touched, so a run in progress survives it.
  ZunResult begin(const ZunID* format) {
    if (!format || *format != kLayer3FormatId) return kErrWrongFormat;
    decoder_ = std::make_unique<Layer3Decoder>();
    pending_ = {};
    delivered_ = consumed_ = 0;
    sourceEnded_ = false;
    return kOk;
  }

  void end() { decoder_.reset(); }
  bool active() const { return decoder_ != nullptr; }

  // Delivers held-back bytes first, then decodes until the rounds run out, the destination refuses
  // bytes, or a status ends the call. kOk therefore doesn't mean the source is used up; the caller
  // calls again until kErrSoundExhausted. A null destination decodes frames and discards them.
  ZunResult decompress(IZunStream& source, IZunStream* destination) {
    if (!decoder_) return kErrNoSource;
    if (!pending_.empty() && destination) {
      if (const ZunResult result = put(*destination, pending_); failed(result)) return result;
    }
    // Stopping as soon as something is pending keeps the output in order, since put() replaces
    // pending_ and a further frame would overwrite the bytes that wait.
    for (int round = 0; round < kRounds && pending_.empty(); ++round) {
      size_t produced = 0;
      const DecodeStatus status =
          decoder_->decode({reinterpret_cast<int16_t*>(pcm_.data()), pcm_.size() / 2}, produced);
      // A frame whose bits from earlier frames are missing sounds as silence, so that the time of what follows holds.
      if (status == DecodeStatus::Ok || status == DecodeStatus::ReservoirMissing) {
        if (destination) {
          if (const ZunResult result = put(*destination, std::span(pcm_).first(produced)); failed(result)) {
            return result;
          }
        }
      } else if (status == DecodeStatus::SyncLost) {
        return kErrNothingYet;
      } else if (status == DecodeStatus::EndOfStream) {
        return kErrSoundExhausted;
      } else if (status == DecodeStatus::NoSync || status == DecodeStatus::NeedMore) {
        // After a successful refill the next round retries the decode. Anything but kOk, including
        // a source with no data yet, goes straight to the caller.
        if (const ZunResult result = refill(source); result != kOk) return result;
      }
    }
    return kOk;
  }

 private:
  ZunResult put(IZunStream& destination, std::span<const uint8_t> bytes) {
    size_t took = 0;
    const ZunResult result = destination.Write(bytes, &took);
    // A full destination counts as having taken nothing, whatever number it reported, so the whole
    // span is kept and offered again.
    if (result == kErrStreamFull) took = 0;
    took = std::min(took, bytes.size());
    delivered_ += took;
    // What the destination did not take waits, also after a failure. `bytes` may be `pending_` itself.
    std::vector<uint8_t> rest(bytes.begin() + static_cast<ptrdiff_t>(took), bytes.end());
    pending_ = std::move(rest);
    // Being full is not an error to the caller: decompress() sees kOk and stops because pending_
    // is no longer empty.
    return result == kErrStreamFull ? kOk : result;
  }

  ZunResult refill(IZunStream& source) {
    // Once the source has ended it is not read again; the decoder works through what it still
    // holds.
    if (sourceEnded_) {
      decoder_->endInput();
      return kOk;
    }
    // Reading no more than the decoder has room for is what allows the count returned by feed() to
    // be ignored below.
    const size_t room = std::min(decoder_->inputRoom(), kFeedBytes);
    if (room == 0) return kOk;
    std::array<uint8_t, kFeedBytes> bytes;
    size_t got = 0;
    ZunResult result = source.Read(std::span(bytes).first(room), &got);
    // A successful read of zero bytes counts as the end, just like the explicit end code. Bytes
    // that arrive together with the end code are still fed below.
    if (result == kErrEndOfStream || (succeeded(result) && got == 0)) {
      sourceEnded_ = true;
      decoder_->endInput();
      result = kOk;
    } else if (failed(result) && result != kErrDataNotAvailable) {
      return result;
    }
    consumed_ += got;
    decoder_->feed(std::span(bytes).first(got));
    // Bytes that came with "more still to come" are decoded now; with none the source is asked again later.
    return got > 0 ? kOk : result;
  }

  std::unique_ptr<Layer3Decoder> decoder_;
  std::array<uint8_t, kFramePcmBytes> pcm_{};
  std::vector<uint8_t> pending_;
  uint64_t delivered_ = 0;
  uint64_t consumed_ = 0;
  bool sourceEnded_ = false;
};

// A compressed sound chunk: a sound resource's header, a count of decoded frames to drop, then layer III frames. It
// becomes the same header over plain samples.
class L3ChunkDecompressState {
 public:
  ZunResult begin(const ZunID* format) {
    ended_ = headerDone_ = false;
    if (!format || *format != kSoundChunkFormatId) return kErrWrongFormat;
    // The chunk has its own format ID, but the frames inside it are ordinary layer III, so the
    // inner stream is begun with that ID.
    const ZunID streamFormat = kLayer3FormatId;
    output_.clear();
    outputDelivered_ = 0;
    skip_ = 0;
    return stream_.begin(&streamFormat);
  }

  void end() { stream_.end(); }

  // Each call first finishes delivering output_, and only when that is empty produces more: the
  // header on the first pass, decoded samples on later ones. A destination that takes part of the
  // bytes gets the rest next time.
  ZunResult decompress(IZunStream& source, IZunStream& destination) {
    ZunResult remembered = kOk;
    if (outputDelivered_ >= output_.size()) {
      output_.clear();
      outputDelivered_ = 0;
      if (!headerDone_) {
        if (const ZunResult result = CopySoundHeader(source); failed(result)) return result;
      } else {
        // A fresh memory stream per call means that ConvertSamples() sees only the samples decoded
        // in this call.
        decoded_ = makeRef<CMemStream>();
        decoded_->Open(StreamMode::ReadWrite, StreamSettings::Random);
        const ZunResult result = stream_.decompress(source, decoded_.get());
        if (result == kErrSoundExhausted) {
          ended_ = true;
        } else if (result != kErrDataNotAvailable && result != kOk) {
          // Held until the samples decoded before the failure have been converted and written.
          // Missing source data isn't remembered, so that case returns kOk.
          remembered = result;
        }
        ConvertSamples(decoded_->handle()->bytes());
      }
    }
    if (outputDelivered_ < output_.size()) {
      size_t took = 0;
      const ZunResult result = destination.Write(std::span(output_).subspan(outputDelivered_), &took);
      outputDelivered_ += took;
      if (failed(result)) return result;
    }
    // The end is reported only after the last converted bytes are delivered, which can be several
    // calls after the frames ran out.
    if (ended_ && outputDelivered_ >= output_.size()) return kDecompressFinished;
    return remembered;
  }

 private:
  enum SampleCode { kByte = 1, kBigEndian16 = 2 };

  // Walks the header field by field, because its length depends on counts within it, and appends
  // what it reads to output_ unchanged. It also sets the channel count, sample form and skip that
  // the conversion needs.
  ZunResult CopySoundHeader(IZunStream& source) {
    int64_t end = 0;
    if (succeeded(source.GetEnd(end)) && end == 0) return kDecompressFinished;
    // Returns the bytes as well as appending them, so that counts can be read from what was just
    // copied.
    auto copy = [&](size_t count) -> std::optional<Bytes> {
      Bytes bytes(count);
      if (failed(source.Read(bytes, nullptr))) return std::nullopt;
      output_.insert(output_.end(), bytes.begin(), bytes.end());
      return bytes;
    };
    const auto format = copy(2);
    if (!format) return kErrEndOfStream;
    const uint16_t kind = be_ReadU16(format->data());
    if (kind != 1 && kind != 2) return kErrBadParam;
    // Format 1 lists its data formats, six bytes each; format 2 has a reference count.
    const auto next = copy(2);
    if (!next) return kErrEndOfStream;
    if (kind == 1 && !copy(size_t{6} * be_ReadU16(next->data()))) return kErrEndOfStream;
    const auto commands = copy(2);
    if (!commands || !copy(size_t{8} * be_ReadU16(commands->data()))) return kErrEndOfStream;
    const auto header = copy(22);
    if (!header) return kErrEndOfStream;
    const uint8_t encoding = (*header)[20];
    channels_ = 1;
    code_ = kByte;
    if (encoding == 0xFF || encoding == 0xFD) {
      const auto extended = copy(42);
      if (!extended) return kErrEndOfStream;
      channels_ = std::max<uint32_t>(1, be_ReadU32(header->data() + 4));
      // The sample size sits at offset 48 from the start of the header, of which 22 bytes were
      // read before, so it is at index 26 here.
      const uint16_t size = be_ReadU16(extended->data() + 48 - 22);
      // A size other than 8 or 16 becomes the code itself; ConvertSamples() writes two bytes for
      // every code except kByte.
      code_ = size == 16 ? int{kBigEndian16} : size == 8 ? int{kByte} : int{size};
    } else if (encoding != 0) {
      return kErrBadParam;
    }
    // These eight bytes belong to the compressed form only, so they are read without going into
    // output_.
    Bytes tail(8);
    if (failed(source.Read(tail, nullptr))) return kErrEndOfStream;
    // Turns frames into bytes of 16-bit PCM, in 64 bits so that a large count doesn't wrap. A
    // count of 1105 in stereo gives 1105 * 2 * 2 = 4420.
    skip_ = uint64_t{be_ReadU32(tail.data())} * channels_ * 2;
    headerDone_ = true;
    return kOk;
  }

  // Uses up skip_ before converting, across calls if needed. With 4420 to skip and 4608 bytes
  // decoded, 188 bytes are converted; with only 2304 decoded, nothing is and 2116 remain to skip.
  void ConvertSamples(const Bytes& decoded) {
    size_t at = static_cast<size_t>(std::min<uint64_t>(skip_, decoded.size()));
    skip_ -= at;
    for (; at + 1 < decoded.size(); at += 2) {
      int16_t sample;
      std::memcpy(&sample, decoded.data() + at, 2);
      if (code_ == kByte) {
        // Signed 16-bit becomes unsigned 8-bit centred on 128: -32768 gives 0, 0 gives 128 and
        // 32767 gives 255.
        output_.push_back(static_cast<uint8_t>((sample >> 8) + 128));
      } else {
        // High byte first whatever the machine's order: 0x1234 is written as 0x12, 0x34.
        output_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
        output_.push_back(static_cast<uint8_t>(sample));
      }
    }
  }

  L3StreamDecompressState stream_;
  Ref<CMemStream> decoded_;
  Bytes output_;
  size_t outputDelivered_ = 0;
  bool ended_ = false;
  bool headerDone_ = false;
  uint32_t channels_ = 1;
  int code_ = kByte;
  uint64_t skip_ = 0;
};

// The stream and chunk states are separate, so both can be active in one object. Decoders made by
// NewDecoder() belong to the caller and share nothing with either.
class Layer3Module final : public Component<IZunCmpDecompress, IZunCmpVtDecompressChunk, IZunMP3Decompress> {
 public:
  static constexpr ZunID kClassId = kLayer3ClassId;

  ZunResult Begin(IZunStream&, const ZunID* format) override { return stream_.begin(format); }
  ZunResult DecompressToStream(IZunStream& input, IZunStream& output) override {
    return stream_.decompress(input, &output);
  }
  ZunResult End() override {
    stream_.end();
    return kOk;
  }

  ZunResult BeginChunks(IZunStream&, const ZunID* format) override { return chunks_.begin(format); }
  ZunResult DecompressChunk(IZunStream& input, IZunStream& output) override {
    return chunks_.decompress(input, output);
  }
  ZunResult EndChunks() override {
    chunks_.end();
    return kOk;
  }

  // The four integers are ignored. The caller owns the handle until it passes it to
  // DisposeDecoder().
  ZunResult NewDecoder(Mp3DecoderHandle** handle, int32_t, int32_t, int32_t, int32_t) override {
    if (!handle) return kErrNullPointer;
    *handle = new Mp3DecoderHandle;
    return kOk;
  }
  ZunResult DisposeDecoder(Mp3DecoderHandle* handle) override {
    if (!decoderOf(handle)) return kErrBadDecoderHandle;
    handle->tag = 0;
    delete handle;
    return kOk;
  }
  ZunResult ResetDecoder(Mp3DecoderHandle* handle) override {
    Layer3Decoder* decoder = decoderOf(handle);
    if (!decoder) return kErrBadDecoderHandle;
    decoder->reset();
    return kOk;
  }
  // Reports the free room in the input, not the number of bytes held.
  ZunResult GetInputFill(Mp3DecoderHandle* handle, size_t* room) override {
    Layer3Decoder* decoder = decoderOf(handle);
    if (!decoder) return kErrBadDecoderHandle;
    if (!room) return kErrNullPointer;
    *room = decoder->inputRoom();
    return kOk;
  }
  ZunResult EndInput(Mp3DecoderHandle* handle) override {
    Layer3Decoder* decoder = decoderOf(handle);
    if (!decoder) return kErrBadDecoderHandle;
    decoder->endInput();
    return kOk;
  }
  ZunResult FeedInput(Mp3DecoderHandle* handle, std::span<const uint8_t> bytes, size_t* taken) override {
    Layer3Decoder* decoder = decoderOf(handle);
    if (!decoder) return kErrBadDecoderHandle;
    if (!taken) return kErrNullPointer;
    *taken = decoder->feed(bytes);
    return kOk;
  }
  ZunResult DecodeSamples(Mp3DecoderHandle* handle, std::span<uint8_t> pcm, size_t* produced) override {
    Layer3Decoder* decoder = decoderOf(handle);
    if (!decoder) return kErrBadDecoderHandle;
    if (!produced) return kErrNullPointer;
    // Whole samples, aligned for the decoder.
    std::array<int16_t, Layer3Decoder::kMaxFrameSamples> samples;
    // Counts samples, not bytes: an odd last byte of pcm stays unused, and a larger buffer still
    // receives one frame at most.
    const size_t capacity = std::min(pcm.size() / 2, samples.size());
    const DecodeStatus status = decoder->decode(std::span(samples).first(capacity), *produced);
    std::memcpy(pcm.data(), samples.data(), *produced);
    // The decoder's status values pass through as they are, unlike in the stream route, which maps
    // them to its own results.
    return static_cast<ZunResult>(status);
  }

 private:
  L3StreamDecompressState stream_;
  L3ChunkDecompressState chunks_;
};

// Two 32-bit codes in the machine's byte order, the second being zero.
Bytes chunkTypes() {
  const uint32_t codes[] = {0x736E6420, 0};
  Bytes types(sizeof codes);
  std::memcpy(types.data(), codes, sizeof codes);
  return types;
}

}  // namespace

ClassRow snd_Layer3Class() { return classRow<Layer3Module>(); }

// One class is entered once per interface. The first two entries differ in the format they accept,
// which must match what the corresponding begin() checks for; the handle interface is entered
// without properties.
void snd_RegisterLayer3(RegCache& cache) {
  const std::string name = "QLA Decompression Plix";
  cache.AddEntry(kLayer3ClassId, IZunCmpDecompress::kId)
      .Put(key::kName, name)
      .Put(key::kSpeed, int64_t{0})
      .putIds(key::kFormats, {kLayer3FormatId})
      .Put(key::kVntTypes, chunkTypes());
  cache.AddEntry(kLayer3ClassId, IZunCmpVtDecompressChunk::kId)
      .Put(key::kName, name)
      .Put(key::kSpeed, int64_t{0})
      .putIds(key::kFormats, {kSoundChunkFormatId})
      .Put(key::kVntTypes, chunkTypes());
  cache.AddEntry(kLayer3ClassId, IZunMP3Decompress::kId);
}

}  // namespace ruvi
